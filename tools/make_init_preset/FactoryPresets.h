// The factory preset table: a readable text of settings from which the build writes the effect's factory preset
// files (the init preset among them) through the effect's own state code, and the check that a written preset
// gives back what its section names.
//
// The table, resources/presets/factory.txt: '#' starts a comment line; "[path]" starts the section of one file,
// its path under the archive's "presets/" folder:
//   "Presets/<name>.fxp" or "Presets/<category>/<name>.fxp"   a whole preset
//   "comps/<name>.fxp"                                         a band compressor preset
//   "dpc/<name>.fxp" or "dpc/<category>/<name>.fxp"            a band DPC preset
// The file's name (without ".fxp") is the preset's name. Lines of a section, each "key = value":
//   <parameter key> = <number>        a key of the effect's parameter table, byte for byte, and its plain value in
//                                     the parameter's range (switches 0 or 1, counts whole numbers); a gain factor
//                                     may be written in decibels ("-3 dB"). Whole presets take every parameter a
//                                     whole preset stores, band presets the band-1 keys their kind stores.
//   crossover = <0..9>                whole presets: the crossover preset row (its band count and split
//                                     frequencies; 0 keeps the effect's own and names none).
//   B<n> pattern length = 1/16 | 1/8 | 1/4                the DPC pattern's step length of band n
//   B<n> pattern step <1..4> = <level> <curve> <end>      one step: levels -1..1, curve -30..30
//                                     (whole presets: bands 1 to 4; DPC presets: band 1 only).
// A section without lines is the effect as constructed. Every error names the table's file and line.
#pragma once

#include <string>
#include <vector>

class CMBCPlugin;

namespace FactoryPresets {

enum class Kind { kWhole, kBandCompressor, kBandDpc };

struct Setting {
    int line = 0;
    std::string key;  // band presets: the band-1 key
    float value = 0.0f;
};

struct PatternLength {
    int line = 0;
    int band = 0;  // 1..4
    int length = 0; // 0 "1/16", 1 "1/8", 2 "1/4"
};

struct PatternStep {
    int line = 0;
    int band = 0;  // 1..4
    int step = 0;  // 0..3
    float level = 0.0f;
    float curve = 0.0f;
    float end = 0.0f;
};

struct Section {
    int line = 0;
    std::string path;  // under "presets/"
    std::string name;  // the file's name without ".fxp"
    Kind kind = Kind::kWhole;
    std::vector<Setting> settings;
    int crossover = -1;  // -1: not set
    int crossoverLine = 0;
    std::vector<PatternLength> lengths;
    std::vector<PatternStep> steps;
};

// Reads the table; false with "<file>:<line>: <what is wrong>" at the first error.
bool parseTable(const std::string& text, const std::string& fileName, std::vector<Section>& sections,
                std::string& error);
bool readTable(const std::string& path, std::vector<Section>& sections, std::string& error);

// Sets up a freshly constructed effect as the section says and takes its preset chunk (whole presets in chunk
// mode 1, band presets in modes 2 and 3 from band 1, named first). False with a message naming the line.
bool buildChunk(const Section& section, const std::string& fileName, CMBCPlugin& effect, std::vector<char>& chunk,
                std::string& error);

// The band a section's preset loads into for a check: -1 (whole) for whole presets, else the given band.
int loadBand(const Section& section, int band);

// Checks an effect that has loaded the section's preset (into band 1..4 for band presets): every value, the
// crossover preset, the patterns and the name the section names. False with a message naming the line.
bool verifyLoaded(const Section& section, const std::string& fileName, CMBCPlugin& effect, int band,
                  std::string& error);

// Writes every section as "<folder>/<path>" (FXP program files of the effect), each checked by loading it back
// into a fresh effect. False with a message naming the file or line at the first failure.
bool writeAll(const std::vector<Section>& sections, const std::string& fileName, const std::string& folder,
              std::string& error);

}  // namespace FactoryPresets
