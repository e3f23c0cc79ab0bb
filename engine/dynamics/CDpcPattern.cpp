#include "engine/dynamics/CDpcPattern.h"

#include "core/CoreRenumber.h"
#include "engine/dynamics/DpcKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace DSP {

namespace {

constexpr char kRecordName[] = "data";
constexpr double kMaxStepLength = 1 << 30;
constexpr double kPhaseTolerance = 1e-9; // a billionth of a step: far below a sample at any tempo
constexpr double kStepEnd = 1.0 - kPhaseTolerance; // the phase at which the next step begins
constexpr int kShortestRun = 8; // runs shorter than this go sample by sample
const DpcKernels::Kind kKernelKind = DpcKernels::bestKind();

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

// Samples a step for a tempo, a rate and a note length (0..2), fraction included, at least 1.
double stepLength(float tempo, float sampleRate, int noteLength) noexcept
{
    static constexpr double kBeats[3] = {0.25, 0.5, 1.0};
    const double samples = 60.0 / tempo * sampleRate * kBeats[noteLength];
    return std::clamp(samples, 1.0, kMaxStepLength);
}

// Non-negative remainder of a whole number x by m (1 or more), as an index 0..m-1.
int wrapIndex(double x, int m) noexcept
{
    double r = std::fmod(x, static_cast<double>(m));
    if (r < 0.0)
        r += m;
    return std::clamp(static_cast<int>(r), 0, m - 1);
}

// One sample on: the next step begins on the first sample at or past its place; the part of a sample by which it
// is past stays in the phase, so the steps keep their exact length on average. True when a step began.
inline bool advance(double& phase, double increment, int& index) noexcept
{
    phase += increment;
    if (phase >= kStepEnd) { // the tolerance absorbs the rounding of the sums
        phase = phase >= 2.0 ? 0.0 : std::max(phase - 1.0, 0.0); // steps shorter than a sample start afresh
        index = (index + 1) % CDpcPattern::kStepCount;
        return true;
    }
    return false;
}

// A run of samples whose phases are a progression (phase + j * d, exact), before the step's cross-fade begins
// (fading false) or inside it (fading true): its count (at most limit) and d. The sums inside the run are the
// progression's and begin no new step; the last sample's own sum is left to advance. The samples' tests, monotone
// in the phase, are checked on the last of the run; the estimates before them (by a part in 2^22 below the counts)
// only keep the checks from failing.
inline DpcKernels::Progression runOf(double phase, double increment, int limit, double length, double fadeStart,
                                     double fadePhase, bool fading) noexcept
{
    DpcKernels::Progression run = DpcKernels::progression(phase, increment, length, limit - 1);
    const double d = run.step;
    int& n = run.count;
    if (n == 0)
        return run;
    ++n; // samples: one more than the sums inside the run
    const double toEnd = (kStepEnd - phase) * length * DpcKernels::kBelowOne; // sums before the step's end
    if (toEnd + 1.0 < n)
        n = toEnd > 0.0 ? static_cast<int>(toEnd) + 1 : 1;
    if (!fading) {
        const double toFade = (fadePhase - phase) * length * DpcKernels::kBelowOne; // samples before the fade
        if (toFade < n)
            n = toFade > 0.0 ? static_cast<int>(toFade) + 1 : 0;
    }
    for (int tries = 0; n > 1; ++tries) {
        const double last = phase + (n - 1) * d;
        const bool ends = last >= kStepEnd;
        const bool fades = !fading && last * length >= fadeStart;
        if (!ends && !fades)
            break;
        n = tries < 2 ? n - 1 : 0;
    }
    return run;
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
    return stepLength(tempo_, sampleRate_.load(std::memory_order_relaxed),
                      std::clamp(noteLength_.load(std::memory_order_relaxed), 0, 2));
}

inline const CDpcPattern::Timing& CDpcPattern::timing(int noteLength) noexcept
{
    const float rate = sampleRate_.load(std::memory_order_relaxed);
    if (tempo_ != timing_.tempo || rate != timing_.sampleRate || noteLength != timing_.noteLength) {
        timing_.tempo = tempo_;
        timing_.sampleRate = rate;
        timing_.noteLength = noteLength;
        timing_.length = stepLength(tempo_, rate, noteLength);
        timing_.increment = 1.0 / timing_.length;
        timing_.fadeStart = timing_.length - kCrossfadeSamples;
        timing_.fadePhase = timing_.fadeStart / timing_.length;
    }
    return timing_;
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
    const Timing& t = timing(noteLength);
    const double length = t.length;
    const double increment = t.increment;
    const double fadeStart = t.fadeStart;
    const double fadePhase = t.fadePhase;

    if (resetRequest_.take()) {
        lastBlockLength_ = 0;
        lastSamplePos_ = kNoBlock;
    }
    if (!(std::fabs(samplePos - lastSamplePos_) <= lastBlockLength_))
        resync(ppqPos, noteLength);
    lastBlockLength_ = count;
    lastSamplePos_ = samplePos;

    const float k = polarity_ * strength_ * multiplier_;
    const double shortPhase = kShortestRun * increment; // below it a binade holds fewer than kShortestRun sums

    int index = currentIndex_;
    double phase = phase_;
    int i = 0;
    while (i < count) {
        const float level = levels_[index].load(std::memory_order_relaxed);
        const DpcKernels::Curve curve{level, level - ends_[index].load(std::memory_order_relaxed),
                                      curves_[index].load(std::memory_order_relaxed), k};
        // The samples before the cross-fade: the phase sums taken as progressions where they can be, else one by
        // one (then the curve follows over those samples' phases at once).
        int pending = i;
        bool ended = false;
        while (i < count && !(phase * length >= fadeStart)) {
            if (phase >= shortPhase) {
                const DpcKernels::Progression run =
                    runOf(phase, increment, count - i, length, fadeStart, fadePhase, false);
                if (run.count >= kShortestRun) {
                    if (i > pending)
                        DpcKernels::curveInPlace(kKernelKind, out + pending, i - pending, curve);
                    DpcKernels::curveRun(kKernelKind, out + i, run.count, phase, run.step, curve);
                    i += run.count;
                    pending = i;
                    phase += (run.count - 1) * run.step; // the last sample's phase
                    if (advance(phase, increment, index)) {
                        ended = true;
                        break;
                    }
                    continue;
                }
            }
            out[i] = static_cast<float>(phase);
            ++i;
            if (advance(phase, increment, index)) {
                ended = true;
                break;
            }
        }
        if (i > pending)
            DpcKernels::curveInPlace(kKernelKind, out + pending, i - pending, curve);
        if (ended || i == count)
            continue;
        // The cross-fade: every sample from here to the step's end.
        const DpcKernels::Fade fade{length, fadeStart,
                                    levels_[(index + 1) % kStepCount].load(std::memory_order_relaxed)};
        while (i < count) {
            if (phase >= shortPhase) {
                const DpcKernels::Progression run =
                    runOf(phase, increment, count - i, length, fadeStart, fadePhase, true);
                if (run.count >= kShortestRun) {
                    DpcKernels::fadeRun(kKernelKind, out + i, run.count, phase, run.step, curve, fade);
                    i += run.count;
                    phase += (run.count - 1) * run.step;
                    if (advance(phase, increment, index))
                        break;
                    continue;
                }
            }
            out[i] = DpcKernels::fadeSample(phase, curve, fade);
            ++i;
            if (advance(phase, increment, index))
                break;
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
