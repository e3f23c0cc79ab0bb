// The command line of oxr-render, parsed into options. Parsing checks the form of every argument; whether a
// parameter key exists is checked later, against the effect.
#pragma once

#include "host/audio/AudioFile.h"
#include "host/common/EffectFormat.h"
#include "host/parameters/ParameterValues.h"

#include <string>
#include <vector>

namespace Host {

struct HostOptions {
    std::string input;  // empty: the demo signal; "-": standard input
    std::string output; // empty: the default name; "-": standard output
    std::string preset; // a file, or the name of a factory preset; empty: none
    int band = 0;       // the band a band preset goes into (1 to 4); 0: none given
    std::string plugin; // the library or bundle to load; empty: found where it is installed
    std::vector<ParameterAssignment> settings;
    double tempo = 120.0;
    int blockFrames = 512;
    EffectFormat format = EffectFormat::Vst3;
    SampleFormat sampleFormat = SampleFormat::Float32;
    bool help = false;
    bool version = false;
    bool listParameters = false;
    bool listPresets = false;
};

constexpr double kMinTempo = 10.0;
constexpr double kMaxTempo = 1000.0;
constexpr int kMaxBlockFrames = 16384;

// False with a message for an unknown option, a missing or malformed value (an option where a value belongs
// among them), or a second input file.
bool parseCommandLine(int argc, const char* const* argv, HostOptions& options, std::string& error);

// The output file used when none is given: INPUT's path with its extension replaced by "-oxr.wav", or
// "oxr-demo-out.wav" for the demo signal.
std::string defaultOutputPath(const std::string& input);

} // namespace Host
