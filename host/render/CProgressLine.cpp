/*
 * Redraws one terminal line in place. update() draws at most once per interval, finish() draws
 * regardless and ends the line, and both go through draw(), which builds the string with text()
 * and keeps its width and time for the next call.
 */
#include "host/render/CProgressLine.h"

#include <chrono>
#include <cstdio>

namespace Host {

namespace {

// m:ss, or h:mm:ss from an hour on.
std::string clockText(double seconds)
{
    // Truncates to whole seconds and counts a negative time as 0; 3725 s gives 1:02:05.
    const long long whole = static_cast<long long>(seconds < 0.0 ? 0.0 : seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

// clock_ is declared before start_, so start_ can already call it; the parameter has been moved
// from by then.
CProgressLine::CProgressLine(std::ostream& out, double sampleRate, Clock clock)
    : out_(out), sampleRate_(sampleRate), clock_(std::move(clock)), start_(clock_())
{
}

double CProgressLine::steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string CProgressLine::text(int64_t frames, int64_t total, double sampleRate, double elapsed)
{
    std::string line = "rendering: ";
    char part[64];
    if (total > 0) {
        // The cast truncates, so 999 of 1000 frames still show 99 %.
        std::snprintf(part, sizeof part, "%3d %%", static_cast<int>(100.0 * static_cast<double>(frames) / total));
        line += part;
    } else {
        line += clockText(static_cast<double>(frames) / sampleRate) + " of audio";
    }
    line += "   " + clockText(elapsed) + " elapsed";
    // Keeps the division by elapsed away from zero; 480000 frames at 48000 Hz in 2 s give 5.0x.
    if (elapsed > 0.0 && frames > 0) {
        std::snprintf(part, sizeof part, "   %.1fx real time", static_cast<double>(frames) / sampleRate / elapsed);
        line += part;
    }
    return line;
}

void CProgressLine::draw(int64_t frames, int64_t total, double now)
{
    const std::string line = text(frames, total, sampleRate_, now - start_);
    // Spaces cover what is left of a longer line before.
    out_ << '\r' << line << std::string(width_ > line.size() ? width_ - line.size() : 0, ' ');
    out_.flush();
    width_ = line.size();
    drawn_ = now;
}

void CProgressLine::update(int64_t frames, int64_t total)
{
    const double now = clock_();
    // drawn_ starts negative, so the first update draws at once.
    if (drawn_ < 0.0 || now - drawn_ >= kInterval)
        draw(frames, total, now);
}

void CProgressLine::finish(int64_t frames, int64_t total)
{
    draw(frames, total, clock_());
    out_ << '\n';
    out_.flush();
}

} // namespace Host
