// Reads audio with libsndfile block after block, so that a file of any length passes through a fixed amount of
// memory: a file on disk, a pipe, or standard input ("-").
//
//     CAudioFileReader reader;
//     if (!reader.open(path, error))
//         return fail(error);
//     while ((n = reader.read(channels, 4096, error)) > 0)
//         ...
//     if (n < 0)
//         return fail(error);
//
// What can be checked before reading is checked by open: the channels (mono or stereo), the rate (8 kHz to
// 768 kHz), a length of at least one frame and, for a seekable file, that it holds every frame its header
// announces. What only reading shows (a sample that is not a finite number or is larger than kLargestSample, a
// pipe or a decoder that ends before the length announced) fails the read that meets it.
#pragma once

#include "host/audio/RenderStreams.h"

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

class CAudioFileReader : public IRenderSource {
public:
    // The path that names standard input.
    static constexpr const char* kStandardInput = "-";
    // The largest magnitude a sample may have: 2^64 times full scale (+385 dBFS), which no audio comes near. Float
    // files can hold more, up to the largest float, where the effect's arithmetic overflows: the plug-in then
    // silences its output and starts afresh, and the render would be silence.
    static constexpr float kLargestSample = 0x1p64f;

    CAudioFileReader() = default;
    ~CAudioFileReader() override;
    CAudioFileReader(const CAudioFileReader&) = delete;
    CAudioFileReader& operator=(const CAudioFileReader&) = delete;

    // [main thread] Opens path, or standardInput (a descriptor, left open) for "-". A pipe (or any input that
    // cannot seek) is read as a stream, which libsndfile can do for WAV, AIFF, AU, Ogg and MP3: any other format
    // is refused, saying that it needs a seekable file. False with a message when the input cannot be rendered.
    bool open(const std::string& path, std::string& error, int standardInput = 0);

    int channelCount() const override { return info_.channels; }
    double sampleRate() const override { return info_.samplerate; }
    // The frames the input announces; -1 when it does not tell (a stream of unknown length).
    int64_t frames() const { return frames_; }
    bool seekable() const { return seekable_; }


    // [main thread] Reads up to frames frames into channels[0] (and channels[1] for stereo); fewer only at the
    // end of the input, 0 after it. -1 with a message when the input turns out unreadable, cut short, not
    // finite or too large.
    long read(float* const* channels, long frames, std::string& error) override;

private:
    void close();
    // Reads up to frames frames of a 64-bit float input into interleaved_.
    sf_count_t readDoubles(long frames);

    std::string path_;
    SNDFILE* file_ = nullptr;
    int fd_ = -1;          // opened here (closed with the file); -1 for standard input
    SF_INFO info_{};
    int64_t frames_ = -1;
    int64_t read_ = 0;
    bool seekable_ = false;
    bool ended_ = false;
    bool doubles_ = false;           // 64-bit float samples, read as such: beyond a float's range they are finite
    std::vector<double> wide_;       // the frames read ahead as read, for those
    std::vector<float> interleaved_; // frames read ahead
    long next_ = 0;                  // the first of them not handed on
    long buffered_ = 0;
};

} // namespace Host
