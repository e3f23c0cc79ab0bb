// What an audio file's header announces, read apart from libsndfile: libsndfile trusts the file's length over
// its header, so a file cut short inside its audio data reads as a shorter, whole file. Comparing the two tells
// a truncated file from a short one.
#pragma once

#include <cstdint>
#include <string>

namespace Host {

// [main thread] The frames the header of a WAV (RIFF, RIFX), AIFF/AIFC or AU file announces; -1 for another
// format, a header that announces no length (a stream written to a pipe) or one that cannot be read.
int64_t declaredFrames(const std::string& path);
// [main thread] The same for a seekable file already open: read at its offsets, leaving its position as it is.
int64_t declaredFrames(int fd);

} // namespace Host
