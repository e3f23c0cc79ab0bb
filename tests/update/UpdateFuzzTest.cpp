// Bounded fuzz loops over what the update server controls: the key=value reply reader, and the splitting of
// download addresses and file names. Run under AddressSanitizer, a read outside an input fails there; the
// invariants below catch outputs that could reach a request line or leave the desktop folder.
#include "update/http/DownloadAddress.h"
#include "update/session/KeyValueReply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Texts built from pieces that matter to the parsers, and random bytes.
class TextMaker {
public:
    // The standard fixes the sequence mt19937 gives for a seed, so a failing input comes back on
    // the next run.
    explicit TextMaker(uint32_t seed) : random_(seed) {}

    // Joins 0 to maxPieces pieces, so the empty text occurs as well. About one piece in four is a
    // random byte, which may be zero, and the rest come from the table.
    std::string make(size_t maxPieces)
    {
        static const char* const kPieces[] = {
            "UPDATE", "URL", "PRODUCT_PAGE", "=", " ", "\t", "\r\n", "\n", "\r", "1", "0", "http://", "HTTP://",
            "/", "//", "\\", ":", ":80", ":65536", "..", ".", "%", "%20", "?", "#", "\"", "@", "[", "]",
            "host", "127.0.0.1", "Setup.exe", "filename=", ";", "\x7f", "\x01", "\xc3\xa9",
        };
        std::string text;
        const size_t pieces = random_() % (maxPieces + 1);
        for (size_t i = 0; i < pieces; ++i) {
            if (random_() % 4 == 0) {
                text.push_back(static_cast<char>(random_() % 256));
            } else {
                text += kPieces[random_() % (sizeof(kPieces) / sizeof(kPieces[0]))];
            }
        }
        return text;
    }
    // Draws from the same generator as make, so adding or removing a call changes all the texts
    // that follow.
    uint32_t next() { return random_(); }

private:
    std::mt19937 random_;
};

// Accepts 0x21 to 0x7E only, which rules out blanks, control characters and bytes from 0x80 up. An
// empty text passes, so callers check for that themselves.
bool printableWithoutBlank(const std::string& text)
{
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

// An empty name means that there is none and passes; a caller that needs a name tests for it
// separately.
void expectSafeFileName(const std::string& name)
{
    if (name.empty())
        return;
    EXPECT_LE(name.size(), Orvel::kMaxFileNameLength);
    EXPECT_EQ(name.find_first_of("/\\\""), std::string::npos) << name;
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    // Read as unsigned, so the bytes of a UTF-8 letter, such as 0xC3, count as large values and
    // not as negative ones below 0x20.
    for (unsigned char c : name)
        EXPECT_FALSE(c < 0x20 || c == 0x7F) << name;
}

} // namespace

TEST(UpdateFuzzTest, ReplyReaderStaysInsideItsBody)
{
    TextMaker maker(20240611);
    // U begins the other keys that start with UPDATE or URL, and UPDATE begins UPDATE_URL, so keys
    // that match only in part are tried too.
    const char* const keys[] = {"UPDATE", "URL", "PRODUCT_PAGE", "U", "UPDATE_URL"};
    for (int i = 0; i < 20000; ++i) {
        const std::string text = maker.make(24);
        // A heap copy without a terminator: any read past the length is caught.
        std::vector<char> body(text.begin(), text.end());
        // Any length from 0 to the whole body can come up, so keys and values are also cut in the
        // middle.
        const int length = body.empty() ? 0 : static_cast<int>(maker.next() % (body.size() + 1));
        Orvel::CKeyValueReply reply(body.empty() ? nullptr : body.data(), length);
        for (const char* key : keys) {
            const std::string value = reply.getValue(key);
            // The explicit count of 3 keeps the zero byte in the set; without it the string would
            // end before that byte.
            EXPECT_EQ(value.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
            const char* found = reply.findValue(key);
            // A missing key must give an empty value. The reverse is not required, since a key may
            // be present with nothing after it.
            if (found == nullptr) {
                EXPECT_TRUE(value.empty());
            } else {
                ASSERT_GE(found, body.data());
                // The position one past the last byte is allowed, for a key whose empty value ends
                // the body.
                ASSERT_LE(found, body.data() + length);
                EXPECT_EQ(std::string(found, value.size()), value);
                // The key begins a line and only blanks or equals signs lie between it and its value.
                const char* keyEnd = found;
                // Steps back from the value over the separators. In "UPDATE = 1" the value is at
                // offset 9 and this stops at 6, just after the key.
                while (keyEnd > body.data() && (keyEnd[-1] == ' ' || keyEnd[-1] == '\t' || keyEnd[-1] == '='))
                    --keyEnd;
                bool keyAtLineStart = false;
                for (const char* end = keyEnd; end <= found && !keyAtLineStart; ++end) {
                    const size_t keyLength = strlen(key);
                    // Skips ends that leave no room for the key, as start would then lie before
                    // the buffer.
                    if (static_cast<size_t>(end - body.data()) < keyLength)
                        continue;
                    const char* start = end - keyLength;
                    keyAtLineStart = memcmp(start, key, keyLength) == 0 &&
                                     (start == body.data() || start[-1] == '\n' || start[-1] == '\r');
                }
                EXPECT_TRUE(keyAtLineStart) << "key found away from a line start";
            }
        }
    }
}

TEST(UpdateFuzzTest, AddressesAndFileNamesSplitSafely)
{
    TextMaker maker(77);
    for (int i = 0; i < 30000; ++i) {
        const std::string text = maker.make(12);
        Orvel::DownloadAddress address;
        // A refused address is a valid outcome for junk; only what is accepted has to keep the
        // rules below.
        if (Orvel::splitDownloadAddress(text.c_str(), 80, address)) {
            EXPECT_TRUE(Orvel::isValidHostName(address.host.c_str())) << text;
            EXPECT_GE(address.port, 1);
            EXPECT_LE(address.port, 65535);
            ASSERT_FALSE(address.target.empty());
            EXPECT_EQ(address.target[0], '/');
            // A target that begins with two slashes could be taken for a host name followed by a
            // path.
            EXPECT_TRUE(address.target.size() == 1 || address.target[1] != '/') << text;
            EXPECT_TRUE(printableWithoutBlank(address.target)) << text;
            // A fragment is meant for the client and does not belong in a request line.
            EXPECT_EQ(address.target.find('#'), std::string::npos);
            expectSafeFileName(address.fileName);
        }

        std::string name;
        // The result and the output must agree: a name on success, an empty string on refusal.
        if (Orvel::makeSafeFileName(text.c_str(), name)) {
            EXPECT_FALSE(name.empty());
            expectSafeFileName(name);
        } else {
            EXPECT_TRUE(name.empty());
        }

        std::string target;
        if (Orvel::makeRequestTarget(text.c_str(), Orvel::kMaxRequestTargetLength, target)) {
            EXPECT_EQ(target[0], '/');
            EXPECT_TRUE(printableWithoutBlank(target)) << text;
            EXPECT_LE(target.size(), Orvel::kMaxRequestTargetLength);
        }

        std::string host;
        int port = 0;
        if (Orvel::splitServerAddress(text.c_str(), 80, host, port)) {
            EXPECT_TRUE(Orvel::isValidHostName(host.c_str()));
        }
    }
}
