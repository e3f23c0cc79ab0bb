// The binary interface as Linux hosts see it: id byte order, result codes, and the UTF-16 texts of the interface.
#include "platform/vst3/vst3_component.h"
#include "platform/vst3/vst3_factory.h"
#include "platform/vst3/vst3_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;

namespace {

TEST(Vst3Interface, IdsAreStoredWordByWordMostSignificantByteFirst)
{
    const unsigned char unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(std::memcmp(FUnknown::iid.data, unknown, 16), 0);
    const unsigned char component[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                         0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    EXPECT_EQ(std::memcmp(Vst::IComponent::iid.data, component, 16), 0);
    EXPECT_FALSE(IPluginFactory::iid.equals(IPluginFactory2::iid.data));
    EXPECT_EQ(kNoInterface, -1);
    EXPECT_EQ(kNotImplemented, 3);
    EXPECT_EQ(kInternalError, 4);
}

TEST(Vst3Interface, TextConversionsStayInTheirFields)
{
    struct Case {
        const char* utf8;
        int capacity;
        std::u16string expected;
    };
    const Case cases[] = {
        {"Root", 128, u"Root"},
        {"abcdef", 4, u"abc"},                   // cut, terminated
        {"gr\xC3\xBC\xC3\x9F", 128, u"gr\u00FC\u00DF"},
        {"\xF0\x9F\x8E\xB5x", 3, u"\U0001F3B5"}, // a surrogate pair fits exactly
        {"a\xF0\x9F\x8E\xB5", 3, u"a"},          // never half a pair
        {"bad\xFF\xC3", 128, u"bad\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        TChar out[129];
        std::memset(out, 0x55, sizeof out);
        utf8ToString16(c.utf8, static_cast<int>(std::strlen(c.utf8)) + 1, out, c.capacity);
        EXPECT_EQ(std::u16string(out), c.expected) << c.utf8;
        for (int i = static_cast<int>(c.expected.size()); i < c.capacity; ++i)
            EXPECT_EQ(out[i], 0) << c.utf8;
        EXPECT_EQ(out[c.capacity], 0x5555) << c.utf8; // nothing written past the field
    }

    char narrow[8];
    const TChar wide[] = {u'd', u'B', 0x00FC, 0xD83C, 0xDFB5, 0};
    string16ToUtf8(wide, 128, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "dB\xC3\xBC"); // the 4-byte character does not fit
    const TChar lone[] = {0xDC00, u'x', 0};
    string16ToUtf8(lone, 128, narrow, sizeof narrow);
    EXPECT_STREQ(narrow, "\xEF\xBF\xBDx");
}

} // namespace
