#include "editor/multiband/CMultibandDisplay_MainDisplay.h"

#include "editor/common/GuiColours.h"
#include "editor/common/ViewMarks.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// ln 1.02, ln 2.5 / ln 1.02 and ln 720 / ln 1.02: the axis from 25 Hz to 18 kHz in steps of 2 %.
constexpr float kLogStep = 0.01980261f;
constexpr float kAxisStart = 46.271214f;
constexpr float kAxisSteps = 332.24164f;
constexpr float kAxisTop = 18000.0f;
constexpr float kAxisBottom = 25.0f;
// Frequencies below this read as this on the axis (a band beyond the band count has no upper border).
constexpr float kLowestAxisFrequency = 1.0f;
// Two thirds of the height: the 0 dB line above the bottom.
constexpr float kUnityShare = 0.6666667f;
// The gain range that snaps to 0 dB while dragging without Shift.
constexpr float kSnapLow = 0.92f;
constexpr float kSnapHigh = 1.08f;
// Levels and gains below this (-100 dB) draw on the bottom edge.
constexpr float kFloorGainDb = -100.0f;
constexpr float kLevelFloor = 1e-5f;

// Cursors of the frame.
constexpr int kCursorArrow = 0;
constexpr int kCursorHorizontalResize = 2;
constexpr int kCursorVerticalResize = 3;

// The texts' and lines' colours.
constexpr CRgba kHoverColour = kGuiAmber;

// The grid.
constexpr float kMajorFrequencies[] = {25, 50, 125, 250, 500, 1000, 2000, 4000, 8000, 12000, 18000};
constexpr const char* kMajorLabels[] = {"25Hz", "50Hz",  "125Hz", "250Hz", "500Hz", "1kHz",
                                        "2kHz", "4kHz",  "8kHz",  "12kHz", "18k"};
constexpr float kGridLevels[] = {8, 6, 3, 0, -2, -4, -6, -8, -12, -24};
constexpr const char* kGridLabels[] = {"+8dB", "+6dB", "+3dB", "0dB", "-2dB", "-4dB", "-6dB", "-8dB", "-12dB", "-24dB"};

bool insideInclusive(const CViewRect& r, const CViewPoint& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

CViewRect normalised(CViewRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

bool anyButton(int32_t buttons)
{
    return (buttons & (Vesto::kLButton | Vesto::kMButton | Vesto::kRButton)) != 0;
}

float clampIntoRange(const Norix::CProperty* p, float v)
{
    const float a = p->getMin();
    const float b = p->getMax();
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

float toDb(float linear)
{
    return 20.0f * std::log10(linear);
}

} // namespace

CMultibandDisplay_MainDisplay::Band::Band(const Band& other)
    : bandRect(other.bandRect),
      gainHandle(other.gainHandle),
      crossoverHandle(other.crossoverHandle),
      gain(other.gain),
      levelBar(other.levelBar),
      peakBar(other.peakBar),
      level(other.level.load()),
      peak(other.peak.load()),
      crossoverFrequency(other.crossoverFrequency),
      frequencyLabelRect(other.frequencyLabelRect),
      updateFlags(other.updateFlags.load()),
      gainTextRect(other.gainTextRect)
{
    memcpy(frequencyText, other.frequencyText, sizeof(frequencyText));
    memcpy(gainText, other.gainText, sizeof(gainText));
}

CMultibandDisplay_MainDisplay::CMultibandDisplay_MainDisplay(const CViewRect& size, CMBCPlugin* mbcEffect,
                                                             CMultibandDisplay* display)
    : CControl(size, nullptr, 0, nullptr),
      effect(mbcEffect),
      owner(display),
      inputAnalyser(kAnalyserMinimum, kAnalyserMaximum),
      outputAnalyser(kAnalyserMinimum, kAnalyserMaximum),
      plotRect(normalised(CViewRect(size.left + 25, size.top + 2, size.right - 9, size.bottom - 10)))
{
    if (effect != nullptr)
        muteFlags = effect->getMuteFlags();
    const float crossovers[kBandCount] = {100.0f, 4000.0f, 12000.0f, 0.0f};
    for (int i = 0; i < kBandCount; ++i)
        bands[i].crossoverFrequency = crossovers[i];

    inputAnalyser.setLineColor(CRgba(161, 163, 193, static_cast<uint8_t>(static_cast<int>(120 * 0.85))));
    inputAnalyser.setFillColor(CRgba(193, 161, 163, 20));
    inputAnalyser.setPeakCurveEnabled(false);
    inputAnalyser.setNewFrame(true);
    inputAnalyser.resetPeaks();
    outputAnalyser.setLineColor(kGuiPaleBlue200);
    outputAnalyser.setFillColor(CRgba(193, 193, 161, 20));
    outputAnalyser.setPeakCurveEnabled(false);
    outputAnalyser.setNewFrame(true);
    outputAnalyser.resetPeaks();

    watchParameters();
}

CMultibandDisplay_MainDisplay::CMultibandDisplay_MainDisplay(const CMultibandDisplay_MainDisplay& other)
    : CControl(other),
      effect(other.effect),
      owner(other.owner),
      inputAnalyser(other.inputAnalyser),
      outputAnalyser(other.outputAnalyser),
      plotRect(other.plotRect),
      showInputSpectrum(other.showInputSpectrum.load()),
      bands{other.bands[0], other.bands[1], other.bands[2], other.bands[3]},
      bandCount(other.bandCount),
      muteFlags(other.muteFlags),
      layoutEnabled(other.layoutEnabled),
      hoverKind(other.hoverKind),
      hoverBand(other.hoverBand),
      dragging(false),
      lastMouse(other.lastMouse),
      dragStart(other.dragStart),
      grabOffsetLeft(other.grabOffsetLeft),
      grabOffsetRight(other.grabOffsetRight),
      dragStartX(other.dragStartX),
      dragPropertyCount(other.dragPropertyCount),
      lastValue(other.lastValue)
{
    memcpy(dragProperties, other.dragProperties, sizeof(dragProperties));
    memcpy(hint, other.hint, sizeof(hint));
}

CMultibandDisplay_MainDisplay::~CMultibandDisplay_MainDisplay()
{
    if (composeContext != nullptr)
        composeContext->forget();
    for (Norix::CProperty* p : watched)
        if (p != nullptr)
            p->removeListener(this);
}

void CMultibandDisplay_MainDisplay::watchParameters()
{
    if (effect == nullptr)
        return;
    // The notifications fill the frequencies, the gains, the input switch and finally the band count.
    const int order[] = {MBCParam::kLowSplit,        MBCParam::kMidSplit,          MBCParam::kHighSplit,
                         MBCParam::kInputFft,        MBCParam::kBand1Volume,       MBCParam::kBand1Volume + 1,
                         MBCParam::kBand1Volume + 2, MBCParam::kBand1Volume + 3,   MBCParam::kBandCount};
    static_assert(sizeof(order) / sizeof(order[0]) == kWatchedCount);
    for (int i = 0; i < kWatchedCount; ++i) {
        watched[i] = effect->getParameter(order[i]);
        if (watched[i] != nullptr)
            watched[i]->addListener(this, true);
    }
}

Norix::CProperty* CMultibandDisplay_MainDisplay::parameter(int id) const
{
    return effect != nullptr ? effect->getParameter(id) : nullptr;
}

Norix::CProperty* CMultibandDisplay_MainDisplay::gainProperty(int band) const
{
    return effect != nullptr ? effect->getBandGainProperty(band) : nullptr;
}

Norix::CProperty* CMultibandDisplay_MainDisplay::leftBorder(int band) const
{
    return band > 0 ? parameter(band) : nullptr;
}

Norix::CProperty* CMultibandDisplay_MainDisplay::rightBorder(int band) const
{
    return band < kBandCount - 1 ? parameter(band + 1) : nullptr;
}

bool CMultibandDisplay_MainDisplay::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CMultibandDisplay_MainDisplay") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CMultibandDisplay_MainDisplay::newCopy() const
{
    return new CMultibandDisplay_MainDisplay(*this);
}

// ---- Parameters ----

void CMultibandDisplay_MainDisplay::applyAllParameterChanges()
{
    CControl::applyAllParameterChanges();
    for (Norix::CProperty* p : watched)
        if (p != nullptr)
            applyParameterChange(p);
}

void CMultibandDisplay_MainDisplay::applyParameterChange(Norix::CProperty* p)
{
    bool followed = false;
    for (Norix::CProperty* w : watched)
        followed = followed || (w != nullptr && w == p);
    if (!followed) {
        CControl::applyParameterChange(p);
        return;
    }
    const int id = p->getId();
    if (id == MBCParam::kBandCount) {
        bandCount = std::clamp(p->getIntValue(), 1, kBandCount);
        for (Band& b : bands)
            b.updateFlags.fetch_or(kUpdateAll, std::memory_order_relaxed);
    } else if (id >= MBCParam::kLowSplit && id <= MBCParam::kHighSplit) {
        const int k = id - MBCParam::kLowSplit;
        bands[k].crossoverFrequency = p->getValue();
        bands[k].updateFlags.fetch_or(kUpdateHorizontal, std::memory_order_relaxed);
        bands[k + 1].updateFlags.fetch_or(kUpdateHorizontal, std::memory_order_relaxed);
    } else if (id >= MBCParam::kBand1Volume && id < MBCParam::kBand1Volume + kBandCount) {
        const int k = id - MBCParam::kBand1Volume;
        bands[k].gain = toDb(p->getValue());
        bands[k].updateFlags.fetch_or(kUpdateGain, std::memory_order_relaxed);
    } else if (id == MBCParam::kInputFft) {
        const bool on = p->getBoolValue();
        showInputSpectrum.store(on, std::memory_order_relaxed);
        if (on)
            inputAnalyser.reset();
    } else {
        return;
    }
    layoutEnabled = true;
    setDirty(true);
}

void CMultibandDisplay_MainDisplay::applyMarkedChanges()
{
    CControl::applyMarkedChanges();
}

bool CMultibandDisplay_MainDisplay::attached(Vesto::CView* parent)
{
    // The control base applies the changes other threads made while the display was outside the tree.
    return CControl::attached(parent);
}

// ---- The audio side ----

namespace {

void follow(std::atomic<float>& stored, float reading) noexcept
{
    const float v = stored.load(std::memory_order_relaxed);
    stored.store(reading > v ? reading : v + 1e-19f + (reading - v) * 0.1f, std::memory_order_relaxed);
}

} // namespace

void CMultibandDisplay_MainDisplay::takeLevel(int band, float reading) noexcept
{
    if (band < 0 || band >= kBandCount)
        return;
    follow(bands[band].level, reading);
    bands[band].updateFlags.fetch_or(kUpdateLevels, std::memory_order_relaxed);
}

void CMultibandDisplay_MainDisplay::takePeak(int band, float reading) noexcept
{
    if (band < 0 || band >= kBandCount)
        return;
    follow(bands[band].peak, reading);
    bands[band].updateFlags.fetch_or(kUpdateLevels, std::memory_order_relaxed);
}

bool CMultibandDisplay_MainDisplay::feedsChangePicture()
{
    stepsAtIdle = true;
    CViewRect levelBars[kBandCount], peakBars[kBandCount];
    for (int i = 0; i < kBandCount; ++i) {
        levelBars[i] = bands[i].levelBar;
        peakBars[i] = bands[i].peakBar;
    }
    if (layoutEnabled)
        updateLayout();
    bool changed = false;
    for (int i = 0; i < bandCount && i < kBandCount; ++i)
        changed = changed || !(bands[i].levelBar == levelBars[i]) || !(bands[i].peakBar == peakBars[i]);
    const bool input = showInputSpectrum.load(std::memory_order_relaxed);
    if (isVisibleInHierarchy()) {
        // A waiting frame is analysed now rather than at the next paint, which would take the same (the newest)
        // frame: a frame of silence after silence then leaves the spectrum settled.
        if (input)
            inputAnalyser.processPending();
        outputAnalyser.processPending();
    }
    // The spectra move one step per pass (a draw only draws them): a settled spectrum's step changes nothing.
    if (input && !inputAnalyser.isSettled()) {
        changed = true;
        if (isVisibleInHierarchy())
            inputAnalyser.advance();
    }
    if (!outputAnalyser.isSettled()) {
        changed = true;
        if (isVisibleInHierarchy())
            outputAnalyser.advance();
    }
    return changed;
}

void CMultibandDisplay_MainDisplay::markChangedAreas()
{
    queuedAreaCount = 0;
    if (!composing || !isVisibleInHierarchy()) {
        ViewMarks::markShown(this);
        return;
    }
    const float rate = effect != nullptr ? static_cast<Norix::NorixOS*>(effect)->getSampleRate() : 44100.0f;
    describeScene(nowScene, rate);
    describeMotion(nowMotion);
    if (!findChange(nowScene, nowMotion)) {
        ViewMarks::markShown(this);
        return;
    }
    queuedAreaCount = changedAreas(queuedAreas);
    for (int i = 0; i < queuedAreaCount; ++i)
        ViewMarks::markShownArea(this, queuedAreas[i]);
}

// ---- Mappings ----

float CMultibandDisplay_MainDisplay::frequencyToX(float hz) const
{
    const float f = std::clamp(hz, kLowestAxisFrequency, kAxisTop);
    const float w = static_cast<float>(plotRect.right - plotRect.left);
    return static_cast<float>(plotRect.left) - 1.0f +
           (std::log(f * 0.1f) / kLogStep - kAxisStart) * (w / kAxisSteps);
}

float CMultibandDisplay_MainDisplay::xToFrequency(double x) const
{
    const float w = static_cast<float>(plotRect.right - plotRect.left);
    return kAxisBottom * std::pow(1.02f, static_cast<float>(x - plotRect.left) * kAxisSteps / w);
}

float CMultibandDisplay_MainDisplay::gainToY(float g) const
{
    const float h = static_cast<float>(plotRect.bottom - plotRect.top);
    const float s = g / 3.0f;
    return static_cast<float>(plotRect.bottom) - h * 4.0f * s / (3.0f * s + 1.0f);
}

float CMultibandDisplay_MainDisplay::yToGain(double y) const
{
    const float h = static_cast<float>(plotRect.bottom - plotRect.top);
    const float d = std::max(static_cast<float>(y - plotRect.top), 0.0f);
    if (!(d < static_cast<float>(static_cast<int>(h))))
        return 0.0f;
    const float t = d / h;
    return 3.0f * (1.0f - 4.0f * t / (3.0f * t + 1.0f));
}

// ---- Layout ----

void CMultibandDisplay_MainDisplay::updateLayout()
{
    const float top = static_cast<float>(plotRect.top);
    const float bottom = static_cast<float>(plotRect.bottom);
    const float zeroDb = bottom - (bottom - top) * kUnityShare;
    for (int i = 0; i < kBandCount; ++i) {
        Band& b = bands[i];
        int flags = b.updateFlags.exchange(0, std::memory_order_relaxed);
        if (flags == 0)
            continue;
        if ((flags & kUpdateHorizontal) != 0) {
            b.bandRect.left = i == 0 ? plotRect.left : bands[i - 1].bandRect.right;
            b.bandRect.right = i == bandCount - 1 ? plotRect.right : frequencyToX(b.crossoverFrequency);
            flags |= kUpdateGain | kUpdateLevels;
            snprintf(b.frequencyText, sizeof(b.frequencyText), "%.fHz", b.crossoverFrequency);
            const double right = b.bandRect.right;
            b.frequencyLabelRect = i == 1 ? CViewRect(right - 20, zeroDb - 20, right + 20, zeroDb - 10)
                                          : CViewRect(right - 20, zeroDb - 30, right + 20, zeroDb - 20);
            b.crossoverHandle = CViewRect(right - 4, plotRect.top, right + 4, plotRect.bottom);
        }
        const double left = b.bandRect.left;
        const double right = b.bandRect.right;
        if ((flags & kUpdateGain) != 0) {
            b.bandRect.bottom = plotRect.bottom;
            const float gainY = gainToY(std::pow(10.0f, std::max(b.gain, kFloorGainDb) / 20.0f));
            b.bandRect.top = gainY;
            CViewRect text = normalised(CViewRect(left, gainY - 10, right, gainY));
            text.moveInside(plotRect);
            text.left -= 8;
            text.right += 8;
            b.gainTextRect = text;
            if (b.gain <= kFloorGainDb)
                snprintf(b.gainText, sizeof(b.gainText), "-oodB");
            else
                snprintf(b.gainText, sizeof(b.gainText), "%.2fdB", b.gain);
            b.gainHandle = CViewRect(left, gainY - 4, right, gainY + 4);
        }
        if ((flags & kUpdateLevels) != 0) {
            const float mid = static_cast<float>(left) + static_cast<float>(right - left) * 0.5f;
            auto barTop = [this](float linear) {
                const float db = std::max(toDb(std::max(linear, kLevelFloor)), kFloorGainDb);
                return gainToY(std::pow(10.0f, db / 20.0f));
            };
            b.levelBar = CViewRect(left, barTop(b.level.load(std::memory_order_relaxed)), mid, plotRect.bottom);
            b.peakBar = CViewRect(mid, barTop(b.peak.load(std::memory_order_relaxed)), right, plotRect.bottom);
        }
    }
}

// ---- Drawing ----

void CMultibandDisplay_MainDisplay::drawGrid(CPaintContext* context)
{
    const double l = plotRect.left, t = plotRect.top, r = plotRect.right, b = plotRect.bottom;
    const double w = r - l, h = b - t;
    context->setLineWidth(1.0);
    context->setLineColor(kGuiPaleBlue200);
    context->drawRect(CViewRect(std::floor(l - 1) + 0.5, std::floor(t - 1) + 0.5, std::floor(r + 1) - 0.5,
                                std::floor(b + 1) - 0.5),
                      0);

    context->setFont(Vesto::defaultFont, 8.0, 0);
    context->setFontColor(kGuiAmber);
    context->setLineWidth(1.0);
    const float gridScale = static_cast<float>(w + 1) / kAxisSteps;
    auto gridX = [&](float f) {
        return std::floor((std::log(std::min(f, kAxisTop) * 0.1f) / kLogStep - kAxisStart) * gridScale +
                          static_cast<float>(l) - 1.0f) +
               0.5;
    };
    float previous = kMajorFrequencies[0];
    for (size_t m = 0; m < sizeof(kMajorFrequencies) / sizeof(kMajorFrequencies[0]); ++m) {
        const float f = kMajorFrequencies[m];
        if (f > previous) {
            const float d = static_cast<float>(static_cast<int>(f - previous));
            context->setLineColor(kGuiPaleBlue20);
            for (int j = 1; j <= 5; ++j) {
                const double x = gridX(previous + static_cast<float>(j) * (d / 6.0f));
                context->drawLine(x, t - 1, x, b + 1);
            }
        }
        const double x = gridX(f);
        context->setLineColor(kGuiPaleBlue60);
        context->drawLine(x, t - 1, x, b + 1);
        context->drawString(kMajorLabels[m], CViewRect(x - 50, b + 2, x + 50, b + 10), true, 1);
        previous = f;
    }

    for (size_t i = 0; i < sizeof(kGridLevels) / sizeof(kGridLevels[0]); ++i) {
        const float s = std::pow(10.0f, kGridLevels[i] / 20.0f) / 3.0f;
        const double y = std::floor(b + 1 - (h + 1) * 4.0f * s / (3.0f * s + 1.0f)) + 0.5;
        context->drawString(kGridLabels[i], CViewRect(l - 23, y - 6, l - 2, y + 6), true, 1);
        context->setLineColor(kGridLevels[i] == 0.0f ? kGuiPaleBlue60 : kGuiPaleBlue20);
        context->drawLine(l - 1, y, r + 1, y);
    }
}

void CMultibandDisplay_MainDisplay::drawLevelBar(CPaintContext* context, CViewRect bar, const CRgba& colour)
{
    const double zeroDb = plotRect.bottom - (plotRect.bottom - plotRect.top) * kUnityShare;
    if (bar.top < zeroDb) {
        context->setLineColor(multibandOverColor);
        context->setFillColor(multibandOverColor);
        context->drawRect(CViewRect(bar.left, bar.top, bar.right, zeroDb), 2);
        bar.top = zeroDb;
    }
    context->setLineColor(kGuiPaleBlue120);
    context->setFillColor(colour);
    context->drawRect(bar, 2);
}

void CMultibandDisplay_MainDisplay::drawBand(CPaintContext* context, int m)
{
    const Band& b = bands[m];
    const bool muted = muteFlags != nullptr && muteFlags[m];
    context->setLineColor(kGuiPaleBlue120);
    context->setFillColor(muted ? multibandMutedColor : multibandBandColors[m]);
    context->setLineWidth(1.0);
    context->drawRect(b.bandRect, 2);

    context->setFont(Vesto::defaultFont, 10.0, 0);
    context->setFontColor(kGuiAmber);
    context->drawString(b.gainText, b.gainTextRect, true, 1);

    if (m + 1 < bandCount) {
        context->drawString(b.frequencyText, b.frequencyLabelRect, true, 1);
        context->setLineColor(kGuiPaleBlue200);
        context->setLineWidth(0.75);
        const double x = std::trunc(b.bandRect.right) + 0.5;
        context->drawLine(x, b.frequencyLabelRect.bottom, x, plotRect.bottom);
    }

    context->setLineWidth(0.5);
    drawLevelBar(context, b.levelBar, multibandBandColors[m]);
    drawLevelBar(context, b.peakBar, multibandBandColors[m]);

    if (m == hoverBand) {
        const double zeroDb = plotRect.bottom - (plotRect.bottom - plotRect.top) * kUnityShare;
        context->setLineColor(kHoverColour);
        context->setLineWidth(3.0);
        if (hoverKind == kHoverCrossover)
            context->drawLine(b.bandRect.right, zeroDb, b.bandRect.right, plotRect.bottom);
        else if (hoverKind == kHoverGain)
            context->drawLine(b.bandRect.left, b.bandRect.top, b.bandRect.right, b.bandRect.top);
    }
}

void CMultibandDisplay_MainDisplay::drawLayers(CPaintContext* context)
{
    if (showInputSpectrum.load(std::memory_order_relaxed))
        inputAnalyser.drawCurves(context, plotRect);
    outputAnalyser.drawCurves(context, plotRect);
    for (int m = 0; m < bandCount; ++m)
        drawBand(context, m);
    context->setLineWidth(1.0);
}

void CMultibandDisplay_MainDisplay::stepSpectra()
{
    if (stepsAtIdle)
        return;
    if (showInputSpectrum.load(std::memory_order_relaxed))
        inputAnalyser.advance();
    outputAnalyser.advance();
}

float CMultibandDisplay_MainDisplay::currentRate() const
{
    return effect != nullptr ? static_cast<Norix::NorixOS*>(effect)->getSampleRate() : 44100.0f;
}

StaticLayer::Key CMultibandDisplay_MainDisplay::gridKey(float rate) const
{
    StaticLayer::Key key;
    key.add(plotRect).add(static_cast<double>(rate));
    return key;
}

bool CMultibandDisplay_MainDisplay::paintsOpaque(CPaintContext* context)
{
    return gridLayer.matches(context, size, gridKey(currentRate()));
}

void CMultibandDisplay_MainDisplay::draw(CPaintContext* context)
{
    if (layoutEnabled)
        updateLayout();
    const float rate = currentRate();
    // What lies under the view with the grid and its labels over it: kept after a whole draw, the base of every
    // later one.
    const StaticLayer::Key key = gridKey(rate);
    const bool gridKept = gridLayer.matches(context, size, key);
    if (!gridKept) {
        {
            StaticLayer::Clip clip(context, size);
            drawGrid(context);
        }
        gridLayer.keep(context, size, key);
        composedValid = false;
    }
    inputAnalyser.setSampleRate(rate);
    outputAnalyser.setSampleRate(rate);
    stepSpectra();
    if (!composing || !gridLayer.isKept() || !compose(context, rate)) {
        if (composing)
            composedValid = false;
        if (gridKept)
            gridLayer.copyTo(context, size, key);
        drawLayers(context);
    }
    queuedAreaCount = 0;
    setDirty(false);
}

// ---- The composed picture ----
//
// The view keeps its picture in a buffer as large as the target canvas, its pixels at their place there, drawn by
// a canvas and context of its own with the frame context's offset: every layer lands on the same device pixels
// through the same arithmetic as in the frame. A draw first brings the buffer up to date, then copies the view's
// rectangle into the frame (inside the frame's clip).
//
// Bringing it up to date: the change from the picture the buffer shows to the one now is found per view column as
// one range of rows. Where it is, the grid layer's pixels go back into the buffer and every layer is drawn again
// in the usual order, its blending restricted to those rows (the canvas's column mask; the rasterisation is whole,
// so these pixels get exactly the bytes of a whole draw). Elsewhere the buffer keeps its bytes, which equal a whole
// draw's as long as nothing that reaches there changed:
//   - the curves are polylines with one vertex per plot column (its centre), closed to the plot's bottom corners
//     for the fill. A pixel's coverage depends only on the geometry crossing its own cell and the line at its left
//     edge (the cover accumulated from the left is the winding there). What crosses column c: the segments at
//     vertex c and the stroke's joins at c - 1 .. c + 1 (round joins reach half the line width; an inner join's
//     miter point stays within the wedge of its two segments, up to the shorter one's length, so between the
//     vertices c - 2 .. c + 2). So a column changes only when a vertex within two of it moved, and then only in
//     the rows of those vertices, old and new (the bottom corners beyond the ends), and half a row more. The
//     change taken is one vertex wider and three rows taller than that;
//   - a level or peak bar whose top moved changes the rows between its old and new top (its fill, its "over" part
//     above 0 dB, its outline), within its columns, two more either side and three rows more;
//   - everything else (band areas and texts, crossover lines, hover, mute colours, band count, the plot, the rate,
//     which curves show, their colours) composes the whole picture when it changes, as does a first draw, a new
//     grid layer, a new place on the canvas or a new target size. A peak curve (the display shows none) also
//     composes it whole.

bool CMultibandDisplay_MainDisplay::Scene::operator==(const Scene& other) const
{
    if (count != other.count || memcmp(texts, other.texts, sizeof(texts)) != 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (!(values[i] == other.values[i]))
            return false;
    return true;
}

void CMultibandDisplay_MainDisplay::describeScene(Scene& scene, double rate) const
{
    scene.count = 0;
    scene.add(size);
    scene.add(plotRect);
    scene.add(rate);
    scene.add(bandCount);
    scene.add(hoverKind);
    scene.add(hoverBand);
    scene.add(showInputSpectrum.load(std::memory_order_relaxed) ? 1.0 : 0.0);
    for (const SpectrumView* v : {&inputAnalyser, &outputAnalyser}) {
        const CRgba l = v->getLineColor();
        const CRgba f = v->getFillColor();
        scene.add(((l.red * 256.0 + l.green) * 256.0 + l.blue) * 256.0 + l.alpha);
        scene.add(((f.red * 256.0 + f.green) * 256.0 + f.blue) * 256.0 + f.alpha);
        scene.add(v->isPeakCurveEnabled() ? 1.0 : 0.0);
    }
    for (int i = 0; i < kBandCount; ++i) {
        const Band& b = bands[i];
        scene.add(b.bandRect);
        scene.add(b.gainTextRect);
        scene.add(b.frequencyLabelRect);
        scene.add(muteFlags != nullptr && muteFlags[i] ? 1.0 : 0.0);
        scene.add(b.levelBar.left);
        scene.add(b.levelBar.right);
        scene.add(b.levelBar.bottom);
        scene.add(b.peakBar.left);
        scene.add(b.peakBar.right);
        scene.add(b.peakBar.bottom);
        memcpy(scene.texts[i][0], b.gainText, sizeof(scene.texts[i][0]));
        memset(scene.texts[i][1], 0, sizeof(scene.texts[i][1]));
        memcpy(scene.texts[i][1], b.frequencyText, sizeof(b.frequencyText));
    }
}

void CMultibandDisplay_MainDisplay::describeMotion(Motion& motion)
{
    const int width = std::max(0, static_cast<int>(plotRect.right - plotRect.left));
    SpectrumView* views[2] = {&inputAnalyser, &outputAnalyser};
    for (int k = 0; k < 2; ++k) {
        std::vector<float>& levels = motion.levels[k];
        if (k == 0 && !showInputSpectrum.load(std::memory_order_relaxed)) {
            levels.clear();
            continue;
        }
        levels.resize(static_cast<size_t>(width));
        views[k]->curveLevels(width, levels.data());
    }
    for (int i = 0; i < kBandCount; ++i) {
        motion.barTops[i][0] = static_cast<float>(bands[i].levelBar.top);
        motion.barTops[i][1] = static_cast<float>(bands[i].peakBar.top);
    }
}

void CMultibandDisplay_MainDisplay::addChange(int column1, int column2, double row1, double row2)
{
    const int w = static_cast<int>(maskTop.size());
    const int top = std::max(static_cast<int>(std::floor(row1)), 0);
    const int bottom = std::min(static_cast<int>(std::ceil(row2)), composedH - 1);
    if (top > bottom)
        return;
    for (int c = std::max(column1, 0); c <= std::min(column2, w - 1); ++c) {
        maskTop[static_cast<size_t>(c)] = std::min(maskTop[static_cast<size_t>(c)], top);
        maskBottom[static_cast<size_t>(c)] = std::max(maskBottom[static_cast<size_t>(c)], bottom);
    }
}

bool CMultibandDisplay_MainDisplay::findChange(const Scene& now, const Motion& motion)
{
    if (!composedValid || !(now == shownScene))
        return false;
    if (inputAnalyser.isPeakCurveEnabled() || outputAnalyser.isPeakCurveEnabled())
        return false;
    maskTop.assign(static_cast<size_t>(composedW), INT_MAX);
    maskBottom.assign(static_cast<size_t>(composedW), INT_MIN);
    // Stroke reach and anti-aliasing, in rows, and the vertices either side of a column that reach into it.
    constexpr double kRowMargin = 3.0;
    constexpr int kReach = 3;
    const int plotColumn = static_cast<int>(plotRect.left - size.left);
    const double bottom = plotRect.bottom - size.top;
    const double height = plotRect.bottom - plotRect.top;
    auto row = [&](float v) { return bottom - ((v + 90.0f) / 90.0f) * height; };
    for (int k = 0; k < 2; ++k) {
        const std::vector<float>& was = shownMotion.levels[k];
        const std::vector<float>& is = motion.levels[k];
        if (was.size() != is.size())
            return false;
        const int n = static_cast<int>(is.size());
        if (n == 0)
            continue;
        // Per vertex: whether it moved, and the rows it spans between its place shown and now.
        vertexMoved.resize(static_cast<size_t>(n));
        vertexLow.resize(static_cast<size_t>(n));
        vertexHigh.resize(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) {
            const size_t u = static_cast<size_t>(j);
            vertexMoved[u] = memcmp(&was[u], &is[u], sizeof(float)) != 0;
            const double a = row(was[u]);
            const double b = row(is[u]);
            vertexLow[u] = std::min(a, b);
            vertexHigh[u] = std::max(a, b);
        }
        // Vertex i lies in view column plotColumn + i; column c takes the vertices i - kReach .. i + kReach.
        for (int i = -kReach; i < n + kReach; ++i) {
            const int first = std::max(i - kReach, 0), last = std::min(i + kReach, n - 1);
            bool any = false;
            for (int j = first; j <= last && !any; ++j)
                any = vertexMoved[static_cast<size_t>(j)];
            if (!any)
                continue;
            // The bottom corners close the curve beyond its ends.
            double lo = bottom, hi = bottom;
            if (i - kReach >= 0 && i + kReach < n) {
                lo = std::numeric_limits<double>::max();
                hi = -lo;
            }
            for (int j = first; j <= last; ++j) {
                lo = std::min(lo, vertexLow[static_cast<size_t>(j)]);
                hi = std::max(hi, vertexHigh[static_cast<size_t>(j)]);
            }
            addChange(plotColumn + i, plotColumn + i, lo - kRowMargin, hi + kRowMargin);
        }
    }
    for (int m = 0; m < bandCount; ++m) {
        const CViewRect* bars[2] = {&bands[m].levelBar, &bands[m].peakBar};
        for (int k = 0; k < 2; ++k) {
            const float was = shownMotion.barTops[m][k];
            const float is = motion.barTops[m][k];
            if (memcmp(&was, &is, sizeof(float)) == 0)
                continue;
            addChange(static_cast<int>(std::floor(bars[k]->left - size.left)) - 2,
                      static_cast<int>(std::ceil(bars[k]->right - size.left)) + 2,
                      std::min(was, is) - size.top - kRowMargin, std::max(was, is) - size.top + kRowMargin);
        }
    }
    return true;
}

int CMultibandDisplay_MainDisplay::changedAreas(CViewRect* areas) const
{
    const int w = static_cast<int>(maskTop.size());
    const int group = std::max((w + kMaxAreas - 1) / kMaxAreas, 1);
    int count = 0;
    for (int g = 0; g < w; g += group) {
        int first = -1, last = -1, top = INT_MAX, bottom = INT_MIN;
        for (int c = g; c < std::min(g + group, w); ++c) {
            if (maskTop[static_cast<size_t>(c)] > maskBottom[static_cast<size_t>(c)])
                continue;
            if (first < 0)
                first = c;
            last = c;
            top = std::min(top, maskTop[static_cast<size_t>(c)]);
            bottom = std::max(bottom, maskBottom[static_cast<size_t>(c)]);
        }
        if (first >= 0 && count < kMaxAreas)
            areas[count++] = CViewRect(size.left + first, size.top + top, size.left + last + 1, size.top + bottom + 1);
    }
    return count;
}

bool CMultibandDisplay_MainDisplay::compose(CPaintContext* context, double rate)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!StaticLayer::devicePlace(context, size, x, y, w, h))
        return false;
    VectorCanvas* target = context->getCanvas();
    CanvasImage frameImage;
    target->getTargetImage(&frameImage);
    const CanvasImage& base = gridLayer.getImage();
    if (frameImage.firstRow == nullptr || x < 0 || y < 0 || x + w > static_cast<int>(frameImage.width) ||
        y + h > frameImage.height || gridLayer.getX() != x || gridLayer.getY() != y ||
        static_cast<int>(base.width) != w || base.height != h)
        return false;

    if (composeCanvas == nullptr || composedImage.width != frameImage.width ||
        composedImage.height != frameImage.height) {
        const int stride = 4 * static_cast<int>(frameImage.width);
        composedBuffer.assign(static_cast<size_t>(stride) * static_cast<size_t>(frameImage.height), 0);
        composedImage = CanvasImage::make(composedBuffer.data(), frameImage.width, frameImage.height, stride);
        if (composeCanvas == nullptr)
            composeCanvas = std::make_unique<VectorCanvas>();
        composeCanvas->attachImage(composedImage);
        if (composeContext == nullptr) {
            composeContext = new CPaintContext(nullptr, nullptr, nullptr);
            composeContext->setCanvas(composeCanvas.get());
        }
        composedValid = false;
    }
    const CViewPoint offset = context->getOffset();
    if (x != composedX || y != composedY || w != composedW || h != composedH || !(offset == composedOffset))
        composedValid = false;
    composedX = x;
    composedY = y;
    composedW = w;
    composedH = h;
    composedOffset = offset;

    describeScene(nowScene, rate);
    // A later draw of the same tick (one per queued area) finds the curves as the last one left them: nothing to do.
    const bool input = showInputSpectrum.load(std::memory_order_relaxed);
    bool unchanged = composedValid && nowScene == shownScene &&
                     shownCurves[0].size() == (input ? static_cast<size_t>(SpectrumView::kFftSize) : 0u) &&
                     (!input || memcmp(shownCurves[0].data(), inputAnalyser.getDisplayCurve(),
                                       sizeof(float) * SpectrumView::kFftSize) == 0) &&
                     shownCurves[1].size() == static_cast<size_t>(SpectrumView::kFftSize) &&
                     memcmp(shownCurves[1].data(), outputAnalyser.getDisplayCurve(),
                            sizeof(float) * SpectrumView::kFftSize) == 0;
    for (int i = 0; i < kBandCount && unchanged; ++i)
        unchanged = static_cast<float>(bands[i].levelBar.top) == shownMotion.barTops[i][0] &&
                    static_cast<float>(bands[i].peakBar.top) == shownMotion.barTops[i][1];
    if (unchanged) {
        composedPixels = 0;
        const CanvasImage view = CanvasImage::make(composedImage.row(y) + 4 * static_cast<size_t>(x),
                                                   static_cast<unsigned>(w), h, composedImage.stride);
        target->copyImage(view, x, y);
        return true;
    }
    describeMotion(nowMotion);
    const bool partial = findChange(nowScene, nowMotion);
    if (!partial) {
        maskTop.assign(static_cast<size_t>(w), 0);
        maskBottom.assign(static_cast<size_t>(w), h - 1);
    }

    // The base where the picture changes, then every layer over it there.
    composeContext->setOffset(offset);
    composeContext->setClipRect(CViewRect(size.left, size.top, size.right - 1.0, size.bottom - 1.0));
    long pixels = 0;
    if (partial) {
        deviceTop.resize(static_cast<size_t>(w));
        deviceBottom.resize(static_cast<size_t>(w));
        for (int c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(c);
            const bool in = maskTop[i] <= maskBottom[i];
            deviceTop[i] = in ? maskTop[i] + y : 1;
            deviceBottom[i] = in ? maskBottom[i] + y : 0;
            pixels += in ? maskBottom[i] - maskTop[i] + 1 : 0;
        }
        if (pixels > 0) {
            composeCanvas->setColumnMask(x, w, deviceTop.data(), deviceBottom.data());
            composeCanvas->copyImageInMask(base, x, y);
            drawLayers(composeContext);
            composeCanvas->setColumnMask(0, 0, nullptr, nullptr);
        }
    } else {
        for (int r = 0; r < h; ++r)
            memcpy(composedImage.row(y + r) + 4 * static_cast<size_t>(x), base.row(r), 4 * static_cast<size_t>(w));
        pixels = static_cast<long>(w) * h;
        drawLayers(composeContext);
    }
    composedPixels = pixels;
    const bool any = pixels > 0;
    shownScene = nowScene;
    std::swap(shownMotion, nowMotion);
    if (input)
        shownCurves[0].assign(inputAnalyser.getDisplayCurve(), inputAnalyser.getDisplayCurve() + SpectrumView::kFftSize);
    else
        shownCurves[0].clear();
    shownCurves[1].assign(outputAnalyser.getDisplayCurve(), outputAnalyser.getDisplayCurve() + SpectrumView::kFftSize);
    composedValid = true;

    // A change beyond the areas queued for this pass and beyond this draw's clip: the frame draws it next.
    if (partial && any) {
        CViewRect clip;
        context->getClipRect(clip);
        CViewRect areas[kMaxAreas];
        const int n = changedAreas(areas);
        for (int i = 0; i < n; ++i) {
            bool covered = areas[i].left >= clip.left && areas[i].top >= clip.top &&
                           areas[i].right <= clip.right + 1.0 && areas[i].bottom <= clip.bottom + 1.0;
            for (int q = 0; q < queuedAreaCount && !covered; ++q) {
                const CViewRect& a = queuedAreas[q];
                covered = areas[i].left >= a.left && areas[i].top >= a.top && areas[i].right <= a.right &&
                          areas[i].bottom <= a.bottom;
            }
            if (!covered)
                ViewMarks::markShownArea(this, areas[i]);
        }
    } else if (!partial) {
        CViewRect clip;
        context->getClipRect(clip);
        if (!(clip.left <= size.left && clip.top <= size.top && clip.right + 1.0 >= size.right &&
              clip.bottom + 1.0 >= size.bottom))
            ViewMarks::markShownArea(this, size);
    }

    const CanvasImage view = CanvasImage::make(composedImage.row(y) + 4 * static_cast<size_t>(x),
                                               static_cast<unsigned>(w), h, composedImage.stride);
    target->copyImage(view, x, y);
    return true;
}

// ---- Mouse ----

int CMultibandDisplay_MainDisplay::hitTestBands(const CViewPoint& where, int32_t buttons, int& band) const
{
    band = -1;
    for (int i = 0; i < bandCount; ++i) {
        const Band& b = bands[i];
        int kind = kHoverNone;
        if (buttons == Vesto::kLButton && insideInclusive(b.bandRect, where))
            kind = kHoverBandArea;
        if (insideInclusive(b.gainHandle, where))
            kind = kHoverGain;
        if (insideInclusive(b.crossoverHandle, where) && i < bandCount - 1) {
            band = i;
            return kHoverCrossover;
        }
        if (kind != kHoverNone) {
            band = i;
            return kind;
        }
    }
    return kHoverNone;
}

int CMultibandDisplay_MainDisplay::cursorFor(int kind) const
{
    return kind == kHoverGain ? kCursorVerticalResize : kind == kHoverCrossover ? kCursorHorizontalResize : kCursorArrow;
}

void CMultibandDisplay_MainDisplay::setCursor(int type)
{
    if (frame != nullptr)
        frame->setCursor(type);
}

void CMultibandDisplay_MainDisplay::onDragBegin(Norix::CProperty* const* properties, int count)
{
    if (frame == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        frame->beginEdit(properties[i]);
}

void CMultibandDisplay_MainDisplay::onDragEnd(Norix::CProperty* const* properties, int count)
{
    if (frame == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        frame->endEdit(properties[i]);
}

void CMultibandDisplay_MainDisplay::endDrag()
{
    dragging = false;
    if (!editOpen)
        return;
    editOpen = false;
    onDragEnd(dragProperties, dragPropertyCount);
}

bool CMultibandDisplay_MainDisplay::removed(Vesto::CView* parent)
{
    endDrag();
    return CControl::removed(parent);
}

int CMultibandDisplay_MainDisplay::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    if (layoutEnabled)
        updateLayout();
    // A press while a drag is under way (another button) ends that drag before anything else moves.
    if (editOpen)
        endDrag();
    hoverKind = hitTestBands(where, buttons, hoverBand);
    const int band = hoverBand;
    if (band >= 0) {
        dragging = (buttons & Vesto::kDoubleClick) == 0;
        if (hoverKind == kHoverGain) {
            dragProperties[0] = gainProperty(band);
            dragPropertyCount = 1;
            lastMouse = where;
            lastValue = dragProperties[0] != nullptr ? dragProperties[0]->getValue() : 0.0f;
        } else if (hoverKind == kHoverCrossover) {
            dragProperties[0] = parameter(band + 1);
            dragPropertyCount = 1;
            lastMouse = where;
            lastValue = dragProperties[0] != nullptr ? dragProperties[0]->getValue() : 0.0f;
        } else {
            dragStart = where;
            const float x = static_cast<float>(where.x - plotRect.left);
            dragStartX = x;
            const float w = static_cast<float>(plotRect.right - plotRect.left);
            auto offsetTo = [&](float f) {
                return x - (std::log(std::min(f, kAxisTop) * 0.1f) / kLogStep - kAxisStart) * (w / kAxisSteps);
            };
            if (band > 0)
                grabOffsetLeft = offsetTo(bands[band - 1].crossoverFrequency);
            if (band < kBandCount - 1)
                grabOffsetRight = offsetTo(bands[band].crossoverFrequency);
            // The borders the drag moves: the last band's upper border is no split.
            dragPropertyCount = 0;
            if (Norix::CProperty* l = leftBorder(band))
                dragProperties[dragPropertyCount++] = l;
            if (Norix::CProperty* r = band < bandCount - 1 ? rightBorder(band) : nullptr)
                dragProperties[dragPropertyCount++] = r;
        }
        if (dragging) {
            editOpen = true;
            onDragBegin(dragProperties, dragPropertyCount);
        }
    }
    setCursor(cursorFor(hoverKind));
    return band >= 0 ? Vesto::kMouseHandled : Vesto::kMouseNotHandled;
}

void CMultibandDisplay_MainDisplay::dragBandArea(double x, int32_t buttons)
{
    const float dx = dragStartX - static_cast<float>(x - plotRect.left);
    if (dx == 0.0f || effect == nullptr)
        return;
    const float w = static_cast<float>(plotRect.right - plotRect.left);
    const float newLeft = kAxisBottom * std::pow(1.02f, (dragStartX - dx - grabOffsetLeft) * kAxisSteps / w);
    const float newRight = kAxisBottom * std::pow(1.02f, (dragStartX - dx - grabOffsetRight) * kAxisSteps / w);
    const bool shift = (buttons & Vesto::kShift) != 0;
    Norix::CProperty* low = parameter(MBCParam::kLowSplit);
    Norix::CProperty* mid = parameter(MBCParam::kMidSplit);
    Norix::CProperty* high = parameter(MBCParam::kHighSplit);
    if (low == nullptr || mid == nullptr || high == nullptr)
        return;
    // Each new border is clamped into its property's range as it is before either moves; with Shift the borders
    // move only while ok (the band keeps its width). The left border goes first: clamped below the right border as
    // it stands, it leaves the right one room wherever the right one goes.
    Norix::CProperty* moved[2] = {};
    auto moveBorders = [&](Norix::CProperty* leftP, float l, Norix::CProperty* rightP, float r, bool ok) {
        if (shift && !ok)
            return;
        if (leftP != nullptr)
            leftP->setValue(l);
        if (rightP != nullptr)
            rightP->setValue(r);
        moved[0] = leftP;
        moved[1] = rightP;
    };
    switch (hoverBand) {
    case 0:
        if (bandCount > 1)
            moveBorders(nullptr, 0.0f, low, clampIntoRange(low, newRight), true);
        break;
    case 1: {
        const float l = clampIntoRange(low, newLeft);
        const float r = clampIntoRange(mid, newRight);
        bool ok = dx < 0.0f || low->isInRange(l);
        if (dx <= 0.0f && ok)
            ok = mid->isInRange(r);
        moveBorders(low, l, bandCount > 2 ? mid : nullptr, r, ok);
        break;
    }
    case 2: {
        const float l = clampIntoRange(mid, newLeft);
        const float r = clampIntoRange(high, newRight);
        moveBorders(mid, l, bandCount > 3 ? high : nullptr, r, mid->isInRange(l) && high->isInRange(r));
        break;
    }
    case 3:
        moveBorders(high, clampIntoRange(high, newLeft), nullptr, 0.0f, true);
        break;
    default:
        return;
    }
    // The host hears where the borders ended.
    for (Norix::CProperty* p : moved)
        performEdit(p);
}

int CMultibandDisplay_MainDisplay::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if (layoutEnabled)
        updateLayout();
    if (!anyButton(buttons) || !dragging) {
        // A move without a button ends a drag whose release the view did not hear.
        if (dragging)
            endDrag();
        hoverKind = hitTestBands(where, buttons, hoverBand);
    } else if ((buttons & (Vesto::kLButton | Vesto::kRButton)) != 0 && !(where == lastMouse) && hoverBand >= 0) {
        lastMouse = where;
        if (hoverKind == kHoverGain) {
            float g = yToGain(where.y);
            if ((buttons & Vesto::kShift) == 0 && kSnapLow < g && g < kSnapHigh)
                g = 1.0f;
            Norix::CProperty* p = gainProperty(hoverBand);
            if (g != lastValue && p != nullptr) {
                lastValue = g;
                p->setValue(g);
                performEdit(p);
            }
        } else if (hoverKind == kHoverCrossover) {
            const float f = xToFrequency(where.x);
            Norix::CProperty* p = parameter(hoverBand + 1);
            if (f != lastValue && p != nullptr) {
                lastValue = f;
                p->setValue(f);
                performEdit(p);
            }
        } else if (hoverKind == kHoverBandArea) {
            dragBandArea(where.x, buttons);
        }
    }
    writeHint();
    sendHint();
    setCursor(cursorFor(hoverKind));
    return Vesto::kMouseHandled;
}

void CMultibandDisplay_MainDisplay::writeHint()
{
    hint[0] = '\0';
    const int band = hoverBand;
    if (band < 0)
        return;
    if (hoverKind == kHoverGain) {
        Norix::CProperty* p = gainProperty(band);
        const float g = p != nullptr ? p->getValue() : 0.0f;
        if (g > 0.0f)
            snprintf(hint, sizeof(hint), "Band %i Gain: %.2fdB", band + 1, toDb(g));
        else
            snprintf(hint, sizeof(hint), "Band %i Gain: -oodB", band + 1);
    } else if (hoverKind == kHoverCrossover) {
        Norix::CProperty* p = parameter(band + 1);
        snprintf(hint, sizeof(hint), "Band %i Border Freq.: %.fHz", band + 1, p != nullptr ? p->getValue() : 0.0f);
    } else if (hoverKind == kHoverBandArea) {
        Norix::CProperty* l = leftBorder(band);
        Norix::CProperty* r = rightBorder(band);
        if (l != nullptr && r != nullptr && band < bandCount - 1)
            snprintf(hint, sizeof(hint), "Left: %.fHz, Right: %.fHz", l->getValue(), r->getValue());
        else if (Norix::CProperty* one = band == 0 ? r : l)
            snprintf(hint, sizeof(hint), "Band %i Border Freq.: %.fHz", band + 1, one->getValue());
    }
}

void CMultibandDisplay_MainDisplay::sendHint()
{
    if (frame != nullptr)
        frame->setHintText(hint);
}

int CMultibandDisplay_MainDisplay::onMouseUp(const CViewPoint& where, const int32_t&)
{
    setCursor(kCursorArrow);
    hoverKind = kHoverNone;
    hoverBand = -1;
    endDrag();
    // Released inside, the next move brings the hint and the mark up to date. Released outside (over another view or
    // outside the window), no move reaches the view until the pointer comes back, and the pointer's leaving came
    // during the drag, which kept the mark: it is cleared now, as that leave clears it without a drag.
    if (!insideInclusive(size, where))
        clearHover();
    return Vesto::kMouseNotHandled;
}

int CMultibandDisplay_MainDisplay::onMouseEntered(const CViewPoint&, const int32_t&)
{
    return Vesto::kMouseHandled;
}

int CMultibandDisplay_MainDisplay::onMouseExited(const CViewPoint&, const int32_t& buttons)
{
    // A drag of the display's own keeps its handle lit outside; a button that only seems held (its release went to
    // a menu's window) keeps nothing.
    if (dragging && anyButton(buttons))
        return Vesto::kMouseHandled;
    endDrag();
    clearHover();
    return Vesto::kMouseHandled;
}

void CMultibandDisplay_MainDisplay::clearHover()
{
    hoverBand = -1;
    hoverKind = kHoverNone;
    setDirty(true);
    hint[0] = '\0';
    sendHint();
}
