/*
 * Turns the argument list into a HostOptions in one pass from left to right, and derives an output
 * name from an input path. A word is taken as the input, as a flag, or as an option whose value is
 * joined by "=" or is the next word. The first word that does not fit ends the pass with a message
 * in error, and options keeps what was set before it. Flags do not end the pass, so a bad word
 * after --help still fails.
 */
#include "host/CommandLine.h"

#include "host/common/HostMessages.h"
#include "host/presets/BandPresets.h"

#include <cmath>

namespace Host {

namespace {

// A long option ("--format", "--x=1", "--" included) or one of the short ones. Other words that begin with "-" are
// values: "-" (a standard stream), negative numbers, a file named "-x.wav"; "--out=--x" names a file "--x".
bool looksLikeOption(const std::string& text)
{
    // rfind from position 0 can match only at the start, so this is a prefix test: "-12" is a
    // value, "--" an option.
    return text.rfind("--", 0) == 0 || text == "-o" || text == "-p" || text == "-s" || text == "-h";
}

} // namespace

bool parseCommandLine(int argc, const char* const* argv, HostOptions& options, std::string& error)
{
    // A reused object goes back to the defaults, so the test for a second input sees only this
    // call's words.
    options = HostOptions{};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // After "--" every word is an input, even "-x.wav"; before it, such a word goes on to the
        // option tests and is refused as unknown.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!options.input.empty()) {
                error = Messages::extraInput(arg);
                return false;
            }
            // An empty input stands for the demo signal, so an empty argument is refused instead
            // of stored.
            if (arg.empty()) {
                error = Messages::unreadableAudio(arg, "the file name is empty");
                return false;
            }
            options.input = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (arg == "--list-parameters") {
            options.listParameters = true;
            continue;
        }
        if (arg == "--list-presets") {
            options.listPresets = true;
            continue;
        }

        // Options with a value: "--name VALUE", "--name=VALUE" or "-x VALUE".
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        const size_t equals = arg.find('=');
        // Only long options split, and at the first "=": "--set=a=1" gives the name "--set" and
        // the value "a=1", while "-o=x" stays whole and is unknown.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        const bool known = name == "-o" || name == "--out" || name == "-p" || name == "--preset" || name == "-s" ||
                           name == "--set" || name == "--tempo" || name == "--block" || name == "--format" ||
                           name == "--plugin" || name == "--bits" || name == "--band";
        // Decided before a value is fetched, so a flag given one, such as "--help=1", is reported
        // as unknown.
        if (!known) {
            error = Messages::unknownOption(arg);
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                error = Messages::missingValue(name);
                return false;
            }
            value = argv[++i];
            // "-o --format inproc" forgot the output's name: an option is never taken for a value.
            if (looksLikeOption(value)) {
                error = Messages::optionForValue(name, value);
                return false;
            }
        }

        if (name == "-o" || name == "--out") {
            // Reached by "--out=" or an empty word. An empty output means the default name, so
            // storing it would pass for no option given.
            if (value.empty()) {
                error = Messages::missingValue(name);
                return false;
            }
            options.output = value;
        } else if (name == "-p" || name == "--preset") {
            if (value.empty()) {
                error = Messages::missingValue(name);
                return false;
            }
            options.preset = value;
        } else if (name == "--plugin") {
            if (value.empty()) {
                error = Messages::missingValue(name);
                return false;
            }
            options.plugin = value;
        } else if (name == "--bits") {
            if (value == "16")
                options.sampleFormat = SampleFormat::Pcm16;
            else if (value == "24")
                options.sampleFormat = SampleFormat::Pcm24;
            else if (value == "32f")
                options.sampleFormat = SampleFormat::Float32;
            else {
                error = Messages::badSampleFormat(value);
                return false;
            }
        } else if (name == "-s" || name == "--set") {
            ParameterAssignment assignment;
            if (!parseAssignment(value, assignment, error))
                return false;
            // Assignments add up in command-line order; the other options with a value keep only
            // the last one given.
            options.settings.push_back(assignment);
        } else if (name == "--tempo") {
            double tempo = 0.0;
            if (!parseNumber(value, tempo) || tempo < kMinTempo || tempo > kMaxTempo) {
                error = Messages::badNumber(name, value, "a tempo from 10 to 1000 BPM");
                return false;
            }
            options.tempo = tempo;
        } else if (name == "--block") {
            double frames = 0.0;
            // The floor test refuses fractions such as 512.5, and the range makes the cast to int
            // exact.
            if (!parseNumber(value, frames) || frames != std::floor(frames) || frames < 1 ||
                frames > kMaxBlockFrames) {
                error = Messages::badNumber(name, value, "a whole number of frames from 1 to 16384");
                return false;
            }
            options.blockFrames = static_cast<int>(frames);
        } else if (name == "--band") {
            double band = 0.0;
            // 0 is refused because HostOptions keeps it for no band given.
            if (!parseNumber(value, band) || band != std::floor(band) || band < 1 || band > kPresetBands) {
                error = Messages::badNumber(name, value, "a band from 1 to 4");
                return false;
            }
            options.band = static_cast<int>(band);
        } else if (name == "--format") {
            if (value == "inproc")
                options.format = EffectFormat::InProcess;
            else if (value == "vst2")
                options.format = EffectFormat::Vst2;
            else if (value == "vst3")
                options.format = EffectFormat::Vst3;
            else {
                error = Messages::unknownFormat(value);
                return false;
            }
        }
    }
    return true;
}

std::string defaultOutputPath(const std::string& input)
{
    if (input.empty())
        return "oxr-demo-out.wav";
    const size_t slash = input.find_last_of('/');
    const size_t dot = input.find_last_of('.');
    // With a slash in the path, a dot counts only past the first character after the last slash.
    // In "a.b/take" the dot at 1 comes before the slash at 3, and in "d/.wav" the dot at 2 is not
    // above 1 + 1, so both are kept whole.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? input.substr(0, dot) : input) + "-oxr.wav";
}

} // namespace Host
