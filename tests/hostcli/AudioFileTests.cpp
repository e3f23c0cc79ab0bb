/*
 * Writes WAV files with the host, reads them back, and checks what is refused. Good files make the
 * round trip through writeWavFile and readAudioFile; other formats and unusable input are made
 * with libsndfile or byte by byte and then only read. The failure tests look past the returned
 * false at the message, the caller's buffer, the old file's bytes and the number of entries in the
 * folder.
 */
#include "host/AudioFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Host::AudioBuffer;
using TestSupport::TempFolder;

// Half-amplitude sine, 0.01 radian per frame, with channel c shifted by c radians. The shift gives
// the channels different samples, so swapped or duplicated channels would fail the comparison.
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
    // Samples to frames: 400 values over 4 channels are 100 frames. Empty data gives 0 frames, the
    // write returns the 0 asked for, and a file without audio counts as success.
    const sf_count_t frames = static_cast<sf_count_t>(data.size()) / channels;
    const bool ok = sf_writef_float(file, data.data(), frames) == frames;
    // The close stands first in the condition so that it runs after a short write too; with ok on
    // the left, the handle would leak.
    return sf_close(file) == 0 && ok;
}

TEST(AudioFile, RoundTripsMonoAndStereoAtAnyRate)
{
    TempFolder folder;
    for (int channels : {1, 2}) {
        for (double rate : {22050.0, 44100.0, 48000.0, 96000.0}) {
            const AudioBuffer original = ramp(channels, 1234, rate);
            // One name for all eight rounds, so from the second on the write also replaces an
            // existing file.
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
        // Frame 1000 of the second channel sits at 1000 * 2 + 1 = 2001 in the interleaved data.
        // The tolerance is for the integer formats: a 16-bit step is about 3e-5.
        EXPECT_NEAR(read.channels[1][1000], stereo[2001], 1e-3);
    }
}

TEST(AudioFile, RefusesInputItCannotRender)
{
    TempFolder folder;
    const std::string garbage = folder.file("garbage.wav");
    TestSupport::writeBytes(garbage, {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 9, 9, 9});
    const std::string quad = folder.file("quad.wav");
    ASSERT_TRUE(writeWithSndfile(quad, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4, 44100, std::vector<float>(400, 0.1f)));
    const std::string empty = folder.file("empty.wav");
    ASSERT_TRUE(writeWithSndfile(empty, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, {}));
    const std::string slow = folder.file("slow.wav");
    ASSERT_TRUE(writeWithSndfile(slow, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 4000, std::vector<float>(400, 0.1f)));
    const std::string nan = folder.file("nan.wav");
    std::vector<float> withNan(400, 0.1f);
    // Index 123 is frame 61, second channel: a single bad sample inside otherwise good data must
    // be found.
    withNan[123] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(writeWithSndfile(nan, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, withNan));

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
    };
    for (const auto& c : cases) {
        AudioBuffer read;
        // None of the inputs has seven frames, so a count of 7 afterwards shows that the refused
        // read left the caller's buffer alone.
        read.resize(1, 7, 1000.0);
        std::string error;
        EXPECT_FALSE(Host::readAudioFile(c.path, read, error)) << c.path;
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
        EXPECT_EQ(read.frames(), 7u); // untouched
    }
}

TEST(AudioFile, FailedWritesLeaveNoPartialFileAndKeepTheOldOne)
{
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(Host::writeWavFile(folder.file("out.flac"), ramp(2, 100, 44100.0), error));
    EXPECT_NE(error.find(".wav"), std::string::npos);
    EXPECT_FALSE(Host::writeWavFile(folder.file("no/such/folder/out.wav"), ramp(2, 100, 44100.0), error));
    EXPECT_NE(error.find("nothing was written"), std::string::npos);
    EXPECT_EQ(folder.entryCount(), 0u);

    // A full disk: the write comes back short.
    const std::string path = folder.file("out.WAV");
    TestSupport::writeBytes(path, {'o', 'l', 'd'});
    {
        // 100000 stereo frames of 4-byte floats need 800000 bytes, far over the 65536 allowed
        // here. The inner scope ends the limit before the good write below.
        TestSupport::FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(Host::writeWavFile(path, ramp(2, 100000, 44100.0), error));
    }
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
