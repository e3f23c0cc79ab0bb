/*
 * Checks the text of the host and system sections of the support report. The fixture points the
 * system information layer at a temporary folder, each test puts there the files it needs, and the
 * report is then compared whole or by its telling lines. What the folder cannot supply, such as
 * the kernel's names and the user's rights, the tests ask of the running system themselves. The
 * root is a setting outside the fixture, so it has to be put back after each test.
 */
#include "core/CoreSupportReport.h"
#include "platform/plat_sysinfo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The report's file sources (os-release, cpuinfo, meminfo, the program's link, the package database) come from a
// temporary folder while the fixture lives.
class SupportReportTest : public ::testing::Test {
protected:
    // The folder is a member, so it exists before this body runs and is removed only after the
    // destructor body has reset the root.
    SupportReportTest() { plat_sysinfo_set_root(temp.path().c_str()); }
    ~SupportReportTest() override { plat_sysinfo_set_root(nullptr); }

    void put(const std::string& name, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(temp.file(name)).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the content is on disk
        // before a report is made. Writing the same name again replaces the file.
        std::ofstream(temp.file(name), std::ios::binary) << content;
    }
    void linkExecutable(const std::string& target)
    {
        std::filesystem::create_directories(temp.file("proc/self"));
        // The target need not exist, as only the link's text matters. A second call in one test
        // would fail, because symlink does not replace an existing link.
        ASSERT_EQ(symlink(target.c_str(), temp.file("proc/self/exe").c_str()), 0);
    }
    // Takes over a report allocated with malloc and frees it. A null report is recorded as a
    // failure and becomes "", so the test can go on without reading through null.
    static std::string take(char* text)
    {
        EXPECT_NE(text, nullptr);
        std::string s = text != nullptr ? text : "";
        free(text);
        return s;
    }

    TestSupport::TempFolder temp;
};

TEST_F(SupportReportTest, HostSectionWithoutVersionInformation)
{
    linkExecutable("/opt/Studio/bin/studio");
    EXPECT_EQ(take(Core::makeHostReport(512, 44100.0f, "VST3")),
              "\n-\n- Host\n-\n\nExecutable : /opt/Studio/bin/studio\n\nVERSIONINFO\nnot available!\n\n"
              "MaxBufSize : 512\nSamplerate : 44100\nInterface  : VST3\n\n");
    // The rate is printed without decimals, 48000.4 as 48000, and a null interface name as
    // "unknown".
    std::string text = take(Core::makeHostReport(64, 48000.4f, nullptr));
    EXPECT_NE(text.find("MaxBufSize : 64\nSamplerate : 48000\nInterface  : unknown\n\n"), std::string::npos);
}

TEST_F(SupportReportTest, HostVersionFromThePackageThatHoldsTheProgram)
{
    linkExecutable("/usr/bin/studio");
    put("var/lib/dpkg/info/other.list", "/usr/bin/other\n");
    // The list's file name gives both package and architecture, which must pick the amd64 record
    // below and not the i386 one of the same name.
    put("var/lib/dpkg/info/studio:amd64.list", "/.\n/bin\n/bin/studio\n"); // merged /usr lists /bin
    put("var/lib/dpkg/status",
        "Package: studio\nArchitecture: i386\nMaintainer: Wrong Arch\nVersion: 0.1\n\n"
        "Package: other\nMaintainer: Other\nVersion: 9\n\n"
        "Package: studio\nStatus: install ok installed\nArchitecture: amd64\n"
        "Maintainer: Studio Team <team@example.org>\nVersion: 8.2-1\nDescription: x\n");
    std::string text = take(Core::makeHostReport(256, 96000.0f, "VST2"));
    EXPECT_NE(text.find("VERSIONINFO\nName       : studio\nVendor     : Studio Team <team@example.org>\n"
                        "Version    : 8.2-1\nMaxBufSize : 256\n"),
              std::string::npos)
        << text;

    // A package without a maintainer line gives "unknown" for it.
    put("var/lib/dpkg/status", "Package: studio\nArchitecture: amd64\nVersion: 1\n");
    text = take(Core::makeHostReport(256, 96000.0f, "VST2"));
    EXPECT_NE(text.find("Vendor     : unknown\nVersion    : 1\n"), std::string::npos) << text;
}

TEST_F(SupportReportTest, SystemSectionFromTheSystemSources)
{
    put("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // The second processor has other values, so the report shows whether only the first one is
    // used.
    put("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
                        "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\n\n"
                        "processor\t: 1\nvendor_id\t: Other\nmodel name\t: Second\n");
    // 16777216 kB divided by 1024 twice is 16, printed as 16.00 GB.
    put("proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         1000 kB\n");
    std::string text = take(Core::makeSystemReport());

    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    std::string machine = u.machine;
    // On other machine types the bit count is expected to be empty, leaving "-bit Operating
    // System".
    std::string bits = machine == "x86_64" || machine == "aarch64" ? "64" : "";
    std::string expected = "-\n- System\n-\n\nDebian GNU/Linux 12 (bookworm)\n" + std::string(u.sysname) + " " +
                           u.release + "\n\nBuild " + u.version + "\n\nSystem type: " + bits +
                           "-bit Operating System\n\nProcessor  : Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
                           "Identifier : " + machine + " Family 6 Model 158 Stepping 10\n"
                           "Vendor     : GenuineIntel\n\nInstalled memory (RAM): 16.00 GB\n\nUser       : ";
    // The date and time take 19 characters and the two line ends 2 more; the loop and the
    // comparison at 21 rely on that length.
    ASSERT_GE(text.size(), 21u);
    // A 'd' stands for any digit, and the other characters must match as they are.
    const std::string shape = "dddd-dd-dd dd:dd:dd\n\n"; // the local date and time
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i]) << text;
    // The expected text stops before the user's name, which the test does not work out.
    EXPECT_EQ(text.compare(21, expected.size(), expected), 0) << text;
    std::string admin = geteuid() == 0 ? "yes" : "no";
    // Searched from the end, so that a user name containing "Admin" is not taken for the label.
    EXPECT_EQ(text.substr(text.rfind("Admin")), "Admin      : " + admin + "\n");
}

TEST_F(SupportReportTest, MissingSourcesDropTheirLinesAndLongValuesAreCut)
{
    // No os-release: the kernel's name; no cpuinfo: no processor lines.
    std::string text = take(Core::makeSystemReport());
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_NE(text.find("-\n- System\n-\n\n" + std::string(u.sysname) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Processor"), std::string::npos);
    EXPECT_NE(text.find("Installed memory (RAM): "), std::string::npos); // from the system itself

    put("proc/cpuinfo", "model name\t: " + std::string(10000, 'x') + "\n");
    text = take(Core::makeSystemReport());
    // The label before and the line end after the 255 characters make the cut exact. With a model
    // name present, the identifier and vendor lines stay, but empty.
    EXPECT_NE(text.find("Processor  : " + std::string(255, 'x') + "\nIdentifier : \nVendor     : \n\n"),
              std::string::npos);
}

} // namespace
