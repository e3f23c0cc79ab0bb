/*
 * Composes the host and system sections of a report and walks a list of drives. Each section
 * gathers its lines in a ReportText on the heap, then returns a malloc copy trimmed to the text's
 * length and deletes the work buffer. The drive functions are separate from the reports: a mask
 * from getLogicalDrives seeds the caller's two-word state, and repeated nextDrive calls consume it
 * bit by bit until they return 0. nextDrive words its free and total sizes through
 * formatDriveSize.
 */
#include "core/CoreSupportReport.h"

#include "core/CoreDirectory.h"
#include "platform/plat_drives.h"
#include "platform/plat_sysinfo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Core {
namespace {

// A text composed in a fixed, zeroed buffer; what does not fit is cut.
class ReportText {
public:
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (used_ >= sizeof(buffer_) - 1)
            return;
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buffer_ + used_, sizeof(buffer_) - used_, format, args);
        va_end(args);
        // vsnprintf returns the length the whole text would have had, so used_ must be clamped or
        // later calls would write past the buffer. With used_ at 32760, a 20-byte text has room
        // for 7 bytes and the terminator; used_ becomes 32767 and further calls return at the top.
        if (n > 0)
            used_ += static_cast<size_t>(n) < sizeof(buffer_) - used_ ? static_cast<size_t>(n)
                                                                        : sizeof(buffer_) - 1 - used_;
    }
    char* copy() const
    {
        // Allocated with malloc because the caller releases the text with free; the extra byte
        // carries the terminator.
        char* out = static_cast<char*>(malloc(used_ + 1));
        if (out != nullptr)
            memcpy(out, buffer_, used_ + 1);
        return out;
    }

private:
    char buffer_[kSupportReportCapacity] = {};
    size_t used_ = 0;
};

const char* orUnknown(const char* text)
{
    return text != nullptr && text[0] != 0 ? text : "unknown";
}

// "64" or "32" for the processor architectures the system type line names, nothing for others.
const char* systemBits(const char* machine)
{
    static const char* const k64[] = {"x86_64", "aarch64", "ppc64le", "ppc64", "riscv64", "s390x", "loongarch64"};
    static const char* const k32[] = {"i386", "i486", "i586", "i686", "armv7l", "armv6l"};
    for (const char* m : k64) {
        if (strcmp(machine, m) == 0)
            return "64";
    }
    for (const char* m : k32) {
        if (strcmp(machine, m) == 0)
            return "32";
    }
    return "";
}

} // namespace

char* makeHostReport(int maxBufferSize, float sampleRate, const char* interfaceName)
{
    // The work buffer takes 32 KB, so it lives on the heap rather than the stack, and nothrow
    // turns a failed allocation into a null result.
    auto* text = new (std::nothrow) ReportText;
    if (text == nullptr)
        return nullptr;
    char executable[4096];
    plat_process_executable(executable, sizeof(executable));
    text->add("\n-\n- Host\n-\n\n");
    text->add("Executable : %s\n\n", executable);
    text->add("VERSIONINFO\n");
    PlatPackageInfo package;
    // The package fields are read only after a successful lookup, and an empty path skips the
    // lookup altogether.
    if (executable[0] != 0 && plat_package_of_file(executable, &package)) {
        text->add("Name       : %s\nVendor     : %s\nVersion    : %s\n", orUnknown(package.name),
                  orUnknown(package.vendor), orUnknown(package.version));
    } else {
        text->add("not available!\n\n");
    }
    text->add("MaxBufSize : %i\nSamplerate : %.0f\nInterface  : %s\n\n", maxBufferSize,
              static_cast<double>(sampleRate), interfaceName != nullptr ? interfaceName : "unknown");
    char* result = text->copy();
    delete text;
    return result;
}

char* makeSystemReport()
{
    auto* text = new (std::nothrow) ReportText;
    if (text == nullptr)
        return nullptr;
    PlatLocalTime now{};
    plat_sys_local_time(&now);
    text->add("%04d-%02d-%02d %02d:%02d:%02d\n\n", now.year, now.month, now.day, now.hour, now.minute, now.second);
    text->add("-\n- System\n-\n\n");

    PlatOsInfo os;
    if (plat_sys_os_info(&os)) {
        text->add("%s", os.name);
        if (os.kernel[0] != 0)
            text->add("\n%s\n", os.kernel);
        text->add("\nBuild %s\n\n", os.build);
        text->add("System type: %s-bit Operating System\n", systemBits(os.machine));
        text->add("\n");
    }

    PlatCpuInfo cpu;
    if (plat_sys_cpu_info(&cpu)) {
        char identifier[512] = "";
        if (cpu.family[0] != 0)
            snprintf(identifier, sizeof(identifier), "%s Family %s Model %s Stepping %s", os.machine, cpu.family,
                     cpu.model, cpu.stepping);
        text->add("Processor  : %s\n", cpu.name);
        text->add("Identifier : %s\n", identifier);
        text->add("Vendor     : %s\n\n", cpu.vendor);
    }

    // The divisor is 1024 * 1024 * 1024, so 8589934592 bytes print as "8.00 GB".
    float gigabytes = static_cast<float>(static_cast<double>(plat_sys_physical_memory()) / 1073741824.0);
    text->add("Installed memory (RAM): %.2f GB\n", static_cast<double>(gigabytes));

    char user[kUserNameCapacity];
    bool admin = isUserAdmin(user);
    text->add("\nUser       : %s\n", user);
    text->add("Admin      : %s\n", admin ? "yes" : "no");
    char* result = text->copy();
    delete text;
    return result;
}

unsigned getLogicalDrives()
{
    return plat_drive_mask();
}

void formatDriveSize(unsigned long long bytes, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    // The limit is 1000 rather than 1024, so 1000 bytes already print as "1.0 kB".
    if (bytes < 1000) {
        snprintf(out, capacity, "%llu b", bytes);
        return;
    }
    static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    int divisions = 0;
    // Whole divisions stop below 1024 * 1024, which leaves the last factor of 1024 to the
    // floating-point step and so keeps a decimal: 5000000 becomes 4882 after one division, then
    // 4.77, printed as "4.8 MB". The largest 64-bit value takes five divisions, which selects
    // "EB", the last unit.
    while (bytes >= 1048576ull) {
        bytes /= 1024;
        ++divisions;
    }
    const double value = static_cast<double>(bytes) / 1024.0;
    snprintf(out, capacity, value >= 100.0 ? "%.0f %s" : "%.1f %s", value, kUnits[divisions]);
}

// Takes one drive out of the state per call. From mask 12 and index 0, the first call reports C
// and leaves mask 8 and index 3, the second reports D and leaves 0 and 4, and the third returns 0.
int nextDrive(unsigned* state, char* label, char* root, char* space)
{
    if (state == nullptr || state[0] == 0)
        return 0;
    unsigned index = state[1];
    // The bound is tested first, since shifting a 32-bit value by 32 or more is undefined.
    while (index < 32 && (state[0] & (1u << index)) == 0)
        ++index;
    if (index >= 32) { // only letters below the index were left
        state[0] = 0;
        return 0;
    }
    state[0] &= ~(1u << index);
    state[1] = index + 1; // the index moves past the drive whatever is asked
    const char letter = static_cast<char>('A' + index);
    const int type = plat_drive_type(static_cast<int>(index));

    if (label != nullptr)
        label[0] = 0;
    if (space != nullptr)
        space[0] = 0;
    if (root != nullptr)
        snprintf(root, kDriveRootCapacity, "%c:\\", letter);
    // The volume label and the free space are queried only beyond this point, so a null space
    // avoids both queries.
    if (space == nullptr)
        return 1;

    static const char* const kTypeWords[] = {"Removable Disk", "Local Drive", "Network Drive", "CD/DVD Drive"};
    const bool known = type >= kPlatDriveRemovable && type <= kPlatDriveOptical;
    char volume[kDriveLabelCapacity] = "";
    plat_drive_label(static_cast<int>(index), volume, sizeof(volume));
    if (label != nullptr) {
        // The type words stand in the order of the drive type values, and known keeps the
        // subscript inside the table. The name is limited to 259 bytes because " (C:)" and the
        // terminator need the other 6 of the 265.
        const char* name = volume[0] == 0 && known ? kTypeWords[type - kPlatDriveRemovable] : volume;
        // The label is cut so that the letter always fits after it.
        snprintf(label, kDriveLabelCapacity, "%.*s (%c:)", kDriveLabelCapacity - 6, name, letter);
    }

    // Stays in place when the space query below fails.
    snprintf(space, kDriveSpaceCapacity, "%s", "No media");
    uint64_t available = 0;
    uint64_t total = 0;
    if (plat_drive_space(static_cast<int>(index), &available, &total)) {
        char freeText[24]; // a size text is short ("1024 kB" is the longest)
        char totalText[24];
        formatDriveSize(available, freeText, sizeof(freeText));
        formatDriveSize(total, totalText, sizeof(totalText));
        snprintf(space, kDriveSpaceCapacity, "%s free of %s", freeText, totalText);
    }
    // An unknown kind gives 1 rather than 0, because 0 tells the caller that the list has ended.
    return known ? type + 1 : 1;
}

} // namespace Core
