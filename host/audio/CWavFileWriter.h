// Writes a WAV file block after block with libsndfile, so that a render of any length passes through a fixed
// amount of memory: to a file (under a temporary name in its folder, renamed into place when complete) or to
// standard output ("-"), a pipe included. A new file gets the mode an ordinary create gives (0666 less the umask);
// a file it replaces hands on its permissions, and its owner and group where this user may give them (root),
// unless another user may have planted it (handsOnOwnership).
//
//     CWavFileWriter writer;
//     if (!writer.open(path, rate, 2, SampleFormat::Pcm24, frames, error))
//         return fail(error);
//     while (...)
//         if (!writer.write(channels, n, error))
//             return fail(error); // the temporary file is removed, an existing file at path is kept
//     if (!writer.commit(error))
//         return fail(error);
//
// Fixed-point samples get TPDF dither of one step either way and are clipped at full scale. The file holds
// nothing but the format (float: WAVE_FORMAT_IEEE_FLOAT with a complete format chunk and a "fact" chunk), the
// audio and padding, so identical audio gives identical files. Audio beyond what a WAV file's 32-bit sizes hold
// (4 GiB) is written as RF64 when its length is known at the start, and is an error when it is not.
//
// Standard output takes a WAV file only when its length is known at the start: the header that leads the stream
// must carry it. The writer has libsndfile write the header of a file of that length first (writing nothing but
// the header), sends that header, then streams the audio, and checks at the end that libsndfile's own final
// header is the one that was sent.
#pragma once

#include "host/audio/AudioFile.h"
#include "host/audio/Levels.h"
#include "host/audio/RenderStreams.h"
#include "host/audio/SignalCleanup.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Host {

class CWavFileWriter : public IRenderSink {
public:
    // The path that names standard output.
    static constexpr const char* kStandardOutput = "-";

    CWavFileWriter();
    ~CWavFileWriter() override;
    CWavFileWriter(const CWavFileWriter&) = delete;
    CWavFileWriter& operator=(const CWavFileWriter&) = delete;

    // [main thread] Starts the file at path (ending in ".wav", any case), or on standardOutput (a descriptor,
    // left open) for "-". frames: the frames that will be written, or -1 when that is not known (not allowed
    // for standard output). False with a message when it cannot be started; nothing is left behind.
    bool open(const std::string& path, double sampleRate, int channels, SampleFormat format, int64_t frames,
              std::string& error, int standardOutput = 1);

    // [main thread] Appends frames frames of each channel. False with a message when the write fails (a full
    // disk, a closed pipe, more audio than the file can hold); the writer is then of no further use.
    bool write(const float* const* channels, long frames, std::string& error) override;

    // [main thread] Completes the file and moves it into place. False with a message when it cannot be
    // completed; nothing is left behind then (a file on standard output is cut off where it stands).
    bool commit(std::string& error);

    // [main thread] Abandons the file: the temporary file is removed, an existing file at the path is kept.
    // The destructor does this for a file that was not committed.
    void discard();

    // The levels of the samples in the file (after dither and clipping), and the largest magnitude the writer
    // was given (before them).
    Levels writtenLevels() const { return written_.levels(); }
    double givenPeak() const { return givenPeak_; }
    // Samples clipped at full scale in a fixed-point file.
    int64_t clippedSamples() const { return clipped_; }
    int64_t framesWritten() const { return frames_; }
    // The file is RF64 (WAV with 64-bit sizes), for audio beyond 4 GiB.
    bool isRf64() const { return rf64_; }
    // Standard output has received the start of the file (its header), also when the writer failed afterwards:
    // what went out stays, and the stream ends short of the length its header announced.
    bool streamBegun() const;

    // What a stream to standard output goes through; public for libsndfile's callbacks.
    struct Stream;

private:
    bool fail(const std::string& reason, std::string& error);
    // Hands the samples gathered to libsndfile.
    bool flush(std::string& error);
    bool openStream(int fd, SF_INFO& info, std::string& error);

    std::string path_;
    std::string temp_;      // the temporary file; empty for standard output
    CSignalCleanupEntry tempCleanup_; // removes it when a signal ends the program
    int fd_ = -1;           // the temporary file's descriptor
    SNDFILE* file_ = nullptr;
    std::unique_ptr<Stream> stream_; // standard output
    bool streamBegun_ = false;       // a stream discarded had begun
    SampleFormat format_ = SampleFormat::Float32;
    int channels_ = 2;
    int bits_ = 32;
    int64_t frames_ = 0;
    long pending_ = 0; // frames gathered, not yet handed to libsndfile
    int64_t announced_ = -1;
    bool rf64_ = false;
    int64_t maxFrames_ = 0; // the most the file can take
    double fullScale_ = 1.0;
    uint32_t dither_ = 0x2545F491u;
    int64_t clipped_ = 0;
    double givenPeak_ = 0.0;
    CLevelMeter written_;
    std::vector<float> floats_;
    std::vector<int> ints_;
};

// [main thread] Refuses, before anything is rendered, an output that cannot be written: its folder missing, not
// a folder, or not writable by this user; a name longer than the folder takes; a folder in its place, or a file
// this user cannot replace (mayReplace); a folder or file whose attributes stop the rename (renameRefusal). "-"
// (standard output) is refused when it is a terminal.
bool checkOutputPath(const std::string& path, std::string& error, int standardOutput = 1);

// [any thread] Whether user may replace file, an entry of folder, by renaming another file over it, given that
// user may write folder: in a folder with the sticky bit (as /tmp has) only the file's owner, the folder's owner
// and root may.
bool mayReplace(const struct stat& folder, const struct stat& file, uid_t user);

// [any thread] Whether file, an entry of folder that the output replaces, hands on its owner, group and mode to the
// output that user writes. In a folder with the sticky bit that others may write (its group or everyone, as /tmp),
// anyone may have put a file under the output's name: only one of the folder's owner or of user's own does; any
// other is replaced by a file of user's, with the mode the umask gives, so that root's render never becomes a file
// whoever planted the name may rewrite.
bool handsOnOwnership(const struct stat& folder, const struct stat& file, uid_t user);

// [any thread] Why the output cannot be renamed into folder (with folderAttributes, plat_path_attributes' flags)
// over what stands there (a file with fileAttributes, when fileExists): the reason for Messages::cannotWrite, or empty when nothing stops it.
std::string renameRefusal(const std::string& folder, unsigned folderAttributes, bool fileExists,
                          unsigned fileAttributes);

// The pattern (ending in "XXXXXX", for mkstemp) of the temporary file written before path is moved into place:
// in the same folder, named after path, and no longer than a name in that folder may be (nameMax bytes).
std::string temporaryPattern(const std::string& path, long nameMax);

} // namespace Host
