#include "platform/plat_file.h"
#include "tests/support/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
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

// A new, empty folder of the test's own; empty when it cannot be made.
std::string makeTempFolder()
{
    std::string pattern = ::testing::TempDir() + "plat-file-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    return ::mkdtemp(folder.data()) != nullptr ? std::string(folder.data()) : std::string();
}

// The umask is read as it is, and stays so; a file made beside a target gets the mode an ordinary create gives.
TEST(PlatFile, ReadsTheUmaskWithoutChangingItAndMakesFilesUnderIt)
{
    const std::string folder = makeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string target = folder + "/target";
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
    ::rmdir(folder.c_str());
}

// Only a regular file is opened for reading, itself or behind a link; a FIFO (which would wait in open() for a
// writer), a socket, a device or a folder is refused at once, whatever its name. Opening for writing is as it was.
TEST(PlatFile, ReadingOpensOnlyRegularFilesAndNeverWaits)
{
    const std::string folder = makeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string regular = folder + "/regular.fxp";
    const int fd = ::open(regular.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);
    ASSERT_EQ(::symlink(regular.c_str(), (folder + "/link.fxp").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/fifo.fxp").c_str(), 0644), 0);
    ASSERT_EQ(::symlink((folder + "/fifo.fxp").c_str(), (folder + "/fifo-link.fxp").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder + "/device.fxp").c_str()), 0);
    ASSERT_EQ(::mkdir((folder + "/folder.fxp").c_str(), 0755), 0);
    const std::string socketPath = folder + "/socket.fxp";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    const struct {
        const char* name;
        bool opens;
    } cases[] = {
        {"regular.fxp", true}, {"link.fxp", true},     {"fifo.fxp", false},   {"fifo-link.fxp", false},
        {"device.fxp", false}, {"folder.fxp", false}, {"socket.fxp", false},
    };
    for (const auto& c : cases) {
        const std::string path = folder + "/" + c.name;
        TestSupport::FifoWatchdog watchdog(folder + "/fifo.fxp");
        PlatFile* file = watchdog.run([&] { return plat_file_open(path.c_str(), kPlatFileRead); });
        EXPECT_FALSE(watchdog.fired()) << c.name << ": open() waited for a writer";
        EXPECT_EQ(file != nullptr, c.opens) << c.name;
        if (file != nullptr) {
            char bytes[8] = {};
            EXPECT_EQ(plat_file_read(file, bytes, sizeof(bytes)), 5u) << c.name;
            EXPECT_STREQ(bytes, "bytes") << c.name;
            EXPECT_TRUE(plat_file_close(file));
        }
    }
    PlatFile* written = plat_file_open(regular.c_str(), kPlatFileWriteKeep);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(plat_file_write(written, "B", 1), 1u);
    EXPECT_TRUE(plat_file_close(written));

    ::close(listener);
    std::filesystem::remove_all(folder);
}

// Reading the mask never changes it, even for a moment: while one thread reads it over and over, every file another
// thread makes meanwhile with mode 0666 under umask 022 comes out 0644. The reader has read once before the first
// file is made and reads on until the last one is made, so every file is made while reads go on; the maker hands the
// processor over after each file, so that the reader runs between any two files even where both share one core.
// Were the mask read by setting another and putting it back, a file made between the two would get the other one:
// that befalls about two in five of the files, on one core or many (without the hand-over, on one core, all of them
// or none).
TEST(ConcurrentPlatFile, ReadingTheUmaskNeverChangesItForAFileMadeMeanwhile)
{
    constexpr int kFiles = 200;
    const std::string folder = makeTempFolder();
    ASSERT_FALSE(folder.empty());
    ScopedUmask scoped(022);
    std::atomic<bool> made{false};
    std::atomic<long> reads{0};
    std::atomic<long> wrongReads{0};
    std::thread reader([&] {
        do {
            if (plat_file_creation_mask() != 022)
                wrongReads.fetch_add(1, std::memory_order_relaxed);
            reads.fetch_add(1, std::memory_order_release);
        } while (!made.load(std::memory_order_acquire));
    });
    while (reads.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();

    int wrongFiles = 0;
    mode_t wrongMode = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = folder + "/f" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            ADD_FAILURE() << path << " could not be made";
            if (fd >= 0)
                ::close(fd);
            break;
        }
        ::close(fd);
        ::unlink(path.c_str());
        if ((status.st_mode & 07777) != 0644) {
            ++wrongFiles;
            wrongMode = status.st_mode & 07777;
        }
        std::this_thread::yield();
    }
    made.store(true, std::memory_order_release);
    reader.join();
    ::rmdir(folder.c_str());
    EXPECT_EQ(wrongFiles, 0) << "of " << kFiles << " files made, one of them with mode " << std::oct << wrongMode;
    EXPECT_EQ(wrongReads.load(), 0) << "of " << reads.load() << " reads";
}

} // namespace
