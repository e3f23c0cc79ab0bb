// Fourier transforms of the toolbox: the set-up of a complex FFT for the spectrum view, the packed real FFT it
// reads, and a family of self-contained in-place transforms.
//
// X(k) = sum over t of x[t] e^(-2 pi i k t / n) throughout. Real spectra come in two layouts:
//   packed:       {Re X0, Re X(n/2), Re X1, Im X1, Re X2, Im X2, ...}
//   half-complex: {Re X0, Re X1, ..., Re X(n/2), Im X(n/2 - 1), ..., Im X1}
// A complex array of n values is 2n floats (re, im). Lengths are powers of two, at least 2; a call with any other
// length, or a null array, is refused and leaves the data untouched. None of the routines allocates, keeps state
// or locks, so any thread may call them on arrays of its own.
#pragma once

#include <cstdint>

struct PlatFftSpecC32;

namespace DSP {

// [main thread] Builds the set-up record of a complex FFT of 2^order points (normalisation flag and algorithm
// hint as platFftInitC32 takes them) and a zeroed work buffer for it; release both with platFftFree. When the
// arguments are refused or memory runs out, nothing is stored and nothing stays allocated.
void createFFTSpec(PlatFftSpecC32** specOut, int order, int flag, int hint, uint8_t** workOut);

// [any thread] Forward real FFT in place: packed order, divided by n.
void realFFT(float* data, int n) noexcept;
// [any thread] Forward real FFT in place: half-complex order, divided by n.
void realFFTHalfComplex(float* data, int n) noexcept;
// [any thread] Forward real FFT through a half-size complex transform: packed order, divided by n.
void realFFTViaComplex(float* data, int n) noexcept;
// [any thread] Exact inverse of realFFTViaComplex: packed spectrum in, time signal out.
void realIFFTViaComplex(float* data, int n) noexcept;

// [any thread] Split-radix real FFT in place: half-complex order, divided by n.
void splitRadixFFTHalfComplex(float* data, int n) noexcept;
// [any thread] Split-radix real FFT in place: packed order, divided by n.
void splitRadixFFT(float* data, int n) noexcept;
// [any thread] Exact inverse of splitRadixFFTHalfComplex: half-complex spectrum in, time signal out.
void splitRadixIFFT(float* data, int n) noexcept;
// [any thread] Real FFT by recursive polynomial reduction (n at least 4): pair order, divided by n. Pair i
// (floats 2i, 2i + 1, i = 1 .. n/2 - 1) holds bin polyFFTBinIndex(i, n/2); pair 0 holds Re X0 and Re X(n/2).
void polyFFTPairOrder(float* data, int n) noexcept;
// [any thread] The same transform reordered into packed order.
void polyFFT(float* data, int n) noexcept;

// [any thread] Forward complex FFT of n values in natural order, divided by n.
void complexFFT(float* data, int n) noexcept;
// [any thread] Inverse complex FFT (exponent +j) of n values in natural order, unscaled.
void complexIFFT(float* data, int n) noexcept;
// [any thread] Forward decimation-in-frequency passes only: result in bit-reversed order, unscaled.
void complexFFTStagesDIF(float* data, int n) noexcept;
// [any thread] Inverse decimation-in-time passes only, on bit-reversed input: natural order, unscaled.
void complexIFFTStagesDIT(float* data, int n) noexcept;
// [any thread] Moves each of the n complex values to its bit-reversed position.
void complexBitReverse(float* data, int n) noexcept;
// [any thread] Turns the m-point complex FFT of 2m reals (read as m complex values) into their packed spectrum.
void realFFTSplit(float* data, int m) noexcept;
// [any thread] Inverse of realFFTSplit: a packed spectrum of 2m reals to m complex values for an inverse
// complex transform.
void realFFTMerge(float* data, int m) noexcept;

// index with its log2(n) low bits reversed; 0 for n <= 1.
int bitReverse(int index, int n) noexcept;
// The bin held by pair i of a polynomial-reduction transform with m pairs (also its twiddle multiple).
int polyFFTBinIndex(int i, int m) noexcept;

} // namespace DSP
