// Reading and writing audio files with libsndfile.
#pragma once

#include "host/AudioBuffer.h"

#include <cstdint>
#include <string>

namespace Host {

// Longest input accepted, in frames (about 50 minutes at 44.1 kHz).
constexpr int64_t kMaxInputFrames = int64_t(1) << 27;

// [main thread] Reads any file libsndfile reads (WAV, FLAC, AIFF, Ogg, ...), mono or stereo, at a rate from 8 kHz
// to 768 kHz, with at least one frame and only finite samples. False with a message otherwise.
bool readAudioFile(const std::string& path, AudioBuffer& audio, std::string& error);

// True when path ends in ".wav", in any case.
bool isWavPath(const std::string& path);

// [main thread] Writes audio as a 32-bit float WAV file. The file is written under a temporary name in the same
// folder and renamed into place only when complete, so a failure leaves no partial file and an existing file
// unchanged. The path must end in ".wav" (any case). False with a message otherwise.
bool writeWavFile(const std::string& path, const AudioBuffer& audio, std::string& error);

} // namespace Host
