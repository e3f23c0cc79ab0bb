/*
 * Computes how many samples lie between a position and the next beat or note boundary, from the
 * arguments alone. The beat version takes a whole-number remainder, the note version the
 * fractional part of a quotient; both answer 0 for input they reject.
 */
#include "framework/TempoTiming.h"

#include <cmath>
#include <cstdint>

namespace Norix {

double noteLengthInBeats(int noteType) noexcept
{
    switch (noteType) {
    case 0: return 4.0;
    case 1: return 2.0;
    case 2: return 1.0;
    case 3: return 0.5;
    case 4: return 0.25;
    case 5: return 0.125;
    default: return 1.0;
    }
}

int samplesToNextBeat(double tempo, double ppqPos, double sampleRate) noexcept
{
    // The upper limit keeps a beat below 60 million samples even at the lowest tempo, which fits
    // an int.
    if (!(sampleRate > 0.0) || !(sampleRate < 1.0e7))
        return 0;
    const double bpm = tempo > 10.0 ? tempo : 10.0; // also catches NaN
    const int64_t samplesPerBeat = static_cast<int64_t>(60.0 / bpm * sampleRate);
    if (samplesPerBeat <= 0)
        return 0;
    const double scaled = ppqPos * static_cast<double>(samplesPerBeat);
    if (!(std::fabs(scaled) < 9.0e18))
        return 0;
    const int64_t position = static_cast<int64_t>(scaled);
    const int64_t result = samplesPerBeat - position % samplesPerBeat;
    return result < 0 ? 0 : static_cast<int>(result);
}

int samplesToNextNote(double samplePos, double tempo, double sampleRate, int noteType) noexcept
{
    if (!(tempo > 0.0) || !(sampleRate > 0.0))
        return 0;
    const double length = 60.0 / tempo * sampleRate * noteLengthInBeats(noteType);
    if (!(length > 0.0) || !(length < 2.0e9))
        return 0;
    // Positions before the start count from 0 (the first boundary).
    const double q = samplePos > 0.0 ? samplePos / length : 0.0;
    const double fraction = q - std::floor(q);
    const double distance = std::trunc((1.0 - fraction) * length);
    // With a length of 22050, position 44100 has fraction 0 and distance 22050, a whole note, so
    // the answer is 0; position 33075 gives 11025.
    if (distance == length)
        return 0;
    return static_cast<int>(distance);
}

} // namespace Norix
