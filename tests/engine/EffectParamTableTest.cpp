// The effect's parameter table, row by row, and the properties the effect builds from it.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rows are filled by position from brace lists, so the field order here must match the columns of
// the tables below. The texts are std::string, which makes EXPECT_EQ compare characters and not
// addresses.
struct ExpectedRow {
    std::string key, name, shortName;
    // initial and defaultValue are separate on purpose: a property starts from the first and
    // resetToDefault() goes to the second, and many rows give them different values.
    float min, max, initial, defaultValue;
    int hostIndex; // -1: hosts do not see it
    float curve;
    // Compared as a plain number with the row's type.
    int type;
};

// Compared with EXPECT_EQ and no tolerance, so it must round to the same float as the maximum in
// the effect's table.
constexpr float kG = 3.981072f;

// A row's position is its parameter id, here 0 to 19, so inserting or moving a row shifts every id
// after it. Host indices count separately and skip the hidden rows: "Master LimterRLS" has id 14
// but host index 9.
const ExpectedRow kGlobalRows[] = {
    {"SPLTR BND CNT", "Splitter Band Count", "NP", 1, 4, 4, 1, -1, 0, 13},
    {"LPF_FREQ", "Split Freq. Low", "LOW Band", 50, 350, 330, 330, 0, 10, 5},
    {"MPF_FREQ", "Split Freq. Mid", "MID Band", 400, 4000, 3000, 2000, 1, 10, 5},
    {"HPF_FREQ", "Split Freq. High", "High Band", 5000, 12000, 10000, 7000, 2, 10, 5},
    {"BAND1VOL", "Low Band Vol.", "Low Band Vol ", 0, 3, 1, 1, 3, 0, 3},
    {"BAND2VOL", "LowMid Band Vol.", "Low Mid Band Vol ", 0, 3, 1, 1, 4, 0, 3},
    {"BAND3VOL", "HiMid Band Vol.", "Hi Mid Band Vol ", 0, 3, 1, 1, 5, 0, 3},
    {"BAND4VOL", "Hi Band Vol.", "Hi Band Vol ", 0, 3, 1, 1, 6, 0, 3},
    {"DryMix Modifier", "Master Dry / Wet Mix", "Master DryWet Mix", 0, 1, 1, 1, 7, 0, 1},
    {"ABSOUTPUTGAIN", "Absolut Output Gain", "Abs. Output Gain", -12, 12, 0, 0, 8, 0, 4},
    {"COMPUSEAUTOGAIN", "Compressor Auto Gain", "Com.AutoGain", 0, 1, 1, 1, -1, 0, 8},
    {"LHRESPONE", "Lookahead/Response", "NonPublic", 0.5f, 7.5f, 7.5f, 7.5f, -1, 0, 0},
    {"SplitterType", "SplitterType", "Splittertype", 0, 6, 3, 3, -1, 0, 13},
    {"Master Limter", "Use Master Limiter", "MASTER  LIMITER", 0, 1, 0, 0, -1, 0, 8},
    {"Master LimterRLS", "Master Lim. Release", "Master Limiter Rls", 0.5f, 1000, 0, 0.5f, 9, 40, 0},
    {"INPUT GAIN", "Input Gain", "Input Gain", 0, kG, 1, 1, 10, 1.979f, 3},
    {"INPUT PAN", "Input Pan", "Input Pan", -1, 1, 0, 0, 11, 0, 9},
    {"OUTPUT GAIN", "Output Gain", "Output Gain", 0, kG, 1, 1, 12, 1.979f, 3},
    {"OUTPUT PAN", "Output Pan", "Output Pan", -1, 1, 0, 0, 13, 0, 9},
    {"MASTERDPCSTR", "Master DPC Strength", "Master DPC-Strength", 0, 1, 0, 0, 14, 0, 1},
};

// These follow the four bands and take ids 96 to 103. Only the last one is visible to hosts; its
// index 83 comes right after the bands' highest, 15 + 17 * 3 + 16 = 82.
const ExpectedRow kDisplayRows[] = {
    {"Scope Eco Mode", "Use Scope Eco Mode", "SCOPE ECO MODE", 0, 1, 0, 0, -1, 0, 8},
    {"DENSVUIN", "Enable Density VU", "DENSVUIN", 0, 1, 0, 0, -1, 0, 8},
    {"DENSVUOUT", "Enable Density VU", "DENSVUOUT", 0, 1, 0, 0, -1, 0, 8},
    {"INFFT", "Enable Input FFT", "FFT IN", 0, 1, 1, 0, -1, 0, 8},
    {"OUTTFFT", "Enable Output FFT", "FFT OUT", 0, 1, 1, 0, -1, 0, 8},
    {"SHOWREADOUTS", "Show Readouts", "NP", 0, 1, 1, 0, -1, 0, 8},
    {"RatioSTEPS", "Ratio in Steps", "NP", 0, 1, 0, 0, -1, 0, 8},
    {"kBypass", "FX Bypass", "FX Bypass", 0, 1, 0, 0, 83, 0, 8},
};

// Band rows: name, range, values, curve and type as band 1; host index base + 17 per band for k <= 16.
struct BandTemplate {
    // There is no host index here, only a flag, because the index differs from band to band and
    // expectedTable() works it out.
    const char* name;
    float min, max, initial, defaultValue;
    bool hostVisible;
    float curve;
    int type;
};
// The position is k, the parameter's place within its band, and must line up with the columns of
// the key and short name tables. The two hidden rows stand last, which keeps the host indices of
// the 17 visible ones contiguous.
const BandTemplate kBandTemplate[19] = {
    {"Band On/Off", 0, 1, 1, 1, true, 0, 8},     {"Comp. On/Off", 0, 1, 1, 1, true, 0, 8},
    {"Threshold", -48, 0, 0, 0, true, 0, 4},     {"Ratio", 1, 10, 1, 1, true, 5, 14},
    {"AttackTime", 0.5f, 40, 5, 0.5f, true, 5, 0}, {"ReleaseTime", 1, 200, 50, 10, true, 5, 0},
    {"Boost", 0, kG, 1, 1, true, 1.979f, 3},     {"Limiter On/Off", 0, 1, 1, 0, true, 0, 8},
    {"Release", 1, 500, 50, 10, true, 5, 0},     {"Gain", 0, kG, 1, 1, true, 1.979f, 3},
    {"Soft Knee", 0, 1, 0, 0, true, 0, 8},       {"Dry/Wet Mix", 0, 1, 1, 1, true, 0, 1},
    {"DPC On/Off", 0, 1, 1, 1, true, 0, 8},      {"Strength", 0, 1, 0, 0, true, 0, 1},
    {"Strength x2", 0, 1, 0, 0, true, 0, 8},     {"pre Limiter", 0, 1, 1, 0, true, 0, 8},
    {"Flip DPC Envelope", 0, 1, 0, 0, true, 0, 8}, {"Zoom", 10, 50000, 2300, 2300, false, 20, 0},
    {"Display Type", 0, 3, 0, 0, false, 0, 13},
};
// Keys and short names of every band, written out.
const char* const kBandKeys[4][19] = {
    {"B1 Band On/Off", "B1 Comp On/Off", "B1 Treshold", "B1 Ratio", "B1 AttackTime", "B1 ReleaseTime", "B1 Boost",
     "B1 Limiter", "B1 LReleaseTime", "B1 Gain", "B1 SoftKnee", "B1 DryMix", "B1 DPC ON", "B1 Mod Gain",
     "B1 Mod x2", "B1 preLimiter", "B1 FlipEnv", "B1 DisplayTime", "B1 DisplayType"},
    {"B2 Band On/Off", "B2 Comp On/Off", "B2 Treshold", "B2 Ratio", "B2 AttackTime", "B2 ReleaseTime", "B2 Boost",
     "B2 Limiter", "B2 LReleaseTime", "B2 Gain", "B2 SoftKnee", "B2 DryMix", "B2 DPC ON", "B2 Mod Gain",
     "B2 Mod x2", "B2 preLimiter", "B2 FlipEnv", "B2 DisplayTime", "B2 DisplayType"},
    {"B3 Band On/Off", "B3 Comp On/Off", "B3 Treshold", "B3 Ratio", "B3 AttackTime", "B3 ReleaseTime", "B3 Boost",
     "B3 Limiter", "B3 LReleaseTime", "B3 Gain", "B3 SoftKnee", "B3 DryMix", "B3 DPC ON", "B3 Mod Gain",
     "B3 Mod x2", "B3 preLimiter", "B3 FlipEnv", "B3 DisplayTime", "B3 DisplayType"},
    {"B4 Band On/Off", "B4 Comp On/Off", "B4 Treshold", "B4 Ratio", "B4 AttackTime", "B4 ReleaseTime", "B4 Boost",
     "B4 Limiter", "B4 LReleaseTime", "B4 Gain", "B4 SoftKnee", "B4 DryMix", "B4 DPC ON", "B4 Mod Gain",
     "B4 Mod x2", "B4 preLimiter", "B4 FlipEnv", "B4 DisplayTime", "B4 DisplayType"},
};
// The short names can't be generated from one pattern: band 1 starts with "B1 ON/OFF" where the
// others have "Band On/Off", band 3 spells "B3Boost" in mixed case, and "DPC On/Off" carries no
// band number.
const char* const kBandShortNames[4][19] = {
    {"B1 ON/OFF", "B1 Comp ON/Off", "B1TRESH", "B1RATIO", "B1ATTACK", "B1RELEASE", "B1BOOST", "B1 Limiter On/Off",
     "B1LIMITERRELEASE", "B1GAIN", "B1 SOFTKNEE", "B1DRYMIX", "DPC On/Off", "B1_MOD_S_GAIN", "B1_MOD_X2",
     "B1_PRE_LIM", "B1_FLIP_MOD", "B1DISPLATIME", "B1DISPLAYTYPE"},
    {"B2 Band On/Off", "B2 Comp ON/Off", "B2TRESH", "B2RATIO", "B2ATTACK", "B2RELEASE", "B2BOOST",
     "B2 Limiter On/Off", "B2LIMITERRELEASE", "B2GAIN", "B2 SOFTKNEE", "B2DRYMIX", "DPC On/Off", "B2_MOD_S_GAIN",
     "B2_MOD_X2", "B2_PRE_LIM", "B2_FLIP_MOD", "B2DISPLATIME", "B2DISPLAYTYPE"},
    {"B3 Band On/Off", "B3 Comp ON/Off", "B3TRESH", "B3RATIO", "B3ATTACK", "B3RELEASE", "B3Boost",
     "B3 Limiter On/Off", "B3LIMITERRELEASE", "B3GAIN", "B3 SOFTKNEE", "B3DRYMIX", "DPC On/Off", "B3_MOD_S_GAIN",
     "B3_MOD_X2", "B3_PRE_LIM", "B3_FLIP_MOD", "B3DISPLATIME", "B3DISPLAYTYPE"},
    {"B4 Band On/Off", "B4 Comp ON/Off", "B4TRESH", "B4RATIO", "B4ATTACK", "B4RELEASE", "B4BOOST",
     "B4 Limiter On/Off", "B4LIMITERRELEASE", "B4GAIN", "B4 SOFTKNEE", "B4DRYMIX", "DPC On/Off", "B4_MOD_S_GAIN",
     "B4_MOD_X2", "B4_PRE_LIM", "B4_FLIP_MOD", "B4DISPLATIME", "B4DISPLAYTYPE"},
};

// Joins the parts in id order: global rows, then band by band, then display rows. A band row's id
// is 20 + 19 * b + k, so the second band's ReleaseTime (b = 1, k = 5) is 44.
std::vector<ExpectedRow> expectedTable()
{
    std::vector<ExpectedRow> rows(std::begin(kGlobalRows), std::end(kGlobalRows));
    for (int b = 0; b < 4; ++b) {
        for (int k = 0; k < 19; ++k) {
            const BandTemplate& t = kBandTemplate[k];
            // For example b = 2, k = 3 gives host index 15 + 34 + 3 = 52. The hidden rows need the
            // -1: k = 17 of the first band would give 32, which already belongs to the first
            // parameter of the second band.
            rows.push_back({kBandKeys[b][k], t.name, kBandShortNames[b][k], t.min, t.max, t.initial, t.defaultValue,
                            t.hostVisible ? 15 + 17 * b + k : -1, t.curve, t.type});
        }
    }
    rows.insert(rows.end(), std::begin(kDisplayRows), std::end(kDisplayRows));
    return rows;
}

} // namespace

// Every row of the table and every property built from it, in one pass.
TEST(EffectParamTable, EveryRowAndPropertyMatches)
{
    const std::vector<ExpectedRow> expected = expectedTable();
    // 20 global rows, 4 * 19 band rows and 8 display rows. This and the next count are assertions
    // that stop the test, because the loop indexes by id up to 103.
    ASSERT_EQ(expected.size(), 104u);
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    ASSERT_EQ(effect->getParameterCount(), 104);
    // 15 visible global rows, 4 * 17 band rows and the bypass.
    ASSERT_EQ(effect->getHostParameterCount(), 84);
    for (int id = 0; id < 104; ++id) {
        // Adds the id to every failure message in this pass, since the checks themselves don't
        // name the row.
        SCOPED_TRACE("id " + std::to_string(id));
        const ExpectedRow& e = expected[static_cast<size_t>(id)];
        const Norix::CPropertyDescriptor& row = MBCParamTable[id];
        EXPECT_EQ(row.key, e.key);
        EXPECT_EQ(row.name, e.name);
        EXPECT_EQ(row.shortName, e.shortName);
        EXPECT_EQ(row.min, e.min);
        EXPECT_EQ(row.max, e.max);
        EXPECT_EQ(row.initialValue, e.initial);
        EXPECT_EQ(row.defaultValue, e.defaultValue);
        // The flag and the host index have to agree: a row is automatable exactly when it has an
        // index.
        EXPECT_EQ(row.automatable, e.hostIndex >= 0);
        EXPECT_EQ(row.curve, e.curve);
        EXPECT_EQ(row.type, e.type);
        EXPECT_EQ(row.id, id);

        Norix::CProperty* p = effect->getParameter(id);
        // Stops here on null, as the following checks dereference p.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getId(), id);
        EXPECT_STREQ(p->getKey(), e.key.c_str());
        EXPECT_EQ(p->getHostIndex(), e.hostIndex);
        EXPECT_EQ(p->getDefault(), e.defaultValue);
        // Comparing pointers also proves the keys unique: if two ids shared a key, the lookup
        // could return only one of the two properties and the other id would fail.
        EXPECT_EQ(effect->getParameterByKey(e.key.c_str()), p);
        if (e.hostIndex >= 0) {
            EXPECT_EQ(effect->getHostParameter(e.hostIndex), p);
        }
    }
    // The table has one more row behind the last parameter, with empty texts and a zero maximum.
    const Norix::CPropertyDescriptor& last = MBCParamTable[104];
    EXPECT_TRUE(last.key.empty() && last.name.empty() && last.shortName.empty());
    EXPECT_EQ(last.max, 0.0f);
    // Both lookups return null for the first index past the end, 104 for ids and 84 for host
    // indices.
    EXPECT_EQ(effect->getParameter(104), nullptr);
    EXPECT_EQ(effect->getHostParameter(84), nullptr);
}

TEST(EffectParamTable, InitialValuesAreClampedAndResetGoesToTheDefault)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    // "Master LimterRLS" starts below its minimum.
    EXPECT_EQ(effect->getParameterByKey("Master LimterRLS")->getValue(), 0.5f);
    // This row has initial value 5 and default 0.5, so the reset shows which of the two it uses.
    Norix::CProperty* attack = effect->getParameterByKey("B2 AttackTime");
    EXPECT_EQ(attack->getValue(), 5.0f);
    attack->resetToDefault();
    EXPECT_EQ(attack->getValue(), 0.5f);
    // The effect's crossover preset "4 Band Default" set the split rows at construction.
    EXPECT_EQ(effect->getParameterByKey("SPLTR BND CNT")->getValue(), 4.0f);
    // The rows' own initial values are 330, 3000 and 10000, so these numbers can't come from the
    // table.
    EXPECT_EQ(effect->getParameterByKey("LPF_FREQ")->getValue(), 124.0f);
    EXPECT_EQ(effect->getParameterByKey("MPF_FREQ")->getValue(), 744.0f);
    // 4027 lies below the 5000 that this row gives as its minimum, so the check would fail if the
    // preset's value were clamped to the row's range.
    EXPECT_EQ(effect->getParameterByKey("HPF_FREQ")->getValue(), 4027.0f);
}

// Calls the two text functions directly first, then goes through the properties to see that they
// are attached there.
TEST(EffectParamTable, ValueTexts)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    char text[64];
    struct Case {
        float value;
        bool unit;
        const char* release;
    } cases[] = {{1.0f, true, "Auto"}, {0.5f, false, "Auto"}, {1.5f, true, "1.50 ms"}, {1.5f, false, "1.50"}};
    // "Auto" covers 1.0 and 0.5 alike and takes no unit; from the 1.5 cases on, the flag decides
    // whether " ms" follows the two decimals.
    for (const Case& c : cases) {
        releaseValueText(c.value, text, sizeof(text), c.unit);
        EXPECT_STREQ(text, c.release);
    }
    // 0.95 already gives the second text and 1.95 the third, so the value is not simply truncated
    // to an index. 2.95 and -1 fall outside the three texts and must leave an empty string, not
    // the previous case's text in the shared buffer.
    struct Speed {
        float value;
        const char* text;
    } speeds[] = {{0.0f, "1/16"}, {0.95f, "1/8"}, {1.95f, "1/4"}, {2.95f, ""}, {-1.0f, ""}};
    for (const Speed& s : speeds) {
        dpcSpeedValueText(s.value, text, sizeof(text), true);
        EXPECT_STREQ(text, s.text);
    }
    // Installed on the release rows: the host sees "Auto" for the master limiter's 0.5 ms.
    for (int id : {14, 25, 44, 63, 82, 28, 47, 66, 85}) {
        // Id 14 is the master limiter's release. 25, 44, 63 and 82 are the bands' ReleaseTime (k =
        // 5), and 28, 47, 66 and 85 their limiter Release (k = 8), each 19 apart.
        Norix::CProperty* p = effect->getParameter(id);
        Norix::formatPropertyValue(p, 1.0f, text, sizeof(text), true, false, true);
        EXPECT_STREQ(text, "Auto") << id;
    }
    // The speed property is fetched through its own getter and not by id; it has to show the text
    // that value 0 gave above.
    Norix::formatPropertyDisplay(effect->getBandDpcSpeedProperty(1), text, sizeof(text), true, false,
                                 true);
    EXPECT_STREQ(text, "1/16");
}
