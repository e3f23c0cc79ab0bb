/*
 * Checks how program, bank, plain and C++ header formats store a chunk on disk, and which files
 * they refuse. The tests write real files into a temporary folder, compare raw bytes at fixed
 * offsets or damage them, then load them again through one shared helper. That helper turns a
 * refusal into false and checks that a refused read left the caller's outputs alone. The program
 * header takes 60 bytes and the bank header 160, and most expected sizes and offsets follow from
 * those two numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CoreFiles.h"
#include "framework/CFileFormat.h"
#include "framework/CPresetFormatFXB.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/ChunkTransforms.h"
#include "framework/VstChunkFile.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/Mutator.h"
#include "tests/support/SparseChunkFile.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::readBytes;
using TestSupport::writeBytes;

// The first letter sits in the top byte, so a big-endian write puts the four letters into the file
// in reading order. Being non-zero, the id also differs from the default id 0 that some tests use.
constexpr int32_t kOXRB = ('O' << 24) | ('X' << 16) | ('R' << 8) | 'B';

// googletest builds a new fixture object for each test, so files of one test are not seen through
// another test's folder object.
class FileFormats : public ::testing::Test {
protected:
    // Reads path with format; the chunk, or nothing when refused (the outputs must then be untouched).
    static bool read(Norix::CFileFormat& format, const std::string& path, std::vector<uint8_t>* chunk)
    {
        void* data = nullptr;
        // A size that no successful read can give, so a refused read that still wrote to it shows
        // up.
        int size = -7;
        format.readFile(path.c_str(), &data, &size);
        // The data pointer decides the outcome, because the return value of readFile is not looked
        // at here.
        if (data == nullptr) {
            EXPECT_EQ(size, -7);
            return false;
        }
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // The bytes are copied out first, since the buffer came from the format and goes back to
        // it on the next line.
        chunk->assign(p, p + size);
        format.freeBuffer(data);
        return true;
    }

    TestSupport::TempFolder temp;
};

// Pins the program header field by field: 60 bytes of header and 3 of chunk make the 63 expected
// below.
TEST_F(FileFormats, ProgramFileLayout)
{
    Norix::CPresetFormatFXP fxp(kOXRB);
    std::string folder = temp.file("presets/Presets");
    std::filesystem::create_directories(folder);
    // The stored name must be the bare "Init Preset", so both the folders and the extension have
    // to be stripped from this path.
    std::string path = folder + "/Init Preset.fxp";
    const uint8_t chunk[3] = {1, 2, 3};
    ASSERT_EQ(fxp.writeFile(path.c_str(), chunk, 3), 1);

    std::vector<uint8_t> file = readBytes(path);
    ASSERT_EQ(file.size(), 63u);
    EXPECT_EQ(memcmp(file.data(), "CcnK", 4), 0);
    // The length field leaves out the first two four-byte fields: 63 - 8 = 55.
    EXPECT_EQ(Norix::readBE32(file.data() + 4), 55);
    EXPECT_EQ(memcmp(file.data() + 8, "FPCh", 4), 0);
    EXPECT_EQ(Norix::readBE32(file.data() + 12), 1);
    EXPECT_EQ(Norix::readBE32(file.data() + 16), kOXRB);
    EXPECT_EQ(Norix::readBE32(file.data() + 20), 1);
    EXPECT_EQ(Norix::readBE32(file.data() + 24), 0);
    // The name field runs from byte 28 to byte 55, and the chunk size follows at 56.
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 28), "Init Preset");
    EXPECT_EQ(Norix::readBE32(file.data() + 56), 3);

    std::vector<uint8_t> back;
    ASSERT_TRUE(read(fxp, path, &back));
    EXPECT_EQ(back, std::vector<uint8_t>(chunk, chunk + 3));
    EXPECT_STREQ(fxp.getExtension(), ".fxp");

    // The program name is cut to 27 characters and always ends with a zero byte.
    std::string longPath = temp.file(std::string(40, 'L') + ".fxp");
    ASSERT_EQ(fxp.writeFile(longPath.c_str(), chunk, 3), 1);
    file = readBytes(longPath);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 28)), std::string(27, 'L'));
    // Byte 55 is the last of the 28 name bytes, so 27 letters leave exactly one for the
    // terminator.
    EXPECT_EQ(file[55], 0);
    // ... before a character that does not fit whole: 14 two-byte letters keep 13.
    std::string letters;
    // The 14 letters take 28 bytes. Cutting at 27 would split the last one, so 13 letters (26
    // bytes, offsets 28 to 53) stay and the terminator lands on 54.
    for (int i = 0; i < 14; ++i)
        letters += "\xC3\xA9";
    const std::string lettersPath = temp.file(letters + ".fxp");
    ASSERT_EQ(fxp.writeFile(lettersPath.c_str(), chunk, 3), 1);
    file = readBytes(lettersPath);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 28)), letters.substr(0, 26));
    EXPECT_EQ(file[54], 0);
}

TEST_F(FileFormats, BankFileLayoutAndPluginIds)
{
    Norix::CPresetFormatFXB fxb;  // id 0, like the global object
    std::vector<uint8_t> chunk(1000, 0xAB);
    std::string path = temp.file("bank.fxb");
    ASSERT_EQ(fxb.writeFile(path.c_str(), chunk.data(), 1000), 1);
    std::vector<uint8_t> file = readBytes(path);
    // 160 header bytes and 1000 chunk bytes give 1160; the length field then holds 1160 - 8 =
    // 1152.
    ASSERT_EQ(file.size(), 1160u);
    EXPECT_EQ(Norix::readBE32(file.data() + 4), 1152);
    EXPECT_EQ(memcmp(file.data() + 8, "FBCh", 4), 0);
    EXPECT_EQ(Norix::readBE32(file.data() + 156), 1000);
    // A bank carries no name: the 128 bytes between the fixed fields and the chunk size must all
    // be zero.
    for (int i = 28; i < 156; ++i) {
        ASSERT_EQ(file[i], 0);
    }
    std::vector<uint8_t> back;
    ASSERT_TRUE(read(fxb, path, &back));
    EXPECT_EQ(back, chunk);

    // Another plug-in id, or the other layout, is refused.
    Norix::CPresetFormatFXB other(kOXRB);
    EXPECT_FALSE(read(other, path, &back));
    Norix::CPresetFormatFXP fxp(0);
    EXPECT_FALSE(read(fxp, path, &back));
    std::string program = temp.file("p.fxp");
    ASSERT_EQ(fxp.writeFile(program.c_str(), chunk.data(), 10), 1);
    // The same object wrote this file under id 0, so the refusal shows that the id is compared at
    // read time with the current one.
    fxp.setPluginId(kOXRB);
    EXPECT_FALSE(read(fxp, program, &back));

    // The global objects start with id 0; the product description sets the program id.
    EXPECT_EQ(Norix::getPresetFormatFXB()->getPluginId(), 0);
    EXPECT_EQ(Norix::getPresetFormatFXP(), Norix::getPresetFormatFXP());
    // Passing null must be harmless; getting past this call is the check.
    fxb.freeBuffer(nullptr);
}

TEST_F(FileFormats, DamagedFilesAreRefused)
{
    Norix::CPresetFormatFXP fxp(kOXRB);
    std::string path = temp.file("good.fxp");
    std::vector<uint8_t> chunk(200, 0x5C);
    ASSERT_EQ(fxp.writeFile(path.c_str(), chunk.data(), 200), 1);
    const std::vector<uint8_t> good = readBytes(path);

    // Works on a copy of the good file, so each case differs from it in just one header field.
    auto withField = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        Norix::writeBE32(b.data() + offset, value);
        return b;
    };
    // The good file has 260 bytes: 60 of header and 200 of chunk. A size of 201 therefore
    // overshoots by one byte, while 0x7FFFFFF0 plus the header no longer fits a signed 32-bit int,
    // so a bounds check done by plain int addition would wrap.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"cut inside the chunk", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"chunk size beyond the file", withField(56, 201)},
        {"negative chunk size", withField(56, -1)},
        {"huge chunk size", withField(56, 0x7FFFFFF0)},
        {"wrong magic", withField(0, 0x43636e4c)},
        {"bank format in a program file", withField(8, 0x46424368)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = temp.file("bad.fxp");
        writeBytes(bad, c.bytes);
        std::vector<uint8_t> back;
        EXPECT_FALSE(read(fxp, bad, &back));
    }
    std::vector<uint8_t> back;
    EXPECT_FALSE(read(fxp, temp.file("missing.fxp"), &back));
    // The path of a folder is refused like a missing file.
    EXPECT_FALSE(read(fxp, temp.path(), &back));

    // A chunk size smaller than the rest of the file reads the chunk it names.
    std::string shorter = temp.file("shorter.fxp");
    // Only the chunk size changes; the length at offset 4 still says 252. The read must succeed
    // all the same and leave out the last 50 bytes.
    writeBytes(shorter, withField(56, 150));
    ASSERT_TRUE(read(fxp, shorter, &back));
    EXPECT_EQ(back.size(), 150u);
}

// A program or bank file larger than any the plug-in writes (a damaged or made-up file whose header announces a chunk
// that fills it) is refused before anything of it is read: no block of its chunk's size is allocated, and nothing of
// the file is read. A file of exactly the largest size is read; a chunk that would make a larger file is not
// written.
TEST_F(FileFormats, FilesLargerThanAnyProgramOrBankAreRefusedBeforeTheyAreRead)
{
    Norix::CPresetFormatFXP fxp(kOXRB);
    Norix::CPresetFormatFXB fxb(kOXRB);
    const uint64_t limit = Norix::kMaxChunkFileSize;
    // The limit is 67108864 bytes and covers the whole file, header included.
    EXPECT_EQ(limit, uint64_t(64) << 20);
    const struct {
        Norix::CFileFormat* format;
        int headerSize;
    } formats[] = {{&fxp, 60}, {&fxb, 160}};
    // Gives the oversized write below a real buffer, as long as the largest file, to point at.
    const std::vector<uint8_t> filler(limit, 7);
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format->getExtension());
        const std::string path = temp.file(std::string("huge") + f.format->getExtension());
        const uint8_t chunk[3] = {1, 2, 3};
        // One byte too many tests the exact edge; a further gigabyte tests a file far beyond it.
        for (const uint64_t size : {limit + 1, limit + (uint64_t(1) << 30)}) {
            SCOPED_TRACE(size);
            // Each round starts again from a small valid file, so size is the only reason left for
            // a refusal.
            ASSERT_EQ(f.format->writeFile(path.c_str(), chunk, 3), 1);
            ASSERT_TRUE(TestSupport::growIntoSparseChunkFile(path, f.headerSize, size));
            std::vector<uint8_t> back;
            const long long readBefore = TestSupport::threadBytesRead();
            bool taken = false;
            size_t largest = 0;
            {
                // The watch lives only around the read, and its result is copied out before the
                // scope ends, so the checks that follow cannot add to it.
                TestSupport::LargestAllocation watch;
                taken = read(*f.format, path, &back);
                largest = watch.largest();
            }
            EXPECT_FALSE(taken);
            // One megabyte leaves room for small working buffers but is far below the 64 megabytes
            // a chunk of this size would need.
            EXPECT_LT(largest, size_t(1) << 20);
            EXPECT_LT(TestSupport::threadBytesRead() - readBefore, 1 << 20) << "the chunk was read";
        }

        // The largest file is still read whole.
        ASSERT_EQ(f.format->writeFile(path.c_str(), chunk, 3), 1);
        ASSERT_TRUE(TestSupport::growIntoSparseChunkFile(path, f.headerSize, limit));
        std::vector<uint8_t> back;
        ASSERT_TRUE(read(*f.format, path, &back));
        EXPECT_EQ(back.size(), limit - static_cast<uint64_t>(f.headerSize));
        EXPECT_EQ(back[0], 1);

        // Nothing is written that would not be read back.
        const std::string refused = temp.file(std::string("refused") + f.format->getExtension());
        // One chunk byte more than fits: for a program file 67108864 - 60 + 1 = 67108805, which
        // would make a file of limit + 1 bytes.
        const int tooMuch = static_cast<int>(limit) - f.headerSize + 1;
        EXPECT_EQ(f.format->writeFile(refused.c_str(), filler.data(), tooMuch), 0);
        EXPECT_FALSE(std::filesystem::exists(refused));
        std::filesystem::remove(path);
    }
}

// A failed write must return 0 and leave the earlier file byte for byte as it was, for each of the
// three formats.
TEST_F(FileFormats, FailedWritesKeepTheOldFile)
{
    Norix::CPresetFormatFXP fxp(kOXRB);
    Norix::CPresetFormatFXB fxb(kOXRB);
    Norix::CFileFormat* plain = Norix::getPlainFileFormat();
    std::vector<uint8_t> big(20000, 7);
    for (Norix::CFileFormat* format : {static_cast<Norix::CFileFormat*>(&fxp),
                                       static_cast<Norix::CFileFormat*>(&fxb), plain}) {
        SCOPED_TRACE(format->getExtension());
        std::string path = temp.file(std::string("old") + format->getExtension());
        ASSERT_EQ(format->writeFile(path.c_str(), big.data(), 100), 1);
        const std::vector<uint8_t> old = readBytes(path);
        {
            // The first file, at most 260 bytes, was written without a limit; 20000 bytes cannot
            // fit under 4096, so this write fails. The limit ends with the scope, before the file
            // is read again.
            TestSupport::FileSizeLimit limit(4096);
            EXPECT_EQ(format->writeFile(path.c_str(), big.data(), static_cast<int>(big.size())), 0);
        }
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(format->writeFile(temp.file("no/such/folder/x").c_str(), big.data(), 10), 0);
        EXPECT_EQ(format->writeFile(path.c_str(), nullptr, 10), 0);
    }
    // One "old" file per format remains, told apart by extension.
    EXPECT_EQ(temp.entryCount(), 3u);  // no temporary files left behind
}

// The plain format gives back exactly the bytes it was given, while the header format neither
// writes nor reads.
TEST_F(FileFormats, PlainAndHeaderForms)
{
    Norix::CFileFormat* plain = Norix::getPlainFileFormat();
    EXPECT_STREQ(plain->getExtension(), ".none");
    std::string path = temp.file("plain.bin");
    ASSERT_EQ(plain->writeFile(path.c_str(), "abc", 3), 1);
    std::vector<uint8_t> back;
    ASSERT_TRUE(read(*plain, path, &back));
    EXPECT_EQ(back, (std::vector<uint8_t>{'a', 'b', 'c'}));

    Norix::CFileFormatCppHeader header;
    EXPECT_STREQ(header.getExtension(), ".h");
    EXPECT_EQ(header.writeFile(temp.file("h.h").c_str(), "abc", 3), 0);
    EXPECT_FALSE(Core::fileExists(temp.file("h.h").c_str()));
    // This path holds a file the plain format has just read, so the refusal comes from the header
    // format itself.
    EXPECT_FALSE(read(header, path, &back));
}

// A mutated file may be accepted or refused. If accepted, its chunk must lie wholly inside the
// file and match the bytes after the header.
TEST_F(FileFormats, MutatedProgramFilesNeverReadOutsideTheFile)
{
    Norix::CPresetFormatFXP fxp(kOXRB);
    std::string path = temp.file("fuzz.fxp");
    std::vector<uint8_t> chunk(64, 0x33);
    ASSERT_EQ(fxp.writeFile(path.c_str(), chunk.data(), 64), 1);
    const std::vector<uint8_t> good = readBytes(path);
    TestSupport::Mutator mutator(99);
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> mutated = mutator.mutate(good, 60);
        writeBytes(path, mutated);
        std::vector<uint8_t> back;
        if (read(fxp, path, &back)) {
            // Must come before the comparison: it ensures that the range starting at byte 60 is
            // long enough.
            ASSERT_LE(back.size() + 60, mutated.size());
            ASSERT_TRUE(std::equal(back.begin(), back.end(), mutated.begin() + 60));
        }
    }
}

}  // namespace
