// Frequency transforms of an analog prototype (normalised to 1 rad/s) and the bilinear map into the z-plane.
//
// Inputs hold count roots with each conjugate pair in two adjacent entries and, for an odd count, the real root
// last; outputs keep conjugate partners adjacent, so that entries (0, 1), (2, 3), ... form the sections. The
// bandpass and bandstop transforms write 2 * count roots, the others count. Outputs are separate arrays. An
// infinite zero is +infinity + 0j. Nothing is allocated.
#pragma once

#include "engine/crossover/CComplex.h"

// Lowpass at w rad/s: every root scaled by w (an infinite zero stays infinite).
void transformLowpass(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                      int count, double w);
// Highpass at w rad/s: every root x becomes w / x; an infinite zero goes to the origin.
void transformHighpass(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                       int count, double w);
// Poles and zeros exchanged and scaled by w (the high shelf).
void transformSwapped(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                      int count, double w);
// Bandpass between w1 and w2 rad/s; 2 * count outputs.
void transformBandpass(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                       int count, double w1, double w2);
// Bandstop between w1 and w2 rad/s; 2 * count outputs.
void transformBandstop(const CComplex* inPoles, const CComplex* inZeros, CComplex* outPoles, CComplex* outZeros,
                       int count, double w1, double w2);
// In place, s-plane to z-plane at the sample rate fs: z = (1 + s / 2fs) / (1 - s / 2fs); an infinite zero
// becomes -1.
void bilinearTransform(CComplex* poles, int nPoles, CComplex* zeros, int nZeros, double fs);
