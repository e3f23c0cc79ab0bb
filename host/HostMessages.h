// Every message the command-line host prints about bad input or a failure, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host::Messages {

std::string usage();

// Command line.
std::string unknownOption(const std::string& option);
// For an option that ends the command line or is otherwise given without its value.
std::string missingValue(const std::string& option);
// The expected argument is a noun phrase with its article, completing "is not ...", and must not
// be null.
std::string badNumber(const std::string& option, const std::string& text, const char* expected);
std::string extraInput(const std::string& text);
std::string unknownFormat(const std::string& text);
std::string formatNotAvailable(const std::string& format);

// Parameters.
std::string badAssignment(const std::string& text);
std::string unknownParameter(const std::string& key);
// Lists the keys in the order given; an empty list would leave the sentence ending at its colon.
std::string ambiguousParameter(const std::string& name, const std::vector<std::string>& keys);
std::string badValue(const std::string& key, const std::string& text);
// The value is a double so that the number as typed can be shown, not its rounding to the
// parameter's float.
std::string outOfRange(const std::string& key, double value, float min, float max);

// Files.
std::string cannotOpen(const char* what, const std::string& path, int error);
// The uniqueId is the id of the effect that refused the preset, not one read from the file.
std::string notAPreset(const std::string& path, int32_t uniqueId);
std::string corruptPreset(const std::string& path);
// The reason may be null, which reads as "unknown error".
std::string unreadableAudio(const std::string& path, const char* reason);
std::string unsupportedChannels(const std::string& path, int channels);
std::string unsupportedRate(const std::string& path, int rate);
std::string emptyAudio(const std::string& path);
std::string audioTooLong(const std::string& path, int64_t frames);
std::string truncatedAudio(const std::string& path);
std::string nonFiniteAudio(const std::string& path);
std::string outputNotWav(const std::string& path);
// The reason is inserted as it is, without quotes, in the middle of the sentence.
std::string cannotWrite(const std::string& path, const std::string& reason);

// The effect.
std::string effectNotCreated();
std::string badPrepare(double sampleRate, int blockFrames);
std::string latencyMismatch(int reported, int measured);

} // namespace Host::Messages
