// Facts about the system and the running process for the support report: local time, operating system, processor,
// memory, the program's file and the installed package it belongs to.
//
// Sources: localtime, uname, /etc/os-release, /proc/cpuinfo, /proc/meminfo, /proc/self/exe and the Debian package
// database under /var/lib/dpkg. Tests point the file sources into a folder of their own (plat_sysinfo_set_root).
// Texts are cut to fit their fields. Every function may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatLocalTime {
    int year, month, day, hour, minute, second;
};

struct PlatOsInfo {
    char name[256];    // PRETTY_NAME of os-release, else the kernel's name
    char kernel[256];  // kernel name and release, e.g. "Linux 6.1.0-18-amd64"
    char build[256];   // the kernel's build text
    char machine[64];  // hardware name, e.g. "x86_64"
};

struct PlatCpuInfo {
    char name[256];    // "model name" of the first processor
    char family[64];   // "cpu family"
    char model[64];    // "model"
    char stepping[64]; // "stepping"
    char vendor[256];  // "vendor_id"
};

struct PlatPackageInfo {
    char name[256];    // package name
    char vendor[256];  // its maintainer
    char version[256]; // its version
};

bool plat_sys_local_time(PlatLocalTime* out);
// False when the kernel cannot be asked.
bool plat_sys_os_info(PlatOsInfo* out);
// False when the processor list cannot be read; fields it lacks are empty.
bool plat_sys_cpu_info(PlatCpuInfo* out);
// Total physical memory in bytes, 0 when unknown.
uint64_t plat_sys_physical_memory();
// The absolute path of the running program's file. False (out empty) when unknown or it does not fit.
bool plat_process_executable(char* out, size_t capacity);
// The installed package that holds the file at path. False when none does or the database cannot be read.
bool plat_package_of_file(const char* path, PlatPackageInfo* out);

// Reads the file sources below root ("/etc/os-release" becomes root + "/etc/os-release"); null restores "/".
void plat_sysinfo_set_root(const char* root);
