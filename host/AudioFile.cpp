#include "host/AudioFile.h"

#include "host/HostMessages.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Host {

namespace {

constexpr sf_count_t kChunkFrames = 8192;

// Closes a libsndfile handle on every path out of a function.
class SndFileHandle {
public:
    explicit SndFileHandle(SNDFILE* file) : file_(file) {}
    ~SndFileHandle()
    {
        if (file_ != nullptr)
            sf_close(file_);
    }
    SndFileHandle(const SndFileHandle&) = delete;
    SndFileHandle& operator=(const SndFileHandle&) = delete;
    SNDFILE* get() const { return file_; }
    // Closes now; false when closing reported an error.
    bool close()
    {
        const int result = file_ != nullptr ? sf_close(file_) : 0;
        file_ = nullptr;
        return result == 0;
    }

private:
    SNDFILE* file_;
};

} // namespace

bool isWavPath(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".wav";
}

bool readAudioFile(const std::string& path, AudioBuffer& audio, std::string& error)
{
    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else {
        error = Messages::cannotOpen("audio file", path, errno);
        return false;
    }

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SndFileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (file.get() == nullptr) {
        error = Messages::unreadableAudio(path, sf_strerror(nullptr));
        return false;
    }
    if (info.channels != 1 && info.channels != 2) {
        error = Messages::unsupportedChannels(path, info.channels);
        return false;
    }
    if (info.samplerate < 8000 || info.samplerate > 768000) {
        error = Messages::unsupportedRate(path, info.samplerate);
        return false;
    }
    if (info.frames <= 0) {
        error = Messages::emptyAudio(path);
        return false;
    }
    if (info.frames > kMaxInputFrames) {
        error = Messages::audioTooLong(path, info.frames);
        return false;
    }

    const int channels = info.channels;
    AudioBuffer result;
    result.resize(channels, static_cast<size_t>(info.frames), info.samplerate);
    std::vector<float> interleaved(static_cast<size_t>(kChunkFrames) * channels);
    sf_count_t done = 0;
    while (done < info.frames) {
        const sf_count_t want = std::min(kChunkFrames, info.frames - done);
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), want);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float x = interleaved[static_cast<size_t>(i * channels + c)];
                if (!std::isfinite(x)) {
                    error = Messages::nonFiniteAudio(path);
                    return false;
                }
                result.channels[c][static_cast<size_t>(done + i)] = x;
            }
        }
        done += got;
    }
    if (done < info.frames) {
        error = Messages::truncatedAudio(path);
        return false;
    }
    audio = std::move(result);
    return true;
}

bool writeWavFile(const std::string& path, const AudioBuffer& audio, std::string& error)
{
    if (!isWavPath(path)) {
        error = Messages::outputNotWav(path);
        return false;
    }
    if (audio.channelCount < 1 || audio.channelCount > 2 || audio.sampleRate < 1.0) {
        error = Messages::cannotWrite(path, "no audio to write");
        return false;
    }

    // A unique temporary file next to the target, so the final rename stays on one file system.
    std::string pattern = path + ".partial-XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    const int fd = mkstemp(tempName.data());
    if (fd < 0) {
        error = Messages::cannotWrite(path, std::strerror(errno));
        return false;
    }
    const std::string temp = tempName.data();
    fchmod(fd, 0644);
    close(fd);
    auto fail = [&](const std::string& reason) {
        std::remove(temp.c_str());
        error = Messages::cannotWrite(path, reason);
        return false;
    };

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(std::lround(audio.sampleRate));
    info.channels = audio.channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SndFileHandle file(sf_open(temp.c_str(), SFM_WRITE, &info));
    if (file.get() == nullptr)
        return fail(sf_strerror(nullptr));

    const int channels = audio.channelCount;
    const sf_count_t total = static_cast<sf_count_t>(audio.frames());
    std::vector<float> interleaved(static_cast<size_t>(kChunkFrames) * channels);
    for (sf_count_t done = 0; done < total;) {
        const sf_count_t n = std::min(kChunkFrames, total - done);
        for (sf_count_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t>(i * channels + c)] = audio.channels[c][static_cast<size_t>(done + i)];
        if (sf_writef_float(file.get(), interleaved.data(), n) != n)
            return fail(sf_strerror(file.get()));
        done += n;
    }
    sf_write_sync(file.get());
    if (!file.close())
        return fail("the file could not be completed");
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        return fail(std::strerror(errno));
    return true;
}

} // namespace Host
