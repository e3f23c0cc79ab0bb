/*
 * Transforms real blocks of a power-of-two length to a packed spectrum and back, without scaling.
 * For length n > 2, f[0] to f[n/2] hold the cosine sums and f[n/2 + k] holds the sum of x[m] *
 * sin(2 pi k m / n), the negated imaginary part under the usual negative exponent. Forward
 * reorders the input by bit reversal and merges ever longer sub-transforms; inverse splits them
 * again in the opposite order. Both use buffer_ as scratch from length 8 up, so one object cannot
 * run two transforms at once.
 */
#include "dsp/CRealFFT.h"

#include <cmath>
#include <new>

CRealFFT::BitReversalTable::~BitReversalTable()
{
    delete[] table_;
    table_ = nullptr;
}

// Entry i is i with its nbrBits bits mirrored: for 3 bits, 6 (110) becomes 3 (011). The mapping is
// its own inverse, so forward gathers and inverse scatters through the same table.
bool CRealFFT::BitReversalTable::build(int nbrBits)
{
    const int count = 1 << nbrBits;
    table_ = new (std::nothrow) int32_t[count];
    if (table_ == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        int r = 0;
        for (int b = 0; b < nbrBits; ++b)
            r |= ((i >> b) & 1) << (nbrBits - 1 - b);
        table_[i] = r;
    }
    return true;
}

CRealFFT::CosineTable::~CosineTable()
{
    delete[] table_;
    table_ = nullptr;
}

bool CRealFFT::CosineTable::build(int nbrBits)
{
    // Lengths up to 8 run no general pass, so they need no table and the null pointer counts as
    // success.
    if (nbrBits <= 3)
        return true;
    table_ = new (std::nothrow) float[(1 << (nbrBits - 1)) - 4];
    if (table_ == nullptr)
        return false;
    for (int level = 3; level < nbrBits; ++level) {
        // The levels lie end to end: level 3 takes entries 0 to 3, level 4 entries 4 to 11, level
        // 5 entries 12 to 27. That is why the total is 2^(nbrBits - 1) - 4.
        float* seg = table_ + ((1 << (level - 1)) - 4);
        const int count = 1 << (level - 1);
        const double step = 3.14159265358979323846 / (1 << level);
        for (int j = 0; j < count; ++j)
            seg[j] = static_cast<float>(std::cos(j * step));
    }
    return true;
}

CRealFFT::CRealFFT(int32_t length) : length_(length)
{
    if (length < 1 || (length & (length - 1)) != 0)
        return;
    while ((1 << _nbr_bits) < length)
        ++_nbr_bits;
    if (!bitReversal_.build(_nbr_bits) || !cosTable_.build(_nbr_bits))
        return;
    // Lengths 1, 2 and 4 are computed directly and need no scratch.
    if (_nbr_bits > 2) {
        buffer_ = new (std::nothrow) float[length];
        if (buffer_ == nullptr)
            return;
    }
    // Reached only when every allocation succeeded. After any earlier return the transforms and
    // normalize do nothing.
    valid_ = true;
}

CRealFFT::~CRealFFT()
{
    delete[] buffer_;
}

// Merges pairs of packed spectra of length c = 2^k, s1 from the even and s2 from the odd samples,
// into one of length 2c. Source and target must differ, because each step writes places that later
// steps still read.
void CRealFFT::forwardPass(const float* s, float* t, int k) const noexcept
{
    const int n = length_;
    const int c = 1 << k;
    const int h = c / 2;
    const float* cosines = cosTable_.segment(k);
    for (int i = 0; i < n; i += 2 * c) {
        const float* s1 = s + i;
        const float* s2 = s1 + c;
        float* t1 = t + i;
        float* t2 = t1 + c;
        t1[0] = s1[0] + s2[0];
        t2[0] = s1[0] - s2[0];
        // At this bin the angle is pi / 2, so the cosine is 0 and the sine is 1: the even half
        // alone gives the cosine sum and the odd half alone the sine sum.
        t1[h] = s1[h];
        t2[h] = s2[h];
        for (int j = 1; j < h; ++j) {
            const float cs = cosines[j];
            // The sine comes from the same table, since sin(j pi / c) = cos((h - j) pi / c).
            const float sn = cosines[h - j];
            const float v = s2[j] * cs - s2[h + j] * sn;
            t1[j] = s1[j] + v;
            t1[c - j] = s1[j] - v;
            const float w = s2[h + j] * cs + s2[j] * sn;
            t2[j] = w + s1[h + j];
            t2[c - j] = w - s1[h + j];
        }
    }
}

// Undoes forwardPass at the same k but returns twice its input. The sums and differences double by
// themselves, so the middle bins, which forwardPass merely copied, are multiplied by 2 to match.
void CRealFFT::inversePass(const float* s, float* t, int k) const noexcept
{
    const int n = length_;
    const int c = 1 << k;
    const int h = c / 2;
    const float* cosines = cosTable_.segment(k);
    for (int i = 0; i < n; i += 2 * c) {
        const float* s1 = s + i;
        const float* s2 = s1 + c;
        float* t1 = t + i;
        float* t2 = t1 + c;
        t1[0] = s1[0] + s2[0];
        t2[0] = s1[0] - s2[0];
        t1[h] = 2.0f * s1[h];
        t2[h] = 2.0f * s2[h];
        for (int j = 1; j < h; ++j) {
            const float cs = cosines[j];
            const float sn = cosines[h - j];
            t1[j] = s1[j] + s1[c - j];
            t1[h + j] = s2[j] - s2[c - j];
            const float vr = s1[j] - s1[c - j];
            const float vi = s2[j] + s2[c - j];
            t2[j] = vr * cs + vi * sn;
            t2[h + j] = vi * cs - vr * sn;
        }
    }
}

void CRealFFT::forward(float* f, const float* x) noexcept
{
    // f and x must be different arrays: the input is read in bit-reversed order while results are
    // already being written.
    if (!valid_ || f == nullptr || x == nullptr || f == x)
        return;
    const int n = length_;
    if (_nbr_bits == 0) {
        f[0] = x[0];
        return;
    }
    if (_nbr_bits == 1) {
        f[0] = x[0] + x[1];
        f[1] = x[0] - x[1];
        return;
    }
    if (_nbr_bits == 2) {
        f[1] = x[0] - x[2];
        f[3] = x[1] - x[3];
        const float b = x[0] + x[2];
        const float c = x[1] + x[3];
        f[0] = b + c;
        f[2] = b - c;
        return;
    }
    // The passes alternate between f and the buffer and end in f.
    float* d = (_nbr_bits & 1) != 0 ? buffer_ : f;
    // For length 1024 (10 bits) d is f and e the buffer. The seven passes from k = 3 to 9 write f
    // first and alternate, so the last one writes f again.
    float* e = d == f ? buffer_ : f;
    const int32_t* rev = bitReversal_.data();
    // Combines the first two merge levels. Each group of four becomes a packed spectrum in the
    // layout of the length 4 case above.
    for (int i = 0; i < n; i += 4) {
        const float a0 = x[rev[i]], a1 = x[rev[i + 1]], a2 = x[rev[i + 2]], a3 = x[rev[i + 3]];
        d[i + 1] = a0 - a1;
        d[i + 3] = a2 - a3;
        d[i] = (a0 + a1) + (a2 + a3);
        d[i + 2] = (a0 + a1) - (a2 + a3);
    }
    // The merge of forwardPass at k = 2, written out because j = 1 is the only inner index and its
    // cosine and sine are equal.
    for (int i = 0; i < n; i += 8) {
        e[i] = d[i] + d[i + 4];
        e[i + 4] = d[i] - d[i + 4];
        e[i + 2] = d[i + 2];
        e[i + 6] = d[i + 6];
        float v = (d[i + 5] - d[i + 7]) * sqrt2Half_;
        e[i + 1] = d[i + 1] + v;
        e[i + 3] = d[i + 1] - v;
        v = (d[i + 5] + d[i + 7]) * sqrt2Half_;
        e[i + 5] = v + d[i + 3];
        e[i + 7] = v - d[i + 3];
    }
    float* s = e;
    float* t = d;
    for (int k = 3; k < _nbr_bits; ++k) {
        forwardPass(s, t, k);
        float* swap = s;
        s = t;
        t = swap;
    }
}

// The result is length times the signal. For 1, 2, 3, 4 forward gives 10, -2, -2, -2, and inverse
// returns 4, 8, 12, 16 until normalize divides by 4.
void CRealFFT::inverse(const float* f, float* x) noexcept
{
    if (!valid_ || f == nullptr || x == nullptr || f == x)
        return;
    const int n = length_;
    if (_nbr_bits == 0) {
        x[0] = f[0];
        return;
    }
    if (_nbr_bits == 1) {
        x[0] = f[0] + f[1];
        x[1] = f[0] - f[1];
        return;
    }
    if (_nbr_bits == 2) {
        x[0] = (f[0] + f[2]) + 2.0f * f[1];
        x[2] = (f[0] + f[2]) - 2.0f * f[1];
        x[1] = (f[0] - f[2]) + 2.0f * f[3];
        x[3] = (f[0] - f[2]) - 2.0f * f[3];
        return;
    }
    // The passes undo the forward ones in reverse order; the last of them writes x, the third-and-second pass
    // undone writes the buffer, and the first pass undone scatters into x.
    const float* v = f;
    const int passes = _nbr_bits - 3;
    for (int p = 0; p < passes; ++p) {
        // Counting from the last pass makes that one land in x and keeps source and target apart;
        // f itself is never written. Length 32 has two passes: f to buffer, then buffer to x.
        float* t = ((passes - 1 - p) % 2 == 0) ? x : buffer_;
        inversePass(v, t, _nbr_bits - 1 - p);
        v = t;
    }
    float* q = buffer_;
    for (int i = 0; i < n; i += 8) {
        const float a = v[i + 1] - v[i + 3];
        const float b = v[i + 5] + v[i + 7];
        const float r0 = v[i] + v[i + 4];
        const float r4 = v[i] - v[i + 4];
        const float r2 = 2.0f * v[i + 2];
        const float r6 = 2.0f * v[i + 6];
        const float r1 = v[i + 1] + v[i + 3];
        const float r3 = v[i + 5] - v[i + 7];
        q[i] = r0;
        q[i + 4] = r4;
        q[i + 2] = r2;
        q[i + 6] = r6;
        q[i + 1] = r1;
        q[i + 3] = r3;
        q[i + 5] = (a + b) * sqrt2Half_;
        q[i + 7] = (b - a) * sqrt2Half_;
    }
    const int32_t* rev = bitReversal_.data();
    // Undoes the first two levels and puts each sample back in its original place. Reading from
    // the buffer is essential here, as the scattered writes to x would overwrite values still
    // needed.
    for (int i = 0; i < n; i += 4) {
        const float g = q[i] + q[i + 2];
        const float d = q[i] - q[i + 2];
        x[rev[i]] = g + 2.0f * q[i + 1];
        x[rev[i + 1]] = g - 2.0f * q[i + 1];
        x[rev[i + 2]] = d + 2.0f * q[i + 3];
        x[rev[i + 3]] = d - 2.0f * q[i + 3];
    }
}

void CRealFFT::normalize(float* x) const noexcept
{
    if (!valid_ || x == nullptr)
        return;
    const float factor = 1.0f / static_cast<float>(length_);
    for (int i = length_ - 1; i >= 0; --i)
        x[i] *= factor;
}
