/*
 * Builds the text the command-line host shows for help, bad input and failures; each function
 * returns a finished string and leaves printing to its caller. File names and typed text go
 * through quoted() so their edges stay visible, floating-point values through number(), and a
 * plug-in id through fourCharCode(), while integers use std::to_string. No state is kept between
 * calls, so they can come in any order. Limits and promises spelled out in the sentences are plain
 * text and must be kept in step with the code that checks them.
 */
#include "host/HostMessages.h"

#include <cstdio>
#include <cstring>

namespace Host::Messages {

namespace {

// An empty text still shows, as a bare pair of quotes, so a missing name is noticeable in the
// message.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// "%g" keeps six significant digits and drops trailing zeros: 44100.0 gives "44100", and a float
// 0.1 widened to 0.10000000149 gives "0.1" again. Larger values turn to exponents, 1234567 giving
// "1.23457e+06". The longest such text is far shorter than the 64 bytes.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Spells the id as four characters, highest byte first: 0x41424344 gives "ABCD", with shifts of
// 24, 16, 8 and 0.
std::string fourCharCode(int32_t id)
{
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The shift is done on the unsigned value, so an id with its top bit set is not
        // sign-extended.
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        // Bytes outside printable ASCII become '?', which keeps the result at four characters and
        // control codes off the terminal. A byte of 128 or more fails the test whether char is
        // signed (it is negative) or unsigned (it is above 126).
        code += (c >= 32 && c < 127) ? c : '?';
    }
    return code;
}

} // namespace

// The defaults of 120 BPM and 512 frames named here are also the initial values of RenderReport's
// tempo and blockFrames; nothing ties them together, so change them in both places.
std::string usage()
{
    return "usage: oxr-render [options] [INPUT]\n"
           "\n"
           "Renders INPUT (WAV, FLAC, AIFF, Ogg, ... at any sample rate, mono or stereo) through the OXR multiband\n"
           "compressor, or a built-in demo signal when no INPUT is given, and prints what it measured. The output\n"
           "is a stereo 32-bit float WAV file at the input's rate, aligned with the input (the effect's latency\n"
           "is compensated).\n"
           "\n"
           "options:\n"
           "  -o, --out FILE       output .wav file (default: INPUT's name with \"-oxr.wav\", or\n"
           "                       \"oxr-demo-out.wav\" for the demo signal)\n"
           "  -p, --preset FILE    load a preset (.fxp) before the settings\n"
           "  -s, --set KEY=VALUE  set a parameter, by key or by a name no other parameter has, to a plain\n"
           "                       value within its range (repeatable; applied in order, after the preset)\n"
           "  --tempo BPM          tempo of the playing transport (default 120)\n"
           "  --block FRAMES       block size (default 512)\n"
           "  --format FORMAT      how the effect is loaded: vst3 (default: the built VST 3 bundle), vst2 (the\n"
           "                       built library through its VST 2.4 entry point) or inproc (linked in)\n"
           "  -h, --help           this text\n"
           "\n"
           "exit status: 0 done, 1 a file or the effect failed, 2 bad command line or setting,\n"
           "3 the measured latency differs from the reported one (the output is written)\n";
}

std::string unknownOption(const std::string& option)
{
    return "unknown option " + quoted(option) + " (see --help)";
}

std::string missingValue(const std::string& option)
{
    return "option " + quoted(option) + " needs a value";
}

// The sentence ends with the caller's phrase: "--tempo", "abc" and "a positive number" give:
// option "--tempo": "abc" is not a positive number.
std::string badNumber(const std::string& option, const std::string& text, const char* expected)
{
    return "option " + quoted(option) + ": " + quoted(text) + " is not " + expected;
}

std::string extraInput(const std::string& text)
{
    return "only one input file can be rendered; " + quoted(text) + " is one too many";
}

std::string unknownFormat(const std::string& text)
{
    return "unknown effect format " + quoted(text) + " (inproc, vst2 or vst3)";
}

std::string formatNotAvailable(const std::string& format)
{
    return "the " + format + " loader is not available in this build; use --format inproc";
}

std::string badAssignment(const std::string& text)
{
    return "setting " + quoted(text) + " is not of the form KEY=VALUE";
}

std::string unknownParameter(const std::string& key)
{
    return "unknown parameter " + quoted(key) + " (keys are case-sensitive, e.g. \"B1 Ratio\")";
}

std::string ambiguousParameter(const std::string& name, const std::vector<std::string>& keys)
{
    std::string text = "parameter name " + quoted(name) + " is shared by several parameters; use a key:";
    // The first key follows the colon after a space, later ones after a comma: keys "B1 Ratio" and
    // "B2 Ratio" end the text with: use a key: "B1 Ratio", "B2 Ratio".
    for (size_t i = 0; i < keys.size(); ++i)
        text += (i == 0 ? " " : ", ") + quoted(keys[i]);
    return text;
}

std::string badValue(const std::string& key, const std::string& text)
{
    return "value " + quoted(text) + " for " + quoted(key) + " is not a number";
}

// The value and both limits share one format, so they compare by eye: 20.5 against 1 to 20 reads
// "value 20.5 ... (1 to 20)". Values that differ only past the sixth digit print alike.
std::string outOfRange(const std::string& key, double value, float min, float max)
{
    return "value " + number(value) + " for " + quoted(key) + " is out of range (" + number(min) + " to " +
           number(max) + ")";
}

std::string cannotOpen(const char* what, const std::string& path, int error)
{
    // The text from strerror may sit in a buffer that a later call reuses; appending it here
    // copies it into the result.
    return std::string("cannot open ") + what + " " + quoted(path) + ": " + std::strerror(error);
}

std::string notAPreset(const std::string& path, int32_t uniqueId)
{
    return "preset " + quoted(path) + " is not a program file (.fxp) of this effect (id " +
           quoted(fourCharCode(uniqueId)) + "), or it is truncated";
}

std::string corruptPreset(const std::string& path)
{
    return "preset " + quoted(path) + " is corrupt: its settings cannot be read";
}

std::string unreadableAudio(const std::string& path, const char* reason)
{
    // Adding a null pointer to a std::string is undefined, hence the substitute text.
    return "cannot read audio file " + quoted(path) + ": " + (reason != nullptr ? reason : "unknown error");
}

std::string unsupportedChannels(const std::string& path, int channels)
{
    return "audio file " + quoted(path) + " has " + std::to_string(channels) +
           " channels; only mono and stereo files can be rendered";
}

// The limits are literals; CAudioFileReader::open accepts the same range, both ends included, so
// the two must change together.
std::string unsupportedRate(const std::string& path, int rate)
{
    return "audio file " + quoted(path) + " has a sample rate of " + std::to_string(rate) +
           " Hz; rates from 8000 to 768000 Hz can be rendered";
}

std::string emptyAudio(const std::string& path)
{
    return "audio file " + quoted(path) + " holds no audio";
}

std::string audioTooLong(const std::string& path, int64_t frames)
{
    return "audio file " + quoted(path) + " is too long to render (" + std::to_string(frames) + " frames)";
}

std::string truncatedAudio(const std::string& path)
{
    return "audio file " + quoted(path) + " is truncated or damaged: fewer frames could be read than it declares";
}

std::string nonFiniteAudio(const std::string& path)
{
    return "audio file " + quoted(path) + " holds samples that are not finite numbers (NaN or infinity)";
}

std::string outputNotWav(const std::string& path)
{
    return "output file " + quoted(path) + " must end in \".wav\": the output is written as WAV";
}

// The closing words are added whatever the reason, so this message suits only failures that leave
// the target file as it was.
std::string cannotWrite(const std::string& path, const std::string& reason)
{
    return "cannot write output file " + quoted(path) + ": " + reason + " (nothing was written)";
}

std::string effectNotCreated()
{
    return "the effect could not be created";
}

std::string badPrepare(double sampleRate, int blockFrames)
{
    return "the effect cannot run at " + number(sampleRate) + " Hz with blocks of " + std::to_string(blockFrames) +
           " frames";
}

std::string latencyMismatch(int reported, int measured)
{
    return "latency check failed: the effect reports " + std::to_string(reported) +
           " samples but its output is delayed by " + std::to_string(measured) + " samples";
}

} // namespace Host::Messages
