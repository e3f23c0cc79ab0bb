// The progress of a render as one line on a terminal, rewritten in place: the share rendered (or, while the
// input's length is not known, the audio rendered), the time since the start and the speed in times real time.
//
//     rendering:  42 %   0:01:23 elapsed   95.1x real time
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace Host {

class CProgressLine {
public:
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    // How often the line is rewritten at most, in seconds.
    static constexpr double kInterval = 0.25;

    // [main thread] A line on out for audio at sampleRate; the clock starts now.
    CProgressLine(std::ostream& out, double sampleRate, Clock clock = steadySeconds);

    // [main thread] frames rendered of total (-1: not known yet); rewrites the line when it is due.
    void update(int64_t frames, int64_t total);
    // [main thread] Rewrites the line with the final figures and ends it.
    void finish(int64_t frames, int64_t total);

    // The line's text.
    static std::string text(int64_t frames, int64_t total, double sampleRate, double elapsed);
    static double steadySeconds();

private:
    void draw(int64_t frames, int64_t total, double now);

    std::ostream& out_;
    double sampleRate_;
    Clock clock_;
    double start_;
    double drawn_ = -1.0; // when the line was last drawn; -1: never
    size_t width_ = 0;    // of the line drawn last
};

} // namespace Host
