// Reading and writing whole audio files held in memory (CAudioFileReader and CWavFileWriter stream them).
#pragma once

#include "host/audio/AudioBuffer.h"

#include <cstdint>
#include <string>

namespace Host {

// The samples of a written file: 32-bit float, or 16- or 24-bit PCM with TPDF dither.
enum class SampleFormat { Float32, Pcm16, Pcm24 };

// "32-bit float", "16-bit PCM", "24-bit PCM".
const char* sampleFormatName(SampleFormat format);

// [main thread] Reads any file libsndfile reads (WAV, FLAC, AIFF, Ogg, ...), mono or stereo, at a rate from 8 kHz
// to 768 kHz, with at least one frame and only finite samples no larger than CAudioFileReader::kLargestSample, as
// CAudioFileReader does. False with a message otherwise (audio is then unchanged); a file with fewer frames than
// its header announces (cut short) is refused with both lengths.
bool readAudioFile(const std::string& path, AudioBuffer& audio, std::string& error);

// True when path ends in ".wav", in any case.
bool isWavPath(const std::string& path);

// [main thread] Writes audio as a WAV file of the given sample format, as CWavFileWriter does: under a temporary
// name in the same folder, renamed into place only when complete, so a failure leaves no partial file and an
// existing file unchanged. The path must end in ".wav" (any case). False with a message otherwise.
// Fixed-point samples get TPDF dither of one step either way and are clipped at full scale; clippedSamples (when
// given) receives how many were. Identical audio gives identical files.
bool writeWavFile(const std::string& path, const AudioBuffer& audio, std::string& error,
                  SampleFormat format = SampleFormat::Float32, int64_t* clippedSamples = nullptr);

} // namespace Host
