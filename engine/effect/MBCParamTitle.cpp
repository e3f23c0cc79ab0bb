/*
 * Builds a title from the table's name, adding the band number for ids 20 to 95 and dropping a
 * leading "Band " that would repeat it.
 */
#include "engine/effect/MBCParamTitle.h"

#include "engine/effect/MBCParamTable.h"

#include <cstdio>
#include <cstring>

void copyMBCParameterTitle(int id, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    out[0] = '\0';
    if (id < 0 || id >= kMBCParamCount)
        return;
    const char* name = MBCParamTable[id].name.c_str();
    const int row = id - MBCParam::kFirstBand;
    if (row < 0 || row >= MBCParam::kBandStride * 4) {
        snprintf(out, capacity, "%s", name);
        return;
    }
    // "Band On/Off" of band 2 is "Band 2 On/Off", not "Band 2 Band On/Off".
    constexpr const char* kBandWord = "Band ";
    if (std::strncmp(name, kBandWord, std::strlen(kBandWord)) == 0)
        name += std::strlen(kBandWord);
    // Id 41 gives row 21, and 21 / 19 + 1 = 2: "Band 2 Threshold".
    snprintf(out, capacity, "Band %d %s", row / MBCParam::kBandStride + 1, name);
}
