/*
 * Checks the helpers that turn addresses, server settings and file names into the parts a download
 * needs, and the Base64 encoder. Most tests walk a table of cases, and SCOPED_TRACE puts the row's
 * input into the failure message. The tables pair accepted with refused input, and several limits
 * are tried at their exact value and one beyond it. The helpers are called directly and no
 * connection is opened, so the tests share no state and can run in any order.
 */
#include "update/http/DownloadAddress.h"
#include "update/http/SimpleHTTPDownloader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Orvel::DownloadAddress;

// The 80 passed in is the default port, which rows without a port must give back. The target keeps
// its escapes as written while the file name is decoded: "/My%20Setup%281%29.exe" yields "My
// Setup(1).exe". An address can be usable and still give no file name, as "host/a%2Fb.exe" does,
// where decoding would bring in a slash.
TEST(DownloadAddressTest, AddressesSplitIntoHostPortTargetAndFileName)
{
    // The address is a std::string because the last row is built at run time: a slash and
    // kMaxPathLength - 1 letters make a path of exactly the longest length, on the highest port.
    struct Case {
        std::string address;
        const char* host;
        int port;
        const char* target;
        const char* fileName;
    } cases[] = {
        {"host/dir/Setup.exe", "host", 80, "/dir/Setup.exe", "Setup.exe"},
        {"http://host/dir/Setup.exe", "host", 80, "/dir/Setup.exe", "Setup.exe"},
        {"dl.example-1.com:8080/a b.exe", "dl.example-1.com", 8080, "/a%20b.exe", "a b.exe"},
        {"host/a%20b.exe", "host", 80, "/a%20b.exe", "a b.exe"},
        {"host/My%20Setup%281%29.exe", "host", 80, "/My%20Setup%281%29.exe", "My Setup(1).exe"},
        {"host/a%2Fb.exe", "host", 80, "/a%2Fb.exe", ""},
        {"host/a%5cb.exe", "host", 80, "/a%5cb.exe", ""},
        {"host/%2e%2e", "host", 80, "/%2e%2e", ""},
        {"host/%2Ebashrc", "host", 80, "/%2Ebashrc", ""},
        {"host/Update%2Edesktop", "host", 80, "/Update%2Edesktop", ""},
        {"host/a%zz.exe", "host", 80, "/a%zz.exe", ""},
        {"host/a%00.exe", "host", 80, "/a%00.exe", ""},
        {"host//dir//x.exe", "host", 80, "/dir//x.exe", "x.exe"},
        {"host", "host", 80, "/", ""},
        {"host/", "host", 80, "/", ""},
        {"host/dir/", "host", 80, "/dir/", ""},
        {"host/get?file=../../x.exe", "host", 80, "/get?file=../../x.exe", "get"},
        {"host/dir/..", "host", 80, "/dir/..", ""},
        {"host/dir/.", "host", 80, "/dir/.", ""},
        {"host/x.exe#part", "host", 80, "/x.exe", "x.exe"},
        {"host/dir\\..\\x.exe", "host", 80, "/dir\\..\\x.exe", "x.exe"},
        {"127.0.0.1:65535/" + std::string(Orvel::kMaxPathLength - 1, 'a'), "127.0.0.1", 65535,
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        DownloadAddress address;
        ASSERT_TRUE(Orvel::splitDownloadAddress(c.address.c_str(), 80, address));
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        // Null marks the row of the longest path, where being accepted with the right host and
        // port is all that counts.
        if (c.target) {
            EXPECT_EQ(address.target, c.target);
            EXPECT_EQ(address.fileName, c.fileName);
        }
    }
}

// A refusal must cover the whole address, since a shortened host or path would fetch something
// else. A line break in the path would end the request line early and start a header line of its
// own.
TEST(DownloadAddressTest, UnusableAddressesAreRefusedNotCut)
{
    // The two length rows are one over the limit: the host has kMaxHostLength + 1 letters, and the
    // path has kMaxPathLength letters plus its slash.
    const std::string cases[] = {
        "",
        "/dir/x.exe",
        "HTTP://host/x.exe",
        "https://host/x.exe",
        "ho st/x.exe",
        "user@host/x.exe",
        "[::1]/x.exe",
        "host:/x.exe",
        "host:0/x.exe",
        "host:65536/x.exe",
        "host:8o/x.exe",
        "host:123456/x.exe",
        std::string(Orvel::kMaxHostLength + 1, 'h') + "/x.exe",
        "host/" + std::string(Orvel::kMaxPathLength, 'a'),
        "host/a\r\nX-Injected: 1",
        "host/a\tb",
        std::string("host/a\x7f"),
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        DownloadAddress address;
        EXPECT_FALSE(Orvel::splitDownloadAddress(c.c_str(), 80, address));
    }
    DownloadAddress address;
    EXPECT_FALSE(Orvel::splitDownloadAddress(nullptr, 80, address));
    // A host of exactly kMaxHostLength letters still passes, which together with the refused row
    // above fixes the limit as inclusive.
    EXPECT_TRUE(Orvel::splitDownloadAddress((std::string(Orvel::kMaxHostLength, 'h') + "/x").c_str(), 80, address));
}

TEST(DownloadAddressTest, SchemesAreTold)
{
    struct Case {
        const char* address;
        const char* scheme;
    } cases[] = {
        {"https://host/x.exe", "https"},
        {"HTTP://host/x.exe", "HTTP"},
        {"http://host/x.exe", "http"},
        {"ftp://host/x.exe", "ftp"},
        {"svn+ssh://host/x", "svn+ssh"},
        {"file:///etc/passwd", "file"},
        {"mailto:someone@example.com", "mailto"},
        {"host/x.exe", ""},
        {"host:8080/x.exe", ""},
        {"127.0.0.1:80/x", ""},
        {"1http://host/x", ""},
        {"://host/x", ""},
        {"", ""},
        {"averyveryverylongscheme://host/x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Orvel::addressScheme(c.address), c.scheme);
    }
    // Null counts as an address without a scheme.
    EXPECT_EQ(Orvel::addressScheme(nullptr), "");
}

TEST(DownloadAddressTest, ServerSettingIsHostWithOptionalPort)
{
    std::string host;
    // Starts at 0 so that the 80 below can only have come from the default.
    int port = 0;
    ASSERT_TRUE(Orvel::splitServerAddress("updates.example.com", 80, host, port));
    EXPECT_EQ(host, "updates.example.com");
    EXPECT_EQ(port, 80);
    ASSERT_TRUE(Orvel::splitServerAddress("127.0.0.1:8081", 80, host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 8081);
    for (const char* bad : {"", "host/", "host:", "http://host", "a b", "host:99999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Orvel::splitServerAddress(bad, 80, host, port));
    }
    EXPECT_FALSE(Orvel::splitServerAddress(nullptr, 80, host, port));
}

// The name is cut to its last component at either kind of slash before it is judged, so
// "../Setup.exe" passes as "Setup.exe" but "dir/.profile" is still refused as hidden. Enclosing
// quotes come off first as well: "\"..\"" fails just as ".." does.
TEST(DownloadAddressTest, FileNamesNeverLeaveTheirFolder)
{
    struct Case {
        std::string name;
        const char* safe; // null: refused
    } cases[] = {
        {"Setup.exe", "Setup.exe"},
        {"../Setup.exe", "Setup.exe"},
        {"/etc/passwd", "passwd"},
        {"a/b\\c.exe", "c.exe"},
        {"\"Setup 1.2.exe\"", "Setup 1.2.exe"},
        {"OXR_Setup-1.2.7+x64 (Linux).run", "OXR_Setup-1.2.7+x64 (Linux).run"},
        {"Update.desktop.exe", "Update.desktop.exe"},
        {std::string(Orvel::kMaxFileNameLength, 'n'), ""},
        // Hidden files and start-up files of the shell.
        {"..Setup", nullptr},
        {".bashrc", nullptr},
        {"dir/.profile", nullptr},
        // Launchers a desktop runs when they are clicked.
        {"Update.desktop", nullptr},
        {"UPDATE.DeskTop", nullptr},
        {"Update.kdelnk", nullptr},
        // Outside the safe set: shell and quoting characters, escapes, text beyond ASCII (a right-to-left mark
        // would show "Setup\u202Eexe.txt" as "Setuptxt.exe"), blanks at either end.
        {"a;b.exe", nullptr},
        {"`id`.exe", nullptr},
        {"$HOME.exe", nullptr},
        {"a|b", nullptr},
        {"a*b", nullptr},
        {"a%20b.exe", nullptr},
        {"caf\xc3\xa9.exe", nullptr},
        {"Setup\xe2\x80\xae" "exe.txt", nullptr},
        {" Setup.exe", nullptr},
        {"Setup.exe ", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"dir/..", nullptr},
        {"dir/", nullptr},
        {"\"\"", nullptr},
        {"\"..\"", nullptr},
        {"a\x01" "b", nullptr},
        {"a\nb", nullptr},
        {"a\"b", nullptr},
        {std::string(Orvel::kMaxFileNameLength + 1, 'n'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with old text so that a refusal which left the string alone would show.
        std::string out = "old";
        const bool ok = Orvel::makeSafeFileName(c.name.c_str(), out);
        EXPECT_EQ(ok, c.safe != nullptr);
        // Three outcomes: null expects a refusal and an emptied string, an empty string expects
        // acceptance without comparing the result (the row of exactly kMaxFileNameLength letters),
        // and other text is the exact name expected.
        if (c.safe == nullptr) {
            EXPECT_EQ(out, "");
        } else if (c.safe[0] != '\0') {
            EXPECT_EQ(out, c.safe);
        }
    }
    std::string out;
    EXPECT_FALSE(Orvel::makeSafeFileName(nullptr, out));
}

// Existing escapes are not escaped again: "a%20b" keeps its percent sign. Bytes beyond ASCII are
// escaped one by one, so the two bytes of the accented letter become "%C3%A9".
TEST(DownloadAddressTest, RequestTargetsHaveOneLeadingSlashAndNoRawBlanks)
{
    struct Case {
        const char* path;
        const char* target; // null: refused
    } cases[] = {
        {"checkUpdate.php?A=1", "/checkUpdate.php?A=1"},
        {"/a b/c d", "/a%20b/c%20d"},
        {"///x", "/x"},
        {"", "/"},
        {"a%20b", "/a%20b"},
        {"caf\xc3\xa9", "/caf%C3%A9"},
        {"a\rb", nullptr},
        {"a\nb", nullptr},
        {"a\x7f", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string target;
        const bool ok = Orvel::makeRequestTarget(c.path, 1023, target);
        EXPECT_EQ(ok, c.target != nullptr);
        if (c.target) {
            EXPECT_EQ(target, c.target);
        }
    }
    std::string target;
    // The limit counts the added slash: "abc" becomes the 4 characters of "/abc" and fits, "abcd"
    // would need 5, and "a b" grows to the 6 of "/a%20b".
    EXPECT_TRUE(Orvel::makeRequestTarget("abc", 4, target));
    EXPECT_FALSE(Orvel::makeRequestTarget("abcd", 4, target));
    EXPECT_FALSE(Orvel::makeRequestTarget("a b", 4, target)) << "the limit applies after escaping";
    EXPECT_FALSE(Orvel::makeRequestTarget(nullptr, 4, target));
}

// A line length of 0 means no breaks. Otherwise CRLF goes between lines but not after the last:
// "foobar" at 8 fills one line and gets none. Breaks may fall inside a group of four, as "fooba"
// at 3 shows.
TEST(DownloadAddressTest, Base64FollowsRfc4648)
{
    struct Case {
        const char* data;
        int lineLength;
        const char* encoded;
    } cases[] = {
        {"", 0, ""},           {"f", 0, "Zg=="},          {"fo", 0, "Zm8="},           {"foo", 0, "Zm9v"},
        {"foob", 0, "Zm9vYg=="}, {"fooba", 0, "Zm9vYmE="}, {"foobar", 0, "Zm9vYmFy"},
        {"foobar", 4, "Zm9v\r\nYmFy"}, {"foobar", 8, "Zm9vYmFy"}, {"fooba", 3, "Zm9\r\nvYm\r\nE="},
        {"user:pass", 0, "dXNlcjpwYXNz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        char out[64];
        const int written = Orvel::CSimpleHTTPDownloader::encodeBase64(out, sizeof(out), c.data, strlen(c.data),
                                                                       c.lineLength);
        EXPECT_STREQ(out, c.encoded);
        // The count returned includes the line breaks but not the terminating zero.
        EXPECT_EQ(written, static_cast<int>(strlen(c.encoded)));
    }
    // The 8 characters of "Zm9vYmFy" need a ninth byte for the terminating zero. A buffer of 8
    // therefore gives -1 and an empty string instead of cut text, and one of 9 is just enough.
    char small[8];
    EXPECT_EQ(Orvel::CSimpleHTTPDownloader::encodeBase64(small, sizeof(small), "foobar", 6, 0), -1);
    EXPECT_STREQ(small, "");
    char exact[9];
    EXPECT_EQ(Orvel::CSimpleHTTPDownloader::encodeBase64(exact, sizeof(exact), "foobar", 6, 0), 8);
}
