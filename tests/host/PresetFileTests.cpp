/*
 * Checks the host's reader of program files against files made on disk: a small valid program,
 * damaged variants of it, paths that cannot be read, and sizes on both sides of the limit. The
 * tests write a program with the plug-in framework's own writer, alter it where needed, and
 * compare the chunk or the error text that comes back. Each works in its own temporary folder, and
 * they share the plug-in id given to both writer and reader.
 */
#include "host/presets/PresetFile.h"
#include "support/TempFolder.h"

#include "framework/CPresetFormatFXP.h"
#include "framework/VstChunkFile.h"
#include "tests/support/SparseChunkFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using TestSupport::TempFolder;

constexpr uint32_t kId = 0x4F58524D;

void putBigEndian(std::vector<unsigned char>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Both plug-in interfaces read program files through this one reader: what it gives and what it refuses, with the
// host's message.
TEST(PresetFile, GivesTheChunkOfAProgramAndRefusesWhatDoesNotHoldOne)
{
    TempFolder folder;
    const std::string good = folder.file("good.fxp");
    const unsigned char payload[5] = {1, 2, 3, 4, 5};
    // The file is a 60-byte header and these 5 bytes; the offsets and sizes in the cases below
    // count on that.
    ASSERT_EQ(Norix::CPresetFormatFXP(static_cast<int>(kId)).writeFile(good.c_str(), payload, 5), 1);
    const std::vector<unsigned char> bytes = TestSupport::readBytes(good);

    std::vector<uint8_t> chunk;
    std::string error;
    ASSERT_TRUE(Host::readProgramChunk(good, kId, chunk, error)) << error;
    EXPECT_EQ(chunk, std::vector<uint8_t>(payload, payload + 5));

    struct Case {
        const char* name;
        size_t cut;           // bytes kept (0: all)
        size_t at;            // where value is written (0: nothing)
        uint32_t value;
        uint32_t id;
        const char* message;
    };
    // The refusals fall into two groups: a header that is short or does not match gives "not a
    // program file", while a good header whose chunk size cannot be right gives "corrupt". 59 is
    // one byte short of the header, 6 one more than the payload's 5, and 0xFFFFFFF0 is -16 when
    // read as signed.
    const Case cases[] = {
        {"another plug-in's program", 0, 0, 0, kId + 1, "not a program file"},
        {"header cut short", 59, 0, 0, kId, "not a program file"},
        {"no bank or program tag", 0, 8, 0x46504368 ^ 1, kId, "not a program file"},
        {"empty chunk", 0, 56, 0, kId, "corrupt"},
        {"chunk beyond the file", 0, 56, 6, kId, "corrupt"},
        {"chunk size read as negative", 0, 56, 0xFFFFFFF0u, kId, "corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the good bytes again, so a case carries only its own damage.
        std::vector<unsigned char> damaged = bytes;
        if (c.cut != 0)
            damaged.resize(c.cut);
        if (c.at != 0)
            putBigEndian(damaged, c.at, c.value);
        const std::string path = folder.file("damaged.fxp");
        TestSupport::writeBytes(path, damaged);
        chunk.assign(3, 9);
        // Cleared so that a message left by the case before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(Host::readProgramChunk(path, c.id, chunk, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_FALSE(Host::readProgramChunk(folder.file("missing.fxp"), kId, chunk, error));
    EXPECT_NE(error.find("missing.fxp"), std::string::npos) << error;
}

// A file that cannot be read whole is refused with the reason it was not read.
TEST(PresetFile, AFileNotReadWholeIsRefusedWithItsReason)
{
    TempFolder folder;
    const std::string huge = folder.file("huge.fxp");
    {
        std::FILE* file = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Extends the empty file without writing data, so the test needs hardly any disk space for
        // its 67108865 bytes.
        ASSERT_EQ(ftruncate(fileno(file), (off_t(64) << 20) + 1), 0); // sparse: 64 MiB and a byte
        std::fclose(file);
    }
    const std::string folderPath = folder.file("a folder.fxp");
    // A folder with a preset's name: on Linux opening it for reading can succeed and the error
    // come only with the first read.
    ASSERT_EQ(mkdir(folderPath.c_str(), 0700), 0);
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {huge, "was refused as larger than any program file: more than 64 MiB"},
        {folderPath, "cannot read preset"},
        {folder.file("missing.fxp"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> chunk;
        std::string error;
        EXPECT_FALSE(Host::readProgramChunk(c.path, kId, chunk, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // "Success" is the system's text for error number 0; finding it would mean the message was
        // built from an errno that no longer held the cause.
        EXPECT_EQ(error.find("Success"), std::string::npos) << error;
    }
}

// The host takes a program file as large as the plug-in reads one, and refuses one a byte larger: one limit for both.
TEST(PresetFile, TheLargestProgramIsTheOneThePluginReads)
{
    TempFolder folder;
    const std::string path = folder.file("largest.fxp");
    const unsigned char payload[5] = {1, 2, 3, 4, 5};
    for (const uint64_t size : {Norix::kMaxChunkFileSize, Norix::kMaxChunkFileSize + 1}) {
        SCOPED_TRACE(size);
        // Written anew for both sizes, so the second growth starts from the small program and not
        // from the file the first one left.
        ASSERT_EQ(Norix::CPresetFormatFXP(static_cast<int>(kId)).writeFile(path.c_str(), payload, 5), 1);
        ASSERT_TRUE(TestSupport::growIntoSparseChunkFile(path, 60, size));
        std::vector<uint8_t> chunk;
        std::string error;
        const bool read = Host::readProgramChunk(path, kId, chunk, error);
        if (size == Norix::kMaxChunkFileSize) {
            // Stops the test here on failure, before chunk[4] is read from a chunk that may be
            // empty.
            ASSERT_TRUE(read) << error;
            // Everything after the 60-byte header belongs to the chunk, with the original payload
            // still at its front: its fifth byte is 5.
            EXPECT_EQ(chunk.size(), size - 60);
            EXPECT_EQ(chunk[4], 5);
        } else {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find("larger than any program file: more than 64 MiB"), std::string::npos) << error;
        }
    }
}

} // namespace
