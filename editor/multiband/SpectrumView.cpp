/*
 * Turns pushed audio into a level curve with an optional peak curve and draws both over a
 * logarithmic frequency axis. pushSamples gathers overlapping frames and finishFrame parks the
 * latest in pendingBlock. At each paint advance has processPending transform that frame into
 * latestSpectrum, then moves displayCurve and peakValues one step, and drawCurves maps the bins to
 * pixel columns. Falls and holds are therefore counted in paints, not in time.
 */
#include "editor/multiband/SpectrumView.h"

#include "canvas/VectorCanvas.h"
#include "dsp/FFT.h"
#include "platform/plat_fft.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int N = SpectrumView::kFftSize;

// 20 / ln 10: ln of a power to 20 log10 of it.
constexpr float kPowerToDb = 8.685889f;
// The level added to every bin.
constexpr float kLevelOffsetDb = 40.0f;

// The interpolation table, built once for the process on first use (the constructors use it first).
const std::vector<float>& table()
{
    // The table rises in a half cosine from 0 at j = 0 to 1 at j = 65535, flat at both ends, so
    // the drawn line joins smoothly at each bin.
    static const std::vector<float> t = [] {
        std::vector<float> v(SpectrumView::kTableSize);
        for (int j = 0; j < SpectrumView::kTableSize; ++j)
            v[static_cast<size_t>(j)] = static_cast<float>((1.0 - std::cos(M_PI * j / 65535.0)) * 0.5);
        return v;
    }();
    return t;
}

// One paint's step of a drawn value d toward the spectrum's v: up at once, down by a tenth of the gap.
inline float curveStep(float d, float v)
{
    // From -20 toward -60 the gap is -40, so one paint gives -24 and the next -27.6; toward -10 it
    // jumps there at once.
    return v > d ? v : d + 1e-24f + (v - d) * 0.1f;
}

// One paint's fall of a peak p toward the drawn value d once its hold is over.
inline float peakFall(float p, float d)
{
    // Half the pace of the curve: from -20 toward -60 one paint gives -22.
    return p + ((d - p) * 0.05f + 1e-24f);
}

// Compares the stored bits and not the values, so a NaN equals itself and 0 differs from -0.
// isSettled asks whether a further step would store anything new.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

CanvasColor toCanvas(const CRgba& c)
{
    return CanvasColor{c.red, c.green, c.blue, c.alpha};
}

} // namespace

SpectrumView::SpectrumView(int minimum, int maximum)
    : minimumFrequency(static_cast<float>(minimum)), maximumFrequency(static_cast<float>(maximum))
{
    // The curves start at kStartDb but the spectrum at kFloorDb, so without any audio the first
    // paints move the curve from one to the other.
    displayCurve.assign(N, kStartDb);
    latestSpectrum.assign(N, kFloorDb);
    peakValues.assign(N, kStartDb);
    holdCounters.assign(N, 0);
    allocateBuffers();
}

// Takes over settings and levels, but neither the samples collected so far nor a waiting frame.
// The transform's handles are freed by each destructor, so allocateBuffers makes new ones.
SpectrumView::SpectrumView(const SpectrumView& other)
    : sampleRate(other.sampleRate),
      lineColor(other.lineColor),
      fillColor(other.fillColor),
      spareColor(other.spareColor),
      gridColor(other.gridColor),
      gridMajorColor(other.gridMajorColor),
      gridTextColor(other.gridTextColor),
      peakBinCount(other.peakBinCount),
      peakCurveEnabled(other.peakCurveEnabled),
      minimumFrequency(other.minimumFrequency),
      maximumFrequency(other.maximumFrequency),
      displayCurve(other.displayCurve),
      latestSpectrum(other.latestSpectrum),
      peakValues(other.peakValues),
      holdCounters(other.holdCounters)
{
    newFrame.store(other.newFrame.load(std::memory_order_relaxed), std::memory_order_relaxed);
    allocateBuffers();
}

SpectrumView::~SpectrumView()
{
    platFftFree(fftSpec);
    platFftFree(fftWork);
}

void SpectrumView::allocateBuffers()
{
    (void)table();
    window.resize(N);
    const float step = 1.0f / static_cast<float>(N - 1);
    for (int i = 0; i < N; ++i) {
        // 0.42 - 0.5 cos x + 0.08 cos 2x, folded into one cosine.
        const float c = std::cos(static_cast<float>(2.0 * M_PI) * static_cast<float>(i) * step);
        // With cos 2x = 2c * c - 1 the sum becomes 0.16 c * c - 0.5 c + 0.34: 0 at both ends,
        // where c = 1, and 1 in the middle, where c = -1.
        window[static_cast<size_t>(i)] = c * (0.16f * c - 0.5f) + 0.34f;
    }
    scratch.assign(N, 0.0f);
    // kFftOrder has to be the base-2 logarithm of N, since the buffers and loops here count N
    // samples.
    DSP::createFFTSpec(&fftSpec, kFftOrder, kPlatFftDivFwdByN, kPlatFftHintFast, &fftWork);
    // Holds real and imaginary parts in turn, so kBufferFrames must be at least 2 * N. A missing
    // buffer shows later as a null channel.
    complexBuffer.allocate(kBufferFrames, 1);
    powerBuffer.allocate(kBufferFrames, 1);
    frameBuffer.allocate(kBufferFrames, 1);
    pendingBlock.allocate(kBufferFrames, 1);
}

// ---- The pushed samples ----

void SpectrumView::finishFrame(Vesto::CView* viewToDirty) noexcept
{
    // Copied before the shift below overwrites the frame. A waiting frame that has not been
    // analysed is replaced, so a paint sees only the latest.
    memcpy(pendingBlock.channel(0), frameBuffer.channel(0), sizeof(float) * N);
    pending = true;
    // The last N - kHop samples stay as the start of the next frame. Were N 8 and kHop 2, six
    // samples would move down and two new ones complete the frame.
    writePosition = N - kHop;
    if (writePosition > 0)
        memmove(frameBuffer.channel(0), frameBuffer.channel(0) + kHop, sizeof(float) * writePosition);
    newFrame.store(true, std::memory_order_relaxed);
    if (viewToDirty != nullptr)
        viewToDirty->setDirty(true);
}

void SpectrumView::pushSamples(const float* left, const float* right, int count, int, Vesto::CView* viewToDirty) noexcept
{
    float* frame = frameBuffer.channel(0);
    if (left == nullptr || count <= 0 || frame == nullptr || pendingBlock.channel(0) == nullptr)
        return;
    while (count > 0) {
        // Never writes past the frame: with 100 places left and 300 samples given, 100 complete it
        // and the rest goes into the next.
        const int n = std::min(count, N - writePosition);
        float* to = frame + writePosition;
        // Two channels are averaged, so equal ones keep their level; a null right means mono.
        if (right != nullptr) {
            for (int i = 0; i < n; ++i)
                to[i] = (left[i] + right[i]) * 0.5f;
            right += n;
        } else {
            memcpy(to, left, sizeof(float) * static_cast<size_t>(n));
        }
        left += n;
        writePosition += n;
        count -= n;
        if (writePosition == N)
            finishFrame(viewToDirty);
    }
}

// ---- The analysis ----

bool SpectrumView::processPending()
{
    float* complex = complexBuffer.channel(0);
    float* power = powerBuffer.channel(0);
    if (!pending || complex == nullptr || power == nullptr || fftSpec == nullptr)
        return false;
    const float* frame = pendingBlock.channel(0);
    for (int i = 0; i < N; ++i) {
        // The samples form the real parts and the imaginary parts are zero.
        complex[2 * i] = window[static_cast<size_t>(i)] * frame[i];
        complex[2 * i + 1] = 0.0f;
    }
    // Each frame is analysed once; until the next one arrives the curve keeps moving toward the
    // same spectrum.
    pending = false;

    memset(power, 0, sizeof(float) * N);
    platFftFwdInplaceC32(complex, fftSpec, fftWork);
    platPowerSpectrC32(complex, power, N);
    // All N bins are converted, though for real input the upper half mirrors the lower, which is
    // why drawCurves shows N / 2.
    for (int k = 0; k < N; ++k) {
        // Before the limits, a power of 1 gives 40, and 0.01 gives -40 + 40 = 0.
        float d = std::log(power[k]) * kPowerToDb + kLevelOffsetDb;
        if (d > kCeilingDb)
            d = kCeilingDb;
        if (!(d > kFloorDb)) // silence (ln 0) and anything that is not a number
            d = kFloorDb;
        latestSpectrum[static_cast<size_t>(k)] = d;
    }
    return true;
}

void SpectrumView::paint(CPaintContext* context, const CViewRect& rect)
{
    advance();
    drawCurves(context, rect);
}

void SpectrumView::advance()
{
    processPending();
    for (int k = 0; k < N; ++k) {
        const float v = std::max(latestSpectrum[static_cast<size_t>(k)], kFloorDb);
        float& d = displayCurve[static_cast<size_t>(k)];
        d = curveStep(d, v);
    }
    if (peakCurveEnabled) {
        bool rose = false;
        for (int k = 0; k < peakBinCount; ++k) {
            const size_t i = static_cast<size_t>(k);
            if (displayCurve[i] > peakValues[i]) {
                peakValues[i] = displayCurve[i];
                holdCounters[i] = 10;
                rose = true;
            }
        }
        for (int k = 0; k < peakBinCount; ++k) {
            const size_t i = static_cast<size_t>(k);
            // A rise in one bin renews the hold of every bin, so the peak curve starts to fall as
            // a whole.
            if (rose)
                holdCounters[i] = 10;
            // The paint that sets 10 already counts down to 9, so a peak stands for nine more
            // paints and falls from the tenth on.
            if (holdCounters[i] > 0)
                --holdCounters[i];
            else
                peakValues[i] = peakFall(peakValues[i], displayCurve[i]);
        }
    }
    newFrame.store(false, std::memory_order_relaxed);
}

void SpectrumView::drawCurves(CPaintContext* context, const CViewRect& rect)
{
    if (context == nullptr)
        return;
    context->setLineWidth(1.0);
    draw(context, displayCurve.data(), N / 2, N, rect, true, lineColor, fillColor);
    if (peakCurveEnabled) {
        context->setLineWidth(0.5);
        draw(context, peakValues.data(), peakBinCount, N, rect, false, lineColor, fillColor);
    }
}

// Uses the same pixel bins as draw, so the levels match the drawn columns; levels needs room for
// width values.
void SpectrumView::curveLevels(int width, float* levels)
{
    if (width <= 0 || levels == nullptr)
        return;
    const PixelBin* bins = pixelBinsFor(width, N);
    for (int i = 0; i < width; ++i)
        levels[i] = interpolate(displayCurve.data(), N / 2, bins[i]);
}

// Works out the next paint's step without storing it, and is true only when neither curve would
// change and no frame waits.
bool SpectrumView::isSettled() const
{
    if (pending)
        return false;
    for (int k = 0; k < N; ++k) {
        const size_t i = static_cast<size_t>(k);
        const float d = displayCurve[i];
        if (!sameBits(curveStep(d, std::max(latestSpectrum[i], kFloorDb)), d))
            return false;
    }
    if (peakCurveEnabled) {
        for (int k = 0; k < peakBinCount; ++k) {
            const size_t i = static_cast<size_t>(k);
            // A running hold counts as unsettled, since the peak will fall after it even if it
            // stands still now.
            if (displayCurve[i] > peakValues[i] || holdCounters[i] > 0 ||
                !sameBits(peakFall(peakValues[i], displayCurve[i]), peakValues[i]))
                return false;
        }
    }
    return true;
}

float SpectrumView::frequencyAtPixel(int pixel, int width) const
{
    if (width <= 0)
        return minimumFrequency;
    // The factor 0.1 cancels in the difference of the two logarithms.
    const float lo = std::log(minimumFrequency * 0.1f);
    const float hi = std::log(maximumFrequency * 0.1f);
    // The range measured in steps of factor 1.02, so kLogStep has to be ln 1.02. From 20 to 20000
    // Hz the middle pixel then lies near 632 Hz.
    const float stepsPerPixel = (hi / kLogStep - lo / kLogStep) / static_cast<float>(width);
    return std::pow(1.02f, static_cast<float>(pixel) * stepsPerPixel) * minimumFrequency;
}

SpectrumView::PixelBin SpectrumView::pixelBin(int pixel, int width, int fftSize) const
{
    const float f = frequencyAtPixel(pixel, width);
    // The position in bins, limited so that the conversion to int below cannot overflow.
    const float p = std::min(f / (sampleRate / static_cast<float>(fftSize)), 1e9f);
    // Written as a negation so that NaN is caught along with negative positions; the index -1
    // makes interpolate return the floor.
    if (!(p >= 0.0f))
        return PixelBin{0, -1};
    const int k = static_cast<int>(p);
    // The fraction becomes a table index: position 85.5 gives bin 85 and index 32767.
    return PixelBin{k, static_cast<int>((p - static_cast<float>(k)) * 65535.0f) % kTableSize};
}

float SpectrumView::interpolate(const float* values, int binCount, PixelBin at)
{
    if (values == nullptr || at.tableIndex < 0)
        return kFloorDb;
    const int k = at.bin;
    // Bins past the end read as the floor, and the last bin, having no neighbour, is held flat.
    const float a = k < binCount ? values[k] : kFloorDb;
    const float b = k + 1 < binCount ? values[k + 1] : a;
    const float t = table()[static_cast<size_t>(at.tableIndex)];
    return a + (b - a) * t;
}

float SpectrumView::valueAtPixel(const float* values, int binCount, int fftSize, int pixel, int width) const
{
    return interpolate(values, binCount, pixelBin(pixel, width, fftSize));
}

const SpectrumView::PixelBin* SpectrumView::pixelBinsFor(int width, int fftSize)
{
    // Computed again only when width, transform size or sample rate differ. The frequency range is
    // not compared, and the returned pointer holds until the next recomputation.
    if (width != binsWidth || fftSize != binsFftSize || !(sampleRate == binsRate)) {
        pixelBins.resize(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i)
            pixelBins[static_cast<size_t>(i)] = pixelBin(i, width, fftSize);
        binsWidth = width;
        binsFftSize = fftSize;
        binsRate = sampleRate;
    }
    return pixelBins.data();
}

float SpectrumView::interpolationTable(int j)
{
    return j >= 0 && j < kTableSize ? table()[static_cast<size_t>(j)] : 0.0f;
}

void SpectrumView::draw(CPaintContext* context, const float* values, int binCount, int fftSize, const CViewRect& rect,
                        bool filled, const CRgba& line, const CRgba& fill)
{
    VectorCanvas* canvas = context != nullptr ? context->getCanvas() : nullptr;
    if (canvas == nullptr || fftSize <= 0)
        return;
    const int width = std::max(0, static_cast<int>(rect.right - rect.left));
    const double ox = context->getOffset().x;
    const double oy = context->getOffset().y;
    const double height = rect.bottom - rect.top;
    canvas->resetPath();
    // The path starts in the bottom left corner, so even the unfilled curve has an edge rising
    // from there.
    canvas->moveTo(rect.left + ox, rect.bottom + oy);
    const PixelBin* bins = pixelBinsFor(width, fftSize);
    curveRows.resize(static_cast<size_t>(width));
    for (int i = 0; i < width; ++i) {
        const float v = interpolate(values, binCount, bins[i]);
        // 0 dB lies at the top and -90 at the bottom: at a height of 180, -45 stands 90 above the
        // bottom. The 0.5 puts the row on a pixel centre.
        curveRows[static_cast<size_t>(i)] = std::floor(rect.bottom + oy - ((v + 90.0f) / 90.0f) * height) + 0.5;
    }
    // A vertex at the centre of each column (floor(i + left) + 0.5 is floor(left) + 0.5 + i).
    canvas->lineToColumns(std::floor(rect.left + ox) + 0.5, curveRows.data(), width);
    if (filled) {
        canvas->lineTo(rect.right + ox, rect.bottom + oy);
        canvas->lineTo(rect.left + ox, rect.bottom + oy);
        canvas->closePolygon();
    }
    context->setLineColor(line);
    CRgba faded = fill;
    // The fill fades to a fifth of its alpha, for example from 200 to 40.
    faded.alpha = static_cast<uint8_t>(static_cast<int>(fill.alpha * 0.2f));
    canvas->setFillLinearGradient(0.0, rect.top + oy, 0.0, rect.bottom + oy, toCanvas(fill), toCanvas(faded), 0.7);
    canvas->drawPath(filled ? 2 : 1);
    canvas->resetPath();
}

void SpectrumView::analyse(void*, const float* samples, int count)
{
    if (samples == nullptr || count < N)
        return;
    // Works in scratch on the first N samples, so a frame waiting in pendingBlock is untouched.
    for (int i = 0; i < N; ++i)
        scratch[static_cast<size_t>(i)] = window[static_cast<size_t>(i)] * samples[i];
    DSP::realFFT(scratch.data(), N);
    for (int k = 0; k < N / 2; ++k) {
        // Packed: {DC, Nyquist, re1, im1, ...}; bin 0 has no imaginary part.
        const float re = scratch[static_cast<size_t>(2 * k)];
        // The second value holds the Nyquist bin, which must not be taken for an imaginary part of
        // bin 0.
        const float im = k == 0 ? 0.0f : scratch[static_cast<size_t>(2 * k + 1)];
        const float m = 2.0f * std::sqrt(re * re + im * im);
        float& v = latestSpectrum[static_cast<size_t>(k)];
        // Rises at once and otherwise closes four fifths of the gap: from 1 toward 0 it goes to
        // 0.2, then 0.04. These are linear magnitudes, not decibels.
        v = m > v ? m : v + 1e-24f + (m - v) * 0.8f;
        if (v < 1e-19f)
            v = 1e-19f;
    }
}

// Leaves the collected samples and a waiting frame alone, so the next paint can still bring in
// audio from before the reset.
void SpectrumView::reset()
{
    std::fill(displayCurve.begin(), displayCurve.end(), kStartDb);
    std::fill(peakValues.begin(), peakValues.end(), kStartDb);
    std::fill(holdCounters.begin(), holdCounters.end(), uint8_t{0});
    std::fill(latestSpectrum.begin(), latestSpectrum.end(), kFloorDb);
}

void SpectrumView::resetPeaks()
{
    peakValues = displayCurve;
    // Holds the peaks for 100 paints, unless a bin rises first and sets every hold in use to 10.
    std::fill(holdCounters.begin(), holdCounters.end(), uint8_t{100});
}

void SpectrumView::setPeakBinCount(int count)
{
    // Keeps the peak loops inside the arrays of N bins.
    peakBinCount = std::clamp(count, 0, N);
}

void SpectrumView::setSampleRate(float rate)
{
    // Zero, negative, infinite and NaN rates leave the old one in place, because pixelBin divides
    // by it. A new rate reaches the pixel bins the next time they are asked for.
    if (rate > 0.0f && std::isfinite(rate))
        sampleRate = rate;
}
