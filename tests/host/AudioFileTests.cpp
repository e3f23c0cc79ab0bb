/*
 * Checks the host's audio file reading and WAV writing on real files in a temporary folder, then
 * the writer's rules for putting an output in place. Written files are read back and compared, and
 * their header bytes are walked by hand; inputs the host does not write itself are made with
 * libsndfile or from raw bytes. Refused reads must leave the caller's buffer as it was, and failed
 * writes must leave the folder as it was. The last three tests call the writer's helpers with
 * made-up paths, owners and attribute flags, so they need no special files or rights.
 */
#include "host/audio/AudioFile.h"
#include "host/audio/CWavFileWriter.h"
#include "platform/plat_file.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

using Host::AudioBuffer;
using TestSupport::TempFolder;

// The signal is a sine, not a straight ramp. Each channel is shifted by one radian, so swapped
// channels do not compare equal, and the peak of 0.5 keeps it clear of clipping in fixed-point
// formats.
AudioBuffer ramp(int channels, size_t frames, double rate)
{
    AudioBuffer audio;
    audio.resize(channels, frames, rate);
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            audio.channels[c][i] = std::sin(0.01f * static_cast<float>(i) + c) * 0.5f;
    return audio;
}

// Writes interleaved float samples in any libsndfile format, for inputs the host itself never writes.
bool writeWithSndfile(const std::string& path, int format, int channels, int rate, const std::vector<float>& data)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // libsndfile counts in frames, one sample for each channel; samples that do not fill a last
    // frame are left out by the division.
    const sf_count_t frames = static_cast<sf_count_t>(data.size()) / channels;
    const bool ok = sf_writef_float(file, data.data(), frames) == frames;
    // The close comes first in the condition so that the handle is released even after a short
    // write, and a failure to close counts as a failure too.
    return sf_close(file) == 0 && ok;
}

TEST(AudioFile, RoundTripsMonoAndStereoAtAnyRate)
{
    TempFolder folder;
    for (int channels : {1, 2}) {
        for (double rate : {22050.0, 44100.0, 48000.0, 96000.0}) {
            const AudioBuffer original = ramp(channels, 1234, rate);
            // All eight rounds write to the same path, so all but the first also replace an
            // existing file. That is why exactly one entry must remain at the end.
            const std::string path = folder.file("round.wav");
            std::string error;
            ASSERT_TRUE(Host::writeWavFile(path, original, error)) << error;
            AudioBuffer read;
            ASSERT_TRUE(Host::readAudioFile(path, read, error)) << error;
            EXPECT_EQ(read.channelCount, channels);
            EXPECT_DOUBLE_EQ(read.sampleRate, rate);
            ASSERT_EQ(read.frames(), original.frames());
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(read.channels[c], original.channels[c]); // float WAV is exact
        }
    }
    EXPECT_EQ(folder.entryCount(), 1u); // no temporary file left behind
}

TEST(AudioFile, ReadsOtherFormatsThatLibsndfileReads)
{
    TempFolder folder;
    std::vector<float> stereo(2 * 4000);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = 0.25f * std::sin(0.003f * static_cast<float>(i));
    const struct {
        const char* name;
        int format;
    } formats[] = {{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                   {"a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                   {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}};
    for (const auto& f : formats) {
        const std::string path = folder.file(f.name);
        ASSERT_TRUE(writeWithSndfile(path, f.format, 2, 88200, stereo)) << f.name;
        AudioBuffer read;
        std::string error;
        ASSERT_TRUE(Host::readAudioFile(path, read, error)) << f.name << ": " << error;
        EXPECT_EQ(read.channelCount, 2);
        EXPECT_DOUBLE_EQ(read.sampleRate, 88200.0);
        ASSERT_EQ(read.frames(), 4000u);
        // Samples are interleaved, so frame 1000 of channel 1 is element 2 * 1000 + 1. The
        // tolerance leaves room for 16-bit rounding, whose step is about 0.00003.
        EXPECT_NEAR(read.channels[1][1000], stereo[2001], 1e-3);
    }
}

TEST(AudioFile, RefusesInputItCannotRender)
{
    TempFolder folder;
    const std::string garbage = folder.file("garbage.wav");
    // The RIFF and WAVE marks are in place, but the file ends after three more bytes, before any
    // chunk could be complete.
    TestSupport::writeBytes(garbage, {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 9, 9, 9});
    const std::string quad = folder.file("quad.wav");
    ASSERT_TRUE(writeWithSndfile(quad, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 44100, std::vector<float>(400, 0.1f)));
    const std::string empty = folder.file("empty.wav");
    // A valid header with no frames behind it: the file opens, so the refusal has to come from its
    // length.
    ASSERT_TRUE(writeWithSndfile(empty, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, {}));
    const std::string slow = folder.file("slow.wav");
    ASSERT_TRUE(writeWithSndfile(slow, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 4000, std::vector<float>(400, 0.1f)));
    const std::string nan = folder.file("nan.wav");
    std::vector<float> withNan(400, 0.1f);
    // Element 123 is frame 61 of the second channel, so a check of the first channel or the first
    // frames alone would miss it.
    withNan[123] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(writeWithSndfile(nan, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, withNan));
    const std::string huge = folder.file("huge.wav");
    std::vector<float> withHuge(400, 0.1f);
    // Still a finite float, since the largest is about 3.4e38, so it passes a test for NaN and
    // infinity and needs the level limit. It lies near +770 dBFS.
    withHuge[321] = -3e38f;
    ASSERT_TRUE(writeWithSndfile(huge, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, withHuge));

    const struct {
        std::string path;
        const char* inMessage;
    } cases[] = {
        {folder.file("missing.wav"), "No such file"},
        {folder.path(), "cannot read audio file"},
        {garbage, "cannot read audio file"},
        {quad, "4 channels"},
        {empty, "holds no audio"},
        {slow, "sample rate of 4000"},
        {nan, "not finite"},
        {huge, "beyond +385 dBFS"},
    };
    for (const auto& c : cases) {
        AudioBuffer read;
        // An odd size and rate that no case here produces, so that a refused read which touched
        // the buffer would show.
        read.resize(1, 7, 1000.0);
        std::string error;
        EXPECT_FALSE(Host::readAudioFile(c.path, read, error)) << c.path;
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
        EXPECT_EQ(read.frames(), 7u); // untouched
    }
}

// A file cut short inside its audio, in each container whose header tells its length, and in FLAC (whose
// decoder runs out early): the error names the file and both lengths, and nothing is read.
TEST(AudioFile, RefusesFilesCutShortWithBothLengths)
{
    TempFolder folder;
    std::vector<float> stereo(2 * 4000);
    // The sum of a slow and a fast sine; the FLAC file made from it has to stay longer than the
    // 3000 bytes its case keeps.
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = 0.5f * std::sin(0.01f * static_cast<float>(i)) + 0.1f * std::sin(1.7f * static_cast<float>(i));
    // Case a keeps the 44 header bytes, 1000 frames of 4 bytes and half a frame, which must not be
    // counted. Case b ends right after the header. Case f has a 24-byte header and 1234 whole
    // frames. The announced time is 4000 / 44100 = 0.091 s. Where the message is given only in
    // part, the number of frames left is not checked.
    const struct {
        const char* name;
        int format;
        size_t keep; // bytes kept
        const char* inMessage;
    } cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44 + 4 * 1000 + 2, "announces 4000 frames (0.091 s), but only 1000"},
        {"b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44, "announces 4000 frames (0.091 s), but only 0 (0.000 s)"},
        {"c.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3000, "announces 4000 frames"},
        {"d.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6000, "announces 4000 frames"},
        {"e.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 5000, "announces 4000 frames"},
        {"f.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 24 + 4 * 1234, "announces 4000 frames (0.091 s), but only 1234"},
        {"g.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3000, "announces 4000 frames"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(writeWithSndfile(path, c.format, 2, 44100, stereo)) << c.name;
        std::vector<unsigned char> bytes = TestSupport::readBytes(path);
        // The resize below must really shorten the file; with a smaller file it would append zeros
        // instead.
        ASSERT_GT(bytes.size(), c.keep) << c.name;
        {
            // Whole, it reads.
            AudioBuffer read;
            std::string error;
            // This shows that the later refusal comes from the cut and not from the format.
            ASSERT_TRUE(Host::readAudioFile(path, read, error)) << c.name << ": " << error;
        }
        bytes.resize(c.keep);
        TestSupport::writeBytes(path, bytes);
        AudioBuffer read;
        read.resize(1, 7, 1000.0);
        std::string error;
        EXPECT_FALSE(Host::readAudioFile(path, read, error)) << c.name;
        EXPECT_NE(error.find("audio file \"" + path + "\" is truncated: its header " + c.inMessage),
                  std::string::npos)
            << error;
        EXPECT_EQ(read.frames(), 7u) << c.name;
    }
}

// The header of each sample format, as readers such as sox expect it: PCM with a plain format chunk; float with
// a complete one (its extension size present) and a "fact" chunk; no "PEAK" chunk (it carries a time stamp).
TEST(AudioFile, WritesEachSampleFormatCompleteAndAlikeEveryTime)
{
    TempFolder folder;
    const AudioBuffer audio = ramp(2, 3000, 48000.0);
    const struct {
        Host::SampleFormat format;
        uint16_t tag;
        uint16_t bits;
        uint32_t formatChunkSize;
    } cases[] = {
        {Host::SampleFormat::Float32, 3, 32, 18},
        {Host::SampleFormat::Pcm16, 1, 16, 16},
        {Host::SampleFormat::Pcm24, 1, 24, 16},
    };
    // WAV fields are little-endian. Putting them together byte by byte gives the same result
    // whatever the byte order or alignment rules of the machine.
    const auto field16 = [](const std::vector<unsigned char>& b, size_t at) {
        return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    };
    // The low half comes first. The high half is widened before the shift, as shifting a value of
    // 0x8000 or more by 16 would overflow an int.
    const auto field32 = [&](const std::vector<unsigned char>& b, size_t at) {
        return uint32_t(field16(b, at)) | (uint32_t(field16(b, at + 2)) << 16);
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(Host::writeWavFile(folder.file("a.wav"), audio, error, c.format)) << error;
        ASSERT_TRUE(Host::writeWavFile(folder.file("b.wav"), audio, error, c.format)) << error;
        const std::vector<unsigned char> bytes = TestSupport::readBytes(folder.file("a.wav"));
        // Identical bytes from two writes mean that the dither repeats exactly and that nothing in
        // the file depends on the time or on its name.
        EXPECT_TRUE(bytes == TestSupport::readBytes(folder.file("b.wav"))) << Host::sampleFormatName(c.format);

        // The fixed offsets read below reach byte 35, so a shorter file has to stop the test here.
        ASSERT_GT(bytes.size(), 64u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // The RIFF size leaves out the 8 bytes of its own mark and size field.
        EXPECT_EQ(field32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(field32(bytes, 16), c.formatChunkSize);
        EXPECT_EQ(field16(bytes, 20), c.tag);
        EXPECT_EQ(field16(bytes, 22), 2);
        EXPECT_EQ(field32(bytes, 24), 48000u);
        EXPECT_EQ(field16(bytes, 34), c.bits);
        // Walk the chunks: fact (float only), no PEAK, the data chunk holds every frame.
        bool fact = false;
        bool peak = false;
        uint32_t dataSize = 0;
        // The first chunk starts at 12, after the RIFF mark, the size and the WAVE mark. The
        // condition makes sure that a whole 8-byte chunk header is left to read.
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
            const uint32_t size = field32(bytes, at + 4);
            // The extension size follows the 16 basic bytes of the format chunk, so it exists only
            // when the chunk is 18 bytes long.
            if (id == "fmt " && c.formatChunkSize == 18) {
                EXPECT_EQ(field16(bytes, at + 8 + 16), 0); // no extension
            }
            fact = fact || id == "fact";
            peak = peak || id == "PEAK";
            if (id == "data")
                dataSize = size;
            // A chunk with an odd size is followed by a padding byte which its size does not
            // count: a body of 5 bytes moves the position by 14.
            at += 8 + size + (size & 1);
        }
        EXPECT_EQ(fact, c.tag == 3);
        EXPECT_FALSE(peak);
        // For 16 bits this is 3000 * 2 * 16 / 8 = 12000 bytes, for 24 bits 18000 and for float
        // 24000.
        EXPECT_EQ(dataSize, 3000u * 2 * c.bits / 8);

        // Read back: float exactly; PCM within its dither (one step) and rounding (half a step).
        AudioBuffer read;
        ASSERT_TRUE(Host::readAudioFile(folder.file("a.wav"), read, error)) << error;
        // One step of the fixed-point scale, 2^-15 for 16 bits and 2^-23 for 24. For float the
        // value is worked out but not used.
        const double step = std::ldexp(1.0, 1 - c.bits);
        bool dithered = false;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < audio.frames(); ++i) {
                const double x = audio.channels[ch][i];
                const double y = read.channels[ch][i];
                if (c.format == Host::SampleFormat::Float32) {
                    ASSERT_EQ(y, x) << i;
                } else {
                    ASSERT_LE(std::fabs(y - x), 1.5 * step) << i;
                    // Samples read back lie on whole steps, so they differ from the plainly
                    // rounded value by nothing or by at least one step; half a step separates the
                    // two. One sample moved is enough to show dither, and plain rounding would
                    // fail the check after the loops.
                    dithered = dithered || std::fabs(y - std::round(x / step) * step) > 0.5 * step;
                }
            }
        EXPECT_EQ(dithered, c.format != Host::SampleFormat::Float32);
    }
}

TEST(AudioFile, FixedPointSamplesClipAtFullScaleAndAreCounted)
{
    TempFolder folder;
    AudioBuffer loud;
    loud.resize(1, 100, 44100.0);
    // Frames 0 to 9 are too high, 10 to 19 too low and the rest fit, which gives the 20 clipped
    // samples expected below.
    for (size_t i = 0; i < 100; ++i)
        loud.channels[0][i] = i < 10 ? 1.5f : i < 20 ? -1.5f : 0.25f;
    for (Host::SampleFormat format : {Host::SampleFormat::Pcm16, Host::SampleFormat::Pcm24}) {
        std::string error;
        // Starting from -1 tells a count that was set from one that was left alone; this matters
        // most for float, where the right answer is 0.
        int64_t clipped = -1;
        ASSERT_TRUE(Host::writeWavFile(folder.file("loud.wav"), loud, error, format, &clipped)) << error;
        EXPECT_EQ(clipped, 20);
        AudioBuffer read;
        ASSERT_TRUE(Host::readAudioFile(folder.file("loud.wav"), read, error)) << error;
        // The highest fixed-point value is one step below full scale, while the lowest is exactly
        // -1. The two ends therefore clip to different magnitudes.
        const float top = format == Host::SampleFormat::Pcm16 ? 32767.0f / 32768.0f : 8388607.0f / 8388608.0f;
        EXPECT_EQ(read.channels[0][0], top);
        EXPECT_EQ(read.channels[0][10], -1.0f);
    }
    int64_t clipped = -1;
    std::string error;
    ASSERT_TRUE(Host::writeWavFile(folder.file("float.wav"), loud, error, Host::SampleFormat::Float32, &clipped));
    EXPECT_EQ(clipped, 0); // float keeps what is above full scale
}

TEST(AudioFile, FailedWritesLeaveNoPartialFileAndKeepTheOldOne)
{
    TempFolder folder;
    std::string error;
    // The writer goes by the file name's ending, and its message must name the one it takes. The
    // upper-case .WAV used further down is accepted as well.
    EXPECT_FALSE(Host::writeWavFile(folder.file("out.flac"), ramp(2, 100, 44100.0), error));
    EXPECT_NE(error.find(".wav"), std::string::npos);
    EXPECT_FALSE(Host::writeWavFile(folder.file("no/such/folder/out.wav"), ramp(2, 100, 44100.0), error));
    EXPECT_NE(error.find("nothing was written"), std::string::npos);
    // Neither refused write may have created anything, not even a temporary file.
    EXPECT_EQ(folder.entryCount(), 0u);

    // A full disk: the write comes back short.
    const std::string path = folder.file("out.WAV");
    TestSupport::writeBytes(path, {'o', 'l', 'd'});
    {
        // 100000 stereo float frames need 800000 bytes, far more than the 64 KiB allowed, so the
        // write breaks off partway.
        TestSupport::FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(Host::writeWavFile(path, ramp(2, 100000, 44100.0), error));
    }
    // The old content survives because the new audio does not go straight into the file at this
    // path; the single entry shows that the unfinished copy was removed too.
    EXPECT_EQ(TestSupport::readBytes(path), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(folder.entryCount(), 1u);

    // And a good write replaces it.
    ASSERT_TRUE(Host::writeWavFile(path, ramp(2, 100, 44100.0), error)) << error;
    AudioBuffer read;
    ASSERT_TRUE(Host::readAudioFile(path, read, error)) << error;
    EXPECT_EQ(read.frames(), 100u);
    EXPECT_EQ(folder.entryCount(), 1u);
}

} // namespace

namespace {

// Tells whether a text ends and continues only at character borders. It checks the shape of the
// bytes, not whether a code point is valid, and an empty text passes.
bool wholeUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two
        // bytes. A continuation byte in this place gives 0 and is refused.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A character cut off at the end is caught here, before its missing bytes would be read: a
        // lone 0xC3 needs two bytes and has one.
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

} // namespace

// The temporary file beside an output is named after it and no longer than a name in its folder may be; a name
// cut to fit keeps whole characters.
TEST(WavFileWriter, TemporaryNamesFitTheirFolderWithWholeCharacters)
{
    // 120 characters of two bytes each make 240 bytes, which is just what a limit of 255 leaves
    // for the name.
    std::string accented;
    for (int i = 0; i < 120; ++i)
        accented += "\xC3\xA9";
    // The ending .partial-XXXXXX takes 15 bytes, so a limit of 255 leaves 240 for the output's own
    // name, and longer names lose their tail, .wav included. With a limit of 20 only 5 bytes are
    // left: two accented characters fit in 4, and the fifth byte would split the third, so it
    // stays unused.
    const struct {
        std::string path;
        long nameMax;
        std::string expected; // empty: only the limits are checked
    } cases[] = {
        {"out.wav", 255, "out.wav.partial-XXXXXX"},
        {"/a/b/out.wav", 255, "/a/b/out.wav.partial-XXXXXX"},
        {"/a/" + std::string(240, 'x') + ".wav", 255, "/a/" + std::string(240, 'x') + ".partial-XXXXXX"},
        {"/a/" + std::string(255, 'x'), 255, "/a/" + std::string(240, 'x') + ".partial-XXXXXX"},
        {"/a/" + accented + ".wav", 255, ""},
        {"/a/" + accented + "x.wav", 255, ""},
        {"/a/" + accented, 20, "/a/\xC3\xA9\xC3\xA9.partial-XXXXXX"},
    };
    for (const auto& c : cases) {
        const std::string pattern = Host::temporaryPattern(c.path, c.nameMax);
        // The limit applies to the name alone, not to the whole path. Without a slash rfind gives
        // npos, and adding 1 wraps it to 0, so the whole pattern is taken as the name.
        const std::string name = pattern.substr(pattern.rfind('/') + 1);
        if (!c.expected.empty()) {
            EXPECT_EQ(pattern, c.expected);
        }
        EXPECT_LE(name.size(), static_cast<size_t>(c.nameMax)) << pattern;
        EXPECT_TRUE(wholeUtf8(name)) << pattern;
        // Cutting must shorten the output's name and leave the placeholder whole at the very end.
        EXPECT_EQ(pattern.substr(pattern.size() - 6), "XXXXXX");
    }
}

// A file's name goes to the output by a rename over what has it now: in a folder with the sticky bit (as /tmp has)
// only the file's owner, the folder's owner and root may do that, so a file of another user there is refused
// before the render rather than after it.
TEST(WavFileWriter, ReplacesAFileInAStickyFolderOnlyWhereTheUserMay)
{
    // Both records are filled in by hand, so the cases need neither files of other users nor root
    // rights. User 30 owns neither the folder nor the file.
    struct stat folder {};
    struct stat file {};
    folder.st_uid = 10;
    file.st_uid = 20;
    const struct {
        mode_t folderMode;
        uid_t user;
        bool allowed;
    } cases[] = {
        {0777, 30, true},   // no sticky bit: whoever may write the folder
        {01777, 30, false}, // another user's file in another user's sticky folder
        {01777, 20, true},  // the file's owner
        {01777, 10, true},  // the folder's owner
        {01777, 0, true},   // root
    };
    for (const auto& c : cases) {
        folder.st_mode = S_IFDIR | c.folderMode;
        EXPECT_EQ(Host::mayReplace(folder, file, c.user), c.allowed) << std::oct << c.folderMode << " " << c.user;
    }
}

// An immutable or append-only folder or file refuses the rename that puts the output in place: refused before the
// render, saying which (the attributes as the file system reports them, in RenderProgram's test).
TEST(WavFileWriter, RefusesARenameThatTheAttributesStop)
{
    const unsigned none = 0;
    const unsigned immutable = kPlatPathImmutable;
    const unsigned appendOnly = kPlatPathAppendOnly;
    // The cases also fix which reason wins: the folder's before the file's, and immutable before
    // append-only when the file has both.
    const struct {
        unsigned folder;
        bool fileExists;
        unsigned file;
        const char* reason; // empty: allowed
    } cases[] = {
        {none, false, none, ""},
        {none, true, none, ""},
        {none, false, immutable, ""}, // nothing there: no file's attributes count
        {immutable, false, none, "its folder \"/f\" is immutable (chattr +i): no file can be added to it or replaced in it"},
        {appendOnly, false, none, "its folder \"/f\" is append-only (chattr +a): no file can be renamed into place in it"},
        {appendOnly, true, immutable, "its folder \"/f\" is append-only"},
        {none, true, immutable, "the file there is immutable (chattr +i): it cannot be replaced"},
        {none, true, appendOnly, "the file there is append-only (chattr +a): it cannot be replaced"},
        {none, true, immutable | appendOnly, "the file there is immutable"},
    };
    for (const auto& c : cases) {
        const std::string reason = Host::renameRefusal("/f", c.folder, c.fileExists, c.file);
        // An allowed case is compared in full, because an empty text is a prefix of any reason and
        // would always match. The others need only begin with the expected words, so a case may
        // give just the start of a message.
        if (*c.reason == '\0')
            EXPECT_EQ(reason, "") << c.folder << " " << c.fileExists << " " << c.file;
        else
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
}
