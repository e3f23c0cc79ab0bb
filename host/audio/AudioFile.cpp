/*
 * Moves whole files between disk and an AudioBuffer by driving the streaming reader and writer.
 * Reading collects blocks in a local buffer and hands it over only at the end; writing passes all
 * frames at once and then commits.
 */
#include "host/audio/AudioFile.h"

#include "host/audio/CAudioFileReader.h"
#include "host/audio/CWavFileWriter.h"

#include <algorithm>
#include <cctype>

namespace Host {

const char* sampleFormatName(SampleFormat format)
{
    switch (format) {
    case SampleFormat::Pcm16:
        return "16-bit PCM";
    case SampleFormat::Pcm24:
        return "24-bit PCM";
    case SampleFormat::Float32:
        break;
    }
    return "32-bit float";
}

bool isWavPath(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".wav";
}

bool readAudioFile(const std::string& path, AudioBuffer& audio, std::string& error)
{
    CAudioFileReader reader;
    if (!reader.open(path, error))
        return false;
    AudioBuffer result;
    // A negative frame count means an unknown length, so the buffer starts empty and grows.
    result.resize(reader.channelCount(), reader.frames() > 0 ? static_cast<size_t>(reader.frames()) : 0,
                  reader.sampleRate());
    constexpr long kBlock = 65536;
    for (size_t done = 0;;) {
        // Makes room for a full block, even past the expected end: for 100000 frames the second
        // pass grows to 131072, gets 34464 and trims back to 100000.
        for (int c = 0; c < result.channelCount; ++c)
            if (result.channels[c].size() < done + kBlock)
                result.channels[c].resize(done + kBlock);
        float* channels[2] = {result.channels[0].data() + done,
                              result.channelCount == 2 ? result.channels[1].data() + done : nullptr};
        const long got = reader.read(channels, kBlock, error);
        if (got < 0)
            return false;
        done += static_cast<size_t>(got);
        // A short block marks the end; a length that is an exact multiple of 65536 takes one more
        // read, returning 0.
        if (got < kBlock) {
            for (int c = 0; c < result.channelCount; ++c)
                result.channels[c].resize(done);
            break;
        }
    }
    audio = std::move(result);
    return true;
}

bool writeWavFile(const std::string& path, const AudioBuffer& audio, std::string& error, SampleFormat format,
                  int64_t* clippedSamples)
{
    if (clippedSamples != nullptr)
        *clippedSamples = 0;
    CWavFileWriter writer;
    if (!writer.open(path, audio.sampleRate, audio.channelCount, format, static_cast<int64_t>(audio.frames()),
                     error))
        return false;
    const float* channels[2] = {audio.channels[0].data(), audio.channelCount == 2 ? audio.channels[1].data() : nullptr};
    // Commit runs only after a successful write, so an incomplete file is never put in place.
    if (!writer.write(channels, static_cast<long>(audio.frames()), error) || !writer.commit(error))
        return false;
    if (clippedSamples != nullptr)
        *clippedSamples = writer.clippedSamples();
    return true;
}

} // namespace Host
