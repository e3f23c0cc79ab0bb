/*
 * Composes the program's messages as strings, and prints none of them itself. Paths go through
 * quoted or printable, so that a control character in a file name reaches the terminal as visible
 * text. System errors arrive as numbers and are worded by strerror. Some failures end in a shared
 * phrase saying that the output was left alone; streamCutShort looks for that phrase in a finished
 * message and replaces it, so the two must keep using the same constant.
 */
#include "host/common/HostMessages.h"

#include "core/CoreUnicode.h"
#include "framework/ProductIdentity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Host::Messages {

namespace {

// What a message says of an output file that a failure left as it was.
constexpr const char* kNothingWritten = "nothing was written";

// Quotation marks inside text are left as they are: the result is meant for reading, not for
// parsing back.
std::string quoted(const std::string& text)
{
    return "\"" + printable(text) + "\"";
}

// %g gives six significant digits and drops trailing zeros: 44100.0 becomes "44100", 0.5 stays
// "0.5", and 1234567 becomes "1.23457e+06".
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Takes the id's bytes from the highest down, so 0x41424344 reads "ABCD"; the result has four
// characters whatever the id.
std::string fourCharCode(int32_t id)
{
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        // A byte above 127 fails this test whether char is signed (it is negative) or unsigned (it
        // is too large), and shows as "?".
        code += (c >= 32 && c < 127) ? c : '?';
    }
    return code;
}

} // namespace

// Walks the text once and decides for each character: plain ASCII and well-formed UTF-8 pass
// through, so accented names stay readable, while control characters and stray bytes become
// escapes. A backslash in the text is not doubled, so a name that really contains "\n" as two
// characters looks the same as one with a line break.
std::string printable(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Two lowercase hex digits, high half first: byte 0x9B gives "\x9b".
    const auto escape = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        // As unsigned, so that bytes from 0x80 up do not turn negative and pass for control
        // characters below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            switch (c) {
            case 0x1B: out += "\\e"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: escape(c); break;
            }
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 character is kept, but for a C1 control; any other byte is escaped alone.
        const size_t length = Core::utf8SequenceLength(text.data() + i, size - i);
        // Only this one byte is consumed, so the scan picks up again at the next: a stray 0xFF
        // before a valid "é" gives "\xff" and then the intact "é".
        if (length == 0) {
            escape(c); // a byte that begins no character
            ++i;
        } else if (Core::isControlCharacter(text.data() + i, length)) {
            // In UTF-8 these characters take exactly two bytes, 0xC2 and 0x80 to 0x9F, hence the
            // second byte escaped next and the step of 2: U+009B comes out as "\xc2\x9b".
            escape(c); // a C1 control (U+0080 to U+009F), which terminals may obey
            escape(static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// Defaults, ranges, format names and exit codes are plain text here, tied to nothing in code: a
// change to an option has to be repeated in this string.
std::string usage()
{
    return "usage: oxr-render [options] [INPUT]\n"
           "       oxr-render --list-parameters [--format FORMAT] [--plugin PATH]\n"
           "       oxr-render --list-presets\n"
           "\n"
           "Renders INPUT (WAV, FLAC, AIFF, Ogg, ... at any sample rate, mono or stereo, of any length) through the\n"
           "OXR multiband compressor, or a built-in demo signal when no INPUT is given, and prints what it\n"
           "measured. INPUT \"-\" is standard input, which takes WAV, AIFF, AU, Ogg and MP3 (other formats need a\n"
           "seekable file). The output is a stereo WAV file at the input's rate, aligned with the input (the\n"
           "effect's latency is compensated), written block by block. An output that is the input or the\n"
           "preset, by name or through a standard stream, is refused: they are never overwritten. On a\n"
           "terminal, standard error shows the progress.\n"
           "\n"
           "options:\n"
           "  -o, --out FILE         output .wav file (default: INPUT's name with \"-oxr.wav\", or\n"
           "                         \"oxr-demo-out.wav\" for the demo signal); \"-\" writes it to standard\n"
           "                         output (the input's length must be known) and the report to standard\n"
           "                         error\n"
           "  --bits 16|24|32f       output samples: 16- or 24-bit PCM with TPDF dither, or 32-bit float\n"
           "                         (default 32f)\n"
           "  -p, --preset PRESET    load a preset before the settings: a preset file (.fxp) or the name of a\n"
           "                         factory preset (see --list-presets)\n"
           "  --band N               load the preset, a band preset (band compressor settings or a DPC\n"
           "                         pattern), into band N (1 to 4); a band preset needs it\n"
           "  -s, --set KEY=VALUE    set a parameter, by key or by a name no other parameter has, to a plain\n"
           "                         value in its unit and range (see --list-parameters): gains shown in dB take\n"
           "                         a factor or a dB value (\"B1 Boost=+6dB\"), fractions shown as % a fraction\n"
           "                         or a percentage (\"B1 DryMix=50%\"), switches 0/1 or off/on; repeatable,\n"
           "                         applied in order after the preset\n"
           "  --list-parameters      list every parameter: key, name, unit, range, default and the formats\n"
           "                         that reach it\n"
           "  --list-presets         list the factory presets by category and name, and the preset folder\n"
           "  --tempo BPM            tempo of the playing transport (default 120)\n"
           "  --block FRAMES         block size (default 512)\n"
           "  --format FORMAT        how the effect is loaded: vst3 (default: the VST 3 bundle), vst2 (the\n"
           "                         library through its VST 2.4 entry point) or inproc (linked into this\n"
           "                         program: the only way to reach the parameters hosts do not see, such as\n"
           "                         \"Master Limter\", and to read each band's gain reduction)\n"
           "  --plugin PATH          the VST 3 bundle or VST 2.4 library to load (default: the one this program\n"
           "                         was built or installed with, else from ~/.vst3 or ~/.vst, /usr/local/lib\n"
           "                         and /usr/lib)\n"
           "  --version              the version and the plug-in interfaces built\n"
           "  -h, --help             this text\n"
           "\n"
           "exit status:\n"
           "  0  done\n"
           "  1  a file could not be read or written, the plug-in could not be found or loaded, or the effect\n"
           "     failed\n"
           "  2  bad command line: an unknown option, a bad value or setting, or an output that names an input\n"
           "  3  the measured latency differs from the reported one (the output is written)\n"
           "  a render stopped by Ctrl-C, Ctrl-\\, SIGTERM or a closed terminal ends as the signal ends it (the\n"
           "  shell sees 130, 131, 143 or 129) and leaves no file behind\n";
}

std::string version()
{
    // The first operand is made a std::string so that each + joins text; two character pointers
    // cannot be added.
    return std::string("oxr-render ") + kProductVersionText + ": the command-line host of the " + kProductName + " " +
           kProductVersionText + " (" + kProductVendorName + ")\nplug-in interfaces built: " +
           NORIX_PLUGIN_INTERFACES + "; formats: vst3, vst2, inproc\n";
}

std::string unknownOption(const std::string& option)
{
    return "unknown option " + quoted(option) + " (see --help)";
}

std::string missingValue(const std::string& option)
{
    return "option " + quoted(option) + " needs a value";
}

// For an option followed by something that looks like another option. The advice uses the "=VALUE"
// form, so the three short options are widened to their long names: "-o" followed by "-x.wav"
// suggests "--out=VALUE". Any other option is repeated as given.
std::string optionForValue(const std::string& option, const std::string& next)
{
    const std::string longName = option == "-o" ? "--out" : option == "-p" ? "--preset" : option == "-s" ? "--set" : option;
    return "option " + quoted(option) + " needs a value, but " + quoted(next) +
           " follows it, which is an option; a value that begins with \"-\" is given as " + longName + "=VALUE";
}

// expected completes the sentence after "is not", so it has to be a phrase with its article, such
// as "a positive number".
std::string badNumber(const std::string& option, const std::string& text, const char* expected)
{
    return "option " + quoted(option) + ": " + quoted(text) + " is not " + expected;
}

std::string extraInput(const std::string& text)
{
    return "only one input file can be rendered; " + quoted(text) + " is one too many";
}

// The names listed are those formatName returns; a new format has to be added in both places.
std::string unknownFormat(const std::string& text)
{
    return "unknown effect format " + quoted(text) + " (inproc, vst2 or vst3)";
}

std::string badSampleFormat(const std::string& text)
{
    return "option \"--bits\": " + quoted(text) + " is not a sample format (16, 24 or 32f)";
}

std::string pluginWithInProcess()
{
    return "--plugin loads a plug-in library, which --format inproc does not use (choose vst3 or vst2)";
}

// Each flag replaces a name by the stream it came through; output is not used when
// outputIsStandard is set, nor input when inputIsStandard is. With only the first set and input
// "a.wav" it reads: standard output is the input file "a.wav"; send it to another file. The
// closing words hold only if the caller checks before it reads or writes.
std::string outputIsInput(const std::string& output, const std::string& input, bool outputIsStandard,
                          bool inputIsStandard)
{
    return (outputIsStandard ? std::string("standard output") : "output file " + quoted(output)) +
           (inputIsStandard ? " is the input file on standard input" : " is the input file " + quoted(input)) +
           (outputIsStandard ? "; send it to another file" : "; choose another output name") +
           " (nothing was read or written)";
}

// Built as outputIsInput is, except that the preset is named in every case. It makes the same
// promise that nothing was touched yet.
std::string outputIsPreset(const std::string& output, const std::string& preset, bool outputIsStandard)
{
    return (outputIsStandard ? std::string("standard output") : "output file " + quoted(output)) + " is the preset " +
           quoted(preset) + (outputIsStandard ? "; send it to another file" : "; choose another output name") +
           " (nothing was read or written)";
}

std::string badAssignment(const std::string& text)
{
    return "setting " + quoted(text) + " is not of the form KEY=VALUE";
}

// With suggestions the text becomes a question, without them it goes straight to the hint in
// brackets. Three suggestions read: did you mean "a", "b" or "c"?
std::string unknownParameter(const std::string& key, const std::vector<std::string>& suggestions)
{
    std::string text = "unknown parameter " + quoted(key);
    // The test for the first entry comes before the one for the last, so a single suggestion is
    // introduced by "did you mean" rather than by " or ".
    for (size_t i = 0; i < suggestions.size(); ++i)
        text += (i == 0 ? "; did you mean " : i + 1 == suggestions.size() ? " or " : ", ") + quoted(suggestions[i]);
    return text + (suggestions.empty() ? " (" : "? (") + "keys are case-sensitive; --list-parameters lists them)";
}

// Lists the keys because they, unlike the shared name, tell the parameters apart.
std::string ambiguousParameter(const std::string& name, const std::vector<std::string>& keys)
{
    std::string text = "parameter name " + quoted(name) + " is shared by several parameters; use a key:";
    for (size_t i = 0; i < keys.size(); ++i)
        text += (i == 0 ? " " : ", ") + quoted(keys[i]);
    return text;
}

// Only key is quoted and escaped; name and interfaceName go in as they are, so they should be the
// program's own text and not something typed by the user.
std::string notPublished(const std::string& key, const std::string& name, const char* interfaceName)
{
    return "parameter " + quoted(key) + " (" + name + ") is not published to hosts, so the " + interfaceName +
           " interface cannot set it; --format inproc reaches it (or load a preset that sets it)";
}

// For text that cannot be taken as a value of the parameter at all; outOfRange is for one that can
// but lies beyond its limits. In both, kind completes "it takes" and describes what is accepted.
std::string badValue(const std::string& key, const std::string& text, const std::string& kind)
{
    return "value " + quoted(text) + " for " + quoted(key) + " is not a value of this parameter: it takes " + kind;
}

std::string outOfRange(const std::string& key, const std::string& text, const std::string& kind)
{
    return "value " + quoted(text) + " for " + quoted(key) + " is out of range: it takes " + kind;
}

// The reason is always the system's text for a missing file, whatever errno holds, because the
// argument was tried as a file and as a factory name.
std::string unknownPreset(const std::string& text)
{
    return "cannot open preset " + quoted(text) + ": " + std::strerror(ENOENT) +
           ", nor is it the name of a factory preset (--list-presets lists them)";
}

std::string ambiguousPreset(const std::string& text, const std::vector<std::string>& names)
{
    std::string message = "preset name " + quoted(text) + " is shared by several factory presets; name one in full:";
    for (size_t i = 0; i < names.size(); ++i)
        message += (i == 0 ? " " : ", ") + quoted(names[i]);
    return message;
}

// The counterpart of bandWithWholePreset: this one is for a band preset given without a band, that
// one for a whole preset given with one.
std::string presetNeedsBand(const std::string& preset)
{
    return "preset " + quoted(preset) + " is a band preset (one band's compressor settings or DPC pattern): " +
           "say which band it goes into with --band 1 to 4";
}

std::string bandWithWholePreset(const std::string& preset)
{
    return "preset " + quoted(preset) + " sets the whole effect, not one band: leave out --band";
}

// The third mismatch around --band: a band was chosen, but no preset to put into it.
std::string bandWithoutPreset()
{
    return "--band names the band a band preset goes into: give the preset with -p";
}

// fromEnvironment tells the reader where the folder came from, and so whether correcting $TMPDIR
// or setting it is the way out.
std::string cannotCopyPreset(const std::string& preset, const std::string& folder, bool fromEnvironment, int error)
{
    return "cannot load factory preset " + quoted(preset) + ": the copy the effect reads cannot be made in the " +
           "temporary folder " + quoted(folder) + (fromEnvironment ? " ($TMPDIR)" : " ($TMPDIR is not set)") + ": " +
           std::strerror(error);
}

// what is the noun after "cannot open". error is an errno value the caller saved right after the
// failure, since later calls may change errno; unlike cannotRead, this function has no wording of
// its own for 0.
std::string cannotOpen(const char* what, const std::string& path, int error)
{
    return std::string("cannot open ") + what + " " + quoted(path) + ": " + std::strerror(error);
}

std::string cannotRead(const char* what, const std::string& path, int error)
{
    // A read that failed without a reason of the system's is still a failed read.
    return std::string("cannot read ") + what + " " + quoted(path) + ": " +
           (error != 0 ? std::strerror(error) : "read error");
}

std::string presetTooLarge(const std::string& path, size_t limit)
{
    // A pipe has given that much before it is refused; a file that says its size, nothing.
    return "preset " + quoted(path) + " was refused as larger than any program file: more than " +
           std::to_string(limit >> 20) + " MiB";
}

// The id is shown as four characters, the form in which such ids are usually written, with "?" for
// bytes that cannot be printed.
std::string notAPreset(const std::string& path, int32_t uniqueId)
{
    return "preset " + quoted(path) + " is not a program file (.fxp) of this effect (id " +
           quoted(fourCharCode(uniqueId)) + "), or it is truncated";
}

std::string corruptPreset(const std::string& path)
{
    return "preset " + quoted(path) + " is corrupt: its settings cannot be read";
}

// A null reason is allowed and reads "unknown error".
std::string unreadableAudio(const std::string& path, const char* reason)
{
    return "cannot read audio file " + quoted(path) + ": " + (reason != nullptr ? reason : "unknown error");
}

std::string unsupportedChannels(const std::string& path, int channels)
{
    return "audio file " + quoted(path) + " has " + std::to_string(channels) +
           " channels; only mono and stereo files can be rendered";
}

// The limits are written out here as text, so they have to be changed together with the check that
// leads to this message.
std::string unsupportedRate(const std::string& path, int rate)
{
    return "audio file " + quoted(path) + " has a sample rate of " + std::to_string(rate) +
           " Hz; rates from 8000 to 768000 Hz can be rendered";
}

std::string emptyAudio(const std::string& path)
{
    return "audio file " + quoted(path) + " holds no audio";
}

std::string truncatedAudio(const std::string& path, int64_t declared, int64_t present, double sampleRate,
                           bool rendered)
{
    char text[160];
    // int64_t is not long long on every platform, so the casts below make the arguments match
    // %lld. snprintf cuts the text rather than write past the buffer.
    std::snprintf(text, sizeof text, "%lld frames (%.3f s), but only %lld (%.3f s)",
                  static_cast<long long>(declared), declared / sampleRate, static_cast<long long>(present),
                  present / sampleRate);
    return "audio file " + quoted(path) + " is truncated: its header announces " + text + " can be read; " +
           (rendered ? kNothingWritten : "nothing was rendered");
}

std::string nonFiniteAudio(const std::string& path)
{
    return "audio file " + quoted(path) + " holds samples that are not finite numbers (NaN or infinity)";
}

// The two figures are the same limit: 2^64 is 64 doublings of about 6.02 dB each, or 385.3 dB.
std::string oversizedAudio(const std::string& path)
{
    return "audio file " + quoted(path) +
           " holds samples beyond +385 dBFS (2^64 times full scale), too large to be audio: near the largest float "
           "the effect's arithmetic overflows, and it silences its output";
}

std::string unreadableStream(const std::string& path, const char* reason)
{
    std::string text = reason != nullptr ? reason : "unknown error";
    // The reason is followed by a semicolon and more text, so its closing full stop and spaces are
    // taken off: "Unknown format." becomes "Unknown format".
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return "cannot read audio from " + quoted(path) + ": " + text +
           "; through a pipe only WAV, AIFF, AU, Ogg and MP3 files can be read, other formats (FLAC among them) "
           "need a seekable file";
}

// For a format that was recognised but needs seeking; unreadableStream covers input that could not
// be read and so lists what a pipe can carry. formatName is inserted without quotes.
std::string needsSeekableInput(const std::string& path, const std::string& formatName)
{
    return "audio from " + quoted(path) + " is " + formatName +
           ", which cannot be read from a pipe: it needs a seekable file (save it to a file and name that)";
}

std::string inputIsTerminal()
{
    return "standard input (\"-\") is a terminal: pipe an audio file into it, or name the file";
}

std::string stdinNeedsOutput()
{
    return "reading standard input (\"-\"), the output needs a name: give it with -o FILE.wav (or -o - for "
           "standard output)";
}

std::string outputNotWav(const std::string& path)
{
    return "output file " + quoted(path) + " must end in \".wav\": the output is written as WAV";
}

// reason stands between the path and the shared closing phrase, so it should be a clause without a
// full stop. The phrase promises that the output was left alone; for a stream that has already
// begun, the finished message goes through streamCutShort to correct that.
std::string cannotWrite(const std::string& path, const std::string& reason)
{
    return "cannot write output file " + quoted(path) + ": " + reason + " (" + kNothingWritten + ")";
}

std::string outputIsTerminal()
{
    return "standard output (-o -) is a terminal: redirect it to a file or a pipe";
}

std::string streamNeedsLength()
{
    return "cannot write to standard output (-o -): a WAV file there must announce its length at the start, "
           "and the input does not tell it; write to a file instead";
}

// Rewords a failure for a stream whose header is already out, where "nothing was written" would be
// untrue. The phrase is replaced in place, inside its brackets; a message without it, such as one
// ending in "nothing was rendered", gets the new words added after a semicolon.
std::string streamCutShort(const std::string& failure)
{
    const char* const cut = "the WAV stream on standard output ends here, short of the length its header announced";
    std::string message = failure;
    // Searched from the end because the phrase closes the message, while a file name quoted
    // earlier might contain the same words.
    const size_t at = message.rfind(kNothingWritten);
    if (at != std::string::npos)
        return message.replace(at, std::strlen(kNothingWritten), cut);
    return message + "; " + cut;
}

// Lists the places in the order given. They are escaped but not put in quotation marks, unlike
// other paths here.
std::string pluginNotFound(const char* what, const std::vector<std::string>& searched)
{
    std::string text = std::string("no ") + what + " found; looked for";
    for (size_t i = 0; i < searched.size(); ++i)
        text += (i == 0 ? " " : ", ") + printable(searched[i]);
    return text + ". Give its path with --plugin, or use --format inproc";
}

// Always gives the system's text for a missing file, so it fits only a path where nothing was
// found.
std::string noPluginAt(const std::string& path)
{
    return "cannot load the plug-in " + quoted(path) + ": " + std::strerror(ENOENT);
}

// Sets what was loaded beside what was expected, id and parameter count both, so the reader sees
// which of the two differs; one of them may well agree.
std::string notTheProduct(const std::string& path, int32_t uniqueId, int parameters, int expectedParameters)
{
    return "the plug-in " + quoted(path) + " (id " + quoted(fourCharCode(uniqueId)) + ", " +
           std::to_string(parameters) + " host parameters) is not the " + kProductName + " this program knows (id " +
           quoted(fourCharCode(kProductUniqueId)) + ", " + std::to_string(expectedParameters) + " host parameters)";
}

std::string effectNotCreated()
{
    return "the effect could not be created";
}

// The rate goes through number, so 48000.0 shows as "48000" and not with six decimals as
// std::to_string would give.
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

// peakDb is shown with its sign, so 1.5 reads "+1.50 dBFS". The count picks the wording: above
// zero it speaks of a fixed-point file that was clipped, at zero of a float file that kept the
// peaks.
std::string overFullScale(double peakDb, int64_t clippedSamples, const char* formatFlag)
{
    char text[64];
    std::snprintf(text, sizeof text, "%+.2f dBFS", peakDb);
    std::string message = std::string("the output peaks at ") + text + ", above full scale";
    if (clippedSamples > 0)
        message += ": " + std::to_string(clippedSamples) + " samples were clipped in the fixed-point file";
    else
        message += " (kept in the float file, but a fixed-point copy will clip)";
    // formatFlag is joined directly to "--set", so it has to be empty or end in a space. The
    // limiter's name is spelled as in usage.
    return message + ". Switch the master limiter on (" + formatFlag +
           "--set \"Master Limter=on\", or a preset that has it on) or lower \"OUTPUT GAIN\"";
}

} // namespace Host::Messages
