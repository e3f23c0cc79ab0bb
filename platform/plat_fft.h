// Complex single-precision FFT and power spectrum. A transform of 2^order points is described by a set-up record
// that the caller places in memory of its own (sizes from platFftGetSizeC32, bytes from platFftMalloc), built once
// by platFftInitC32; transforms then only read it and use a caller-owned work buffer, so they allocate nothing.
// Complex arrays hold interleaved (re, im) float pairs. Every routine checks its arguments first; a refused call
// returns a negative status and leaves its outputs untouched.
#pragma once

#include <cstdint>

enum PlatFftStatus : int {
    kPlatFftOk = 0,
    kPlatFftSizeError = -6,      // length below 1, or sizes that do not fit in 31 bits
    kPlatFftNullPointer = -8,    // a pointer argument is null
    kPlatFftContextError = -17,  // not a set-up made by platFftInitC32
    kPlatFftFlagError = -13,     // normalisation flag not one of 1, 2, 4, 8
    kPlatFftOrderError = -15,    // order outside 0 .. 28
    kPlatFftHintError = -16,     // algorithm hint outside 0 .. 2
};

// Normalisation flags: which direction divides by N (or both by sqrt(N), or neither).
enum PlatFftFlag : int {
    kPlatFftDivFwdByN = 1,
    kPlatFftDivInvByN = 2,
    kPlatFftDivBySqrtN = 4,
    kPlatFftNoDivByAny = 8,
};

// Algorithm hints; all give the same results here.
enum PlatFftHint : int { kPlatFftHintNone = 0, kPlatFftHintFast = 1, kPlatFftHintAccurate = 2 };

struct PlatFftSpecC32;

// Sizes in bytes of the set-up record, of the scratch its initialisation needs (0 here) and of the work buffer
// of one transform.
int platFftGetSizeC32(int order, int flag, int hint, int* specSize, int* initSize, int* workSize);
// Builds the FFT set-up inside specMem (specSize bytes, 64-byte aligned) and stores its address, which is
// specMem itself, through spec. initBuf may be null when initSize is 0.
int platFftInitC32(PlatFftSpecC32** spec, int order, int flag, int hint, uint8_t* specMem, uint8_t* initBuf);
// Forward (exponent -j) and inverse (exponent +j) transforms of the 2^order complex values in data, in place.
int platFftFwdInplaceC32(float* data, const PlatFftSpecC32* spec, uint8_t* work);
int platFftInvInplaceC32(float* data, const PlatFftSpecC32* spec, uint8_t* work);
// dst[i] = re^2 + im^2 of the complex value i of src, for i < len.
int platPowerSpectrC32(const float* src, float* dst, int len);

// 64-byte aligned bytes; null for a size below 1 or when memory runs out. Release with platFftFree (null ignored).
uint8_t* platFftMalloc(int bytes);
void platFftFree(void* block);
// dst[i] = 0 for i < len.
int platFftZero8u(uint8_t* dst, int len);
