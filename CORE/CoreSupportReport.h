// The host and system sections of the support report: plain UTF-8 texts with "\n" line ends, each composed in a
// bounded work buffer and returned as a new text that the caller releases with free.
#pragma once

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

} // namespace Core
