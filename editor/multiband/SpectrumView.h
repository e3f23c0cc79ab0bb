// An FFT analyser that turns a running stream of samples into a smoothed level curve on a logarithmic frequency
// axis, drawn as a filled shape with a vertical colour gradient. The multiband display holds two, one for the
// effect's input and one for its output. It is no toolkit view: a plain object that its display owns and paints,
// handing it the draw context and the rectangle to draw into.
//
// The analysis: frames of N = 2048 samples, (L + R) / 2 of the pushed channels, one after the other (no overlap).
// A finished frame is Blackman-windowed and transformed (2048-point complex FFT divided by N); bin k reads
// 20 log10 |X[k]|^2 + 40 dB, clamped to -90 .. 100 (a full-scale sine at a bin centre reads about 12.9, silence -90).
// Each paint moves the drawn curve toward the latest spectrum: it rises at once and falls by a tenth of the gap.
// The axis runs from the minimum to the maximum frequency over the rectangle's width (1.02^(pixel x log steps per
// pixel)); -90 dB sits on the bottom edge and 0 dB on the top edge. Bins are placed with the effect's sample rate
// (setSampleRate), so a tone draws at its own frequency at every rate.
//
// Threads: everything runs on the UI thread. The editor's idle pass pushes the samples its display frame kept of
// each block (the audio thread only copies them there), and a paint takes what was pushed. A finished frame is
// copied aside as the pending frame, so that the next one fills while it waits for the paint; when two frames
// finish between two paints, only the newer is analysed.
#pragma once

#include "framework/CChannelBufferSet.h"
#include "toolkit/base/CRgba.h"
#include "toolkit/base/VestoGeometry.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CPaintContext;
struct PlatFftSpecC32;

namespace Vesto {
class CView;
}

class SpectrumView {
public:
    static constexpr int kFftOrder = 11;
    static constexpr int kFftSize = 1 << kFftOrder; // N
    static constexpr int kHop = kFftSize;           // frames do not overlap
    static constexpr int kBufferFrames = 2 * kFftSize;
    static constexpr float kFloorDb = -90.0f;       // the bottom edge
    static constexpr float kCeilingDb = 100.0f;
    static constexpr float kStartDb = -200.0f;      // drawn curve and peaks after a reset
    static constexpr float kLogStep = 0.01980261f;  // ln 1.02
    static constexpr int kTableSize = 65535;        // the interpolation table

    // [UI thread] The axis from minimumFrequency to maximumFrequency (Hz); every buffer and the FFT set-up are made
    // here.
    SpectrumView(int minimumFrequency, int maximumFrequency);
    // [UI thread] A deep copy: its own buffers and FFT set-up; the settings, colours and curves of other, nothing
    // pending.
    SpectrumView(const SpectrumView& other);
    SpectrumView& operator=(const SpectrumView&) = delete;
    // [UI thread] Releases every buffer and the FFT set-up.
    virtual ~SpectrumView();

    // ---- The three overridable operations ----
    // [UI thread] Direct analysis of kFftSize samples into the latest spectrum as linear magnitudes (2 |X[k]| of a
    // windowed real FFT, smoothed toward falling values by 0.8, at least 1e-19). source and count are not used.
    virtual void analyse(void* source, const float* samples, int count);
    // [UI thread] One curve of values (dB per bin, binCount read, the rest -90) across rect: filled with the gradient
    // from fill at the top to fill with a fifth of its alpha at the bottom and stroked, or only stroked.
    virtual void draw(CPaintContext* context, const float* values, int binCount, int fftSize, const CViewRect& rect,
                      bool filled, const CRgba& line, const CRgba& fill);
    // [UI thread] Windows and transforms the pending frame into the latest spectrum; false when none was pending.
    virtual bool processPending();

    // [UI thread] count samples of left (and right, when not null: the frame takes (L + R) / 2). viewToDirty (may be
    // null) is marked dirty each time a frame finishes; reserved is ignored. No allocation or transform: a paint
    // analyses the frame.
    void pushSamples(const float* left, const float* right, int count, int reserved,
                     Vesto::CView* viewToDirty) noexcept;
    // [UI thread] Takes a pending frame, moves the drawn curve toward the latest spectrum and draws it (and the peak
    // curve when enabled) inside rect: advance, then drawCurves.
    void paint(CPaintContext* context, const CViewRect& rect);
    // [UI thread] The step of a paint without the drawing: takes a pending frame and moves the drawn curve (and the
    // peaks) one step.
    void advance();
    // [UI thread] The drawing of a paint without the step: the drawn curve (and the peak curve when enabled) as they
    // stand, inside rect.
    void drawCurves(CPaintContext* context, const CViewRect& rect);
    // [UI thread] The level (dB) the drawn curve shows at each of the width pixels of an axis that wide, as draw
    // reads it from the curve.
    void curveLevels(int width, float* levels);
    // [UI thread] True when a paint would leave every curve as it is: no frame pending, the drawn curve's step toward
    // the latest spectrum a fixed point (each value bitwise unchanged), and likewise the peak curve's when it is
    // enabled (no hold counting down). A paint then draws the same picture as the last one, so it may be skipped.
    bool isSettled() const;
    // [UI thread] Drawn curve and peaks back to -200, hold counters 0, latest spectrum -90.
    void reset();
    // [UI thread] Every peak := the drawn curve's value, every hold counter 100.
    void resetPeaks();

    // ---- Settings [UI thread] ----
    void setLineColor(const CRgba& c) { lineColor = c; }
    void setFillColor(const CRgba& c) { fillColor = c; }
    void setSpareColor(const CRgba& c) { spareColor = c; }
    void setGridColor(const CRgba& c) { gridColor = c; }
    void setGridMajorColor(const CRgba& c) { gridMajorColor = c; }
    void setGridTextColor(const CRgba& c) { gridTextColor = c; }
    void setPeakCurveEnabled(bool on) { peakCurveEnabled = on; }
    // Bins the peak curve covers (0 .. kFftSize).
    void setPeakBinCount(int count);
    void setNewFrame(bool on) { newFrame.store(on, std::memory_order_relaxed); }
    // The rate of the analysed samples (Hz); a rate that is not a positive number is refused.
    void setSampleRate(float rate);

    // ---- The axis [any thread, pure] ----
    // The frequency of pixel i of an axis width pixels wide.
    float frequencyAtPixel(int pixel, int width) const;
    // The level the curve of values draws at pixel i (the interpolation of draw).
    float valueAtPixel(const float* values, int binCount, int fftSize, int pixel, int width) const;
    // The interpolation table's entry j (0 .. kTableSize - 1): (1 - cos(pi j / 65535)) / 2.
    static float interpolationTable(int j);

    // ---- State, read by the display and by tests ----
    const float* getDisplayCurve() const { return displayCurve.data(); }
    const float* getLatestSpectrum() const { return latestSpectrum.data(); }
    const float* getPeakValues() const { return peakValues.data(); }
    const uint8_t* getHoldCounters() const { return holdCounters.data(); }
    const CRgba& getLineColor() const { return lineColor; }
    const CRgba& getFillColor() const { return fillColor; }
    float getSampleRate() const { return sampleRate; }
    float getMinimumFrequency() const { return minimumFrequency; }
    float getMaximumFrequency() const { return maximumFrequency; }
    bool isPeakCurveEnabled() const { return peakCurveEnabled; }
    bool hasNewFrame() const { return newFrame.load(std::memory_order_relaxed); }
    // The frame being filled and the samples in it.
    const float* getFrameSamples() const { return frameBuffer.channel(0); }
    int getWritePosition() const { return writePosition; }
    // The last finished frame and whether it waits for a paint.
    const float* getPendingSamples() const { return pendingBlock.channel(0); }
    bool hasPendingFrame() const { return pending; }

private:
    // Where pixel i of an axis width pixels wide reads a curve of an fftSize-point transform: the bin below its
    // frequency and the interpolation table's index toward the next bin (-1: the pixel reads the floor).
    struct PixelBin {
        int bin;
        int tableIndex;
    };
    PixelBin pixelBin(int pixel, int width, int fftSize) const;
    static float interpolate(const float* values, int binCount, PixelBin at);
    // [UI thread] pixelBin of every pixel, computed again only when the width, the FFT size or the rate changed.
    const PixelBin* pixelBinsFor(int width, int fftSize);
    void allocateBuffers();
    // The finished frame becomes the pending frame; the next one starts.
    void finishFrame(Vesto::CView* viewToDirty) noexcept;

    // ---- Settings ----
    float sampleRate = 44100.0f;
    CRgba lineColor{161, 163, 193, 200};
    CRgba fillColor{161, 163, 193, 60};
    CRgba spareColor{161, 163, 193, 130};
    CRgba gridColor{161, 163, 193, 20};
    CRgba gridMajorColor{161, 163, 193, 60};
    CRgba gridTextColor{161, 163, 193, 200};
    int peakBinCount = 0;
    bool peakCurveEnabled = true;
    float minimumFrequency;
    float maximumFrequency;

    // ---- UI side: curves and the transform ----
    std::vector<float> displayCurve;   // N, the drawn curve (dB)
    std::vector<float> latestSpectrum; // N, the latest analysed frame (dB)
    std::vector<float> peakValues;     // N
    std::vector<uint8_t> holdCounters; // N, paints before a peak starts to fall
    std::vector<float> window;         // N, the Blackman window (computed once)
    std::vector<float> scratch;        // N, direct analysis
    PlatFftSpecC32* fftSpec = nullptr;
    uint8_t* fftWork = nullptr;
    Norix::CChannelBufferSet complexBuffer; // N (re, im) pairs
    Norix::CChannelBufferSet powerBuffer;   // N values |X|^2
    std::vector<PixelBin> pixelBins;        // per pixel of the last drawn width (pixelBinsFor)
    std::vector<double> curveRows;          // draw's scratch: the curve's row per column
    int binsWidth = -1;
    int binsFftSize = 0;
    float binsRate = 0.0f;

    // ---- The pushed samples ----
    Norix::CChannelBufferSet frameBuffer;   // the frame being filled
    Norix::CChannelBufferSet pendingBlock;  // the last finished frame
    int writePosition = 0;                  // samples in the frame buffer
    bool pending = false;                   // a finished frame waits in the pending block
    std::atomic<bool> newFrame{false};      // set as each frame finishes, cleared by paint
};
