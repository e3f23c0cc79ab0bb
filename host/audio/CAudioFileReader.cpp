#include "host/audio/CAudioFileReader.h"

#include "host/audio/AudioFileHeader.h"
#include "host/common/HostMessages.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

constexpr long kChunkFrames = 8192;
constexpr int64_t kMaxHeaderBytes = 0xFFFFFFFFll; // what a 32-bit size field of a header can hold

// Formats libsndfile reads front to back without seeking; it misreads others from a pipe (CAF reads nothing,
// RF64 drops a frame, W64 and FLAC cannot start).
bool streamsThroughAPipe(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
        return true;
    default:
        return false;
    }
}

// Bytes per sample of the plain sample formats; 0 for the others.
int64_t sampleBytes(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// The length a stream read from a pipe announces, or -1 when it does not tell: a writer that cannot go back to
// its header fills the header's size field with the most it holds, which libsndfile reads as that many frames
// (WAV, AU); Ogg tells no length at all.
int64_t announcedStreamFrames(const SF_INFO& info)
{
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX)
        return info.frames <= 0 ? 0 : -1;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF || major == SF_FORMAT_AU) {
        const int64_t frameBytes = sampleBytes(info.format) * info.channels;
        if (frameBytes <= 0 || info.frames >= kMaxHeaderBytes / frameBytes - 1)
            return -1;
        return info.frames;
    }
    // Formats without a size field of that kind: believed unless beyond any audio file.
    return info.frames < (int64_t(1) << 40) ? info.frames : -1;
}

std::string majorFormatName(int format)
{
    SF_FORMAT_INFO formatInfo{};
    formatInfo.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof formatInfo) == 0 && formatInfo.name != nullptr)
        return formatInfo.name;
    return "this format";
}

} // namespace

CAudioFileReader::~CAudioFileReader()
{
    close();
}

void CAudioFileReader::close()
{
    if (file_ != nullptr)
        sf_close(file_);
    file_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool CAudioFileReader::open(const std::string& path, std::string& error, int standardInput)
{
    close();
    path_ = path;
    read_ = 0;
    next_ = 0;
    buffered_ = 0;
    ended_ = false;
    int fd = standardInput;
    if (path != kStandardInput) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error = Messages::cannotOpen("audio file", path, errno);
            return false;
        }
        fd = fd_;
    } else if (::isatty(fd)) {
        error = Messages::inputIsTerminal();
        return false;
    }
    struct stat status {};
    // A pipe, a socket or a device is read as a stream; anything else (a file, or what libsndfile then refuses).
    seekable_ = ::fstat(fd, &status) != 0 ||
                !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode));

    std::memset(&info_, 0, sizeof info_);
    file_ = sf_open_fd(fd, SFM_READ, &info_, SF_FALSE);
    if (file_ == nullptr) {
        error = seekable_ ? Messages::unreadableAudio(path, sf_strerror(nullptr))
                          : Messages::unreadableStream(path, sf_strerror(nullptr));
        return false;
    }
    if (!seekable_ && !streamsThroughAPipe(info_.format)) {
        error = Messages::needsSeekableInput(path, majorFormatName(info_.format));
        return false;
    }
    if (info_.channels != 1 && info_.channels != 2) {
        error = Messages::unsupportedChannels(path, info_.channels);
        return false;
    }
    if (info_.samplerate < 8000 || info_.samplerate > 768000) {
        error = Messages::unsupportedRate(path, info_.samplerate);
        return false;
    }
    if (seekable_) {
        // libsndfile reads a file cut inside its audio data as a shorter one: its header tells.
        const int64_t declared = declaredFrames(fd);
        if (declared > info_.frames) {
            error = Messages::truncatedAudio(path, declared, info_.frames, info_.samplerate, false);
            return false;
        }
        frames_ = info_.frames;
    } else {
        frames_ = announcedStreamFrames(info_);
    }
    if (frames_ == 0) {
        error = Messages::emptyAudio(path);
        return false;
    }
    interleaved_.assign(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(info_.channels), 0.0f);
    doubles_ = (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE;
    wide_.assign(doubles_ ? interleaved_.size() : 0, 0.0);
    return true;
}

sf_count_t CAudioFileReader::readDoubles(long frames)
{
    const sf_count_t got = sf_readf_double(file_, wide_.data(), frames);
    // A finite sample beyond a float's range would become infinity, and be refused as not finite: it stays finite,
    // and too large.
    for (size_t i = 0; got > 0 && i < static_cast<size_t>(got) * static_cast<size_t>(info_.channels); ++i) {
        const double x = wide_[i];
        interleaved_[i] = std::isfinite(x) && std::fabs(x) > kLargestSample
                              ? (x < 0.0 ? -1.0f : 1.0f) * std::numeric_limits<float>::max()
                              : static_cast<float>(x);
    }
    return got;
}

long CAudioFileReader::read(float* const* channels, long frames, std::string& error)
{
    if (file_ == nullptr)
        return 0;
    const int count = info_.channels;
    long done = 0;
    while (done < frames) {
        if (next_ == buffered_) {
            // libsndfile reads kChunkFrames at a time, however small the blocks asked for.
            if (ended_)
                break;
            long want = kChunkFrames;
            if (frames_ >= 0)
                want = static_cast<long>(std::min<int64_t>(want, frames_ - read_));
            const sf_count_t got = want <= 0 ? 0
                                   : doubles_ ? readDoubles(want)
                                              : sf_readf_float(file_, interleaved_.data(), want);
            next_ = 0;
            buffered_ = got > 0 ? static_cast<long>(got) : 0;
            read_ += buffered_;
            if (buffered_ == 0) {
                ended_ = true;
                break;
            }
        }
        const long n = std::min(frames - done, buffered_ - next_);
        const float* from = interleaved_.data() + static_cast<size_t>(next_) * count;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < count; ++c) {
                const float x = from[i * count + c];
                if (!std::isfinite(x)) {
                    error = Messages::nonFiniteAudio(path_);
                    return -1;
                }
                if (std::fabs(x) > kLargestSample) {
                    error = Messages::oversizedAudio(path_);
                    return -1;
                }
                channels[c][done + i] = x;
            }
        next_ += n;
        done += n;
    }
    if (ended_) {
        // An input that ends before its announced length is cut short (a pipe, or a decoder that ran out).
        if (frames_ >= 0 && read_ < frames_) {
            error = Messages::truncatedAudio(path_, frames_, read_, info_.samplerate, true);
            return -1;
        }
        if (read_ == 0) {
            error = Messages::emptyAudio(path_);
            return -1;
        }
    }
    return done;
}

} // namespace Host
