#include "host/common/HostMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names are printed with their control characters and stray bytes escaped, so that a file name cannot steer the
// terminal; UTF-8 text stays as it is, and text printed once prints the same again.
TEST(HostMessages, PrintsNamesWithControlsAndStrayBytesEscaped)
{
    const struct {
        std::string text;
        std::string printed;
    } cases[] = {
        {"plain name.wav", "plain name.wav"},
        {"song\x1b]0;PWNED\x07\x1b[2J.wav", "song\\e]0;PWNED\\x07\\e[2J.wav"},
        {"a\tb\nc\rd\x01" + std::string(1, '\0') + "e", "a\\tb\\nc\\rd\\x01\\x00e"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b" "31m \xc2\x85", "c1 \\xc2\\x9b31m \\xc2\\x85"}, // CSI and NEL as UTF-8
        {"lone \x9b" "31m", "lone \\x9b31m"},                          // CSI as one byte
        {"\xc2\xa0 \xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80", "\xc2\xa0 \xc3\xa9 \xe6\xbc\xa2 \xf0\x9f\x98\x80"},
        {"cut \xc3", "cut \\xc3"},
        {"cut \xe6\xbc", "cut \\xe6\\xbc"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80 \xf5", "beyond \\xf4\\x90\\x80\\x80 \\xf5"},
        {"back\\slash \\e", "back\\slash \\e"},
    };
    for (const auto& c : cases) {
        const std::string printed = Host::Messages::printable(c.text);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(Host::Messages::printable(printed), printed);
    }
}

// Every message that names a file names it printable.
TEST(HostMessages, QuoteNamesPrintable)
{
    const std::string name = "in\x1b[2J.wav";
    for (const std::string& message :
         {Host::Messages::cannotOpen("audio file", name, 2), Host::Messages::cannotWrite(name, "reason"),
          Host::Messages::nonFiniteAudio(name), Host::Messages::unknownPreset(name), Host::Messages::extraInput(name),
          Host::Messages::cannotCopyPreset(name, "/tmp/\x07", true, 2), Host::Messages::outputIsInput("-", name, true),
          Host::Messages::outputIsInput(name, "-", false, true), Host::Messages::outputIsPreset("-", name, true),
          Host::Messages::presetTooLarge(name, size_t(64) << 20)}) {
        EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
        EXPECT_EQ(message.find('\x07'), std::string::npos) << message;
        EXPECT_NE(message.find("\"in\\e[2J.wav\""), std::string::npos) << message;
    }
}

} // namespace
