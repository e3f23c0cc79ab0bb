// Reading a program file for a plug-in loaded as a library: the hosts hand the plug-in only the chunk inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

// [main thread] Reads the program file at path (a chunk-type program: "CcnK", size, "FPCh", version, plug-in id,
// plug-in version, program count, 28-byte name, chunk size, then the chunk; numbers big-endian) and gives its
// chunk. False with the host's message in error when the file cannot be read, is not a program of the plug-in
// with the id uniqueId, or announces a chunk it does not hold.
bool readProgramChunk(const std::string& path, uint32_t uniqueId, std::vector<uint8_t>& chunk, std::string& error);

// [main thread] The whole file at path as readProgramChunk reads it (a pipe too, to its end), before its contents
// are looked at. False with the host's message in error when it cannot be read or is larger than a preset can be.
bool readPresetFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The four bytes at p as a big-endian number.
uint32_t readBigEndian32(const uint8_t* p);

} // namespace Host
