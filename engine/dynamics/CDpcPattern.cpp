#include "engine/dynamics/CDpcPattern.h"

#include "CORE/CoreRenumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define DPC_HAVE_SSE2 1
#endif

namespace DSP {

namespace {

constexpr char kRecordName[] = "data";
constexpr float kPi = 3.14159265358979f;
constexpr double kMaxStepLength = 1 << 30;
constexpr double kPhaseTolerance = 1e-9; // a billionth of a step: far below a sample at any tempo

void putLE32(uint8_t* at, uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getLE32(const uint8_t* at) noexcept
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void putFloat(uint8_t* at, float value) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putLE32(at, bits);
}

float getFloat(const uint8_t* at) noexcept
{
    const uint32_t bits = getLE32(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Non-negative remainder of a whole number x by m (1 or more), as an index 0..m-1.
int wrapIndex(double x, int m) noexcept
{
    double r = std::fmod(x, static_cast<double>(m));
    if (r < 0.0)
        r += m;
    return std::clamp(static_cast<int>(r), 0, m - 1);
}

// cos t for t in 0..pi, as a polynomial in t^2.
float cosine(float t) noexcept
{
    const float t2 = t * t;
    return ((((-2.605e-7f * t2 + 2.47609e-5f) * t2 - 0.0013888397f) * t2 + 0.04166664f) * t2 - 0.5f) * t2 + 1.0f;
}

// Where the curve of a step is at r (0..1): from 0 toward 1, bent by c (-1..1), in its two forms.
inline float shapeBelowZero(float r, float c) noexcept
{
    return (1.0f - c) * r / (1.0f - c * r);
}

inline float shapeFromZero(float r, float c) noexcept
{
    return 1.0f - (1.0f - r) * (c + 1.0f) / ((1.0f - r) * c + 1.0f);
}

inline float curveShape(float r, float c) noexcept
{
    return c < 0.0f ? shapeBelowZero(r, c) : shapeFromZero(r, c);
}

// A pattern value scaled by k into a gain: -2..2 maps to 0..3, a value that is not a number to 1.
inline float gainOf(float value, float k) noexcept
{
    float u = value * k;
    const float bound = u > 0.0f ? 2.0f : (u < 0.0f ? -2.0f : 0.0f);
    u = std::fabs(u) <= 2.0f ? u : bound; // also maps a value that is not a number to 0
    return u >= 0.0f ? u + 1.0f : u * 0.5f + 1.0f;
}

// The gains of a run of samples of one step, in place of their phases. Four at a time with the same single
// precision operations in the same order as gainOf and the curve's two forms, so every gain is the same.
void shapeRun(float* x, int n, const CDpcPattern::Step& step, float k) noexcept
{
    const float level = step.level;
    const float span = step.level - step.end;
    const float c = step.curve;
    int i = 0;
#ifdef DPC_HAVE_SSE2
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 vc = _mm_set1_ps(c);
    const __m128 vLevel = _mm_set1_ps(level);
    const __m128 vSpan = _mm_set1_ps(span);
    const __m128 vk = _mm_set1_ps(k);
    const __m128 oneMinusC = _mm_sub_ps(one, vc);
    const __m128 cPlusOne = _mm_add_ps(vc, one);
    const bool below = c < 0.0f;
    for (; i + 4 <= n; i += 4) {
        const __m128 r = _mm_loadu_ps(x + i);
        __m128 shape;
        if (below) {
            shape = _mm_div_ps(_mm_mul_ps(oneMinusC, r), _mm_sub_ps(one, _mm_mul_ps(vc, r)));
        } else {
            const __m128 rest = _mm_sub_ps(one, r);
            shape = _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(rest, cPlusOne), _mm_add_ps(_mm_mul_ps(rest, vc), one)));
        }
        __m128 u = _mm_mul_ps(_mm_sub_ps(vLevel, _mm_mul_ps(vSpan, shape)), vk);
        const __m128 bound = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(u, zero), two),
                                       _mm_and_ps(_mm_cmplt_ps(u, zero), _mm_sub_ps(zero, two)));
        const __m128 inside = _mm_cmple_ps(_mm_and_ps(u, magnitude), two); // false for a value that is not a number
        u = _mm_or_ps(_mm_and_ps(inside, u), _mm_andnot_ps(inside, bound));
        const __m128 rising = _mm_cmpge_ps(u, zero);
        const __m128 gain = _mm_or_ps(_mm_and_ps(rising, _mm_add_ps(u, one)),
                                      _mm_andnot_ps(rising, _mm_add_ps(_mm_mul_ps(u, half), one)));
        _mm_storeu_ps(x + i, gain);
    }
#endif
    for (; i < n; ++i)
        x[i] = gainOf(level - span * curveShape(x[i], c), k);
}

// The gain of one sample in a step's cross-fade: the curve blended along a raised cosine into the level at which
// the next step starts; the argument stays within 0..pi whatever the step length.
float fadeSample(const CDpcPattern::Step& step, float nextLevel, double phase, double length, double fadeStart,
                 float k) noexcept
{
    float value = step.level - (step.level - step.end) * curveShape(static_cast<float>(phase), step.curve);
    const double into = phase * length;
    const float t = std::min(static_cast<float>((into - fadeStart) / CDpcPattern::kCrossfadeSamples), 1.0f) * kPi;
    const float fade = std::min(0.5f - 0.5f * cosine(t), 1.0f);
    value -= (value - nextLevel) * fade;
    return gainOf(value, k);
}

// One sample on: the next step begins on the first sample at or past its place; the part of a sample by which it
// is past stays in the phase, so the steps keep their exact length on average. True when a step began.
inline bool advance(double& phase, double increment, int& index) noexcept
{
    phase += increment;
    if (phase >= 1.0 - kPhaseTolerance) { // the tolerance absorbs the rounding of the sums
        phase = phase >= 2.0 ? 0.0 : std::max(phase - 1.0, 0.0); // steps shorter than a sample start afresh
        index = (index + 1) % CDpcPattern::kStepCount;
        return true;
    }
    return false;
}

} // namespace

CDpcPattern::CDpcPattern()
{
    for (int i = 0; i < kStepCount; ++i) {
        levels_[i].store(0.0f, std::memory_order_relaxed);
        curves_[i].store(0.0f, std::memory_order_relaxed);
        ends_[i].store(0.0f, std::memory_order_relaxed);
    }
}

CDpcPattern::~CDpcPattern() = default;

bool CDpcPattern::setTempo(float bpm) noexcept
{
    if (!std::isfinite(bpm) || bpm <= 0.0f)
        return false;
    tempo_ = bpm;
    return true;
}

bool CDpcPattern::setSampleRate(float fs) noexcept
{
    if (!std::isfinite(fs) || fs <= 0.0f)
        return false;
    sampleRate_.store(fs, std::memory_order_relaxed);
    return true;
}

bool CDpcPattern::setNoteLength(int index) noexcept
{
    if (index < 0 || index > 2)
        return false;
    noteLength_.store(index, std::memory_order_relaxed);
    resetPosition();
    return true;
}

void CDpcPattern::setStrength(float value) noexcept
{
    if (std::isfinite(value))
        strength_ = value;
}

void CDpcPattern::setMultiplier(float value) noexcept
{
    if (std::isfinite(value))
        multiplier_ = value;
}

void CDpcPattern::resetPosition() noexcept
{
    resetRequest_.post();
}

double CDpcPattern::getStepLength() const noexcept
{
    static constexpr double kBeats[3] = {0.25, 0.5, 1.0};
    const int noteLength = std::clamp(noteLength_.load(std::memory_order_relaxed), 0, 2);
    const double samples = 60.0 / tempo_ * sampleRate_.load(std::memory_order_relaxed) * kBeats[noteLength];
    return std::clamp(samples, 1.0, kMaxStepLength);
}

bool CDpcPattern::setStep(int index, float level, float curve, float end) noexcept
{
    if (index < 0 || index >= kStepCount || !std::isfinite(level) || !std::isfinite(curve) || !std::isfinite(end))
        return false;
    levels_[index].store(level, std::memory_order_relaxed);
    curves_[index].store(curve, std::memory_order_relaxed);
    ends_[index].store(end, std::memory_order_relaxed);
    return true;
}

CDpcPattern::Step CDpcPattern::getStep(int index) const noexcept
{
    Step step;
    if (index >= 0 && index < kStepCount) {
        step.level = levels_[index].load(std::memory_order_relaxed);
        step.curve = curves_[index].load(std::memory_order_relaxed);
        step.end = ends_[index].load(std::memory_order_relaxed);
    }
    return step;
}

void CDpcPattern::resync(double ppqPos, int noteLength) noexcept
{
    if (!std::isfinite(ppqPos))
        ppqPos = 0.0;
    // Whole and fractional beats, measured from below also before the song start (pre-roll), so that negative
    // positions continue the pattern grid into 0.
    double whole = std::floor(ppqPos);
    double fraction = ppqPos - whole;
    if (!(fraction < 1.0)) { // a tiny negative position rounds up to the next beat
        whole += 1.0;
        fraction = 0.0;
    }
    fraction = std::max(fraction, 0.0);

    int step = 0;
    double phase = 0.0;
    switch (noteLength) {
    case 2:
        step = wrapIndex(whole, 4);
        phase = fraction;
        break;
    case 1:
        step = 2 * wrapIndex(whole, 2) + (fraction >= 0.5 ? 1 : 0);
        phase = 2.0 * fraction - std::floor(2.0 * fraction);
        break;
    default:
        step = std::min(static_cast<int>(4.0 * fraction), 3);
        phase = 4.0 * fraction - std::floor(4.0 * fraction);
        break;
    }
    currentIndex_ = step;
    phase_ = phase;
}

void CDpcPattern::process(float* out, int count, double samplePos, double ppqPos) noexcept
{
    if (out == nullptr || count <= 0)
        return;
    const int noteLength = std::clamp(noteLength_.load(std::memory_order_relaxed), 0, 2);
    const double length = getStepLength();
    const double increment = 1.0 / length;
    const double fadeStart = length - kCrossfadeSamples; // samples into a step where its cross-fade begins

    if (resetRequest_.take()) {
        lastBlockLength_ = 0;
        lastSamplePos_ = -111.0;
    }
    if (!(std::fabs(samplePos - lastSamplePos_) <= lastBlockLength_))
        resync(ppqPos, noteLength);
    lastBlockLength_ = count;
    lastSamplePos_ = samplePos;

    Step steps[kStepCount];
    for (int s = 0; s < kStepCount; ++s) {
        steps[s].level = levels_[s].load(std::memory_order_relaxed);
        steps[s].curve = curves_[s].load(std::memory_order_relaxed);
        steps[s].end = ends_[s].load(std::memory_order_relaxed);
    }
    const float k = polarity_ * strength_ * multiplier_;

    int index = currentIndex_;
    double phase = phase_;
    int i = 0;
    while (i < count) {
        // A run of samples inside one step and before its cross-fade: the phases first (a sum carried from
        // sample to sample), then the curve over the whole run, free of that chain.
        const Step& step = steps[index];
        const int runStart = i;
        bool fading = false;
        while (i < count) {
            if (phase * length >= fadeStart) {
                fading = true;
                break;
            }
            out[i] = static_cast<float>(phase);
            ++i;
            if (advance(phase, increment, index))
                break;
        }
        shapeRun(out + runStart, i - runStart, step, k);
        if (fading) {
            out[i] = fadeSample(step, steps[(index + 1) % kStepCount].level, phase, length, fadeStart, k);
            ++i;
            advance(phase, increment, index);
        }
    }
    currentIndex_ = index;
    phase_ = phase;
    position_.store(static_cast<float>((index + phase) * 0.25), std::memory_order_relaxed);
}

void CDpcPattern::makeIdent(char* out) const noexcept
{
    const char tag[5] = {static_cast<char>(tag_ >> 24), static_cast<char>(tag_ >> 16), static_cast<char>(tag_ >> 8),
                         static_cast<char>(tag_), 0};
    std::snprintf(out, 24, "enckey%s", tag);
}

int CDpcPattern::saveChunk(void** out)
{
    if (out == nullptr)
        return 0;
    uint8_t record[kRecordSize];
    putLE32(record, static_cast<uint32_t>(getNoteLength()));
    for (int s = 0; s < kStepCount; ++s) {
        const Step step = getStep(s);
        putFloat(record + 4 + 12 * s, step.level);
        putFloat(record + 8 + 12 * s, step.curve);
        putFloat(record + 12 + 12 * s, step.end);
    }
    char ident[24];
    makeIdent(ident);
    chunk_.clear();
    chunk_.setIdent(ident);
    chunk_.setCompression(true);
    chunk_.addChunk(kRecordName, record, kRecordSize);
    *out = nullptr;
    return chunk_.build(out);
}

bool CDpcPattern::loadChunk(const void* data, int size, int bandNumber)
{
    chunk_.clear();
    if (data == nullptr || size <= 0)
        return false;
    char ident[24];
    makeIdent(ident);

    void* found = nullptr;
    int foundSize = 0;
    if (bandNumber <= 0) {
        chunk_.setIdent(ident);
        if (chunk_.load(data, size) == Norix::CPresetChunk::kLoadOk)
            foundSize = chunk_.findChunk(kRecordName, &found);
    } else {
        // A pattern saved from any band: try the idents of bands 1 to 4.
        for (int band = 1; band <= 4 && found == nullptr; ++band) {
            const bool renumbered = Core::replaceFirstNumber(ident, band) != nullptr;
            chunk_.setIdent(ident);
            if (chunk_.load(data, size) == Norix::CPresetChunk::kLoadOk)
                foundSize = chunk_.findChunk(kRecordName, &found);
            if (!renumbered)
                break; // an ident without a band number has no other variants
        }
    }
    if (found == nullptr || foundSize < kRecordSize)
        return false;

    const uint8_t* record = static_cast<const uint8_t*>(found);
    Step steps[kStepCount];
    for (int s = 0; s < kStepCount; ++s) {
        steps[s].level = getFloat(record + 4 + 12 * s);
        steps[s].curve = getFloat(record + 8 + 12 * s);
        steps[s].end = getFloat(record + 12 + 12 * s);
        if (!std::isfinite(steps[s].level) || !std::isfinite(steps[s].curve) || !std::isfinite(steps[s].end))
            return false;
    }
    for (int s = 0; s < kStepCount; ++s)
        setStep(s, steps[s].level, steps[s].curve, steps[s].end);
    resetPosition();
    const int32_t noteLength = static_cast<int32_t>(getLE32(record));
    if (noteLength >= 0 && noteLength <= 2)
        setNoteLength(noteLength);
    return true;
}

} // namespace DSP
