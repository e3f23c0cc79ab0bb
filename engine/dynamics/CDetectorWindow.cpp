#include "engine/dynamics/CDetectorWindow.h"

#include "dspvector/DspVector.h"
#include "platform/plat_vector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define DETECTOR_HAVE_SSE2 1
#endif

namespace DSP {

namespace {
// The larger magnitude of the two channels, sample by sample, into out (which may be one of them).
void peaksOf(const float* left, const float* right, float* out, int count) noexcept
{
    int i = 0;
#ifdef DETECTOR_HAVE_SSE2
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= count; i += 4) {
        const __m128 l = _mm_and_ps(_mm_loadu_ps(left + i), magnitude);
        const __m128 r = _mm_and_ps(_mm_loadu_ps(right + i), magnitude);
        _mm_storeu_ps(out + i, _mm_max_ps(r, l)); // l unless r is larger, as std::max(l, r)
    }
#endif
    for (; i < count; ++i)
        out[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
}

} // namespace

CDetectorWindow::~CDetectorWindow()
{
    DSP::freeBuffer(ring_);
}

bool CDetectorWindow::reserve(int maxLength)
{
    maxLength = std::max(maxLength, 1);
    if (maxLength <= capacity_)
        return true;
    float* fresh = DSP::allocBuffer(maxLength);
    if (fresh == nullptr)
        return false;
    if (ring_ != nullptr)
        platVecCopy(ring_, fresh, slots_);
    DSP::freeBuffer(ring_);
    ring_ = fresh;
    capacity_ = maxLength;
    return true;
}

void CDetectorWindow::restart(int n) noexcept
{
    length_ = std::clamp(n, 0, capacity_);
    slots_ = std::max(length_, 1);
    writePos_ = 0;
    platVecZero(ring_, slots_);
}

void CDetectorWindow::resize(int n) noexcept
{
    n = std::clamp(n, 0, capacity_);
    if (n == length_ || ring_ == nullptr)
        return;
    const int slots = std::max(n, 1);
    // Oldest peak first, then keep the newest ones at the end of the new window, written from its start.
    std::rotate(ring_, ring_ + writePos_, ring_ + slots_);
    if (slots < slots_) {
        std::memmove(ring_, ring_ + (slots_ - slots), sizeof(float) * static_cast<size_t>(slots));
    } else if (slots > slots_) {
        std::memmove(ring_ + (slots - slots_), ring_, sizeof(float) * static_cast<size_t>(slots_));
        platVecZero(ring_, slots - slots_);
    }
    length_ = n;
    slots_ = slots;
    writePos_ = 0;
    countdown_ = std::min(countdown_, length_);
}

void CDetectorWindow::clearRing() noexcept
{
    platVecZero(ring_, slots_);
}

void CDetectorWindow::process(const float* left, const float* right, float* out, int count) noexcept
{
    if (count <= 0 || out == nullptr)
        return;
    if (ring_ == nullptr || left == nullptr || right == nullptr) {
        platVecZero(out, count);
        return;
    }
    // The peaks of the block go into out first; out may be one of the inputs, each is read once. Every sample
    // goes through the ring, also in silence, so that the output does not depend on where the blocks are cut: a
    // silent block after sound still holds the maximum until its countdown runs out, as the same samples inside a
    // longer block do.
    peaksOf(left, right, out, count);

    float* const ring = ring_;
    const int slots = slots_;
    const int length = length_;
    int writePos = writePos_;
    int countdown = countdown_;
    float maximum = maximum_;
    int i = 0;
    while (i < count) {
#ifdef DETECTOR_HAVE_SSE2
        // Four samples at once where the maximum cannot expire among them (neither the one held now nor one
        // that a new peak starts) and the ring does not wrap: each output is the maximum before its sample, a
        // running maximum, and the countdown restarts at the last sample above it. Peaks are magnitudes, so the
        // lanes shifted in as zeros change nothing, and the order of the maxima does not matter.
        if (i + 4 <= count && countdown > 4 && length >= 4 && writePos + 4 <= slots && maximum == maximum) {
            const __m128 v = _mm_loadu_ps(out + i);
            if (_mm_movemask_ps(_mm_cmpunord_ps(v, v)) == 0) {
                __m128 upTo = _mm_max_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
                upTo = _mm_max_ps(upTo, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(upTo), 8)));
                const __m128 held = _mm_set1_ps(maximum);
                const __m128 before =
                    _mm_max_ps(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(upTo), 4)), held);
                _mm_storeu_ps(ring + writePos, v);
                _mm_storeu_ps(out + i, before);
                const int above = _mm_movemask_ps(_mm_cmpgt_ps(v, before));
                if (above != 0)
                    countdown = length - (3 - (31 - __builtin_clz(static_cast<unsigned>(above))));
                else
                    countdown -= 4;
                maximum = _mm_cvtss_f32(_mm_max_ps(_mm_shuffle_ps(upTo, upTo, _MM_SHUFFLE(3, 3, 3, 3)), held));
                writePos += 4;
                if (writePos >= slots)
                    writePos = 0;
                i += 4;
                continue;
            }
        }
#endif
        const float v = out[i];
        ring[writePos] = v;
        if (++writePos >= slots)
            writePos = 0;
        if (--countdown <= 0) {
            maximum = DSP::vectorMax(ring, slots);
            countdown = length;
        }
        out[i] = maximum;
        const bool above = v > maximum;
        maximum = above ? v : maximum;
        countdown = above ? length : countdown;
        ++i;
    }
    writePos_ = writePos;
    countdown_ = countdown;
    maximum_ = maximum;
}

} // namespace DSP
