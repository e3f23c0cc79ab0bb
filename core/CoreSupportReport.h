// The host and system sections of the support report: plain UTF-8 texts with "\n" line ends, each composed in a
// bounded work buffer and returned as a new text that the caller releases with free.
#pragma once

#include <cstddef>

namespace Core {

// Bytes of the work buffer each section is composed in (terminator included); a longer section is cut.
constexpr int kSupportReportCapacity = 32768;

// [UI thread] The host section: the running program's file, its version information (from the installed package
// that holds it, "not available!" otherwise) and the audio settings given. A null interfaceName prints
// "unknown". Null only when memory runs out.
char* makeHostReport(int maxBufferSize, float sampleRate, const char* interfaceName);

// [UI thread] The system section: local date and time, the operating system (the distribution's name, the kernel's
// name and release on a line of its own, "Build " with the kernel's build text, the system type line), the first
// processor (left out when the processor list cannot be read), installed memory, user and whether the user is the
// administrator. Null only when memory runs out.
char* makeSystemReport();

// ---- Drives ----

// Buffer sizes nextDrive writes into (terminator included).
constexpr int kDriveLabelCapacity = 265;
constexpr int kDriveRootCapacity = 260;
constexpr int kDriveSpaceCapacity = 64;

// [any thread] The drives there are: bit n for the drive letter 'A' + n (see plat_drives for what a drive is).
unsigned getLogicalDrives();

// [any thread] Reports the next drive of a drive list. state[0] holds the drives still to report (start with
// getLogicalDrives()), state[1] the letter index to look from (start with 0). Returns 0 when none is left, else:
// 3 removable, 4 fixed, 5 network, 6 disc, 1 any other kind, and 1 whenever neither root nor space is asked for.
// root (kDriveRootCapacity bytes, may be null) receives the drive's root, "C:\" for drive C. label
// (kDriveLabelCapacity bytes) receives, only when space is asked for, the volume label (or for a known kind
// without one, its type word: "Removable Disk", "Local Drive", "Network Drive", "CD/DVD Drive") followed by
// " (C:)"; otherwise it is empty. space (kDriveSpaceCapacity bytes, may be null) receives "No media" or the free
// and the total bytes as "4.9 kB free of 200 MB". Every text is cut to its buffer.
int nextDrive(unsigned* state, char* label, char* root, char* space);

// The size text of nextDrive: "999 b", "4.9 kB", "200 MB", "1.4 GB", ... (kDriveSpaceCapacity bytes).
void formatDriveSize(unsigned long long bytes, char* out, size_t capacity);

} // namespace Core
