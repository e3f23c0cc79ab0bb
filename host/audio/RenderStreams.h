// Where a render's input comes from and where its output goes, block after block: files (CAudioFileReader,
// CWavFileWriter) or audio held in memory (CBufferSource, CBufferSink).
#pragma once

#include "host/audio/AudioBuffer.h"

#include <string>

namespace Host {

class IRenderSource {
public:
    virtual ~IRenderSource() = default;
    // 1 (mono, fed to both inputs of the effect) or 2.
    virtual int channelCount() const = 0;
    virtual double sampleRate() const = 0;
    // [main thread] Up to frames frames of each channel into channels[0] (and channels[1] for stereo); fewer
    // only at the end of the input. -1 with a message on a failure.
    virtual long read(float* const* channels, long frames, std::string& error) = 0;
};

// Takes two channels.
class IRenderSink {
public:
    virtual ~IRenderSink() = default;
    // [main thread] Takes frames frames of both channels; false with a message on a failure.
    virtual bool write(const float* const* channels, long frames, std::string& error) = 0;
};

// Audio held in memory as a source, from its first frame.
class CBufferSource : public IRenderSource {
public:
    explicit CBufferSource(const AudioBuffer& audio) : audio_(audio) {}
    int channelCount() const override { return audio_.channelCount; }
    double sampleRate() const override { return audio_.sampleRate; }
    long read(float* const* channels, long frames, std::string& error) override;

private:
    const AudioBuffer& audio_;
    size_t position_ = 0;
};

// Fills stereo audio held in memory from its first frame; refuses frames beyond its end.
class CBufferSink : public IRenderSink {
public:
    explicit CBufferSink(AudioBuffer& audio) : audio_(audio) {}
    bool write(const float* const* channels, long frames, std::string& error) override;

private:
    AudioBuffer& audio_;
    size_t position_ = 0;
};

} // namespace Host
