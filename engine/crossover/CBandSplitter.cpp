#include "engine/crossover/CBandSplitter.h"

#include "framework/CProperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace DSP {

// Marks a change of what captureWishes reads, from its start to its end (any thread; never waits).
class CBandSplitter::WishWrite {
public:
    explicit WishWrite(CBandSplitter& splitter) noexcept : splitter_(splitter)
    {
        // Both counts are read-modify-writes that acquire: see captureWishes.
        splitter_.wishWriters_.fetch_add(1, std::memory_order_acq_rel);
        splitter_.wishWrites_.fetch_add(1, std::memory_order_acq_rel);
    }
    ~WishWrite() { splitter_.wishWriters_.fetch_sub(1, std::memory_order_release); }
    WishWrite(const WishWrite&) = delete;
    WishWrite& operator=(const WishWrite&) = delete;

private:
    CBandSplitter& splitter_;
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kMinRange = CBandSplitter::kOpenMin;
constexpr float kMaxRange = CBandSplitter::kOpenMax;
// Passes of the limits update at most. Values settle in two passes (a move pushes the next split, which pulls
// the first back by a rounding step at most) and a third finds nothing to move; the rest is a safety margin.
constexpr int kLimitPasses = 8;
// The lowest split's floor, the top of the highest split, and the top of a split with a split above it.
constexpr double kLowest = CBandSplitter::kLowestSplit;
constexpr double kHighest = CBandSplitter::kHighestSplit;
constexpr double kBelowHighest = 10500.0;

bool validIndex(int32_t index)
{
    return index >= 0 && index < CBandSplitter::kMaxBands;
}

double clampSplit(double v)
{
    return std::clamp(v, kLowest, kHighest);
}

// The splits a band count spaces: 0 .. usedSplits - 1.
int usedSplits(int32_t count)
{
    return count >= 2 && count <= 4 ? count - 1 : 0;
}

// The spacing of the splits. Each split stays at least 4/3 times the split below it and at most 3/4 times the
// split above it (the neighbours taken as limited to 50..14000 Hz), the lowest never below 50 Hz, a split with a
// neighbour above never above 10500 Hz and the highest never above 14000 Hz. The factor is 0.3333333 with three
// bands and 0.333333 with four.
//
// The lowest value split i (1 or 2) may take above the split below it.
double lowestAbove(int32_t count, double below)
{
    const double l = clampSplit(below);
    return l + (count == 3 ? 0.3333333 : 0.333333) * l;
}

// The highest value split i (0 or 1) may take below the split above it.
double highestBelow(int32_t count, int32_t i, double above)
{
    const double m = clampSplit(above);
    if (count == 4 && i == 1)
        return std::min(kBelowHighest, m - 0.25 * m); // no floor of 50 here
    return std::min(kBelowHighest, std::max(kLowest, m - 0.25 * m));
}

struct SplitRange {
    float lo, hi;
};

// The range of split i derived from the values of its neighbours. A minimum that lies above the maximum (splits
// crowded together, where 4/3 and 3/4 of each other do not meet exactly) is taken as that maximum: the range
// never runs backwards, so no range pushes a value back and forth between its neighbours.
SplitRange rangeOf(int32_t count, int32_t i, const float e[3])
{
    const int used = usedSplits(count);
    const double lo = i == 0 ? kLowest : lowestAbove(count, e[i - 1]);
    const double hi = i == used - 1 ? kHighest : highestBelow(count, i, e[i + 1]);
    return {static_cast<float>(std::min(lo, hi)), static_cast<float>(hi)};
}

float clampInto(float x, SplitRange r)
{
    return x < r.lo ? r.lo : (x > r.hi ? r.hi : x);
}

// Ranges derived from the values as they stand at each pass, the values clamped into them, until a pass moves
// nothing: the values then lie in the ranges derived from them, whatever way they came there.
void settleSplits(int32_t count, float e[3])
{
    const int used = usedSplits(count);
    for (int pass = 0; pass < kLimitPasses; ++pass) {
        SplitRange r[3] = {};
        for (int i = 0; i < used; ++i)
            r[i] = rangeOf(count, i, e);
        bool moved = false;
        for (int i = 0; i < used; ++i) {
            const float v = clampInto(e[i], r[i]);
            moved = moved || v != e[i];
            e[i] = v;
        }
        if (!moved)
            break;
    }
}

// Whether split i - 1 and split i keep the spacing both ways, as the ranges derive it.
bool spacedPair(int32_t count, int32_t i, float below, float above)
{
    return static_cast<double>(above) >= static_cast<double>(static_cast<float>(lowestAbove(count, below))) &&
           static_cast<double>(below) <= static_cast<double>(static_cast<float>(highestBelow(count, i - 1, above)));
}

// The least value split i may take above the split below it at below, and the greatest value split i may take
// below the split above it at above, both ways as the ranges derive them (a rounding step beyond the factors
// where 4/3 and 3/4 of each other do not meet exactly).
float raisedAbove(int32_t count, int32_t i, float below)
{
    float v = static_cast<float>(lowestAbove(count, below));
    for (int step = 0; step < 64 && !spacedPair(count, i, below, v) && v < kHighest; ++step)
        v = std::nextafter(v, std::numeric_limits<float>::infinity());
    return v;
}

float loweredBelow(int32_t count, int32_t i, float above)
{
    float v = static_cast<float>(highestBelow(count, i, above));
    for (int step = 0; step < 64 && !spacedPair(count, i + 1, v, above) && v > kLowest; ++step)
        v = std::nextafter(v, -std::numeric_limits<float>::infinity());
    return v;
}

// The splits for wishes e, the wish of the split given last standing first: each split in turn, the latest
// first, takes its wish within the room the splits placed before it leave (and the room the splits between need),
// so that a split moves aside only as far as the spacing needs, and only for splits given after it. Then settled,
// so that the values lie in the ranges derived from them (a rounding step at most).
void placeByAge(int32_t count, const uint32_t age[3], float e[3])
{
    const int used = usedSplits(count);
    // The latest first, ties low to high (sorted in place: this runs on the audio thread too).
    int order[3] = {0, 1, 2};
    for (int i = 1; i < used; ++i)
        for (int j = i; j > 0 && age[order[j]] > age[order[j - 1]]; --j)
            std::swap(order[j], order[j - 1]);
    bool placed[3] = {false, false, false};
    for (int k = 0; k < used; ++k) {
        const int q = order[k];
        // Room from below: the nearest placed split below, or the lowest split's floor.
        int b = q - 1;
        while (b >= 0 && !placed[b])
            --b;
        float lo = b >= 0 ? e[b] : static_cast<float>(kLowest);
        for (int i = b + 1; i <= q; ++i)
            if (i > 0)
                lo = raisedAbove(count, i, lo);
        // Room from above: the nearest placed split above, or the highest split's top.
        int a = q + 1;
        while (a < used && !placed[a])
            ++a;
        float hi = a < used ? e[a] : static_cast<float>(kHighest);
        for (int i = a - 1; i >= q; --i)
            if (i < used - 1)
                hi = loweredBelow(count, i, hi);
        e[q] = clampInto(e[q], {std::min(lo, hi), hi});
        placed[q] = true;
    }
    settleSplits(count, e);
}

// A host's value of a split and its age in one word: the frequency's bits low, the age high.
uint64_t packHostSplit(float hz, uint32_t age) noexcept
{
    uint32_t bits = 0;
    std::memcpy(&bits, &hz, sizeof bits);
    return (static_cast<uint64_t>(age) << 32) | bits;
}

float hostSplitOf(uint64_t packed) noexcept
{
    const uint32_t bits = static_cast<uint32_t>(packed);
    float hz = 0.0f;
    std::memcpy(&hz, &bits, sizeof hz);
    return hz;
}

uint32_t hostAgeOf(uint64_t packed) noexcept
{
    return static_cast<uint32_t>(packed >> 32);
}

// Whether two host values of a split name the same frequency.
bool sameFrequency(double value, double hz) noexcept
{
    return std::fabs(value - hz) <= CBandSplitter::kSameFrequency * std::max(std::fabs(hz), 1.0);
}

void zero(float* out, int32_t count) noexcept
{
    if (count > 0)
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(count));
}

void copy(float* out, const float* in, int32_t count) noexcept
{
    if (count > 0)
        std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
}

} // namespace

CBandSplitter::CBandSplitter()
{
    const float initial[kMaxBands] = {350.0f, 350.0f, 350.0f, 22050.0f};
    for (int32_t i = 0; i < kMaxBands; ++i) {
        frequencies[i].store(initial[i]);
        bandGains[i].store(1.0f);
        bandEnables[i].store(1.0f);
    }
    for (std::atomic<uint64_t>& split : hostSplits_)
        split.store(packHostSplit(initial[0], 0));
    for (int i = 0; i < 3; ++i)
        forgetShown(i);
    // Nothing processes yet: design and clear here.
    designFilters();
}

CBandSplitter::~CBandSplitter() = default;

void CBandSplitter::setSampleRate(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    sampleRate.store(rate, std::memory_order_relaxed);
    requestDesign();
    clearState();
}

void CBandSplitter::process(const float* in, float** bands, int32_t frames) noexcept
{
    applyPendingChanges();
    const int32_t count = bandCount.load(std::memory_order_relaxed);
    if (count != processedBandCount_) {
        processedBandCount_ = count;
        ++structureVersion_;
    }
    switch (count) {
    case 1:
        processOneBand(in, bands, frames);
        break;
    case 2:
        processTwoBands(in, bands, frames);
        break;
    case 3:
        processThreeBands(in, bands, frames);
        break;
    case 4:
        processFourBands(in, bands, frames);
        break;
    default:
        break;
    }
}

void CBandSplitter::setFrequency(int32_t index, float hz)
{
    if (!validIndex(index) || !(hz > 0.0f))
        return;
    frequencies[index].store(hz, std::memory_order_relaxed);
    requestDesign();
}

void CBandSplitter::setBandGain(int32_t index, float gain)
{
    if (validIndex(index))
        bandGains[index].store(gain, std::memory_order_relaxed);
}

void CBandSplitter::setQ(float newQ)
{
    if (!(newQ > 0.0f))
        return;
    q.store(newQ, std::memory_order_relaxed);
    requestDesign();
}

void CBandSplitter::soloBand(int32_t index)
{
    for (int32_t i = 0; i < kMaxBands; ++i)
        if (i != index)
            disableBand(i);
    if (validIndex(index))
        bandEnables[index].store(1.0f, std::memory_order_relaxed);
}

void CBandSplitter::setBandEnabled(int32_t index, bool on)
{
    if (validIndex(index))
        bandEnables[index].store(on ? 1.0f : 0.0f, std::memory_order_relaxed);
}

void CBandSplitter::disableBand(int32_t index)
{
    if (validIndex(index))
        bandEnables[index].store(0.0f, std::memory_order_relaxed);
}

void CBandSplitter::enableBand(int32_t index)
{
    if (validIndex(index))
        bandEnables[index].store(1.0f, std::memory_order_relaxed);
}

Norix::CProperty* CBandSplitter::getLinkedProperty(int32_t index)
{
    return (index >= 0 && index < kLinkedPropertyCount) ? linkedProperties[index] : nullptr;
}

void CBandSplitter::setLinkedProperty(int32_t index, Norix::CProperty* property)
{
    if (index >= 0 && index < kLinkedPropertyCount)
        linkedProperties[index] = property;
}

void CBandSplitter::setBandCount(int32_t count)
{
    changeBandCount(count, true);
}

void CBandSplitter::setBandCountKeepingSplits(int32_t count)
{
    changeBandCount(count, false);
}

void CBandSplitter::changeBandCount(int32_t count, bool parkSplits)
{
    const WishWrite write(*this);
    clearState();
    bandCount.store(count, std::memory_order_relaxed);
    // Limits that someone else holds open (a state load, a preset, a handle drag) stay open until they close them.
    const bool wasOpen = limitsOpened.exchange(true);
    Norix::CProperty* low = linkedProperties[1];
    Norix::CProperty* mid = linkedProperties[2];
    Norix::CProperty* high = linkedProperties[3];
    if (low != nullptr && mid != nullptr && high != nullptr) {
        openLimitsOfSplits();
        if (count == 2)
            mid->setMax(18000.0f);
        if (parkSplits)
            parkUnusedSplits(count, false);
    }
    limitsOpened = wasOpen;
    updateFrequencyLimits();
}

void CBandSplitter::parkUnusedSplits(int32_t count, bool onlyMoved)
{
    // Splits the band count does not use are parked at the top of the range: the low one with one band, the high
    // one with two or three.
    Norix::CProperty* unused = count == 1 ? linkedProperties[1] : (count == 2 || count == 3) ? linkedProperties[3]
                                                                                           : nullptr;
    if (unused != nullptr && (!onlyMoved || unused->getValue() != kMaxRange))
        unused->setValueFrom(nullptr, kMaxRange); // part of the band count: no wish of its own
}

void CBandSplitter::reset()
{
    clearState();
}

void CBandSplitter::restart()
{
    clearState();
}

void CBandSplitter::processOneBand(const float* in, float** bands, int32_t count) noexcept
{
    zero(bands[1], count);
    zero(bands[2], count);
    zero(bands[3], count);
    copy(bands[0], in, count);
}

void CBandSplitter::processTwoBands(const float* in, float** bands, int32_t count) noexcept
{
    zero(bands[2], count);
    zero(bands[3], count);
    runLowpass(0, in, bands[0], count);
    copy(bands[1], in, count);
    for (int32_t j = 0; j < count; ++j)
        bands[1][j] = bands[1][j] - bands[0][j];
}

void CBandSplitter::processThreeBands(const float* in, float** bands, int32_t count) noexcept
{
    zero(bands[3], count);
    runLowpass(0, in, bands[0], count);
    runLowpass(1, in, bands[1], count);
    copy(bands[2], in, count);
    for (int32_t j = 0; j < count; ++j) {
        bands[1][j] = bands[1][j] - bands[0][j];
        bands[2][j] = bands[2][j] - (bands[1][j] + bands[0][j]);
    }
}

void CBandSplitter::processFourBands(const float* in, float** bands, int32_t count) noexcept
{
    runLowpass(0, in, bands[0], count);
    runLowpass(1, in, bands[1], count);
    runLowpass(2, in, bands[2], count);
    copy(bands[3], in, count);
    for (int32_t j = 0; j < count; ++j) {
        bands[1][j] = bands[1][j] - bands[0][j];
        bands[2][j] = (bands[2][j] - bands[1][j]) - bands[0][j];
        bands[3][j] = bands[3][j] - ((bands[2][j] + bands[0][j]) + bands[1][j]);
    }
}

void CBandSplitter::runLowpass(int32_t i, const float* in, float* out, int32_t count) noexcept
{
    float sx1 = x1[i], sx2 = x2[i], sy1 = y1[i], sy2 = y2[i];
    const float c0 = b0[i], c1 = b1[i], c2 = b2[i], d1 = a1[i], d2 = a2[i];
    for (int32_t j = 0; j < count; ++j) {
        const float x = in[j];
        float y = c0 * x + c1 * sx1 + c2 * sx2 - d1 * sy1 - d2 * sy2;
        y = static_cast<float>(static_cast<double>(y) + 1e-19); // keeps the state out of the denormal range
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        out[j] = y;
    }
    x1[i] = sx1;
    x2[i] = sx2;
    y1[i] = sy1;
    y2[i] = sy2;
}

void CBandSplitter::designFilter(int32_t i) noexcept
{
    if (!validIndex(i))
        return;
    const double rate = sampleRate.load(std::memory_order_relaxed);
    const double f = std::min(std::max(static_cast<double>(frequencies[i].load(std::memory_order_relaxed)), 10.0),
                              0.5 * rate - 50.0);
    const double w = 2.0 * kPi * f / rate;
    const double s = std::sin(w);
    const double c = std::cos(w);
    const double alpha = s / (2.0 * static_cast<double>(q.load(std::memory_order_relaxed)));
    const double a0 = 1.0 + alpha;
    b0[i] = b2[i] = static_cast<float>(0.5 * (1.0 - c) / a0);
    b1[i] = static_cast<float>((1.0 - c) / a0);
    a1[i] = static_cast<float>(-2.0 * c / a0);
    a2[i] = static_cast<float>((1.0 - alpha) / a0);
}

void CBandSplitter::designFilters() noexcept
{
    for (int32_t i = 0; i < kMaxBands; ++i)
        designFilter(i);
}

void CBandSplitter::clearState()
{
    clearRequest_.post();
}

void CBandSplitter::applyPendingChanges() noexcept
{
    if (designRequest_.take()) {
        designFilters();
    }
    if (clearRequest_.take()) {
        for (int32_t i = 0; i < kMaxBands; ++i)
            x1[i] = x2[i] = y1[i] = y2[i] = 0.0f;
        ++structureVersion_;
    }
}

CBandSplitter::LowpassCoefficients CBandSplitter::getLowpassCoefficients(int32_t i) const noexcept
{
    if (!validIndex(i))
        return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return {b0[i], b1[i], b2[i], a1[i], a2[i]};
}

float CBandSplitter::getFrequency(int32_t index) const
{
    return validIndex(index) ? frequencies[index].load(std::memory_order_relaxed) : 0.0f;
}

float CBandSplitter::getBandGain(int32_t index) const
{
    return validIndex(index) ? bandGains[index].load(std::memory_order_relaxed) : 0.0f;
}

float CBandSplitter::getBandEnable(int32_t index) const
{
    return validIndex(index) ? bandEnables[index].load(std::memory_order_relaxed) : 0.0f;
}

void CBandSplitter::applyPreset(int32_t index)
{
    const CrossoverPreset* row = getCrossoverPreset(index);
    if (row == nullptr)
        return;
    presetIndex.store(index, std::memory_order_relaxed);
    applyRow(row);
}

void CBandSplitter::applyPresetRow(const CrossoverPreset* row)
{
    if (row != nullptr)
        applyRow(row);
}

void CBandSplitter::applyRow(const CrossoverPreset* row)
{
    const WishWrite write(*this);
    const bool wasOpen = limitsOpened.exchange(true);
    openLimitsOfSplits();
    if (linkedProperties[0] != nullptr) {
        linkedProperties[0]->setValue(static_cast<float>(row->bandCount));
        // The band count's reaction has parked the splits the row does not use; during a state load it runs only
        // when the load ends, and then keeps the split values as they are, so the row parks them itself.
        if (linkedProperties[1] != nullptr && linkedProperties[2] != nullptr && linkedProperties[3] != nullptr)
            parkUnusedSplits(linkedProperties[0]->getIntValue(), true);
    }
    for (int32_t i = 0; i <= row->bandCount - 2 && i < 3; ++i) {
        if (linkedProperties[i + 1] != nullptr)
            linkedProperties[i + 1]->setValueFrom(nullptr, row->frequencies[i]); // the row's, all at once
        setFrequency(i, row->frequencies[i]);
    }
    limitsOpened = wasOpen;
    updateFrequencyLimits();
}

void CBandSplitter::setPresetIndex(uint32_t index)
{
    if (index < static_cast<uint32_t>(kCrossoverPresetCount))
        presetIndex.store(static_cast<int32_t>(index), std::memory_order_relaxed);
}

void CBandSplitter::openLimitsOfSplits()
{
    Norix::CProperty* splits[3] = {linkedProperties[1], linkedProperties[2], linkedProperties[3]};
    if (splits[0] == nullptr || splits[1] == nullptr || splits[2] == nullptr)
        return;
    for (Norix::CProperty* p : splits)
        p->setRange(kMinRange, kMaxRange);
}

void CBandSplitter::openFrequencyLimits()
{
    const WishWrite write(*this); // the ranges are read with the wishes
    limitsOpened = true;
    openLimitsOfSplits();
}

void CBandSplitter::closeFrequencyLimits()
{
    limitsOpened = false;
    updateFrequencyLimits();
}

void CBandSplitter::releaseFrequencyLimits()
{
    limitsOpened = false;
}

bool CBandSplitter::splitsLinked() const
{
    return linkedProperties[1] != nullptr && linkedProperties[2] != nullptr && linkedProperties[3] != nullptr;
}

void CBandSplitter::updateFrequencyLimits()
{
    // Inside a placing on this thread (a reaction to a value being placed) there is nothing to do: the placing
    // ends with the ranges of what it placed.
    if (!splitsLinked() || limitsOpened || placingHere())
        return;
    pendingUpdate_.store(true);
    runPlacings();
}

void CBandSplitter::updateLimitsOf(Norix::CProperty* low, Norix::CProperty* mid, Norix::CProperty* high)
{
    if (low == nullptr || mid == nullptr || high == nullptr || limitsOpened)
        return;
    if (low == linkedProperties[1] && mid == linkedProperties[2] && high == linkedProperties[3]) {
        updateFrequencyLimits();
        return;
    }
    // Other properties than the ones whose host values this splitter keeps: settled once, unless a placing runs.
    if (limitsBusy.exchange(true))
        return;
    placer_.store(std::this_thread::get_id());
    Norix::CProperty* const splits[3] = {low, mid, high};
    const float now[3] = {low->getValue(), mid->getValue(), high->getValue()};
    float placed[3];
    placeSplits(splits, now, nullptr, 0, nullptr, placed);
    placer_.store(std::thread::id());
    limitsBusy.store(false);
    runPlacings(); // anything posted meanwhile
}

bool CBandSplitter::runPlacings() noexcept
{
    // One thread places at a time, and never stops while something waits: a caller that finds another thread
    // placing leaves its request to it (that thread looks again after it lets go), so no request is lost and
    // nobody waits. The requests are stored before they are posted.
    const WishWrite write(*this);
    bool placedHere = false;
    for (;;) {
        if (limitsBusy.exchange(true))
            return placedHere;
        placer_.store(std::this_thread::get_id());
        for (;;) {
            const bool update = pendingUpdate_.exchange(false);
            const uint32_t own = pendingHost_.exchange(0);
            if (!update && own == 0)
                break;
            if (update)
                updatePlacing(own);
            if (own != 0)
                wishPlacing(own);
        }
        step(PlacingStep::kLettingGo);
        placer_.store(std::thread::id());
        limitsBusy.store(false);
        placedHere = true;
        if (pendingHost_.load() == 0 && !pendingUpdate_.load())
            return true;
    }
}

void CBandSplitter::updatePlacing(uint32_t waitingHostValues) noexcept
{
    Norix::CProperty* const splits[3] = {linkedProperties[1], linkedProperties[2], linkedProperties[3]};
    const float now[3] = {splits[0]->getValue(), splits[1]->getValue(), splits[2]->getValue()};
    float placed[3];
    placeSplits(splits, now, nullptr, 0, nullptr, placed);
    // The values as they stand were given all at once (a preset, a state, the band count): they are the wishes
    // from now on, none standing above the others; unless a state brought the wishes they were saved with
    // (restoreWishes), which are taken with their ranks and places. A wish that waits to be placed stays.
    const bool restoring = restorePending_.exchange(false);
    uint32_t latest = 0;
    for (int i = 0; i < 3; ++i) {
        uint64_t seen = hostSplits_[i].load();
        if (hostStoring_[i].load() > 0 || ((waitingHostValues | pendingHost_.load()) & (1u << i)) != 0)
            continue;
        const uint64_t wish = restoring ? restoredSplits_[i].load() : packHostSplit(placed[i], 0);
        const bool taken = hostSplits_[i].compare_exchange_strong(seen, wish);
        forgetShown(i);
        if (!restoring || !taken)
            continue;
        latest = std::max(latest, hostAgeOf(wish));
        const uint32_t count = restoredPlaceCount_[i].load();
        for (uint32_t k = 0; k < count; ++k)
            shown_[i][k].store(restoredPlaces_[i][k].load());
        shownNext_[i].store(count);
    }
    // Wishes given from now on are later than the state's.
    uint32_t clock = hostClock_.load();
    while (clock < latest && !hostClock_.compare_exchange_weak(clock, latest)) {
    }
}

void CBandSplitter::captureWishes(SplitWishes& out, SplitRanges* ranges) const
{
    // Read until a reading meets no write: none under way at its start or end, and none begun in between. A
    // writer never waits; should writes follow one another without a gap for long, the last reading is taken.
    // By the language's rules, not the processor's: the values are relaxed loads between two looks at the counts.
    // The first look acquires, so a write it finds ended (its count of writers let go with release) is seen whole.
    // The second look at the writes begun is a read-modify-write that releases: a write whose count comes after it
    // in the count's order acquires from it, so its stores come after every value this reading read, and none of
    // them can have been read; a write whose count comes before it is in what it reads, and fails the reading
    // unless the first look counted it already, and found it ended.
    constexpr int kTries = 100000;
    uint64_t splits[3] = {};
    for (int attempt = 0;; ++attempt) {
        const uint32_t writes = wishWrites_.load(std::memory_order_acquire);
        const bool quiet = wishWriters_.load(std::memory_order_acquire) == 0;
        for (int i = 0; i < 3; ++i) {
            const Norix::CProperty* split = linkedProperties[i + 1];
            splits[i] = hostSplits_[i].load(std::memory_order_relaxed);
            out.stood[i] = split != nullptr ? split->getValue() : hostSplitOf(splits[i]);
            if (ranges != nullptr) {
                ranges->min[i] = split != nullptr ? split->getMin() : kMinRange;
                ranges->max[i] = split != nullptr ? split->getMax() : kMaxRange;
            }
            out.wish[i] = hostSplitOf(splits[i]);
            // The places the spacing gave the split since its wish, the oldest first.
            const uint32_t next = shownNext_[i].load(std::memory_order_relaxed);
            uint8_t count = 0;
            for (int k = 0; k < kShownCount; ++k) {
                const float hz =
                    shown_[i][(next + static_cast<uint32_t>(k)) % kShownCount].load(std::memory_order_relaxed);
                if (hz == hz)
                    out.places[i][count++] = hz;
            }
            out.placeCount[i] = count;
            for (int k = count; k < kShownCount; ++k)
                out.places[i][k] = 0.0f;
        }
        step(PlacingStep::kCaptured);
        if ((quiet && wishWrites_.fetch_add(0, std::memory_order_release) == writes) || attempt >= kTries)
            break;
        std::this_thread::yield();
    }
    // The order the wishes were given in, as ranks: 0 for those given all at once, then 1, 2, 3 from the earliest.
    for (int i = 0; i < 3; ++i) {
        const uint32_t age = hostAgeOf(splits[i]);
        uint8_t rank = 0;
        if (age != 0) {
            rank = 1;
            for (int j = 0; j < 3; ++j)
                rank += hostAgeOf(splits[j]) != 0 && hostAgeOf(splits[j]) < age ? 1 : 0;
        }
        out.rank[i] = rank;
    }
}

void CBandSplitter::restoreWishes(const SplitWishes& wishes) noexcept
{
    for (int i = 0; i < 3; ++i) {
        restoredSplits_[i].store(packHostSplit(wishes.wish[i], wishes.rank[i]));
        const uint32_t count = std::min<uint32_t>(wishes.placeCount[i], kShownCount);
        for (uint32_t k = 0; k < count; ++k)
            restoredPlaces_[i][k].store(wishes.places[i][k]);
        restoredPlaceCount_[i].store(count);
    }
    restorePending_.store(true);
}

void CBandSplitter::wishPlacing(uint32_t own) noexcept
{
    Norix::CProperty* const splits[3] = {linkedProperties[1], linkedProperties[2], linkedProperties[3]};
    const std::thread::id self = std::this_thread::get_id();
    float wanted[3];
    uint32_t ages[3];
    Norix::ParameterChangeListener* origins[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        const uint64_t packed = hostSplits_[i].load();
        wanted[i] = hostSplitOf(packed);
        ages[i] = hostAgeOf(packed);
        // The listener a host value is not to tell, when the value is this thread's own: a value left to this
        // thread tells every listener (its caller has returned without the value in place).
        if ((own & (1u << i)) != 0 && pendingThreads_[i].load() == self)
            origins[i] = pendingOrigins_[i].load();
    }
    step(PlacingStep::kPlacing);
    float placed[3];
    placeSplits(splits, wanted, ages, own, origins, placed);
    // What the spacing made of a wish is what the host is told, and may send back while the split stands there; a
    // split back at its wish has nothing of the kind.
    for (int i = 0; i < 3; ++i) {
        if (placed[i] != wanted[i])
            rememberShown(i, placed[i]);
        else
            forgetShown(i);
    }
}

void CBandSplitter::forgetShown(int split) noexcept
{
    for (std::atomic<float>& value : shown_[split])
        value.store(std::numeric_limits<float>::quiet_NaN());
}

void CBandSplitter::rememberShown(int split, float value) noexcept
{
    const uint32_t next = shownNext_[split].load();
    if (shown_[split][(next + kShownCount - 1) % kShownCount].load() == value)
        return; // the latest already
    shown_[split][next % kShownCount].store(value);
    shownNext_[split].store(next + 1);
}

bool CBandSplitter::wasShown(int split, float value) const noexcept
{
    for (const std::atomic<float>& shown : shown_[split]) {
        const float hz = shown.load();
        if (hz == hz && sameFrequency(value, hz))
            return true;
    }
    return false;
}

void CBandSplitter::takeHostSplitValues()
{
    if (!splitsLinked())
        return;
    for (int i = 0; i < 3; ++i) {
        Norix::CProperty* split = linkedProperties[i + 1];
        split->setNormalizedSpan(kOpenMin, kOpenMax);
        split->setValueTaker(this);
        hostSplits_[i].store(packHostSplit(split->getValue(), 0));
        forgetShown(i);
    }
}

int CBandSplitter::wishIndex(const Norix::CProperty* property, float value) const noexcept
{
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (property == linkedProperties[i + 1])
            index = i;
    // Ranges held open (a state load, a preset: values given all at once), or a value given from inside a placing
    // on this thread: the value goes in as any value does.
    if (index < 0 || !splitsLinked() || limitsOpened || placingHere() || !(value == value))
        return -1;
    return index;
}

bool CBandSplitter::takeValue(Norix::CProperty* property, Norix::ParameterChangeListener* origin, float value) noexcept
{
    const int index = wishIndex(property, value);
    if (index < 0) {
        const WishWrite write(*this);
        property->setValueFrom(origin, value);
        return true;
    }
    const float wish = hostSplitOf(hostSplits_[index].load());
    if (sameFrequency(value, wish))
        return true; // the wish again: nothing moves
    // What the host was told, sent back: only while the split stands moved aside from its wish can a value be that.
    if (!sameFrequency(property->getValue(), wish) && wasShown(index, value))
        return true;
    return giveWish(index, value, origin);
}

bool CBandSplitter::takeGivenValue(Norix::CProperty* property, float value) noexcept
{
    const int index = wishIndex(property, value);
    if (index < 0) {
        const WishWrite write(*this);
        property->setValueFrom(nullptr, value);
        return true;
    }
    return giveWish(index, value, nullptr);
}

bool CBandSplitter::giveWish(int index, float value, Norix::ParameterChangeListener* origin) noexcept
{
    // The split's wish from now on, stored and then posted. A limits update that runs meanwhile on another thread
    // sees it on its way in, or waiting, and leaves it as it is; a placing that runs meanwhile places it once it is
    // posted.
    const WishWrite write(*this);
    hostStoring_[index].fetch_add(1);
    pendingOrigins_[index].store(origin);
    pendingThreads_[index].store(std::this_thread::get_id());
    forgetShown(index);
    hostSplits_[index].store(packHostSplit(value, hostClock_.fetch_add(1) + 1));
    step(PlacingStep::kWishStored);
    pendingHost_.fetch_or(1u << index);
    hostStoring_[index].fetch_sub(1);
    return runPlacings();
}

void CBandSplitter::placeSplits(Norix::CProperty* const splits[3], const float wanted[3], const uint32_t* ages,
                                uint32_t own, Norix::ParameterChangeListener* const origins[3], float placed[3])
{
    const int32_t count = bandCount.load(std::memory_order_relaxed);
    const int used = usedSplits(count);
    auto isOwn = [own](int i) { return (own & (1u << i)) != 0; };
    // The newest of the hosts' values placed here.
    int newest = -1;
    bool ownUsed = false;
    for (int i = 0; i < 3; ++i) {
        if (!isOwn(i))
            continue;
        if (newest < 0 || (ages != nullptr && ages[i] > ages[newest]))
            newest = i;
        ownUsed = ownUsed || i < used;
    }

    // Where each split ends. Those the band count spaces take the hosts' values, the latest standing first, when
    // a host's value is one of theirs; else they are settled as they stand. The others keep their value, or
    // take the host's within their range.
    const bool byAge = ages != nullptr && ownUsed;
    float* e = placed;
    for (int i = 0; i < 3; ++i) {
        if (i < used)
            e[i] = byAge ? wanted[i] : splits[i]->getValue();
        else
            e[i] = isOwn(i) ? splits[i]->valueFor(wanted[i]) : splits[i]->getValue();
    }
    if (byAge)
        placeByAge(count, ages, e);
    else
        settleSplits(count, e);

    // The values under open ranges (no range clamps one on the way), the newest host's split last and the others
    // from the farthest from it, so that splits set one after another never cross; then the ranges derived from
    // them.
    int order[3] = {0, 1, 2};
    if (newest >= 0) {
        int n = 0;
        for (int i = 2; i > newest; --i)
            order[n++] = i;
        for (int i = 0; i < newest; ++i)
            order[n++] = i;
        order[n] = newest;
    }
    bool moves = false;
    for (int i = 0; i < 3; ++i)
        moves = moves || e[i] != splits[i]->getValue();
    if (moves)
        for (int i = 0; i < used; ++i)
            splits[i]->setRange(kMinRange, kMaxRange);
    for (int i : order)
        if (isOwn(i))
            splits[i]->setValueFrom(origins != nullptr ? origins[i] : nullptr, e[i]);
        else if (e[i] != splits[i]->getValue())
            splits[i]->setValueFrom(nullptr, e[i]);
    for (int i = 0; i < used; ++i) {
        const SplitRange r = rangeOf(count, i, e);
        splits[i]->setRange(r.lo, r.hi);
    }
}

void sumBands(float* out, float** bands, uint32_t count)
{
    for (uint32_t j = 0; j < count; ++j)
        out[j] = bands[0][j] + bands[1][j] + bands[2][j] + bands[3][j];
}

} // namespace DSP
