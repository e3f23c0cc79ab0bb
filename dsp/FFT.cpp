/*
 * Computes in-place FFTs of power-of-two length by several routes: radix-2, split-radix and
 * polynomial-remainder transforms of real data, a complex transform, and a real one run as a
 * complex one of half the length. Half-complex order means real parts rising, then imaginary parts
 * falling; packed order means Re X(0), Re X(n/2), then Re and Im of each further bin. Whole
 * forward transforms divide by n and inverse ones do not, so a pair that agrees on the order gives
 * its input back. The separate stage functions leave scaling to the caller.
 */
#include "dsp/FFT.h"

#include "platform/plat_fft.h"

#include <cmath>
#include <utility>

namespace DSP {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kPi = 3.14159265358979323846;

bool isPowerOfTwo(int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

bool usable(const float* data, int n) noexcept
{
    return data != nullptr && n >= 2 && isPowerOfTwo(n);
}

// The bit-reversal permutation, over elements of `width` floats.
void permute(float* data, int n, int width) noexcept
{
    // j is i with its bits reversed: the inner loop adds 1 from the top bit down. For n = 8 it
    // runs 0, 4, 2, 6, 1, 5, 3; the last index reverses to itself and needs no turn.
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (i < j)
            for (int w = 0; w < width; ++w)
                std::swap(data[i * width + w], data[j * width + w]);
        int b = n / 2;
        while (b >= 1 && b <= j) {
            j -= b;
            b /= 2;
        }
        j += b;
    }
}

void scale(float* data, int count, float divisor) noexcept
{
    const float factor = 1.0f / divisor; // exact: divisor is a power of two
    for (int i = 0; i < count; ++i)
        data[i] *= factor;
}

void reverseRange(float* first, float* last) noexcept // [first, last)
{
    while (first < last && first < --last)
        std::swap(*first++, *last);
}

// {a1 .. ak, b1 .. bk} becomes {a1, b1, a2, b2, ..., ak, bk} in place: the middle of the two halves is rotated so
// that each half of the result is again an interleaving problem of half the size (O(k log k), no scratch).
void interleaveHalves(float* data, int k) noexcept
{
    while (k > 1) {
        const int left = (k + 1) / 2; // pairs in the first sub-problem
        const int right = k - left;
        // {A1 A2 B1 B2} -> {A1 B1 A2 B2}: rotate {A2 B1}.
        float* a2 = data + left;
        float* b1 = data + k;
        float* b2 = data + k + left;
        // Three reversals make the rotation. For k = 3, {a1 a2 a3 b1 b2 b3} becomes {a1 a2 b1 b2
        // a3 b3}, which leaves a problem of two pairs and one of a single pair.
        reverseRange(a2, b1);
        reverseRange(b1, b2);
        reverseRange(a2, b2);
        interleaveHalves(data, left);
        data += 2 * left;
        k = right;
    }
}

// Half-complex order to packed order in place.
void halfComplexToPacked(float* data, int n) noexcept
{
    const int h = n / 2;
    if (h < 2)
        return;
    reverseRange(data + h + 1, data + n);      // Im X1 .. Im X(h - 1) ascending
    reverseRange(data + 1, data + h + 1);      // move Re X(h) to float 1 ...
    reverseRange(data + 2, data + h + 1);      // ... keeping Re X1 .. Re X(h - 1) in order
    interleaveHalves(data + 2, h - 1);
}

// Length-2 butterflies in the split-radix pattern.
void splitRadixPairs(float* d, int n) noexcept
{
    // The starts run 0, 4, 8, ..., then 6, 22, ..., then 30, 94, .... A pair left out belongs to a
    // length-4 block as two length-1 parts: for n = 8 the pairs at 0, 4 and 6 are combined and the
    // one at 2 is skipped.
    int i0 = 0;
    int id = 4;
    do {
        for (int i = i0; i < n - 1; i += id) {
            const float t = d[i];
            d[i] = t + d[i + 1];
            d[i + 1] = t - d[i + 1];
        }
        id *= 2;
        i0 = id - 2;
        id *= 2;
    } while (i0 < n - 1);
}

constexpr float kSqrt2 = 1.4142135f;

} // namespace

// Nothing is returned: on a failure both outputs stay as they were, so preset them to null to
// tell. On success the caller takes over the spec and the work block, and the work pointer is null
// when the platform asks for no work memory.
void createFFTSpec(PlatFftSpecC32** specOut, int order, int flag, int hint, uint8_t** workOut)
{
    if (specOut == nullptr || workOut == nullptr)
        return;
    int specSize = 0, initSize = 0, workSize = 0;
    if (platFftGetSizeC32(order, flag, hint, &specSize, &initSize, &workSize) != kPlatFftOk)
        return;
    uint8_t* specBlock = platFftMalloc(specSize);
    uint8_t* scratch = initSize > 0 ? platFftMalloc(initSize) : nullptr;
    uint8_t* work = workSize > 0 ? platFftMalloc(workSize) : nullptr;
    PlatFftSpecC32* spec = nullptr;
    const bool allocated = specBlock != nullptr && (initSize == 0 || scratch != nullptr) &&
                           (workSize == 0 || work != nullptr);
    if (allocated && platFftInitC32(&spec, order, flag, hint, specBlock, scratch) == kPlatFftOk) {
        if (work != nullptr)
            platFftZero8u(work, workSize);
        *workOut = work;
        *specOut = spec;
    } else {
        platFftFree(specBlock);
        platFftFree(work);
    }
    platFftFree(scratch);
}

// Radix-2 decimation in time. Each block of length L is built from two half-complex blocks of
// length L / 2; since X(L - j) is the conjugate of X(j), half of the bins are enough.
void realFFTHalfComplex(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    permute(data, n, 1);
    for (int p = 0; p < n / 2; ++p) {
        const float u = data[2 * p];
        const float v = data[2 * p + 1];
        data[2 * p] = u + v;
        data[2 * p + 1] = u - v;
    }
    for (int L = 4; L <= n; L *= 2) {
        const int H = L / 2;
        const int Q = L / 4;
        const float e = static_cast<float>(kTwoPi / L);
        for (int i = 0; i < n; i += L) {
            const float t = data[i];
            data[i] = data[i + H] + t;
            data[i + H] = t - data[i + H];
            // Bin L / 4 has the twiddle -i: its real part is already in place and only the
            // imaginary part needs its sign turned.
            data[i + H + Q] = -data[i + H + Q];
            float a = e;
            for (int j = 1; j < Q; ++j) {
                const int i1 = i + j, i2 = i + H - j, i3 = i + H + j, i4 = i + L - j;
                const float s = std::sin(a);
                const float c = std::cos(a);
                a += e;
                const float t1 = c * data[i3] + s * data[i4];
                const float t2 = s * data[i3] - c * data[i4];
                // t1 and -t2 are the twiddled odd bin. Keep the order of the stores: data[i2] and
                // data[i1] are read before they are overwritten.
                data[i4] = data[i2] - t2;
                data[i3] = -data[i2] - t2;
                data[i2] = data[i1] - t1;
                data[i1] = data[i1] + t1;
            }
        }
    }
    scale(data, n, static_cast<float>(n));
}

void realFFT(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    realFFTHalfComplex(data, n);
    halfComplexToPacked(data, n); // in place: no scratch array per call

}

// Each block of length L joins a half-length transform of its even samples with two quarter-length
// ones of samples 4t + 1 and 4t + 3, twiddled by a and 3a. The pairs supply L = 2, so the levels
// start at 4.
void splitRadixFFTHalfComplex(float* d, int n) noexcept
{
    if (!usable(d, n))
        return;
    permute(d, n, 1);
    splitRadixPairs(d, n);
    int L = 2;
    for (int k = n; k > 2; k >>= 1) {
        L *= 2;
        const int Q = L / 4;
        const float e = static_cast<float>(kTwoPi / L);
        int i1 = 0;
        // Blocks start at 0, 2L, 4L, ..., then 3L, 11L, .... For n = 16 and L = 4 that is 0, 8 and
        // 12; floats 4 to 7 are two length-2 parts of a length-8 block.
        int id = 2 * L;
        do {
            for (; i1 < n; i1 += id) {
                int i2 = i1 + Q, i3 = i2 + Q, i4 = i3 + Q;
                float t1 = d[i4] + d[i3];
                d[i4] = d[i4] - d[i3];
                d[i3] = d[i1] - t1;
                d[i1] = d[i1] + t1;
                if (Q != 1) {
                    // The bin at L / 8 has twiddles of 45 and 135 degrees, whose cosines and sines
                    // are +-1/sqrt(2), so a division replaces the general rotation.
                    const int i0 = i1 + Q / 2;
                    i2 += Q / 2;
                    i3 += Q / 2;
                    i4 += Q / 2;
                    t1 = (d[i3] + d[i4]) / kSqrt2;
                    const float t2 = (d[i3] - d[i4]) / kSqrt2;
                    d[i4] = d[i2] - t1;
                    d[i3] = -d[i2] - t1;
                    d[i2] = d[i0] - t2;
                    d[i0] = d[i0] + t2;
                }
            }
            id *= 2;
            i1 = id - L;
            id *= 2;
        } while (i1 < n);
        for (int j = 2; j <= Q / 2; ++j) {
            // Bin j - 1 and its mirror Q - j + 1 are handled together, which is why j stops at Q /
            // 2; one set of twiddles serves each block of this level.
            const float a = static_cast<float>(j - 1) * e;
            const float cc1 = std::cos(a), ss1 = std::sin(a);
            const float cc3 = std::cos(3.0f * a), ss3 = std::sin(3.0f * a);
            int i = 0;
            id = 2 * L;
            do {
                for (; i < n; i += id) {
                    const int j1 = i + j - 1, j2 = j1 + Q, j3 = j2 + Q, j4 = j3 + Q;
                    const int j5 = i + Q - j + 1, j6 = j5 + Q, j7 = j6 + Q, j8 = j7 + Q;
                    const float x1 = d[j1], x2 = d[j2], x5 = d[j5], x6 = d[j6];
                    float t1 = d[j3] * cc1 + d[j7] * ss1;
                    float t2 = d[j7] * cc1 - d[j3] * ss1;
                    float t3 = d[j4] * cc3 + d[j8] * ss3;
                    float t4 = d[j8] * cc3 - d[j4] * ss3;
                    const float t5 = t1 + t3;
                    const float t6 = t2 + t4;
                    t3 = t1 - t3;
                    t4 = t2 - t4;
                    d[j8] = x6 + t6;
                    d[j3] = t6 - x6;
                    d[j4] = x2 - t3;
                    d[j7] = -x2 - t3;
                    d[j6] = x1 - t5;
                    d[j1] = x1 + t5;
                    d[j2] = x5 + t4;
                    d[j5] = x5 - t4;
                }
                id *= 2;
                i = id - L;
                id *= 2;
            } while (i < n);
        }
    }
    scale(d, n, static_cast<float>(n));
}

void splitRadixFFT(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    splitRadixFFTHalfComplex(data, n);
    halfComplexToPacked(data, n);
}

// Takes half-complex order, so it undoes splitRadixFFTHalfComplex and not the packed result of
// splitRadixFFT. The stages run backwards, from L = n down to 4, then the pairs, then the
// permutation; the growth by n cancels the forward division.
void splitRadixIFFT(float* d, int n) noexcept
{
    if (!usable(d, n))
        return;
    int L = 2 * n;
    for (int k = n; k > 2; k >>= 1) {
        int id = L;
        L /= 2;
        const int Q = L / 4;
        const float e = static_cast<float>(kTwoPi / L);
        int i1 = 0;
        do {
            for (; i1 < n; i1 += id) {
                int i2 = i1 + Q, i3 = i2 + Q, i4 = i3 + Q;
                float t1 = d[i1] - d[i3];
                d[i1] = d[i1] + d[i3];
                d[i2] = 2.0f * d[i2];
                d[i3] = t1 - 2.0f * d[i4];
                d[i4] = t1 + 2.0f * d[i4];
                if (Q != 1) {
                    const int i0 = i1 + Q / 2;
                    i2 += Q / 2;
                    i3 += Q / 2;
                    i4 += Q / 2;
                    t1 = (d[i2] - d[i0]) / kSqrt2;
                    const float t2 = (d[i4] + d[i3]) / kSqrt2;
                    d[i0] = d[i0] + d[i2];
                    d[i2] = d[i4] - d[i3];
                    d[i3] = 2.0f * (-t2 - t1);
                    d[i4] = 2.0f * (-t2 + t1);
                }
            }
            id *= 2;
            i1 = id - L;
            id *= 2;
        } while (i1 < n - 1);
        for (int j = 2; j <= Q / 2; ++j) {
            const float a = static_cast<float>(j - 1) * e;
            const float cc1 = std::cos(a), ss1 = std::sin(a);
            const float cc3 = std::cos(3.0f * a), ss3 = std::sin(3.0f * a);
            int i = 0;
            id = 2 * L;
            do {
                for (; i < n; i += id) {
                    const int j1 = i + j - 1, j2 = j1 + Q, j3 = j2 + Q, j4 = j3 + Q;
                    const int j5 = i + Q - j + 1, j6 = j5 + Q, j7 = j6 + Q, j8 = j7 + Q;
                    float t1 = d[j1] - d[j6];
                    d[j1] = d[j1] + d[j6];
                    float t2 = d[j5] - d[j2];
                    d[j5] = d[j5] + d[j2];
                    const float t3 = d[j8] + d[j3];
                    d[j6] = d[j8] - d[j3];
                    float t4 = d[j4] + d[j7];
                    d[j2] = d[j4] - d[j7];
                    const float t5 = t1 - t4;
                    t1 = t1 + t4;
                    t4 = t2 - t3;
                    t2 = t2 + t3;
                    d[j3] = t5 * cc1 + t4 * ss1;
                    d[j7] = t5 * ss1 - t4 * cc1;
                    d[j4] = t1 * cc3 - t2 * ss3;
                    d[j8] = t2 * cc3 + t1 * ss3;
                }
                id *= 2;
                i = id - L;
                id *= 2;
            } while (i < n - 1);
        }
    }
    splitRadixPairs(d, n);
    permute(d, n, 1);
}

// Treats the data as polynomial coefficients and splits them into remainders of ever smaller real
// factors until each pair of floats stands for one bin. The pairs stay in the order the splitting
// leaves; polyFFTBinIndex gives the bin of a pair from 1 up. A length of 2 changes nothing.
void polyFFTPairOrder(float* d, int n) noexcept
{
    if (!usable(d, n) || n < 4)
        return;
    const int m = n / 2;
    // Remainders modulo z^a - 1 go to the lower half and modulo z^a + 1 to the upper; the next
    // round splits only the lower one.
    for (int a = m; a >= 2; a /= 2)
        for (int j = 0; j < a; ++j) {
            const float u = d[j], v = d[j + a];
            d[j] = u + v;
            d[j + a] = u - v;
        }
    const float u = d[0], v = d[1];
    d[0] = u + v;
    d[1] = u - v;
    // d[2] and d[3] hold the remainder modulo z^2 + 1; at z = -i its imaginary part is -d[3].
    d[3] = -d[3];
    if (n >= 8) {
        const float theta0 = static_cast<float>(kPi / n);
        int g = 1;
        // Blocks must be taken with g rising: block g of one size is cut from block g / 2 of the
        // double size. The angle depends on g alone, so one cosine and sine serve block g at each
        // size down to o = 2.
        for (int e = m / 2, f = m / 4, groups = 1; e > 1; e /= 2, f /= 2, groups *= 2) {
            for (int grp = 0; grp < groups; ++grp, ++g) {
                const int k = polyFFTBinIndex(g, m);
                const float phi = static_cast<float>(k) * theta0;
                const float c = std::cos(phi), s = std::sin(phi);
                const float c2 = 2.0f * c;
                for (int o = e, cnt = f; o >= 2; o /= 2, cnt /= 2) {
                    const int p2 = 2 * o * g, q = p2 + cnt, p = p2 + o, r = q + o;
                    for (int t = 0; t < cnt; ++t) {
                        const float P2 = d[p2 + t], Qv = d[q + t], P = d[p + t], R = d[r + t];
                        d[p2 + t] = (P + P2) + c2 * Qv;
                        d[p + t] = (P + P2) - c2 * Qv;
                        d[q + t] = (Qv + R) + c2 * P;
                        d[r + t] = (Qv + R) - c2 * P;
                    }
                }
                // Pairs 2g and 2g + 1 now turn into real and imaginary parts. Their bins are k / 2
                // and m - k / 2, whose cosines are opposite, hence the changed sign.
                const int b = 4 * g;
                d[b] = d[b] - c * d[b + 1];
                d[b + 1] = -s * d[b + 1];
                d[b + 2] = d[b + 2] + c * d[b + 3];
                d[b + 3] = -s * d[b + 3];
            }
        }
    }
    scale(d, n, static_cast<float>(n));
}

void polyFFT(float* data, int n) noexcept
{
    if (!usable(data, n) || n < 4)
        return;
    polyFFTPairOrder(data, n);
    // Pair i moves to pair polyFFTBinIndex(i, m): walk each cycle of the permutation from its smallest pair, with
    // no scratch array.
    const int m = n / 2;
    for (int start = 1; start < m; ++start) {
        // A walk that drops below start has met a cycle moved earlier and is skipped. For m = 4,
        // pairs 1 and 2 trade places at start 1, start 2 is skipped, and 3 stays.
        int i = polyFFTBinIndex(start, m);
        while (i > start)
            i = polyFFTBinIndex(i, m);
        if (i != start)
            continue;
        float re = data[2 * start], im = data[2 * start + 1];
        i = polyFFTBinIndex(start, m);
        while (i != start) {
            std::swap(re, data[2 * i]);
            std::swap(im, data[2 * i + 1]);
            i = polyFFTBinIndex(i, m);
        }
        data[2 * start] = re;
        data[2 * start + 1] = im;
    }
}

void complexBitReverse(float* data, int n) noexcept
{
    if (data == nullptr || !isPowerOfTwo(n))
        return;
    permute(data, n, 2);
}

// Takes natural order and leaves bit-reversed order. The inverse stages take that order, so the
// two can be joined without complexBitReverse, giving n times the input.
void complexFFTStagesDIF(float* data, int n) noexcept
{
    if (data == nullptr || !isPowerOfTwo(n))
        return;
    for (int h = n / 2, s = 1; h >= 1; h /= 2, s *= 2) {
        for (int b = 0; b < n; b += 2 * h) {
            for (int i = 0; i < h; ++i) {
                const float theta = static_cast<float>(kTwoPi * (i * s) / n);
                const float c = std::cos(theta);
                const float sn = std::sin(theta);
                float* a = data + 2 * (b + i);
                float* d = data + 2 * (b + i + h);
                const float dr = a[0] - d[0];
                const float di = a[1] - d[1];
                a[0] += d[0];
                a[1] += d[1];
                d[0] = dr * c + di * sn;
                d[1] = di * c - dr * sn;
            }
        }
    }
}

void complexIFFTStagesDIT(float* data, int n) noexcept
{
    if (data == nullptr || !isPowerOfTwo(n))
        return;
    for (int h = 1, s = n / 2; h < n; h *= 2, s /= 2) {
        for (int b = 0; b < n; b += 2 * h) {
            for (int i = 0; i < h; ++i) {
                const float theta = static_cast<float>(kTwoPi * (i * s) / n);
                const float c = std::cos(theta);
                const float sn = std::sin(theta);
                float* a = data + 2 * (b + i);
                float* d = data + 2 * (b + i + h);
                // The rotation is by +theta, opposite to the forward stages, and comes before the
                // butterfly because each stage is undone from its end.
                const float tr = d[0] * c - d[1] * sn;
                const float ti = d[0] * sn + d[1] * c;
                d[0] = a[0] - tr;
                d[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

void complexFFT(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    complexFFTStagesDIF(data, n);
    complexBitReverse(data, n);
    scale(data, 2 * n, static_cast<float>(n));
}

void complexIFFT(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    complexBitReverse(data, n);
    complexIFFTStagesDIT(data, n);
}

// Expects the spectrum of m complex values made of even samples (real) and odd samples
// (imaginary). Bins q and m - q give the even part A + iD and the odd part B + iC; F + iG is the
// odd part after its twiddle. Their sum is bin q, and the conjugate of their difference is bin m -
// q.
void realFFTSplit(float* data, int m) noexcept
{
    if (data == nullptr || !isPowerOfTwo(m))
        return;
    const float r0 = data[0], i0 = data[1];
    data[0] = r0 + i0;
    data[1] = r0 - i0;
    const float step = static_cast<float>(kPi / m);
    float theta = step;
    for (int q = 1, r = m - 1; r >= q; ++q, --r, theta += step) {
        float* zq = data + 2 * q;
        float* zr = data + 2 * r;
        const float A = (zq[0] + zr[0]) / 2, B = (zq[1] + zr[1]) / 2;
        const float C = (zr[0] - zq[0]) / 2, D = (zq[1] - zr[1]) / 2;
        const float c = std::cos(theta), s = std::sin(theta);
        const float F = B * c + C * s;
        const float G = C * c - B * s;
        // At q == r both results are the same bin, so it is stored once.
        if (q != r) {
            zq[0] = A + F;
            zq[1] = D + G;
        }
        zr[0] = A - F;
        zr[1] = G - D;
    }
}

// Undoes realFFTSplit, halves included: A + iD is again the even part, while here G + iF is the
// odd part with its twiddle taken off.
void realFFTMerge(float* data, int m) noexcept
{
    if (data == nullptr || !isPowerOfTwo(m))
        return;
    const float a = data[0], b = data[1];
    data[0] = (a + b) / 2;
    data[1] = (a - b) / 2;
    const float step = static_cast<float>(kPi / m);
    float theta = step;
    for (int q = 1, r = m - 1; r >= q; ++q, --r, theta += step) {
        float* zq = data + 2 * q;
        float* zr = data + 2 * r;
        const float A = (zq[0] + zr[0]) / 2, B = (zq[1] + zr[1]) / 2;
        const float C = (zq[0] - zr[0]) / 2, D = (zq[1] - zr[1]) / 2;
        const float c = std::cos(theta), s = std::sin(theta);
        const float F = B * c + C * s;
        const float G = C * c - B * s;
        if (q == r) {
            zq[0] = A - F;
            zq[1] = G - D;
        } else {
            zr[0] = A + F;
            zr[1] = G - D;
            zq[0] = A - F;
            zq[1] = D + G;
        }
    }
}

void realFFTViaComplex(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    const int m = n / 2;
    // The stage functions stand in for complexFFT, which would scale by 1 / m and turn m = 1 away.
    complexFFTStagesDIF(data, m);
    complexBitReverse(data, m);
    realFFTSplit(data, m);
    scale(data, n, static_cast<float>(n));
}

void realIFFTViaComplex(float* data, int n) noexcept
{
    if (!usable(data, n))
        return;
    const int m = n / 2;
    realFFTMerge(data, m);
    complexBitReverse(data, m);
    complexIFFTStagesDIT(data, m);
    // The stages give m times the signal; doubling makes it n times, which the forward division by
    // n cancels.
    for (int i = 0; i < n; ++i)
        data[i] *= 2.0f;
}

int bitReverse(int index, int n) noexcept
{
    int result = 0;
    while (n > 1) {
        result = 2 * result + (index & 1);
        index >>= 1;
        n >>= 1;
    }
    return result;
}

// Reads i from its lowest bit up: w halves with each bit, and set bits add and subtract it in
// turn. For i = 3, m = 4, acc is 2, then 1, w ends at 1, and the result is 2 * 1 + 1 = 3. i = 0
// gives m and not 0, so polyFFT leaves pair 0 out of its walk.
int polyFFTBinIndex(int i, int m) noexcept
{
    int acc = 0, w = m, v = i;
    for (;;) {
        if (v == 0)
            return 2 * acc + w;
        while (v != 0 && (v & 1) == 0) {
            v >>= 1;
            w >>= 1;
        }
        v >>= 1;
        w >>= 1;
        acc += w;
        if (v == 0)
            return 2 * acc - w;
        while (v != 0 && (v & 1) == 0) {
            v >>= 1;
            w >>= 1;
        }
        v >>= 1;
        w >>= 1;
        acc -= w;
    }
}

} // namespace DSP
