// Real FFT object for one power-of-two length, with its bit-reversal and cosine tables and a work buffer built up
// front, so that its transforms allocate nothing.
//
// Spectrum layout (n = length, X(k) = sum over t of x[t] e^(-2 pi i k t / n)): f[k] = Re X(k) for k = 0 .. n/2,
// f[n/2 + k] = -Im X(k) for k = 1 .. n/2 - 1. Nothing is scaled: inverse gives the signal times n, normalize
// divides by n.
//
// One object serves one thread at a time (the transforms share the work buffer).
#pragma once

#include <cstdint>

class CRealFFT {
public:
    // [main thread] length must be a power of two, 1 or more; any other length, or memory running out, leaves an
    // object that is not valid, whose operations change nothing.
    explicit CRealFFT(int32_t length);
    ~CRealFFT();
    CRealFFT(const CRealFFT&) = delete;
    CRealFFT& operator=(const CRealFFT&) = delete;

    bool isValid() const noexcept { return valid_; }
    int32_t length() const noexcept { return length_; }

    // [any thread] Spectrum of the n samples x into f; f and x must be different arrays.
    void forward(float* f, const float* x) noexcept;
    // [any thread] The n samples whose spectrum is f, times n, into x; the arrays must be different.
    void inverse(const float* f, float* x) noexcept;
    // [any thread] x[i] *= 1/n.
    void normalize(float* x) const noexcept;

    // Owner of the table of reversed indices: entry i is i with its _nbr_bits low bits reversed.
    class BitReversalTable {
    public:
        BitReversalTable() = default;
        ~BitReversalTable();
        BitReversalTable(const BitReversalTable&) = delete;
        BitReversalTable& operator=(const BitReversalTable&) = delete;
        bool build(int nbrBits);
        const int32_t* data() const noexcept { return table_; }

    private:
        int32_t* table_ = nullptr;
    };

    // Owner of the cosine table: one segment per level L = 3 .. _nbr_bits - 1, starting at 2^(L-1) - 4, holding
    // cos(j pi / 2^L) for j < 2^(L-1); sin(j pi / 2^L) is the entry 2^(L-1) - j of the same segment.
    class CosineTable {
    public:
        CosineTable() = default;
        ~CosineTable();
        CosineTable(const CosineTable&) = delete;
        CosineTable& operator=(const CosineTable&) = delete;
        bool build(int nbrBits);
        const float* segment(int level) const noexcept { return table_ + ((1 << (level - 1)) - 4); }

    private:
        float* table_ = nullptr;
    };

private:
    void forwardPass(const float* s, float* t, int k) const noexcept;
    void inversePass(const float* s, float* t, int k) const noexcept;

    // Tables, built once by the constructor.
    BitReversalTable bitReversal_;
    CosineTable cosTable_;
    float sqrt2Half_ = 0.70710677f;
    // Settings.
    int32_t length_ = 0;
    int32_t _nbr_bits = 0;
    bool valid_ = false;
    // Scratch of the transforms: n floats when _nbr_bits > 2, otherwise null.
    float* buffer_ = nullptr;
};
