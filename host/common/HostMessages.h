// Every message the command-line host prints about bad input or a failure, in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Host::Messages {

// text as it may go to a terminal: control characters (C0, DEL and C1), and bytes that are not UTF-8, are written
// as escapes ("\e", "\t", "\n", "\r", else "\x07", "\x9b", and a C1 character's two bytes "\xc2\x9b"), so
// that a name cannot steer the terminal; valid UTF-8 text stays as it is. Text already made printable stays the same.
// Every name a message quotes goes through it.
std::string printable(const std::string& text);

std::string usage();
// --version: the program, the product and its version, the plug-in interfaces built.
std::string version();

// Command line.
std::string unknownOption(const std::string& option);
std::string missingValue(const std::string& option);
// option is followed by next, another option, where its value belongs.
std::string optionForValue(const std::string& option, const std::string& next);
std::string badNumber(const std::string& option, const std::string& text, const char* expected);
std::string extraInput(const std::string& text);
std::string unknownFormat(const std::string& text);
std::string badSampleFormat(const std::string& text);
std::string pluginWithInProcess();
// The output file (or standard output, when outputIsStandard) is the input file (the file on standard input, when
// inputIsStandard).
std::string outputIsInput(const std::string& output, const std::string& input, bool outputIsStandard = false,
                          bool inputIsStandard = false);
// The output file (or standard output, when outputIsStandard) is the preset file the render loads.
std::string outputIsPreset(const std::string& output, const std::string& preset, bool outputIsStandard = false);

// Parameters.
std::string badAssignment(const std::string& text);
// suggestions: the nearest keys, best first (may be empty).
std::string unknownParameter(const std::string& key, const std::vector<std::string>& suggestions);
std::string ambiguousParameter(const std::string& name, const std::vector<std::string>& keys);
std::string notPublished(const std::string& key, const std::string& name, const char* interfaceName);
std::string badValue(const std::string& key, const std::string& text, const std::string& kind);
std::string outOfRange(const std::string& key, const std::string& text, const std::string& kind);

// Presets.
std::string unknownPreset(const std::string& text);
std::string ambiguousPreset(const std::string& text, const std::vector<std::string>& names);
std::string presetNeedsBand(const std::string& preset);
std::string bandWithWholePreset(const std::string& preset);
std::string bandWithoutPreset();
// The copy of a factory preset that the effect loads cannot be made in folder, the temporary folder ($TMPDIR when
// fromEnvironment).
std::string cannotCopyPreset(const std::string& preset, const std::string& folder, bool fromEnvironment, int error);

// Files.
std::string cannotOpen(const char* what, const std::string& path, int error);
std::string cannotRead(const char* what, const std::string& path, int error);
std::string notAPreset(const std::string& path, int32_t uniqueId);
// limit: the largest file read, in bytes.
std::string presetTooLarge(const std::string& path, size_t limit);
std::string corruptPreset(const std::string& path);
std::string unreadableAudio(const std::string& path, const char* reason);
std::string unsupportedChannels(const std::string& path, int channels);
std::string unsupportedRate(const std::string& path, int rate);
std::string emptyAudio(const std::string& path);
// declared: the frames the file's header announces; present: the frames it holds. rendered: found at the end of
// a render (a stream, or a decoder that ran out), when nothing is written; otherwise before anything is rendered.
std::string truncatedAudio(const std::string& path, int64_t declared, int64_t present, double sampleRate,
                           bool rendered = false);
std::string nonFiniteAudio(const std::string& path);
// Samples beyond CAudioFileReader::kLargestSample (finite ones too: a 64-bit float file holds larger ones).
std::string oversizedAudio(const std::string& path);
// A pipe (or standard input) that libsndfile cannot read, or reads in a format that needs seeking.
std::string unreadableStream(const std::string& path, const char* reason);
std::string needsSeekableInput(const std::string& path, const std::string& formatName);
std::string inputIsTerminal();
std::string stdinNeedsOutput();
std::string outputNotWav(const std::string& path);
std::string cannotWrite(const std::string& path, const std::string& reason);
std::string outputIsTerminal();
std::string streamNeedsLength();
// failure, a message that stopped a render writing to standard output after its stream had begun, with what the
// reader of the stream got: its "nothing was written" (where it says so) becomes that the stream ends there.
std::string streamCutShort(const std::string& failure);

// The plug-in and the effect.
std::string pluginNotFound(const char* what, const std::vector<std::string>& searched);
std::string noPluginAt(const std::string& path);
std::string notTheProduct(const std::string& path, int32_t uniqueId, int parameters, int expectedParameters);
std::string effectNotCreated();
std::string badPrepare(double sampleRate, int blockFrames);
std::string latencyMismatch(int reported, int measured);

// Warnings about the output.
std::string overFullScale(double peakDb, int64_t clippedSamples, const char* formatFlag);

} // namespace Host::Messages
