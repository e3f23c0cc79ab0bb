// Reading and writing audio files with libsndfile.
#pragma once

#include "host/AudioBuffer.h"

#include <cstdint>
#include <string>

namespace Host {

// The samples of a written file: 32-bit float, or 16- or 24-bit PCM with TPDF dither.
enum class SampleFormat { Float32, Pcm16, Pcm24 };

// "32-bit float", "16-bit PCM", "24-bit PCM".
const char* sampleFormatName(SampleFormat format);

// Longest input accepted, in frames (about 50 minutes at 44.1 kHz).
constexpr int64_t kMaxInputFrames = int64_t(1) << 27;

// [main thread] Reads any file libsndfile reads (WAV, FLAC, AIFF, Ogg, ...), mono or stereo, at a rate from 8 kHz
// to 768 kHz, with at least one frame and only finite samples. False with a message otherwise; a file with fewer
// frames than its header announces (cut short) is refused with both lengths.
bool readAudioFile(const std::string& path, AudioBuffer& audio, std::string& error);

// True when path ends in ".wav", in any case.
bool isWavPath(const std::string& path);

// [main thread] Writes audio as a WAV file of the given sample format. The file is written under a temporary
// name in the same folder and renamed into place only when complete, so a failure leaves no partial file and an
// existing file unchanged. The path must end in ".wav" (any case). False with a message otherwise.
// Fixed-point samples get TPDF dither of one step either way and are clipped at full scale; clippedSamples (when
// given) receives how many were. The file holds nothing but the format (float: WAVE_FORMAT_IEEE_FLOAT with a
// complete format chunk and a "fact" chunk), the audio and padding: identical audio gives identical files.
bool writeWavFile(const std::string& path, const AudioBuffer& audio, std::string& error,
                  SampleFormat format = SampleFormat::Float32, int64_t* clippedSamples = nullptr);

} // namespace Host
