// Distances in samples to the next beat and to the next boundary of a note length, in the host's tempo.
#pragma once

namespace Norix {

// Note types of samplesToNextNote and their length in beats: 0 -> 4, 1 -> 2, 2 -> 1, 3 -> 0.5, 4 -> 0.25,
// 5 -> 0.125; any other type -> 1.
double noteLengthInBeats(int noteType) noexcept;

// [any thread] Samples from ppqPos to the next beat; a whole beat when ppqPos lies exactly on one. The tempo has a
// floor of 10 beats per minute; 0 for a sample rate that is not positive.
int samplesToNextBeat(double tempo, double ppqPos, double sampleRate) noexcept;

// [any thread] Samples from samplePos to the next boundary of the note length; 0 on a boundary. 0 for a tempo or
// sample rate that is not positive; a negative position counts from position 0.
int samplesToNextNote(double samplePos, double tempo, double sampleRate, int noteType) noexcept;

} // namespace Norix
