// The drive list: the enumeration and its texts through a scripted list of drives, and the mounted file systems
// behind it read from a mount table of the test's own.
#include "core/CoreSupportReport.h"
#include "platform/plat_drives.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// Drives as a test writes them down: type, label, and space (none: no medium).
struct ScriptedDrive {
    int type;
    std::string label;
    bool hasMedium;
    uint64_t available;
    uint64_t total;
};

class ScriptedDrives : public PlatDriveSource {
public:
    std::map<int, ScriptedDrive> drives; // by letter index

    uint32_t mask() override
    {
        uint32_t bits = 0;
        for (const auto& [letter, drive] : drives)
            bits |= 1u << letter;
        return bits;
    }
    int type(int letter) override { return drives.count(letter) ? drives[letter].type : kPlatDriveNoRoot; }
    bool label(int letter, char* out, size_t capacity) override
    {
        if (!drives.count(letter) || drives[letter].label.empty())
            return false;
        snprintf(out, capacity, "%s", drives[letter].label.c_str());
        return true;
    }
    bool space(int letter, uint64_t* available, uint64_t* total) override
    {
        if (!drives.count(letter) || !drives[letter].hasMedium)
            return false;
        *available = drives[letter].available;
        *total = drives[letter].total;
        return true;
    }
};

class DriveList : public ::testing::Test {
protected:
    DriveList() { plat_drives_set_source(&script); }
    ~DriveList() override { plat_drives_set_source(nullptr); }

    struct Reported {
        int result;
        std::string label, root, space;
    };
    static Reported next(unsigned* state, bool wantRoot = true, bool wantSpace = true)
    {
        char label[Core::kDriveLabelCapacity], root[Core::kDriveRootCapacity], space[Core::kDriveSpaceCapacity];
        Reported r;
        r.result = Core::nextDrive(state, label, wantRoot ? root : nullptr, wantSpace ? space : nullptr);
        r.label = label;
        r.root = wantRoot ? root : "";
        r.space = wantSpace ? space : "";
        return r;
    }

    ScriptedDrives script;
};

} // namespace

TEST(DriveSizeText, UnitsAndDecimals)
{
    const std::pair<unsigned long long, const char*> cases[] = {
        {0, "0 b"},          {999, "999 b"},           {1000, "1.0 kB"},          {5000, "4.9 kB"},
        {209715200, "200 MB"}, {1500000000, "1.4 GB"}, {1048575, "1024 kB"},        {102400, "100 kB"},
        {~0ull, "16.0 EB"},
    };
    for (const auto& [bytes, text] : cases) {
        char out[Core::kDriveSpaceCapacity];
        Core::formatDriveSize(bytes, out, sizeof(out));
        EXPECT_STREQ(out, text) << bytes;
    }
}

TEST_F(DriveList, BitsTwoAndThreeGiveCThenDThenNothing)
{
    script.drives[2] = {kPlatDriveFixed, "System", true, 1500000000, 209715200};
    script.drives[3] = {kPlatDriveOptical, "", true, 999, 5000};
    unsigned state[2] = {Core::getLogicalDrives(), 0};
    EXPECT_EQ(state[0], 0xCu);

    Reported c = next(state);
    EXPECT_EQ(c.result, 4);
    EXPECT_EQ(c.root, "C:\\");
    EXPECT_EQ(c.label, "System (C:)");
    EXPECT_EQ(c.space, "1.4 GB free of 200 MB");
    Reported d = next(state);
    EXPECT_EQ(d.result, 6);
    EXPECT_EQ(d.root, "D:\\");
    EXPECT_EQ(d.label, "CD/DVD Drive (D:)"); // no label: the type word
    EXPECT_EQ(d.space, "999 b free of 4.9 kB");
    EXPECT_EQ(next(state).result, 0);
    EXPECT_EQ(next(state).result, 0);
}

TEST_F(DriveList, KindsWordsAndWhatIsAskedFor)
{
    script.drives[0] = {kPlatDriveRemovable, "", false, 0, 0};
    script.drives[5] = {kPlatDriveRemote, "", true, 0, 1};
    script.drives[7] = {kPlatDriveRamDisk, "", true, 2048, 4096};
    script.drives[25] = {kPlatDriveFixed, std::string(300, 'x'), true, 1, 1};
    unsigned state[2] = {Core::getLogicalDrives(), 0};
    const Reported a = next(state);
    EXPECT_EQ(a.result, 3);
    EXPECT_EQ(a.label, "Removable Disk (A:)");
    EXPECT_EQ(a.space, "No media");
    const Reported f = next(state);
    EXPECT_EQ(f.result, 5);
    EXPECT_EQ(f.label, "Network Drive (F:)");
    // A kind without a word: result 1, no label of its own gives only the letter.
    const Reported h = next(state, false, true);
    EXPECT_EQ(h.result, 1);
    EXPECT_EQ(h.label, " (H:)");
    EXPECT_EQ(h.space, "2.0 kB free of 4.0 kB");
    // A label longer than the field is cut, the letter kept.
    const Reported z = next(state);
    EXPECT_EQ(z.label.size(), static_cast<size_t>(Core::kDriveLabelCapacity - 1));
    EXPECT_EQ(z.label.substr(z.label.size() - 5), " (Z:)");
    EXPECT_EQ(next(state).result, 0);

    // Without space, only the root (and result 1); with neither, nothing but the step.
    unsigned again[2] = {Core::getLogicalDrives(), 0};
    const Reported rootOnly = next(again, true, false);
    EXPECT_EQ(rootOnly.result, 1);
    EXPECT_EQ(rootOnly.root, "A:\\");
    EXPECT_EQ(rootOnly.label, "");
    EXPECT_EQ(next(again, false, false).result, 1);
    EXPECT_EQ(again[0], (1u << 7) | (1u << 25));
    // An index past the drives that are left ends the list.
    unsigned past[2] = {1u << 3, 4};
    EXPECT_EQ(next(past).result, 0);
    EXPECT_EQ(past[0], 0u);
}

// The mounted file systems: block devices, network shares and discs in mount order from C on, each device once;
// kernel and memory file systems are left out.
TEST(MountedDrives, MountTableInMountOrder)
{
    TestSupport::TempFolder folder;
    std::filesystem::create_directories(folder.file("root"));
    std::filesystem::create_directories(folder.file("with space"));
    const std::string table = folder.file("mounts");
    std::ofstream(table) << "proc /proc proc rw 0 0\n"
                         << "/dev/nodisk1 " << folder.file("root") << " ext4 rw 0 0\n"
                         << "tmpfs /run tmpfs rw 0 0\n"
                         << "/dev/nodisk1 /home ext4 rw 0 0\n" // the same device again
                         << "server:/export /nowhere/nfs nfs4 rw 0 0\n"
                         << "/dev/loop3 /snap/core iso9660 ro 0 0\n" // an image, no drive
                         << "/dev/nodisk2 " << folder.path() << "/with\\040space iso9660 ro 0 0\n"
                         << "garbage\n";
    plat_drives_set_mount_table(table.c_str());
    EXPECT_EQ(plat_drive_mask(), (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_EQ(plat_drive_type(2), kPlatDriveFixed);
    EXPECT_EQ(plat_drive_type(3), kPlatDriveRemote);
    EXPECT_EQ(plat_drive_type(4), kPlatDriveOptical);
    EXPECT_EQ(plat_drive_type(5), kPlatDriveNoRoot);
    uint64_t available = 0, total = 0;
    EXPECT_TRUE(plat_drive_space(2, &available, &total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    EXPECT_TRUE(plat_drive_space(4, &available, &total)); // the escaped mount point is found
    EXPECT_FALSE(plat_drive_space(3, &available, &total)); // not mounted here: no medium

    unsigned state[2] = {Core::getLogicalDrives(), 0};
    char label[Core::kDriveLabelCapacity], root[Core::kDriveRootCapacity], space[Core::kDriveSpaceCapacity];
    EXPECT_EQ(Core::nextDrive(state, label, root, space), 4);
    EXPECT_STREQ(label, "Local Drive (C:)");
    EXPECT_NE(std::string(space).find(" free of "), std::string::npos);
    EXPECT_EQ(Core::nextDrive(state, label, root, space), 5);
    EXPECT_STREQ(space, "No media");
    EXPECT_EQ(Core::nextDrive(state, label, root, space), 6);
    EXPECT_EQ(Core::nextDrive(state, label, root, space), 0);

    plat_drives_set_mount_table(folder.file("missing").c_str());
    EXPECT_EQ(plat_drive_mask(), 0u);
    plat_drives_set_mount_table(nullptr);
}
