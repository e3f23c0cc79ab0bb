#include "host/audio/CWavFileWriter.h"

#include "host/common/HostMessages.h"
#include "platform/plat_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

constexpr long kChunkFrames = 8192;
constexpr int64_t kWavLimit = 0xFFFFFFFFll - 4096; // audio bytes a WAV file's 32-bit sizes hold, header aside
constexpr size_t kMaxHeader = 4096;                 // libsndfile's WAV and RF64 headers are far shorter
constexpr const char* kPartial = ".partial-XXXXXX";

// A file replaced keeps its mode (the permission bits), and its owner and group where this user may give them
// (root may; a user may give a group of their own): the new file takes its place as it was. Not so where the file
// may have been planted (handsOnOwnership): the new file stays this user's, with the mode the umask gave it.
void keepOwnerAndMode(int fd, const std::string& path, const std::string& folder)
{
    struct stat replaced {};
    struct stat folderStatus {};
    struct stat mine {};
    if (::lstat(path.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode) || ::fstat(fd, &mine) != 0 ||
        ::stat(folder.c_str(), &folderStatus) != 0 || !handsOnOwnership(folderStatus, replaced, ::geteuid()))
        return;
    if ((mine.st_uid != replaced.st_uid || mine.st_gid != replaced.st_gid) &&
        ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
        // The file stays this user's.
    }
    ::fchmod(fd, replaced.st_mode & 0777);
}

uint32_t field32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The length of the header of a RIFF or RF64 WAVE file: up to the start of the "data" chunk's audio. 0 when
// bytes hold no such header.
size_t headerLength(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12 || (std::memcmp(bytes.data(), "RIFF", 4) != 0 && std::memcmp(bytes.data(), "RF64", 4) != 0) ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
            return at + 8;
        const uint32_t size = field32(bytes.data() + at + 4);
        at += 8 + size + (size & 1);
    }
    return 0;
}

// Completes the header libsndfile writes (header holds it whole, up to the audio), keeping every chunk where it
// is:
// - the format chunk of a float file comes without the size of its extension (16 bytes, where the format's
//   definition has 18 with that size 0), which readers such as sox warn about; after its "fact" chunk comes a
//   "PAD " chunk that aligns the audio. The chunk is completed, taking two bytes of the padding.
// - a "PEAK" chunk (which libsndfile writes into RF64 files whatever it is told) carries the time of writing:
//   it becomes padding, so that identical audio gives identical files.
void completeHeader(std::vector<uint8_t>& header)
{
    if (header.size() >= 56 && std::memcmp(header.data(), "RIFF", 4) == 0 &&
        std::memcmp(header.data() + 8, "WAVEfmt ", 8) == 0 && field32(&header[16]) == 16 && header[20] == 3 &&
        header[21] == 0 && std::memcmp(&header[36], "fact", 4) == 0 && field32(&header[40]) == 4 &&
        std::memcmp(&header[48], "PAD ", 4) == 0) {
        const uint32_t padding = field32(&header[52]);
        if (padding >= 2 && 56 + size_t(padding) <= header.size()) {
            std::vector<uint8_t> rewritten(header.begin(), header.begin() + 36);
            rewritten[16] = 18;
            rewritten.insert(rewritten.end(), {0, 0});                              // cbSize: no extension
            rewritten.insert(rewritten.end(), header.begin() + 36, header.begin() + 48); // "fact"
            const uint32_t rest = padding - 2;
            rewritten.insert(rewritten.end(), {'P', 'A', 'D', ' ', static_cast<uint8_t>(rest & 0xFF),
                                               static_cast<uint8_t>((rest >> 8) & 0xFF), 0, 0});
            rewritten.resize(rewritten.size() + rest, 0);
            std::copy(rewritten.begin(), rewritten.end(), header.begin());
        }
    }
    for (size_t at = 12; at + 8 <= header.size();) {
        if (std::memcmp(&header[at], "data", 4) == 0)
            break;
        const uint32_t size = field32(&header[at + 4]);
        if (std::memcmp(&header[at], "PEAK", 4) == 0 && at + 8 + size <= header.size()) {
            std::memcpy(&header[at], "PAD ", 4);
            std::fill(header.begin() + static_cast<long>(at + 8), header.begin() + static_cast<long>(at + 8 + size), 0);
        }
        at += 8 + size + (size & 1);
    }
}

// Completes the header of the file fd holds, in place.
bool completeFileHeader(int fd)
{
    std::vector<uint8_t> bytes(kMaxHeader);
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (got < 0)
        return false;
    bytes.resize(static_cast<size_t>(got));
    const size_t length = headerLength(bytes);
    if (length == 0)
        return true; // a header of another layout is left as it is
    bytes.resize(length);
    std::vector<uint8_t> header = bytes;
    completeHeader(header);
    return header == bytes || ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// A virtual file for libsndfile over a descriptor that cannot seek. Rehearsing, it keeps the header libsndfile
// writes and counts the audio; streaming, it sends the rehearsed header once, then the audio as it comes, and
// keeps what libsndfile writes over the header to compare at the end.
struct CWavFileWriter::Stream {
    int fd = -1;
    bool rehearsal = true;
    bool audioStarted = false;   // the writer has handed libsndfile audio
    std::vector<uint8_t> header; // rehearsal: what was written below kMaxHeader; streaming: the header sent
    std::vector<uint8_t> shadow; // streaming: libsndfile's own header writes
    int64_t position = 0;
    int64_t length = 0;
    int64_t audioSent = 0;
    bool headerSent = false;
    int error = 0; // errno of a failed write

    static sf_count_t fileLength(void* user) { return static_cast<Stream*>(user)->length; }
    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        Stream& s = *static_cast<Stream*>(user);
        const int64_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.length : 0;
        s.position = base + offset;
        return s.position;
    }
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return static_cast<Stream*>(user)->position; }
    static sf_count_t write(const void* data, sf_count_t count, void* user)
    {
        Stream& s = *static_cast<Stream*>(user);
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (s.rehearsal) {
            // The header lies below kMaxHeader; the audio is only counted.
            const int64_t end = std::min(s.position + count, static_cast<int64_t>(kMaxHeader));
            if (end > static_cast<int64_t>(s.header.size()))
                s.header.resize(static_cast<size_t>(end), 0);
            for (int64_t at = s.position; at < end; ++at)
                s.header[static_cast<size_t>(at)] = bytes[at - s.position];
        } else if (!s.audioStarted || s.position < static_cast<int64_t>(s.header.size())) {
            // libsndfile writing its header: kept to compare, never sent.
            const int64_t length = static_cast<int64_t>(s.shadow.size());
            if (s.audioStarted && s.position + count > length)
                return s.fail(ESPIPE); // a header that reaches into the audio
            for (int64_t at = s.position; at < std::min(s.position + count, length); ++at)
                s.shadow[static_cast<size_t>(at)] = bytes[at - s.position];
        } else {
            if (s.position != static_cast<int64_t>(s.header.size()) + s.audioSent)
                return s.fail(ESPIPE); // the audio must come in order
            if (!s.headerSent) {
                if (!plat_fd_write_all(s.fd, s.header.data(), s.header.size()))
                    return s.fail(errno);
                s.headerSent = true;
            }
            if (!plat_fd_write_all(s.fd, bytes, static_cast<size_t>(count)))
                return s.fail(errno);
            s.audioSent += count;
        }
        s.position += count;
        s.length = std::max(s.length, s.position);
        return count;
    }
    sf_count_t fail(int code)
    {
        error = code;
        return 0;
    }
};

CWavFileWriter::CWavFileWriter() = default;

CWavFileWriter::~CWavFileWriter()
{
    discard();
}

void CWavFileWriter::discard()
{
    if (file_ != nullptr)
        sf_close(file_);
    file_ = nullptr;
    streamBegun_ = streamBegun();
    stream_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        std::remove(temp_.c_str());
    tempCleanup_.clear();
    temp_.clear();
}

bool CWavFileWriter::streamBegun() const
{
    return streamBegun_ || (stream_ != nullptr && stream_->headerSent);
}

bool CWavFileWriter::fail(const std::string& reason, std::string& error)
{
    discard();
    error = Messages::cannotWrite(path_, reason);
    return false;
}

bool CWavFileWriter::open(const std::string& path, double sampleRate, int channels, SampleFormat format,
                          int64_t frames, std::string& error, int standardOutput)
{
    discard();
    streamBegun_ = false;
    path_ = path;
    const bool toStandardOutput = path == kStandardOutput;
    if (!toStandardOutput && !isWavPath(path)) {
        error = Messages::outputNotWav(path);
        return false;
    }
    if (channels < 1 || channels > 2 || sampleRate < 1.0) {
        error = Messages::cannotWrite(path, "no audio to write");
        return false;
    }
    if (toStandardOutput && frames < 0) {
        error = Messages::streamNeedsLength();
        return false;
    }
    format_ = format;
    channels_ = channels;
    bits_ = format == SampleFormat::Pcm16 ? 16 : format == SampleFormat::Pcm24 ? 24 : 32;
    fullScale_ = std::ldexp(1.0, bits_ - 1);
    dither_ = 0x2545F491u;
    frames_ = 0;
    pending_ = 0;
    clipped_ = 0;
    givenPeak_ = 0.0;
    announced_ = frames;
    written_.start(channels);
    const int64_t frameBytes = int64_t(bits_ / 8) * channels;
    rf64_ = frames >= 0 && frames * frameBytes > kWavLimit;
    maxFrames_ = frames >= 0 ? frames : kWavLimit / frameBytes;

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = channels;
    info.format = (rf64_ ? SF_FORMAT_RF64 : SF_FORMAT_WAV) |
                  (bits_ == 16 ? SF_FORMAT_PCM_16 : bits_ == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
    if (toStandardOutput) {
        if (!openStream(standardOutput, info, error))
            return false;
    } else {
        // A unique temporary file next to the target, so the final rename stays on one file system.
        long nameMax = ::pathconf(folderOf(path).c_str(), _PC_NAME_MAX);
        if (nameMax <= 0)
            nameMax = NAME_MAX;
        const std::string pattern = temporaryPattern(path, nameMax);
        std::vector<char> tempName(pattern.begin(), pattern.end());
        tempName.push_back('\0');
        {
            // A signal that ends the program finds the file entered for removal, however soon it comes.
            CSignalsHeld held;
            fd_ = ::mkostemp(tempName.data(), O_CLOEXEC);
            if (fd_ < 0) {
                error = Messages::cannotWrite(path, std::strerror(errno));
                return false;
            }
            temp_ = tempName.data();
            tempCleanup_.set(temp_.c_str());
        }
        // The mode an ordinary create gives a new file; a file it replaces hands on its own at the end.
        ::fchmod(fd_, 0666 & ~static_cast<mode_t>(plat_file_creation_mask()));
        file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
        if (file_ == nullptr)
            return fail(sf_strerror(nullptr), error);
    }
    // No "PEAK" chunk: it carries the time of writing.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (format == SampleFormat::Float32)
        floats_.assign(static_cast<size_t>(kChunkFrames) * channels, 0.0f);
    else
        ints_.assign(static_cast<size_t>(kChunkFrames) * channels, 0);
    return true;
}

bool CWavFileWriter::openStream(int fd, SF_INFO& info, std::string& error)
{
    // The rehearsal: the file of this length, written with zeros as raw bytes (no conversion), to a sink that
    // keeps only the header.
    Stream rehearsal;
    SF_VIRTUAL_IO io{Stream::fileLength, Stream::seek, Stream::read, Stream::write, Stream::tell};
    SF_INFO rehearsed = info;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &rehearsed, &rehearsal);
    if (file == nullptr) {
        error = Messages::cannotWrite(path_, sf_strerror(nullptr));
        return false;
    }
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const int64_t frameBytes = int64_t(bits_ / 8) * info.channels;
    const std::vector<uint8_t> zeros(static_cast<size_t>(frameBytes * 65536), 0);
    bool ok = true;
    for (int64_t left = announced_ * frameBytes; left > 0 && ok;) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(zeros.size()));
        ok = sf_write_raw(file, zeros.data(), n) == n;
        left -= n;
    }
    ok = sf_close(file) == 0 && ok;
    const int64_t headerBytes = rehearsal.length - announced_ * frameBytes;
    if (!ok || headerBytes <= 8 || headerBytes > static_cast<int64_t>(rehearsal.header.size()) ||
        headerLength(rehearsal.header) != static_cast<size_t>(headerBytes)) {
        error = Messages::cannotWrite(path_, "libsndfile wrote no header for the stream");
        return false;
    }
    stream_ = std::make_unique<Stream>();
    stream_->fd = fd;
    stream_->rehearsal = false;
    stream_->header.assign(rehearsal.header.begin(), rehearsal.header.begin() + headerBytes);
    completeHeader(stream_->header);
    stream_->shadow.assign(stream_->header.size(), 0);
    file_ = sf_open_virtual(&io, SFM_WRITE, &info, stream_.get());
    if (file_ == nullptr) {
        error = Messages::cannotWrite(path_, sf_strerror(nullptr));
        stream_.reset();
        return false;
    }
    return true;
}

bool CWavFileWriter::write(const float* const* channels, long frames, std::string& error)
{
    if (file_ == nullptr)
        return fail("the file is not open", error);
    if (frames_ + frames > maxFrames_)
        return fail(announced_ >= 0 ? "more audio than announced"
                                    : "the audio passes the 4 GiB a WAV file holds (its length was not known at the "
                                      "start, when a longer file would have been written as RF64)",
                    error);
    // The samples are gathered, interleaved, and handed to libsndfile kChunkFrames at a time.
    const int count = channels_;
    for (long done = 0; done < frames;) {
        const long n = std::min(kChunkFrames - pending_, frames - done);
        if (format_ == SampleFormat::Float32) {
            float* to = floats_.data() + static_cast<size_t>(pending_) * count;
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < count; ++c) {
                    const float x = channels[c][done + i];
                    to[i * count + c] = x;
                    written_.add(c, x);
                }
        } else {
            // Whole steps of the output format, dithered, clipped, then left-aligned in 32 bits as libsndfile
            // takes them. The dither is triangular (the sum of two uniform values, from -1 to 1 step); a fixed
            // seed keeps identical renders identical.
            const auto uniform = [this] {
                dither_ = dither_ * 1664525u + 1013904223u;
                return (dither_ >> 8) * (1.0 / 16777216.0);
            };
            int* to = ints_.data() + static_cast<size_t>(pending_) * count;
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < count; ++c) {
                    const double x = channels[c][done + i];
                    givenPeak_ = std::max(givenPeak_, std::fabs(x));
                    const double dither = uniform() + uniform() - 1.0;
                    double step = std::floor(x * fullScale_ + dither + 0.5);
                    if (step > fullScale_ - 1.0 || step < -fullScale_) {
                        step = std::clamp(step, -fullScale_, fullScale_ - 1.0);
                        ++clipped_;
                    }
                    to[i * count + c] = static_cast<int>(static_cast<uint32_t>(static_cast<int32_t>(step)) << (32 - bits_));
                    written_.add(c, step / fullScale_);
                }
        }
        written_.countFrames(n);
        frames_ += n;
        pending_ += n;
        done += n;
        if (pending_ == kChunkFrames && !flush(error))
            return false;
    }
    if (format_ == SampleFormat::Float32)
        givenPeak_ = written_.levels().peak;
    return true;
}

bool CWavFileWriter::flush(std::string& error)
{
    if (pending_ == 0)
        return true;
    if (stream_ != nullptr)
        stream_->audioStarted = true;
    errno = 0;
    const sf_count_t put = format_ == SampleFormat::Float32 ? sf_writef_float(file_, floats_.data(), pending_)
                                                            : sf_writef_int(file_, ints_.data(), pending_);
    if (put != pending_) {
        // The system's reason for a failed write (a full disk, the file size limit) in its own words.
        const int code = stream_ != nullptr ? stream_->error : sf_error(file_) == SF_ERR_SYSTEM ? errno : 0;
        return fail(code != 0 ? std::strerror(code) : sf_strerror(file_), error);
    }
    pending_ = 0;
    return true;
}

bool CWavFileWriter::commit(std::string& error)
{
    if (file_ == nullptr)
        return fail("the file is not open", error);
    if (!flush(error))
        return false;
    if (announced_ >= 0 && frames_ != announced_)
        return fail("less audio than announced", error);
    if (stream_ != nullptr) {
        // The stream's header was sent before the audio (for an empty file, it is sent now): libsndfile's own
        // final header must be the same.
        stream_->audioStarted = true;
        const int closed = sf_close(file_);
        file_ = nullptr;
        std::vector<uint8_t> final = stream_->shadow;
        completeHeader(final);
        if (!stream_->headerSent) {
            if (!plat_fd_write_all(stream_->fd, stream_->header.data(), stream_->header.size()))
                return fail(std::strerror(errno), error);
            stream_->headerSent = true;
        }
        if (closed != 0 || stream_->error != 0 || final != stream_->header)
            return fail(stream_->error != 0 ? std::strerror(stream_->error)
                                            : "the file's header differs from the one sent ahead of its audio",
                        error);
        stream_.reset();
        return true;
    }
    sf_write_sync(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0)
        return fail("the file could not be completed", error);
    if (!completeFileHeader(fd_))
        return fail(std::strerror(errno), error);
    keepOwnerAndMode(fd_, path_, folderOf(path_));
    if (::fsync(fd_) != 0)
        return fail(std::strerror(errno), error);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(std::strerror(errno), error);
    if (std::rename(temp_.c_str(), path_.c_str()) != 0)
        return fail(std::strerror(errno), error);
    // A signal from here on finds the temporary name gone: the file is in place.
    tempCleanup_.clear();
    temp_.clear();
    return true;
}

bool checkOutputPath(const std::string& path, std::string& error, int standardOutput)
{
    if (path == CWavFileWriter::kStandardOutput) {
        if (::isatty(standardOutput)) {
            error = Messages::outputIsTerminal();
            return false;
        }
        return true;
    }
    const std::string folder = folderOf(path);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        error = Messages::cannotWrite(path, "its folder \"" + Messages::printable(folder) +
                                                "\" cannot be reached: " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        // Appended in steps: GCC 12 at -O3 warns of an overlapping copy in "text" + std::string&& (-Wrestrict).
        std::string reason = "\"";
        reason += Messages::printable(folder);
        reason += "\" is not a folder";
        error = Messages::cannotWrite(path, reason);
        return false;
    }
    // An immutable or append-only folder or file would refuse the rename only after the whole render.
    struct stat existing {};
    const bool fileExists = ::lstat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode);
    const std::string refusal =
        renameRefusal(folder, plat_path_attributes(folder.c_str(), true), fileExists,
                      fileExists ? plat_path_attributes(path.c_str(), false) : 0);
    if (!refusal.empty()) {
        error = Messages::cannotWrite(path, refusal);
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = Messages::cannotWrite(path, "its folder \"" + Messages::printable(folder) +
                                                "\" cannot be written: " + std::strerror(errno));
        return false;
    }
    // The file is written under a temporary name and renamed to path at the end: a name the folder cannot hold,
    // or what stands at path now, must not stop that rename after the whole render.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && static_cast<long>(name.size()) > nameMax) {
        error = Messages::cannotWrite(path, "its name is longer than the " + std::to_string(nameMax) +
                                                " bytes a name in its folder may have");
        return false;
    }
    if (::lstat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error = Messages::cannotWrite(path, "it is a folder");
            return false;
        }
        if (!mayReplace(status, existing, ::geteuid())) {
            error = Messages::cannotWrite(path, "the file there belongs to another user, and its folder \"" +
                                                    Messages::printable(folder) + "\" lets only the owner replace it");
            return false;
        }
    }
    return true;
}

std::string renameRefusal(const std::string& folder, unsigned folderAttributes, bool fileExists,
                          unsigned fileAttributes)
{
    const std::string named = "its folder \"" + Messages::printable(folder) + "\"";
    if ((folderAttributes & kPlatPathImmutable) != 0)
        return named + " is immutable (chattr +i): no file can be added to it or replaced in it";
    if ((folderAttributes & kPlatPathAppendOnly) != 0)
        return named + " is append-only (chattr +a): no file can be renamed into place in it";
    if (fileExists && (fileAttributes & kPlatPathImmutable) != 0)
        return "the file there is immutable (chattr +i): it cannot be replaced";
    if (fileExists && (fileAttributes & kPlatPathAppendOnly) != 0)
        return "the file there is append-only (chattr +a): it cannot be replaced";
    return {};
}

bool mayReplace(const struct stat& folder, const struct stat& file, uid_t user)
{
    return (folder.st_mode & S_ISVTX) == 0 || user == 0 || user == file.st_uid || user == folder.st_uid;
}

bool handsOnOwnership(const struct stat& folder, const struct stat& file, uid_t user)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !shared || file.st_uid == folder.st_uid || file.st_uid == user;
}

std::string temporaryPattern(const std::string& path, long nameMax)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const long suffix = static_cast<long>(std::strlen(kPartial));
    const long room = std::max(0L, nameMax - suffix);
    if (static_cast<long>(name.size()) > room) {
        // Cut the name, never inside a character of several bytes (UTF-8).
        size_t cut = static_cast<size_t>(room);
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return folder + name + kPartial;
}

} // namespace Host
