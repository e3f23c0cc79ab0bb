// The large graph in the middle of the multiband display. On a logarithmic frequency axis from 25 Hz to 18 kHz
// and a shaped gain axis it draws the grid, the input and output spectra (two SpectrumViews), one coloured block
// per band whose top edge is the band's output gain, the crossover frequencies, two level bars per band and a
// highlight on the handle under the mouse. Dragging a crossover line moves one split frequency, dragging a band's
// top edge its gain (snapping to 0 dB between 0.92 and 1.08 unless Shift is held), dragging a band's area both of
// its borders. While the mouse moves, a hint describing the handle goes to the frame's readout.
//
// It follows the effect's parameters 0 (band count), 1 to 3 (split frequencies), 4 to 7 (band gains, linear) and
// 99 ("Enable Input FFT"), and edits 1 to 7 (CProperty::setValue) inside edits the host sees: a drag begins an edit
// of each property it moves when it is pressed (a band's area: each border it moves) and ends them when it is
// released (in the editor also when the release is lost: the frame then gives the release where the drag left the
// pointer), or when it ends otherwise (a press that starts another drag, a move or a leave without a button after
// a release the view did not hear, the view leaving the window).
//
// Axis mappings, with (L, T, R, B) the plot rect (the view size less 25 left, 2 top, 9 right and 10 bottom),
// W = R - L, H = B - T:
//   x(f) = L - 1 + W ln(min(f, 18000) / 25) / ln 720       25 Hz at L - 1, 18 kHz at R - 1
//   y(g) = B - H 4s / (3s + 1), s = g / 3                   gain 0 at B, 0 dB at B - 2H/3, gain 3 at T
// and their inverses while dragging.
//
// Drawing: the view keeps its own picture (the grid layer under the spectra, the bands, bars and texts) and a draw
// composes it anew only where it changed since the last one, then copies it into the frame; the editor's idle pass
// steps the spectra once per tick and queues only the changed areas (feedsChangePicture, markChangedAreas). See
// "The composed picture" in the .cpp for why the result is byte for byte that of a whole draw.
//
// Threads. Everything runs on the UI thread, the analysers' pushSamples included (the editor's idle pass feeds them
// through CMultibandDisplay::feedSpectra with the blocks its display frame kept), except:
//   - the level and peak readings, which the editor's idle pass also gives on the UI thread through
//     CMultibandDisplay::setBandLevels and setBandPeaks, but which are single float stores and flag bits, all
//     atomic, so that another thread may give them too;
//   - parameter notifications from other threads: the control's hand-over (CUiHandOver) applies them on the UI
//     thread at the next idle pass.
#pragma once

#include "editor/common/StaticLayer.h"
#include "editor/multiband/SpectrumView.h"
#include "toolkit/controls/CControl.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CMBCPlugin;
class VectorCanvas;
class CMultibandDisplay;

class CMultibandDisplay_MainDisplay : public Vesto::CControl {
public:
    static constexpr int kBandCount = 4;
    // Update flags of a band record.
    enum UpdateFlag : int32_t { kUpdateLevels = 1, kUpdateHorizontal = 2, kUpdateGain = 4, kUpdateAll = 7 };
    // What the mouse is over or drags.
    enum HoverKind : int32_t { kHoverNone = 0, kHoverBandArea = 1, kHoverGain = 2, kHoverCrossover = 3 };
    // The analysers' frequency range.
    static constexpr int kAnalyserMinimum = 22;
    static constexpr int kAnalyserMaximum = 22050;

    struct Band {
        CViewRect bandRect;        // left x, gain y, right x, plot bottom
        CViewRect gainHandle;      // (left, gain y - 4, right, gain y + 4)
        CViewRect crossoverHandle; // (right - 4, plot top, right + 4, plot bottom)
        float gain = 0.0f;         // dB
        CViewRect levelBar;        // left half, from the level's y to the plot bottom
        CViewRect peakBar;         // right half, from the peak's y to the plot bottom
        std::atomic<float> level{0.0f}; // linear, written by takeLevel
        std::atomic<float> peak{0.0f};  // linear, written by takePeak
        float crossoverFrequency = 0.0f; // Hz, the band's upper border
        char frequencyText[28] = {};
        CViewRect frequencyLabelRect;
        std::atomic<int32_t> updateFlags{kUpdateAll};
        char gainText[52] = {};
        CViewRect gainTextRect;

        Band() = default;
        Band(const Band& other);
    };

    // [UI thread] On size (parent coordinates) for effect (may be null: nothing to follow or edit) inside owner.
    CMultibandDisplay_MainDisplay(const CViewRect& size, CMBCPlugin* effect, CMultibandDisplay* owner);
    // A copy of every member, the analysers deep (their own buffers and FFT set-up); it follows no parameter.
    CMultibandDisplay_MainDisplay(const CMultibandDisplay_MainDisplay& other);
    // Leaves the parameters, then the analysers go.
    ~CMultibandDisplay_MainDisplay() override;

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    // Ends a drag; released outside the view (edges count as inside), it clears as the pointer's leaving does.
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;
    // [UI thread] No handle highlighted and no hint, as when the pointer leaves: also when a menu of the display
    // closes (the pointer was in the menu's window meanwhile, and the editor's window did not hear it leave).
    void clearHover();
    // Handled; the hint is the moves' (the control's entering would send an empty one after the first move).
    int onMouseEntered(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    // Once the grid layer is kept for the view's place, a draw copies it (or the composed picture) over the whole view.
    bool paintsOpaque(CPaintContext* context) override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CMultibandDisplay_MainDisplay"; }
    void applyMarkedChanges() override;
    bool attached(Vesto::CView* parent) override;

    // A drag begins (at its press) and ends with the properties it moves: each one's edit begins (ends) through the
    // frame, which tells the host.
    virtual void onDragBegin(Norix::CProperty* const* properties, int count);
    virtual void onDragEnd(Norix::CProperty* const* properties, int count);
    // A drag under way ends with the view's leaving the window.
    bool removed(Vesto::CView* parent) override;
    // The properties whose edits the drag under way holds open (none outside a drag).
    int getEditedPropertyCount() const { return editOpen ? dragPropertyCount : 0; }

    // ---- The readings (see Threads) ----
    // [any thread] Band k's level (peak) reading: rises at once, falls by a tenth of the gap per call; the band's
    // level bars are recomputed at the next draw.
    void takeLevel(int band, float reading) noexcept;
    void takePeak(int band, float reading) noexcept;
    bool isInputSpectrumShown() const { return showInputSpectrum.load(std::memory_order_relaxed); }
    // [UI thread] After the feeds' records of an idle pass: whether the next draw shows something other than the last
    // one did for what the feeds brought. The level bars are laid out now (as draw would) and compared with the last
    // ones; while the display is shown, a waiting frame is analysed now, and a shown spectrum counts unless its step
    // changes nothing (SpectrumView::isSettled); while shown, a spectrum that is not settled takes its step now, the
    // tick's one (from the first call on, draws no longer step the spectra; before it, each draw steps them as a
    // paint does, for a display that no idle pass drives).
    bool feedsChangePicture();
    // [UI thread] After feedsChangePicture answered true: queues with the frame the areas of the picture that the next
    // draw changes (the bounding rectangles of its changed columns, a few), or the whole view when it draws all of it.
    void markChangedAreas();
    SpectrumView& getInputAnalyser() { return inputAnalyser; }
    SpectrumView& getOutputAnalyser() { return outputAnalyser; }

    // ---- Geometry [UI thread] ----
    // Runs the layout step of draw for the bands whose update flags are set.
    void updateLayout();
    // The axis mappings of the plot (see above).
    float frequencyToX(float hz) const;
    float xToFrequency(double x) const;
    float gainToY(float linearGain) const;
    float yToGain(double y) const;
    // The hit test of mouse down and move: the kind hit, and the band in band (-1 for none).
    int hitTestBands(const CViewPoint& where, int32_t buttons, int& band) const;

    const CViewRect& getPlotRect() const { return plotRect; }
    const Band& getBand(int index) const { return bands[index]; }
    int getBandCount() const { return bandCount; }
    int getHoverKind() const { return hoverKind; }
    int getHoverBand() const { return hoverBand; }
    bool isDragging() const { return dragging; }
    const char* getHint() const { return hint; }
    // The pixels under the view with the grid and labels, kept after the first whole draw and copied into later
    // ones (again after a change of the view's place, the plot or the rate); dropLayers makes the next draw draw
    // them again.
    bool hasGridLayer() const { return gridLayer.isKept(); }
    void dropLayers()
    {
        gridLayer.drop();
        composedValid = false;
    }
    // The view's own picture (see draw): whether it holds the last draw's pixels, and how many pixels the last draw
    // composed anew (every pixel of the view when it composed all of it).
    bool hasComposedPicture() const { return composedValid; }
    long getComposedPixels() const { return composedPixels; }
    // When set (the default), draw keeps its own picture and composes anew only where it changed; when not, every
    // draw draws every layer into the frame's canvas as a whole draw does (the reference of the tests), and the own
    // picture stays as it was for the next composing draw.
    void setComposing(bool on) { composing = on; }
    void setOwner(CMultibandDisplay* display) { owner = display; }
    CMultibandDisplay* getOwner() const { return owner; }
    float getLastValue() const { return lastValue; }

private:
    // [UI thread] The followed parameters (see the head); others go to the control base.
    void applyParameterChange(Norix::CProperty* property) override;
    void applyAllParameterChanges() override;
    void watchParameters();
    Norix::CProperty* parameter(int id) const;
    Norix::CProperty* gainProperty(int band) const;
    // The band's border properties (left: parameter band, right: parameter band + 1; null where it has none).
    Norix::CProperty* leftBorder(int band) const;
    Norix::CProperty* rightBorder(int band) const;
    void setCursor(int type);
    int cursorFor(int kind) const;
    void dragBandArea(double x, int32_t buttons);
    // The drag under way, if any, ends: no longer dragging, and its edits end when open.
    void endDrag();
    void writeHint();
    void sendHint();
    void drawGrid(CPaintContext* context);
    // What the grid layer depends on besides the view's place.
    StaticLayer::Key gridKey(float rate) const;
    float currentRate() const;
    void drawBand(CPaintContext* context, int band);
    void drawLevelBar(CPaintContext* context, CViewRect bar, const CRgba& colour);
    // The layers above the grid: the spectra as they stand and the bands.
    void drawLayers(CPaintContext* context);
    // The spectra's step of a draw: taken at each draw until the editor's idle pass takes it (once per tick).
    void stepSpectra();

    // ---- The composed picture ----
    // What the picture depends on beside the curves and the level bars' tops; any change of it composes it whole.
    struct Scene {
        static constexpr int kMaxValues = 112;
        double values[kMaxValues] = {};
        int count = 0;
        char texts[kBandCount][2][52] = {};
        void add(double v)
        {
            if (count < kMaxValues)
                values[count++] = v;
        }
        void add(const CViewRect& r)
        {
            add(r.left);
            add(r.top);
            add(r.right);
            add(r.bottom);
        }
        bool operator==(const Scene& other) const;
    };
    // The moving state: the levels each shown curve draws at the plot's pixels, and the bars' tops.
    struct Motion {
        std::vector<float> levels[2]; // input, output; empty when not shown
        float barTops[kBandCount][2] = {};
    };
    void describeScene(Scene& scene, double rate) const;
    void describeMotion(Motion& motion);
    // The columns (view-local) and their rows that differ between the picture of shown and of now, in maskTop and
    // maskBottom; false when the whole picture is to be composed.
    bool findChange(const Scene& now, const Motion& motion);
    // Brings the own picture up to date for the context's canvas and copies it into it; false when it cannot (no
    // plain device place, or the grid layer is not kept): the caller then draws the layers into the context.
    bool compose(CPaintContext* context, double rate);
    void addChange(int column1, int column2, double row1, double row2);

    CMBCPlugin* effect;
    CMultibandDisplay* owner;
    SpectrumView inputAnalyser;
    SpectrumView outputAnalyser;
    CViewRect plotRect;
    std::atomic<bool> showInputSpectrum{false};
    Band bands[kBandCount];
    int bandCount = 3;
    const bool* muteFlags = nullptr;
    bool layoutEnabled = true;
    int hoverKind = kHoverNone;
    int hoverBand = -1;
    bool dragging = false;
    CViewPoint lastMouse;
    CViewPoint dragStart;
    float grabOffsetLeft = 0.0f;
    float grabOffsetRight = 0.0f;
    float dragStartX = 0.0f;
    Norix::CProperty* dragProperties[4] = {}; // the properties the drag moves
    int dragPropertyCount = 0;
    bool editOpen = false; // the drag's edits are open (not copied)
    float lastValue = 0.0f;
    char hint[256] = {};
    static constexpr int kWatchedCount = 9;
    Norix::CProperty* watched[kWatchedCount] = {}; // registered with (not in a copy), in the order of registration
    StaticLayer gridLayer; // not copied: a copy draws its own

    // Not copied: a copy composes its own.
    bool stepsAtIdle = false; // the idle pass steps the spectra (feedsChangePicture), draws do not
    bool composing = true;
    bool composedValid = false;
    long composedPixels = 0;
    std::vector<unsigned char> composedBuffer; // as large as the target canvas, the view's pixels at their place
    CanvasImage composedImage;
    std::unique_ptr<VectorCanvas> composeCanvas;
    CPaintContext* composeContext = nullptr;
    int composedX = 0, composedY = 0, composedW = 0, composedH = 0;
    CViewPoint composedOffset;
    Scene shownScene;
    Motion shownMotion;
    std::vector<float> shownCurves[2]; // the analysers' drawn curves the picture shows (input empty when not shown)
    Motion nowMotion;
    Scene nowScene;
    std::vector<int> maskTop, maskBottom;         // view-local rows per view-local column
    std::vector<char> vertexMoved;                // findChange's scratch, per curve vertex
    std::vector<double> vertexLow, vertexHigh;
    std::vector<int> deviceTop, deviceBottom;     // the same in device rows, for the canvas
    // The areas markChangedAreas queued for the next draw (parent coordinates); a draw whose change reaches beyond
    // them and its clip queues the rest itself.
    static constexpr int kMaxAreas = 8;
    CViewRect queuedAreas[kMaxAreas];
    int queuedAreaCount = 0;
    // The bounding rectangles (parent coordinates) of the changed columns in at most kMaxAreas groups.
    int changedAreas(CViewRect* areas) const;
};
