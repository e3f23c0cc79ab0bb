// The registry: named values (raw bytes and a type number) under keys, one file-backed store per hive.
//
// The current user's hive is the file "registry.dat" in the folder "brackmoor" under $XDG_CONFIG_HOME (default
// ~/.config); it is created on the first write. The machine-wide hive is the file of the same name under the
// first entry of $XDG_CONFIG_DIRS (default /etc/xdg) and is only ever read. Either can be pointed at another file
// (tests point them into a temporary folder and restore the default afterwards).
//
// Key paths are texts with '\\' between their components ("Software\\Maker\\Product\\"; one trailing '\\' is
// ignored); a value name may be empty. Key paths and value names compare without regard to the case of A to Z
// and keep the case they were first written with.
//
// A write reads the whole store, changes it and writes a temporary file beside it that is flushed and renamed
// over the old one, so the store on disk is always complete. A store that exists but cannot be read or is not
// a well-formed store is refused, by reads and writes alike, and is never overwritten. Writes are serialised
// within the process and, through a lock on the store's folder, between processes.
// Every function may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum PlatRegistryHive {
    kPlatRegistryCurrentUser = 0,
    kPlatRegistryLocalMachine = 1,
};

enum PlatRegistryResult {
    kPlatRegistryOk = 0,
    kPlatRegistryNotFound = 1,     // no such value (or no store yet)
    kPlatRegistryMoreData = 2,     // the value is larger than the caller's buffer; nothing copied
    kPlatRegistryBadArgument = 3,  // null or malformed key path, name too long, data too large
    kPlatRegistryBadStore = 4,     // the store exists but cannot be read or is corrupt
    kPlatRegistryWriteFailed = 5,  // the store could not be written (the machine-wide hive always)
};

// Value type of text values: UTF-16 little-endian units with a terminating zero unit.
constexpr uint32_t kPlatRegistryTypeString = 1;

// Limits (bytes) of what a store holds.
constexpr size_t kPlatRegistryMaxKeyPath = 1024;
constexpr size_t kPlatRegistryMaxValueName = 1024;
constexpr uint32_t kPlatRegistryMaxValueSize = 1u << 20;

// Reads a value. On kPlatRegistryOk its bytes are in data and *size (optional) holds their number. On
// kPlatRegistryMoreData *size holds the value's size and data is untouched. *type (optional) receives the
// value's type on both. On any other result nothing is written.
PlatRegistryResult plat_registry_query_value(PlatRegistryHive hive, const char* keyPath, const char* valueName,
                                             uint32_t* type, void* data, uint32_t capacity, uint32_t* size);

// Creates the key when missing and sets the value (replacing one of the same name). kPlatRegistryOk once the
// store holding it is safely on disk; otherwise the store is as it was.
PlatRegistryResult plat_registry_set_value(PlatRegistryHive hive, const char* keyPath, const char* valueName,
                                           uint32_t type, const void* data, uint32_t size);

// Points a hive at the store file path; null (or empty) restores the default location. False when the path is
// too long (the hive then keeps its previous file).
bool plat_registry_set_store_path(PlatRegistryHive hive, const char* path);

// The file that currently backs a hive. False (out empty) when it is unknown (no home folder) or does not fit.
bool plat_registry_store_path(PlatRegistryHive hive, char* out, size_t capacity);
