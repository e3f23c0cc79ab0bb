#include "platform/plat_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets the umask for the test's span and puts the one before back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// The umask is read as it is, and stays so; a file made beside a target gets the mode an ordinary create gives.
TEST(PlatFile, ReadsTheUmaskWithoutChangingItAndMakesFilesUnderIt)
{
    std::string pattern = ::testing::TempDir() + "plat-file-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string target = std::string(folder.data()) + "/target";
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0777}}) {
        ScopedUmask scoped(mask);
        EXPECT_EQ(plat_file_creation_mask(), mask) << std::oct << mask;
        const mode_t after = ::umask(0);
        ::umask(after);
        EXPECT_EQ(after, mask) << std::oct << mask;

        char temp[kPlatMaxPath];
        PlatFile* file = plat_file_create_temp_beside(target.c_str(), temp, sizeof(temp));
        ASSERT_NE(file, nullptr);
        struct stat status {};
        ASSERT_EQ(::stat(temp, &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
        EXPECT_TRUE(plat_file_close(file));
        EXPECT_TRUE(plat_file_remove(temp));
    }
    ::rmdir(folder.data());
}

} // namespace
