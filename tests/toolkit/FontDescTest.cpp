// Font descriptions: which face a style selects, faces loaded on first use from an archive without disturbing the
// resource store, shared bytes freed once, missing files.
#include "framework/CResourceArchive2.h"
#include "framework/ResourceStore.h"
#include "support/TempFolder.h"
#include "toolkit/drawing/CFontDesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A version-2 archive in memory holding the given entries.
std::vector<unsigned char> makeArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The builder can only write to a path, so the archive makes a round trip through a temporary
    // folder and comes back as raw bytes, the form that load() takes.
    TestSupport::TempFolder folder;
    Norix::CResourceArchive2 builder(nullptr, 0);
    for (const auto& [name, bytes] : entries)
        EXPECT_TRUE(builder.addData(bytes.data(), static_cast<int>(bytes.size()), name.c_str()));
    const std::string path = folder.file("fonts.bin");
    EXPECT_TRUE(builder.writeArchive(path.c_str(), false));
    // Binary mode keeps the platform from translating line ends, and the stream buffer iterators
    // below skip no whitespace, so the vector matches the file byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string faceBytes(Vesto::CFontDesc& desc)
{
    const void* data = nullptr;
    int size = -1;
    desc.getFontData(data, size);
    return data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "<none>";
}

} // namespace

TEST(FontDescTest, StyleOneSelectsTheBoldFaceAnyOtherTheRegular)
{
    const auto archive = makeArchive({{"r.ttf", "regular-bytes"}, {"b.ttf", "bold-bytes"}});
    auto* desc = new Vesto::CFontDesc("r.ttf", "b.ttf", 1);
    desc->load(archive.data(), static_cast<int>(archive.size()));
    // Only 1 means bold: 2, -1 and 7 fall back to the regular face just as 0 does, so style is not
    // read as a bit mask or a truth value.
    for (int style : {0, 2, -1, 7}) {
        desc->setStyle(style);
        EXPECT_EQ(faceBytes(*desc), "regular-bytes") << style;
        EXPECT_STREQ(desc->getName(), "r.ttf");
    }
    desc->setStyle(1);
    EXPECT_EQ(faceBytes(*desc), "bold-bytes");
    EXPECT_STREQ(desc->getName(), "b.ttf");
    // This is the constructor's third argument handed back.
    EXPECT_EQ(desc->getGlyphCacheType(), 1);
    EXPECT_DOUBLE_EQ(desc->getSize(), 12.0);
    desc->forget();
}

TEST(FontDescTest, SameFileTwiceSharesOneBufferFreedOnce)
{
    const auto archive = makeArchive({{"one.ttf", "shared"}});
    auto* desc = new Vesto::CFontDesc("one.ttf", "one.ttf", 2);
    desc->load(archive.data(), static_cast<int>(archive.size()));
    const void* regular = nullptr;
    const void* bold = nullptr;
    int size = 0;
    desc->getFontData(regular, size);
    desc->setStyle(1);
    desc->getFontData(bold, size);
    // Comparing addresses, not contents, shows that both faces point to the same buffer.
    EXPECT_EQ(regular, bold);
    // "shared" is 6 bytes: the entry's length carries no terminator.
    EXPECT_EQ(size, 6);
    desc->forget(); // ASan reports a second free
}

TEST(FontDescTest, MissingFileLeavesItsFaceEmpty)
{
    const auto archive = makeArchive({{"r.ttf", "regular-bytes"}});
    Vesto::CFontDesc desc("r.ttf", "missing.ttf", 2);
    desc.load(archive.data(), static_cast<int>(archive.size()));
    desc.setStyle(1);
    EXPECT_EQ(faceBytes(desc), "<none>");
    EXPECT_STREQ(desc.getName(), "missing.ttf");
    desc.setStyle(0);
    EXPECT_EQ(faceBytes(desc), "regular-bytes");
    // Loading happens once: a second archive changes nothing.
    const auto other = makeArchive({{"missing.ttf", "late"}});
    // This archive does hold missing.ttf, so a second load that took effect would turn the bold
    // face into "late".
    desc.load(other.data(), static_cast<int>(other.size()));
    desc.setStyle(1);
    EXPECT_EQ(faceBytes(desc), "<none>");
}

TEST(FontDescTest, FirstUseLeavesAnOpenArchiveOpen)
{
    Norix::openEmbeddedResourceArchive();
    const int entries = Norix::getResourceCount();
    // With no entries the count comparison further down would prove nothing.
    ASSERT_GT(entries, 0);
    Vesto::CFontDesc late("arial.ttf", "arialbd.ttf", 2);
    const void* data = nullptr;
    int size = 0;
    late.getFontData(data, size); // first use: loads from the embedded archive on its own
    EXPECT_NE(data, nullptr);
    EXPECT_GT(size, 10000);
    EXPECT_EQ(Norix::getResourceCount(), entries) << "the store's archive is still open";
    // Closing the store first means the shared descriptions below load with no archive open there.
    Norix::closeResourceArchive();
    // The shared descriptions load the same way.
    Vesto::defaultFont->getFontData(data, size);
    EXPECT_NE(data, nullptr);
    Vesto::grayFont->getFontData(data, size);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(Vesto::grayFont->getGlyphCacheType(), 1);
    EXPECT_EQ(Vesto::defaultFont->getGlyphCacheType(), 2);
}
