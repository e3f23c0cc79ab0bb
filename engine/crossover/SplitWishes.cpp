/*
 * Saves the split wishes as a fixed-size byte record and restores them, checking each field on the
 * way in. write and read must walk the fields in the same order, because the record has no tags
 * beyond its leading layout byte. Both step a cursor through the bytes with the float helpers.
 */
#include "engine/crossover/SplitWishes.h"

#include "engine/crossover/CBandSplitter.h"
#include "framework/ChunkTransforms.h"

#include <cmath>
#include <cstring>

namespace DSP {

namespace {

void putFloat(uint8_t*& at, float value) noexcept
{
    // Copying the bits keeps the float exact and avoids an aliasing violation.
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Norix::writeLE32(at, bits);
    at += 4;
}

float takeFloat(const uint8_t*& at) noexcept
{
    const int32_t bits = Norix::readLE32(at);
    at += 4;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool isSplitFrequency(float hz) noexcept
{
    return std::isfinite(hz) && hz >= CBandSplitter::kOpenMin && hz <= CBandSplitter::kOpenMax;
}

} // namespace

bool SplitWishes::plain() const noexcept
{
    // The negated equality makes a NaN count as not plain.
    for (int i = 0; i < kSplits; ++i)
        if (rank[i] != 0 || placeCount[i] != 0 || !(wish[i] == stood[i]))
            return false;
    return true;
}

void SplitWishes::write(uint8_t out[kRecordSize]) const noexcept
{
    uint8_t* at = out;
    *at++ = static_cast<uint8_t>(kLayout);
    for (int i = 0; i < kSplits; ++i) {
        putFloat(at, stood[i]);
        putFloat(at, wish[i]);
        *at++ = rank[i];
        *at++ = placeCount[i];
        // Unused places are written as zero, so the record's size and content do not depend on
        // stale entries.
        for (int k = 0; k < kPlaces; ++k)
            putFloat(at, k < placeCount[i] ? places[i][k] : 0.0f);
    }
}

SplitWishes::ReadResult SplitWishes::read(const void* data, int size) noexcept
{
    if (data == nullptr || size < 1)
        return ReadResult::kRefused;
    const uint8_t* at = static_cast<const uint8_t*>(data);
    // The layout is tested before the size, so a record of another layout is reported as such even
    // when its length differs.
    if (*at != kLayout)
        return ReadResult::kOtherLayout;
    if (size != kRecordSize)
        return ReadResult::kRefused;
    ++at;
    // Fields go into a local object first, so a refusal halfway leaves this one unchanged.
    SplitWishes read;
    for (int i = 0; i < kSplits; ++i) {
        read.stood[i] = takeFloat(at);
        read.wish[i] = takeFloat(at);
        read.rank[i] = *at++;
        read.placeCount[i] = *at++;
        if (!isSplitFrequency(read.stood[i]) || !isSplitFrequency(read.wish[i]) || read.rank[i] > kSplits ||
            read.placeCount[i] > kPlaces)
            return ReadResult::kRefused;
        for (int k = 0; k < kPlaces; ++k) {
            // Unused slots are still consumed to keep the cursor aligned, but their content is
            // ignored and replaced by zero.
            const float place = takeFloat(at);
            if (k < read.placeCount[i] && !isSplitFrequency(place))
                return ReadResult::kRefused;
            read.places[i][k] = k < read.placeCount[i] ? place : 0.0f;
        }
    }
    *this = read;
    return ReadResult::kRead;
}

} // namespace DSP
