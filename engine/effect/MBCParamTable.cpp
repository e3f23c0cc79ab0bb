/*
 * Builds the parameter table when the library loads. The rows outside the bands are written out,
 * while the 76 band rows come from band 1's template: bandRow takes a template row, renumbers its
 * texts and works out its id. An id is written or computed separately from the row's place in the
 * array, so the two must be kept equal whenever a row is added or moved.
 */
#include "engine/effect/MBCParamTable.h"

#include <string>

namespace {

using Norix::CPropertyDescriptor;

// Display types of the table.
constexpr int kMs = 0, kPercent = 1, kGainDb = 3, kDb = 4, kHz = 5, kSwitch = 8, kPan = 9, kInteger = 13,
              kRatio = 14;
// The top of the gain ranges, one float step above the float nearest to +12 dB.
constexpr float kMaxGain = 3.981072f;

// Band 1's rows; the other bands differ only in the band digit of key and short name.
struct BandRow {
    // Holds the "B1" that renumber changes, so each band stores its values under its own key.
    const char* key;
    const char* name;
    const char* shortName;
    // initial and defaultValue may differ: the attack time has 5 and 0.5.
    float min, max, initial, defaultValue;
    bool automatable;
    float curve;
    int type;
};

// Row k must sit at the offset k that MBCParam names, because bandRow looks rows up by that
// number. A row left out would shift the ones after it and leave the last with a null key, from
// which renumber cannot build a string.
const BandRow kBandRows[MBCParam::kBandRowCount] = {
    {"B1 Band On/Off", "Band On/Off", "B1 ON/OFF", 0, 1, 1, 1, true, 0, kSwitch},
    {"B1 Comp On/Off", "Comp. On/Off", "B1 Comp ON/Off", 0, 1, 1, 1, true, 0, kSwitch},
    {"B1 Treshold", "Threshold", "B1TRESH", -48, 0, 0, 0, true, 0, kDb},
    {"B1 Ratio", "Ratio", "B1RATIO", 1, 10, 1, 1, true, 5, kRatio},
    {"B1 AttackTime", "AttackTime", "B1ATTACK", 0.5f, 40, 5, 0.5f, true, 5, kMs},
    {"B1 ReleaseTime", "ReleaseTime", "B1RELEASE", 1, 200, 50, 10, true, 5, kMs},
    {"B1 Boost", "Boost", "B1BOOST", 0, kMaxGain, 1, 1, true, 1.979f, kGainDb},
    {"B1 Limiter", "Limiter On/Off", "B1 Limiter On/Off", 0, 1, 1, 0, true, 0, kSwitch},
    {"B1 LReleaseTime", "Release", "B1LIMITERRELEASE", 1, 500, 50, 10, true, 5, kMs},
    {"B1 Gain", "Gain", "B1GAIN", 0, kMaxGain, 1, 1, true, 1.979f, kGainDb},
    {"B1 SoftKnee", "Soft Knee", "B1 SOFTKNEE", 0, 1, 0, 0, true, 0, kSwitch},
    {"B1 DryMix", "Dry/Wet Mix", "B1DRYMIX", 0, 1, 1, 1, true, 0, kPercent},
    {"B1 DPC ON", "DPC On/Off", "DPC On/Off", 0, 1, 1, 1, true, 0, kSwitch},
    {"B1 Mod Gain", "Strength", "B1_MOD_S_GAIN", 0, 1, 0, 0, true, 0, kPercent},
    {"B1 Mod x2", "Strength x2", "B1_MOD_X2", 0, 1, 0, 0, true, 0, kSwitch},
    {"B1 preLimiter", "pre Limiter", "B1_PRE_LIM", 0, 1, 1, 0, true, 0, kSwitch},
    {"B1 FlipEnv", "Flip DPC Envelope", "B1_FLIP_MOD", 0, 1, 0, 0, true, 0, kSwitch},
    {"B1 DisplayTime", "Zoom", "B1DISPLATIME", 10, 50000, 2300, 2300, false, 20, kMs},
    {"B1 DisplayType", "Display Type", "B1DISPLAYTYPE", 0, 3, 0, 0, false, 0, kInteger},
};

// text with its first "B1" turned into "B" followed by the band number.
std::string renumber(const char* text, int band)
{
    std::string s = text;
    // Only the first "B1" changes, and a text without one comes back as it is: "DPC On/Off" is the
    // short name in all four bands. The band is written as a single digit.
    const size_t at = s.find("B1");
    if (at != std::string::npos)
        s[at + 1] = static_cast<char>('0' + band);
    return s;
}

// The row of band index b (0..3), offset k.
CPropertyDescriptor bandRow(int b, int k)
{
    const BandRow& r = kBandRows[k];
    const int band = b + 1;
    std::string shortName = renumber(r.shortName, band);
    // Two short names break the template's pattern: band 2's switch reads "B2 Band On/Off" rather
    // than "B2 ON/OFF", and band 3's boost reads "B3Boost" rather than "B3BOOST".
    if (k == MBCParam::kBandOn && band > 1)
        shortName = renumber(r.key, band); // bands 2 to 4 show the key itself
    else if (k == MBCParam::kBoost && band == 3)
        shortName = "B3Boost";
    // The name is passed on without renumbering, so the bands share it. The id follows from band
    // and offset: the threshold (k = 2) of band index 1 gets 20 + 19 * 1 + 2 = 41.
    return CPropertyDescriptor{renumber(r.key, band), r.name, shortName, r.min, r.max, r.initial, r.defaultValue,
                               r.automatable, r.curve, r.type, MBCParam::bandId(b, k)};
}

// Lists the 19 offsets by hand, since an array initialiser cannot loop. A new band row needs an
// entry here too, besides a larger kBandRowCount and kBandStride, and it moves the ids from 96 on.
#define MBC_BAND_ROWS(b)                                                                                          \
    bandRow(b, 0), bandRow(b, 1), bandRow(b, 2), bandRow(b, 3), bandRow(b, 4), bandRow(b, 5), bandRow(b, 6),      \
        bandRow(b, 7), bandRow(b, 8), bandRow(b, 9), bandRow(b, 10), bandRow(b, 11), bandRow(b, 12),              \
        bandRow(b, 13), bandRow(b, 14), bandRow(b, 15), bandRow(b, 16), bandRow(b, 17), bandRow(b, 18)

} // namespace

// Columns run key, name, short name, minimum, maximum, initial, default, automatable, curve,
// display type, id. Four bands of 19 rows fill places 20 to 95, so the rows after them start at
// 96. bandRow runs at load time, so static initialisers in other source files cannot count on
// finding the table filled.
const Norix::CPropertyDescriptor MBCParamTable[kMBCParamCount + 1] = {
    {"SPLTR BND CNT", "Splitter Band Count", "NP", 1, 4, 4, 1, false, 0, kInteger, 0},
    {"LPF_FREQ", "Split Freq. Low", "LOW Band", 50, 350, 330, 330, true, 10, kHz, 1},
    {"MPF_FREQ", "Split Freq. Mid", "MID Band", 400, 4000, 3000, 2000, true, 10, kHz, 2},
    {"HPF_FREQ", "Split Freq. High", "High Band", 5000, 12000, 10000, 7000, true, 10, kHz, 3},
    {"BAND1VOL", "Low Band Vol.", "Low Band Vol ", 0, 3, 1, 1, true, 0, kGainDb, 4},
    {"BAND2VOL", "LowMid Band Vol.", "Low Mid Band Vol ", 0, 3, 1, 1, true, 0, kGainDb, 5},
    {"BAND3VOL", "HiMid Band Vol.", "Hi Mid Band Vol ", 0, 3, 1, 1, true, 0, kGainDb, 6},
    {"BAND4VOL", "Hi Band Vol.", "Hi Band Vol ", 0, 3, 1, 1, true, 0, kGainDb, 7},
    {"DryMix Modifier", "Master Dry / Wet Mix", "Master DryWet Mix", 0, 1, 1, 1, true, 0, kPercent, 8},
    {"ABSOUTPUTGAIN", "Absolut Output Gain", "Abs. Output Gain", -12, 12, 0, 0, true, 0, kDb, 9},
    {"COMPUSEAUTOGAIN", "Compressor Auto Gain", "Com.AutoGain", 0, 1, 1, 1, false, 0, kSwitch, 10},
    {"LHRESPONE", "Lookahead/Response", "NonPublic", 0.5f, 7.5f, 7.5f, 7.5f, false, 0, kMs, 11},
    {"SplitterType", "SplitterType", "Splittertype", 0, 6, 3, 3, false, 0, kInteger, 12},
    {"Master Limter", "Use Master Limiter", "MASTER  LIMITER", 0, 1, 0, 0, false, 0, kSwitch, 13},
    {"Master LimterRLS", "Master Lim. Release", "Master Limiter Rls", 0.5f, 1000, 0, 0.5f, true, 40, kMs, 14},
    {"INPUT GAIN", "Input Gain", "Input Gain", 0, kMaxGain, 1, 1, true, 1.979f, kGainDb, 15},
    {"INPUT PAN", "Input Pan", "Input Pan", -1, 1, 0, 0, true, 0, kPan, 16},
    {"OUTPUT GAIN", "Output Gain", "Output Gain", 0, kMaxGain, 1, 1, true, 1.979f, kGainDb, 17},
    {"OUTPUT PAN", "Output Pan", "Output Pan", -1, 1, 0, 0, true, 0, kPan, 18},
    {"MASTERDPCSTR", "Master DPC Strength", "Master DPC-Strength", 0, 1, 0, 0, true, 0, kPercent, 19},
    MBC_BAND_ROWS(0),
    MBC_BAND_ROWS(1),
    MBC_BAND_ROWS(2),
    MBC_BAND_ROWS(3),
    {"Scope Eco Mode", "Use Scope Eco Mode", "SCOPE ECO MODE", 0, 1, 0, 0, false, 0, kSwitch, 96},
    {"DENSVUIN", "Enable Density VU", "DENSVUIN", 0, 1, 0, 0, false, 0, kSwitch, 97},
    {"DENSVUOUT", "Enable Density VU", "DENSVUOUT", 0, 1, 0, 0, false, 0, kSwitch, 98},
    {"INFFT", "Enable Input FFT", "FFT IN", 0, 1, 1, 0, false, 0, kSwitch, 99},
    {"OUTTFFT", "Enable Output FFT", "FFT OUT", 0, 1, 1, 0, false, 0, kSwitch, 100},
    {"SHOWREADOUTS", "Show Readouts", "NP", 0, 1, 1, 0, false, 0, kSwitch, 101},
    {"RatioSTEPS", "Ratio in Steps", "NP", 0, 1, 0, 0, false, 0, kSwitch, 102},
    {"kBypass", "FX Bypass", "FX Bypass", 0, 1, 0, 0, true, 0, kSwitch, 103},
    {}, // the empty last row
};
