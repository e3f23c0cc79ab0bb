/*
 * Turns a text table of factory presets into .fxp files and checks each one by loading it back.
 * Parsing yields sections, each with a kind taken from its top folder and with entries that
 * remember their line, so that a problem found much later can still name it. For each section one
 * effect instance takes the values and gives the chunk, the chunk is written and read back, and a
 * second instance loads it for comparison. The first failure ends the run with its message in
 * error. Values must be set between beginLoad and endLoad, and the preset name before the chunk is
 * taken.
 */
#include "tools/make_init_preset/FactoryPresets.h"

#include "engine/effect/CMBCPlugin.h"
#include "engine/crossover/CrossoverPresetTable.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"
#include "framework/ProductIdentity.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

namespace FactoryPresets {

namespace {

// The index is what a section stores and what the effect receives as the note length, so \"1/8\"
// is 1 and the order must not change.
constexpr const char* kLengthTexts[3] = {"1/16", "1/8", "1/4"};

// The prefix of messages tied to a table line. The parse helpers below leave it out and parseTable
// adds it, while checkSection, buildChunk and verifyLoaded add it themselves.
std::string at(const std::string& fileName, int line)
{
    return fileName + ":" + std::to_string(line) + ": ";
}

std::string trim(const std::string& s)
{
    // The carriage return is in the set so that tables with Windows line ends parse the same. A
    // blank string has no first character to keep and gives an empty result.
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// A number written in full (C locale); false for anything else, infinities and NaN included.
bool parseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so \"12x\" is refused because end falls
    // short. A number too large for a double becomes infinite and fails the second test. The value
    // is written even on failure.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// The parameter id of a key, -1 when the table has none.
int idOfKey(const std::string& key)
{
    // An id is the row's index in the table; parseSetting relies on this when it reads the row's
    // type and range.
    for (int id = 0; id < kMBCParamCount; ++id)
        if (MBCParamTable[id].key == key)
            return id;
    return -1;
}

// The parameters that a crossover preset sets by itself. The test depends on their ids being
// contiguous.
bool isSplitId(int id)
{
    return id >= MBCParam::kBandCount && id <= MBCParam::kHighSplit;
}

// Whether a preset of the kind stores the parameter (band presets: as their band-1 key).
bool kindStores(Kind kind, int id)
{
    if (kind == Kind::kWhole) {
        if (id >= 0 && id <= MBCParam::kOutputPan)
            return true;
        if (id < MBCParam::kFirstBand || id >= MBCParam::kFirstBand + 4 * MBCParam::kBandStride)
            return false;
        // Band parameters repeat every kBandStride ids, and the remainder is the place within a
        // band. With a stride of 40, an id 85 past kFirstBand is place 5 of the third band. Places
        // after kDpcFlip are not stored.
        return (id - MBCParam::kFirstBand) % MBCParam::kBandStride <= MBCParam::kDpcFlip;
    }
    // Only band 1's ids pass for band presets, whichever band they are loaded into later;
    // keyInBand makes the translation.
    if (kind == Kind::kBandCompressor)
        return id >= MBCParam::bandId(0, MBCParam::kBandOn) && id <= MBCParam::bandId(0, MBCParam::kDryWet);
    return id >= MBCParam::bandId(0, MBCParam::kDpcOn) && id <= MBCParam::bandId(0, MBCParam::kDpcFlip);
}

const char* kindName(Kind kind)
{
    return kind == Kind::kWhole ? "a whole preset" : kind == Kind::kBandCompressor ? "a band compressor preset"
                                                                                    : "a band DPC preset";
}

// The section's path: its kind and name, or an error.
bool parsePath(const std::string& path, Section& section, std::string& error)
{
    // Empty parts are kept, so a leading, doubled or closing slash shows up as an empty name and
    // is refused below.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    for (const std::string& part : parts) {
        // A part \"..\" would lead out of the output folder when writeAll appends the path to it.
        if (part.empty() || part == "." || part == ".." || part.front() == ' ' || part.back() == ' ') {
            error = "the path \"" + path + "\" has an empty, dot or blank-edged folder or file name";
            return false;
        }
        // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and
        // count as control characters.
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                c == '>' || c == '|') {
                error = "the path \"" + path + "\" holds a character that file names must not hold";
                return false;
            }
        }
    }
    const std::string& file = parts.back();
    // The length test refuses a bare \".fxp\" and keeps the compare position from wrapping below
    // zero. The extension must be in lower case.
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".fxp") != 0) {
        error = "the path \"" + path + "\" does not name an .fxp file";
        return false;
    }
    const std::string& top = parts.front();
    const bool categories = top == "Presets" || top == "dpc";
    if (top == "Presets")
        section.kind = Kind::kWhole;
    else if (top == "comps")
        section.kind = Kind::kBandCompressor;
    else if (top == "dpc")
        section.kind = Kind::kBandDpc;
    else {
        error = "the path \"" + path + "\" is not under \"Presets/\", \"comps/\" or \"dpc/\"";
        return false;
    }
    // The parts include the top folder and the file: \"Presets/Drums/a.fxp\" has three and passes,
    // while \"comps/Drums/a.fxp\" has one too many.
    if (parts.size() < 2 || parts.size() > (categories ? 3u : 2u)) {
        error = "the path \"" + path + "\" lies " + (parts.size() < 2 ? "outside" : "too deep in") + " \"" + top +
                "/\"" + (categories ? " (one category folder at most)" : " (no category folders)");
        return false;
    }
    section.path = path;
    section.name = file.substr(0, file.size() - 4);
    // The length is counted in bytes, so a letter outside ASCII takes more than one in a UTF-8
    // table.
    if (section.name.size() >= (size_t)CMBCPlugin::kNameLength) {
        error = "the preset name \"" + section.name + "\" is longer than " +
                std::to_string(CMBCPlugin::kNameLength - 1) + " characters";
        return false;
    }
    return true;
}

// "B<n> pattern length" / "B<n> pattern step <k>": the band and step, or false when the key is not a pattern key.
bool parsePatternKey(const std::string& key, int& band, bool& isLength, int& step)
{
    const std::vector<std::string> w = words(key);
    if (w.size() < 3 || w[1] != "pattern" || w[0].size() != 2 || w[0][0] != 'B' || w[0][1] < '1' || w[0][1] > '4')
        return false;
    // The band stays counted from 1 and the step becomes counted from 0: \"B3 pattern step 2\"
    // gives band 3 and step 1. buildChunk and verifyLoaded subtract 1 from the band where they
    // need an index.
    band = w[0][1] - '0';
    if (w.size() == 3 && w[2] == "length") {
        isLength = true;
        return true;
    }
    if (w.size() == 4 && w[2] == "step" && w[3].size() == 1 && w[3][0] >= '1' && w[3][0] <= '4') {
        isLength = false;
        step = w[3][0] - '1';
        return true;
    }
    return false;
}

bool parsePatternLine(const std::string& key, const std::string& value, int line, Section& section,
                      std::string& error)
{
    int band = 0, step = 0;
    bool isLength = false;
    if (!parsePatternKey(key, band, isLength, step)) {
        error = "\"" + key + "\" is not a pattern key (\"B<n> pattern length\" or \"B<n> pattern step <1..4>\")";
        return false;
    }
    if (section.kind == Kind::kBandCompressor || (section.kind == Kind::kBandDpc && band != 1)) {
        error = "\"" + key + "\" is not stored in " + kindName(section.kind) +
                (section.kind == Kind::kBandDpc ? " (DPC presets hold band 1's pattern)" : "");
        return false;
    }
    if (isLength) {
        // A repeated key is an error rather than an override; the stored line lets the message
        // point to the first one.
        for (const PatternLength& l : section.lengths)
            if (l.band == band) {
                error = "\"" + key + "\" is set twice (first on line " + std::to_string(l.line) + ")";
                return false;
            }
        for (int i = 0; i < 3; ++i)
            if (value == kLengthTexts[i]) {
                section.lengths.push_back({line, band, i});
                return true;
            }
        error = "the pattern length \"" + value + "\" is not 1/16, 1/8 or 1/4";
        return false;
    }
    for (const PatternStep& s : section.steps)
        if (s.band == band && s.step == step) {
            error = "\"" + key + "\" is set twice (first on line " + std::to_string(s.line) + ")";
            return false;
        }
    const std::vector<std::string> numbers = words(value);
    // In the order level, curve, end. The outer two share the range -1..1, and the curve has its
    // own.
    double v[3];
    if (numbers.size() != 3 || !parseNumber(numbers[0], v[0]) || !parseNumber(numbers[1], v[1]) ||
        !parseNumber(numbers[2], v[2])) {
        error = "a pattern step takes three numbers: level, curve and end";
        return false;
    }
    if (std::fabs(v[0]) > 1.0 || std::fabs(v[2]) > 1.0 || std::fabs(v[1]) > 30.0) {
        error = "the pattern step \"" + value + "\" is out of range (levels -1..1, curve -30..30)";
        return false;
    }
    section.steps.push_back({line, band, step, (float)v[0], (float)v[1], (float)v[2]});
    return true;
}

bool parseSetting(const std::string& key, const std::string& value, int line, Section& section, std::string& error)
{
    // The crossover is not looked up in the parameter table, so it is handled before the key
    // search. A negative section.crossover means that none was given; row 0 is a real choice and
    // has to stay distinct from that.
    if (key == "crossover") {
        double n = 0.0;
        if (section.kind != Kind::kWhole) {
            error = "\"crossover\" is not stored in " + std::string(kindName(section.kind));
            return false;
        }
        if (section.crossover >= 0) {
            error = "\"crossover\" is set twice (first on line " + std::to_string(section.crossoverLine) + ")";
            return false;
        }
        if (!parseNumber(value, n) || n != std::floor(n) || n < 0 || n >= DSP::kCrossoverPresetCount) {
            error = "the crossover preset \"" + value + "\" is not a row from 0 to " +
                    std::to_string(DSP::kCrossoverPresetCount - 1);
            return false;
        }
        section.crossover = (int)n;
        section.crossoverLine = line;
        return true;
    }
    // A misspelt pattern key also goes this way and gets the message that explains pattern keys,
    // not the one for unknown parameters.
    if (key.find(" pattern ") != std::string::npos)
        return parsePatternLine(key, value, line, section, error);

    const int id = idOfKey(key);
    if (id < 0) {
        error = "unknown parameter key \"" + key + "\"";
        return false;
    }
    if (!kindStores(section.kind, id)) {
        error = "\"" + key + "\" is not stored in " + kindName(section.kind) +
                (section.kind != Kind::kWhole ? " (band presets take band 1's keys of their kind)" : "");
        return false;
    }
    for (const Setting& s : section.settings)
        if (s.key == key) {
            error = "\"" + key + "\" is set twice (first on line " + std::to_string(s.line) + ")";
            return false;
        }
    const Norix::CPropertyDescriptor& row = MBCParamTable[id];
    double v = 0.0;
    std::string number = value;
    // A lone \"dB\" is not treated as a unit and fails as a number below. The blank before the
    // unit is optional, since the rest is trimmed.
    const bool inDb = number.size() > 2 && number.compare(number.size() - 2, 2, "dB") == 0;
    if (inDb)
        number = trim(number.substr(0, number.size() - 2));
    if (!parseNumber(number, v)) {
        error = "the value \"" + value + "\" of \"" + key + "\" is not a number";
        return false;
    }
    if (inDb) {
        if (row.type != Norix::CProperty::kTypeGainDb) {
            error = "\"" + key + "\" is not a gain factor: write its plain value without \"dB\"";
            return false;
        }
        // Converted before the range test, because the row's limits apply to the factor: 0 dB is
        // 1, -20 dB is 0.1 and -6 dB is about 0.501.
        v = std::pow(10.0, v / 20.0);
    }
    if (v < row.min || v > row.max) {
        char range[96];
        snprintf(range, sizeof(range), " is out of its range %g to %g", row.min, row.max);
        error = "the value \"" + value + "\" of \"" + key + "\"" + range;
        return false;
    }
    if (row.type == Norix::CProperty::kTypeOnOff && v != 0.0 && v != 1.0) {
        error = "the switch \"" + key + "\" takes 0 or 1, not \"" + value + "\"";
        return false;
    }
    if (row.type == Norix::CProperty::kTypeInteger && v != std::floor(v)) {
        error = "\"" + key + "\" takes a whole number, not \"" + value + "\"";
        return false;
    }
    // The key is kept instead of the id so that keyInBand can later rewrite it for another band.
    section.settings.push_back({line, key, (float)v});
    return true;
}

// Rules across a section's lines.
bool checkSection(const Section& section, const std::string& fileName, std::string& error)
{
    // Lines may come in any order, so this conflict can only be judged once the section is
    // complete. Row 0 leaves the splits free to be set by hand; the rows above it do not.
    if (section.crossover > 0) {
        for (const Setting& s : section.settings) {
            if (isSplitId(idOfKey(s.key))) {
                error = at(fileName, s.line) + "\"" + s.key + "\" conflicts with the crossover preset on line " +
                        std::to_string(section.crossoverLine) + " (it sets the band count and split frequencies)";
                return false;
            }
        }
    }
    return true;
}

bool nearlyEqual(float a, float b)
{
    // The margin is absolute up to 1 and relative above it: 0.00001 for an expected 0.5, but 0.01
    // for an expected 1000. The expected value belongs in b.
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b));
}

// The key of a band preset's setting in band n (1..4): band 1's key with its band digit replaced.
std::string keyInBand(const Section& section, const std::string& key, int band)
{
    if (section.kind == Kind::kWhole || band < 1)
        return key;
    std::string k = key;
    // Position 1 holds the band digit, so for band 3 a key starting with \"B1\" starts with \"B3\"
    // afterwards.
    k[1] = (char)('0' + band);
    return k;
}

bool readFile(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream out;
    out << file.rdbuf();
    // An empty file passes here with empty text and is then refused by parseTable for holding no
    // section.
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    text = out.str();
    return true;
}

}  // namespace

bool parseTable(const std::string& text, const std::string& fileName, std::vector<Section>& sections,
                std::string& error)
{
    // On failure the vector keeps the sections read so far, so callers must look at the result
    // before using it.
    sections.clear();
    std::set<std::string> paths;
    std::istringstream in(text);
    int line = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Counted before blank lines and comments are skipped, so the numbers match what an editor
        // shows.
        ++line;
        const std::string s = trim(raw);
        // A # is a comment only at the start of a line; later in a line it belongs to the key or
        // value.
        if (s.empty() || s[0] == '#')
            continue;
        if (s[0] == '[') {
            if (s.back() != ']' || s.size() < 3) {
                error = at(fileName, line) + "a section line is \"[path]\"";
                return false;
            }
            // A new header is what completes the section before it.
            if (!sections.empty() && !checkSection(sections.back(), fileName, error))
                return false;
            Section section;
            section.line = line;
            std::string problem;
            if (!parsePath(s.substr(1, s.size() - 2), section, problem)) {
                error = at(fileName, line) + problem;
                return false;
            }
            // Two sections with one path would write the same file, the later over the earlier.
            if (!paths.insert(section.path).second) {
                error = at(fileName, line) + "the file \"" + section.path + "\" has a section already";
                return false;
            }
            sections.push_back(std::move(section));
            continue;
        }
        // The first equals sign splits the line, so a value may hold further ones but a key
        // cannot.
        const size_t equals = s.find('=');
        if (equals == std::string::npos) {
            error = at(fileName, line) + "a setting is \"key = value\"";
            return false;
        }
        const std::string key = trim(s.substr(0, equals)), value = trim(s.substr(equals + 1));
        if (key.empty() || value.empty()) {
            error = at(fileName, line) + "a setting is \"key = value\"";
            return false;
        }
        if (sections.empty()) {
            error = at(fileName, line) + "a setting before the first section";
            return false;
        }
        std::string problem;
        if (!parseSetting(key, value, line, sections.back(), problem)) {
            error = at(fileName, line) + problem;
            return false;
        }
    }
    // No header follows the last section, so its check is made here.
    if (!sections.empty() && !checkSection(sections.back(), fileName, error))
        return false;
    if (sections.empty()) {
        error = fileName + ": the table holds no section";
        return false;
    }
    return true;
}

bool readTable(const std::string& path, std::vector<Section>& sections, std::string& error)
{
    std::string text;
    return readFile(path, text, error) && parseTable(text, path, sections, error);
}

// The band argument for loading a section's chunk: -1 for a whole preset, otherwise the target
// band counted from 1.
int loadBand(const Section& section, int band)
{
    return section.kind == Kind::kWhole ? -1 : band;
}

bool buildChunk(const Section& section, const std::string& fileName, CMBCPlugin& effect, std::vector<char>& chunk,
                std::string& error)
{
    // Set like a state load: every value first, then the effect's reactions once, in id order.
    effect.beginLoad();
    bool splitsSet = false;
    for (const Setting& s : section.settings)
        splitsSet = splitsSet || isSplitId(idOfKey(s.key));
    // A row above 0 is applied as a preset. Row 0, or splits set by hand without a crossover line,
    // only sets the index to 0, and with neither the effect's own choice stays. verifyLoaded
    // derives its expected index by the same rules, so the two must change together.
    if (section.crossover > 0)
        effect.setCrossoverPreset(section.crossover);
    else if (section.crossover == 0 || splitsSet)
        effect.setCrossoverPresetIndex(0);
    for (const Setting& s : section.settings) {
        Norix::CProperty* property = effect.getParameterByKey(s.key.c_str());
        if (property == nullptr) {
            // Each exit after beginLoad calls endLoad, so the effect is not left in the middle of
            // a load.
            effect.endLoad();
            error = at(fileName, s.line) + "the effect has no parameter \"" + s.key + "\"";
            return false;
        }
        property->setValue(s.value);
    }
    for (const PatternLength& l : section.lengths)
        effect.setDpcNoteLength(l.band - 1, l.length);
    for (const PatternStep& s : section.steps) {
        if (!effect.setDpcStep(s.band - 1, s.step, s.level, s.curve, s.end)) {
            effect.endLoad();
            error = at(fileName, s.line) + "the pattern refused the step";
            return false;
        }
    }
    effect.endLoad();

    int mode = CMBCPlugin::kChunkWholePreset, band = -1;
    if (section.kind == Kind::kWhole) {
        effect.setPresetName(section.name.c_str());
    } else if (section.kind == Kind::kBandCompressor) {
        // Index 0 here and band 1 below are the same band: the name setters count from 0 and
        // getChunkFor from 1.
        effect.setBandCompPresetName(0, section.name.c_str());
        mode = CMBCPlugin::kChunkBandComp;
        band = 1;
    } else {
        effect.setBandDpcPresetName(0, section.name.c_str());
        mode = CMBCPlugin::kChunkBandDpc;
        band = 1;
    }
    void* data = nullptr;
    const int size = effect.getChunkFor(mode, band, &data);
    if (size <= 0 || data == nullptr) {
        error = at(fileName, section.line) + "the effect gave no preset chunk for \"" + section.path + "\"";
        return false;
    }
    // Copied out because writeAll destroys the effect before it writes the chunk.
    chunk.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return true;
}

// Compares only what the section names; parameters it leaves out are not looked at. For band
// presets, band is the one loaded into, counted from 1. For whole presets it has no effect, as the
// keys and pattern lines carry their own bands.
bool verifyLoaded(const Section& section, const std::string& fileName, CMBCPlugin& effect, int band,
                  std::string& error)
{
    auto fail = [&](int line, const std::string& what) {
        error = at(fileName, line) + section.path + (section.kind == Kind::kWhole ? "" : " in band " +
                                                     std::to_string(band)) + ": " + what;
        return false;
    };
    for (const Setting& s : section.settings) {
        const std::string key = keyInBand(section, s.key, band);
        Norix::CProperty* property = effect.getParameterByKey(key.c_str());
        if (property == nullptr)
            return fail(s.line, "the effect has no parameter \"" + key + "\"");
        if (!nearlyEqual(property->getValue(), s.value)) {
            char text[160];
            snprintf(text, sizeof(text), "\"%s\" reads back %g after loading, not %g", key.c_str(),
                     property->getValue(), s.value);
            return fail(s.line, text);
        }
    }
    if (section.kind == Kind::kWhole) {
        bool splitsSet = false;
        for (const Setting& s : section.settings)
            splitsSet = splitsSet || isSplitId(idOfKey(s.key));
        // -1 means the section says nothing about the crossover, and the check is skipped.
        const int expected = section.crossover >= 0 ? section.crossover : splitsSet ? 0 : -1;
        if (expected >= 0 && effect.getSplitterLeft().getPresetIndex() != expected)
            return fail(section.crossover >= 0 ? section.crossoverLine : section.line,
                        "the crossover preset reads back " + std::to_string(effect.getSplitterLeft().getPresetIndex()));
        if (const DSP::CrossoverPreset* row = section.crossover > 0 ? DSP::getCrossoverPreset(section.crossover)
                                                                     : nullptr) {
            if (effect.getParameter(MBCParam::kBandCount)->getValue() != (float)row->bandCount)
                return fail(section.crossoverLine, "the band count does not follow the crossover preset");
            // A row with 3 bands has 2 split frequencies. They are read from consecutive ids
            // starting at kLowSplit, so those ids must stay in order.
            for (int i = 0; i < row->bandCount - 1; ++i)
                if (!nearlyEqual(effect.getParameter(MBCParam::kLowSplit + i)->getValue(), row->frequencies[i]))
                    return fail(section.crossoverLine, "a split frequency does not follow the crossover preset");
        }
    }
    // Pattern lines of a band preset say band 1 wherever it was loaded, so the band to look in
    // comes from the argument instead.
    const int bandIndex = section.kind == Kind::kWhole ? 0 : band - 1;
    for (const PatternLength& l : section.lengths) {
        const CMBCBand& b = effect.getBand(section.kind == Kind::kWhole ? l.band - 1 : bandIndex);
        // The length is held both by the pattern itself and by a property, and a load has to bring
        // both to the same value.
        if (b.getDpc().getNoteLength() != l.length || b.getDpcSpeedProperty().getIntValue() != l.length)
            return fail(l.line, "the pattern length reads back " + std::to_string(b.getDpc().getNoteLength()));
    }
    for (const PatternStep& s : section.steps) {
        const CMBCBand& b = effect.getBand(section.kind == Kind::kWhole ? s.band - 1 : bandIndex);
        const DSP::CDpcPattern::Step step = b.getDpc().getStep(s.step);
        if (!nearlyEqual(step.level, s.level) || !nearlyEqual(step.curve, s.curve) || !nearlyEqual(step.end, s.end))
            return fail(s.line, "the pattern step reads back otherwise");
    }
    const char* name = section.kind == Kind::kWhole             ? effect.getPresetName()
                       : section.kind == Kind::kBandCompressor ? effect.getBand(bandIndex).getCompPresetName()
                                                               : effect.getBand(bandIndex).getDpcPresetName();
    if (section.name != name)
        return fail(section.line, "the preset name reads back \"" + std::string(name) + "\"");
    return true;
}

bool writeAll(const std::vector<Section>& sections, const std::string& fileName, const std::string& folder,
              std::string& error)
{
    Norix::CPresetFormatFXP format(kProductUniqueId);
    for (const Section& section : sections) {
        const std::filesystem::path path = std::filesystem::path(folder) / section.path;
        std::error_code failed;
        // Folders that exist already are no error, so a run over an earlier output works.
        std::filesystem::create_directories(path.parent_path(), failed);
        if (failed) {
            error = "cannot create the folder of " + path.string() + ": " + failed.message();
            return false;
        }
        std::vector<char> chunk;
        {
            // The inner scope ends this effect before the loading one is created, so nothing but
            // the file carries the preset from one to the other.
            auto effect = std::make_unique<CMBCPlugin>(nullptr);
            if (!buildChunk(section, fileName, *effect, chunk, error))
                return false;
        }
        // The format reports success as 1. A failure here or later leaves the files of earlier
        // sections in the folder.
        if (format.writeFile(path.c_str(), chunk.data(), (int)chunk.size()) != 1) {
            error = "cannot write " + path.string();
            return false;
        }
        // The file as written, loaded into a fresh effect, must give back what the section names.
        void* data = nullptr;
        int size = 0;
        if (format.readFile(path.c_str(), &data, &size) != 1) {
            error = "cannot read back " + path.string();
            return false;
        }
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        const bool loaded = effect->setChunkFor(loadBand(section, 1), data, size);
        // Freed before the result is looked at, so that the refusal path releases the buffer too.
        // It came from the format's readFile and goes back through the same object.
        format.freeBuffer(data);
        if (!loaded) {
            error = path.string() + ": the effect refuses the preset it wrote";
            return false;
        }
        if (!verifyLoaded(section, fileName, *effect, 1, error))
            return false;
    }
    return true;
}

}  // namespace FactoryPresets
