// The effect's parameter table: one row per parameter, in id order, from which the effect builds its properties.
// The row's position is the parameter's id; its key is the text under which state chunks store the value, kept
// byte for byte (misspellings included: stored states rely on them).
#pragma once

#include "framework/CPropertyDescriptor.h"

// 104 parameter rows (ids 0 to 103) and one empty row that nothing reads. Filled at library load, read-only after.
constexpr int kMBCParamCount = 104;
extern const Norix::CPropertyDescriptor MBCParamTable[kMBCParamCount + 1];

// Parameter ids.
namespace MBCParam {
enum : int {
    kBandCount = 0,
    kLowSplit = 1,
    kMidSplit = 2,
    kHighSplit = 3,
    kBand1Volume = 4, // to kBand1Volume + 3
    kMasterDryMix = 8,
    kAbsoluteGain = 9,
    kAutoGain = 10,
    kLookahead = 11,
    kSplitterType = 12,
    kMasterLimiter = 13,
    kMasterLimiterRelease = 14,
    kInputGain = 15,
    kInputPan = 16,
    kOutputGain = 17,
    kOutputPan = 18,
    kMasterDpcStrength = 19,
    kFirstBand = 20,     // band n (0..3) owns kFirstBand + kBandStride * n + k
    kBandStride = 19,
    kScopeEcoMode = 96,
    kDensityIn = 97,
    kDensityOut = 98,
    kInputFft = 99,
    kOutputFft = 100,
    kShowReadouts = 101,
    kRatioSteps = 102,
    kBypass = 103,
};

// Offsets k of a band's rows.
enum : int {
    kBandOn = 0,
    kCompOn = 1,
    kThreshold = 2,
    kRatio = 3,
    kAttack = 4,
    kRelease = 5,
    kBoost = 6,
    kLimiterOn = 7,
    kLimiterRelease = 8,
    kGain = 9,
    kSoftKnee = 10,
    kDryWet = 11,
    kDpcOn = 12,
    kDpcStrength = 13,
    kDpcDouble = 14,
    kDpcPreLimiter = 15,
    kDpcFlip = 16,
    kDisplayTime = 17,
    kDisplayType = 18,
    kBandRowCount = 19,
};

// The id of row k of band index b (0..3).
constexpr int bandId(int b, int k)
{
    return kFirstBand + kBandStride * b + k;
}
} // namespace MBCParam
