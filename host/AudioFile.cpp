/*
 * Reads audio files into one float vector per channel and writes such buffers as WAV files, both
 * through libsndfile. Reading judges the header first, then splits interleaved chunks into a local
 * buffer that reaches the caller only when every frame has arrived. Writing fills a temporary file
 * chunk by chunk, closes it, completes the format chunk of a float file and renames the result
 * last. That order matters, since the completion step reopens the file by name and the rename
 * makes it visible under its final path.
 */
#include "host/AudioFile.h"

#include "host/AudioFileHeader.h"
#include "host/HostMessages.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
    // Two owners would close the same handle twice.
    SndFileHandle(const SndFileHandle&) = delete;
    SndFileHandle& operator=(const SndFileHandle&) = delete;
    SNDFILE* get() const { return file_; }
    // Closes now; false when closing reported an error.
    bool close()
    {
        const int result = file_ != nullptr ? sf_close(file_) : 0;
        // Cleared so that the destructor does not close the handle again; a second call finds
        // nothing to close and returns true.
        file_ = nullptr;
        return result == 0;
    }

private:
    SNDFILE* file_;
};

// Triangular (TPDF) dither: the sum of two uniform values, from -1 to 1 step of the output format. A fixed seed
// keeps identical renders identical.
class TpdfDither {
public:
    // Each uniform value lies from 0 to just under 1, so the sum less 1 centres on 0, where values
    // are most frequent.
    double next() { return uniform() + uniform() - 1.0; }

private:
    double uniform()
    {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits. The
        // low bits of such a generator repeat quickly, so only the upper 24 are used; dividing
        // them by 2^24 keeps the result below 1.
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) * (1.0 / 16777216.0);
    }
    uint32_t state_ = 0x2545F491u;
};

// libsndfile writes the format chunk of a float WAV file without the size of its extension (16 bytes, where
// the format's definition has 18 with that size 0), which readers such as sox warn about; after its "fact" chunk
// comes a "PAD " chunk that aligns the audio. The chunk is completed in place, taking two bytes of the padding,
// so the audio stays where it is. A header of another layout is left as it is. False when the file cannot be
// read or rewritten.
bool completeFloatFormatChunk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0)
        return false;
    // Holds the RIFF header (12 bytes), the format chunk (24), the "fact" chunk (12) and the id
    // and size of the padding chunk (8). A shorter file counts as unreadable.
    unsigned char header[56];
    bool ok = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    // WAV sizes are little-endian; assembling them byte by byte works whatever the byte order of
    // the machine.
    const auto field = [&](int at) {
        return uint32_t(header[at]) | (uint32_t(header[at + 1]) << 8) | (uint32_t(header[at + 2]) << 16) |
               (uint32_t(header[at + 3]) << 24);
    };
    const uint32_t padding = ok ? field(52) : 0;
    // Each id and size is checked, because the rewrite below relies on these exact offsets. The
    // padding must have two bytes to give, and staying below 4096 lets its new size fit in the two
    // low bytes written.
    if (ok && std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVEfmt ", 8) == 0 &&
        field(16) == 16 && header[20] == 3 && header[21] == 0 && std::memcmp(header + 36, "fact", 4) == 0 &&
        field(40) == 4 && std::memcmp(header + 48, "PAD ", 4) == 0 && padding >= 2 && padding < 4096) {
        std::vector<unsigned char> rewritten(header, header + 36);
        rewritten[16] = 18;
        rewritten.insert(rewritten.end(), {0, 0});                 // cbSize: no extension
        rewritten.insert(rewritten.end(), header + 36, header + 48); // "fact"
        // The total length stays the same: with 100 bytes of padding the audio starts at 36 + 12 +
        // 8 + 100 = 156 before, and at 38 + 12 + 8 + 98 = 156 after. The RIFF size therefore needs
        // no change either.
        const uint32_t rest = padding - 2;
        rewritten.insert(rewritten.end(), {'P', 'A', 'D', ' ', static_cast<unsigned char>(rest & 0xFF),
                                           static_cast<unsigned char>((rest >> 8) & 0xFF), 0, 0});
        rewritten.resize(rewritten.size() + rest, 0);
        ok = ::pwrite(fd, rewritten.data(), rewritten.size(), 0) == static_cast<ssize_t>(rewritten.size()) &&
             ::fsync(fd) == 0;
    }
    // close stands first in the condition so that the descriptor is released even when an earlier
    // step failed.
    return ::close(fd) == 0 && ok;
}

} // namespace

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
    // For a shorter path size() - 4 would wrap around and substr would throw.
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".wav";
}

bool readAudioFile(const std::string& path, AudioBuffer& audio, std::string& error)
{
    // Opened once with fopen only to get an errno for a missing or forbidden file; failures after
    // this concern the content.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else {
        error = Messages::cannotOpen("audio file", path, errno);
        return false;
    }

    SF_INFO info;
    // libsndfile expects the format field to be zero when a file is opened for reading.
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
    // libsndfile reads a file cut inside its audio data as a shorter one: its header tells.
    const int64_t declared = declaredFrames(path);
    // Tested before the empty case, so a file cut down to no frames at all is reported as
    // truncated, with the length its header declares.
    if (declared > info.frames) {
        error = Messages::truncatedAudio(path, declared, info.frames, info.samplerate);
        return false;
    }
    if (info.frames <= 0) {
        error = Messages::emptyAudio(path);
        return false;
    }
    // Has to come before the resize below, whose allocation grows with the frame count.
    if (info.frames > kMaxInputFrames) {
        error = Messages::audioTooLong(path, info.frames);
        return false;
    }

    const int channels = info.channels;
    // Filled locally, so audio keeps its old content when a later chunk fails.
    AudioBuffer result;
    result.resize(channels, static_cast<size_t>(info.frames), info.samplerate);
    std::vector<float> interleaved(static_cast<size_t>(kChunkFrames) * channels);
    sf_count_t done = 0;
    while (done < info.frames) {
        const sf_count_t want = std::min(kChunkFrames, info.frames - done);
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), want);
        // A read that ends early only leaves the loop; the comparison after it turns the missing
        // frames into an error.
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
        error = Messages::truncatedAudio(path, info.frames, done, info.samplerate);
        return false;
    }
    audio = std::move(result);
    return true;
}

bool writeWavFile(const std::string& path, const AudioBuffer& audio, std::string& error, SampleFormat format,
                  int64_t* clippedSamples)
{
    // Zeroed before any check and set again only after all samples are written, so a failure
    // during validation or conversion reports 0.
    if (clippedSamples != nullptr)
        *clippedSamples = 0;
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
    // mkstemp replaces the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');
    const int fd = mkstemp(tempName.data());
    if (fd < 0) {
        error = Messages::cannotWrite(path, std::strerror(errno));
        return false;
    }
    const std::string temp = tempName.data();
    // mkstemp creates the file readable by its owner only; the finished file would keep that mode
    // after the rename.
    fchmod(fd, 0644);
    close(fd);
    // The reason is already a string of its own when this runs, so a change of errno by remove
    // cannot alter the message. Removing the file while the handle is still open is allowed on
    // POSIX systems; the handle is closed on return.
    auto fail = [&](const std::string& reason) {
        std::remove(temp.c_str());
        error = Messages::cannotWrite(path, reason);
        return false;
    };

    const int bits = format == SampleFormat::Pcm16 ? 16 : format == SampleFormat::Pcm24 ? 24 : 32;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(std::lround(audio.sampleRate));
    info.channels = audio.channelCount;
    info.format = SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    SndFileHandle file(sf_open(temp.c_str(), SFM_WRITE, &info));
    if (file.get() == nullptr)
        return fail(sf_strerror(nullptr));
    // No "PEAK" chunk: it carries the time of writing.
    sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    const int channels = audio.channelCount;
    const sf_count_t total = static_cast<sf_count_t>(audio.frames());
    const auto sample = [&](sf_count_t frame, int channel) {
        return audio.channels[channel][static_cast<size_t>(frame)];
    };
    if (bits == 32) {
        std::vector<float> interleaved(static_cast<size_t>(kChunkFrames) * channels);
        for (sf_count_t done = 0; done < total;) {
            const sf_count_t n = std::min(kChunkFrames, total - done);
            for (sf_count_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[static_cast<size_t>(i * channels + c)] = sample(done + i, c);
            if (sf_writef_float(file.get(), interleaved.data(), n) != n)
                return fail(sf_strerror(file.get()));
            done += n;
        }
    } else {
        // Whole steps of the output format, dithered, clipped, then left-aligned in 32 bits as libsndfile takes them.
        const double fullScale = std::ldexp(1.0, bits - 1);
        TpdfDither dither;
        int64_t clipped = 0;
        std::vector<int> interleaved(static_cast<size_t>(kChunkFrames) * channels);
        for (sf_count_t done = 0; done < total;) {
            const sf_count_t n = std::min(kChunkFrames, total - done);
            for (sf_count_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) {
                    // Adding 0.5 before floor rounds to the nearest step. A 16-bit sample of 0.5
                    // with dither 0.3 becomes floor(16384.8) = 16384.
                    double step = std::floor(sample(done + i, c) * fullScale + dither.next() + 0.5);
                    // The range has one step more below zero than above: with no dither, a 16-bit
                    // sample of 1.0 gives 32768, is clipped to 32767 and counted, while -1.0 gives
                    // -32768 and passes.
                    if (step > fullScale - 1.0 || step < -fullScale) {
                        step = std::clamp(step, -fullScale, fullScale - 1.0);
                        ++clipped;
                    }
                    // Shifted as unsigned because a left shift of a negative signed value is
                    // undefined before C++20. One 16-bit step becomes 65536, one 24-bit step 256.
                    interleaved[static_cast<size_t>(i * channels + c)] =
                        static_cast<int>(static_cast<uint32_t>(static_cast<int32_t>(step)) << (32 - bits));
                }
            if (sf_writef_int(file.get(), interleaved.data(), n) != n)
                return fail(sf_strerror(file.get()));
            done += n;
        }
        if (clippedSamples != nullptr)
            *clippedSamples = clipped;
    }
    sf_write_sync(file.get());
    // Closed explicitly, because the destructor would drop the error, and because the header must
    // be final before the format chunk is edited.
    if (!file.close())
        return fail("the file could not be completed");
    if (bits == 32 && !completeFloatFormatChunk(temp))
        return fail(std::strerror(errno));
    // rename replaces an existing target in one step, so other programs see either the old file or
    // the complete new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        return fail(std::strerror(errno));
    return true;
}

} // namespace Host
