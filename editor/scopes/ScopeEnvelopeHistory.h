// The envelope history of a band scope (its display mode 0): per screen column the shaped minimum and maximum of
// two band signals, A and B, drawn as two overlapping filled envelopes (red and green) with a soft blurred glow
// and their common area in pale blue. The history holds one point per pixel of the view's width, oldest first; a
// point completes every n samples (n = the window's samples over the width) and scrolls the history left by one.
//
// The drawing is cached in an image of the view's size, redrawn only when a point has completed or the glow was
// switched; otherwise a draw only blends the image. The sharp layer is kept as the covers of its six passes (fill
// and stroke of A, B and the common area, in drawing order; those of A and B are also the glow's source), and
// three images: the glow's source (the envelopes' covers blended on transparent), the glow (the source blurred)
// and the picture (the glow with all six passes blended over it, as the canvas's renderer blends them). The redraw
// scrolls: when k points completed, the covers and each image move left by k columns and only the strips the move
// leaves wrong are made again. The covers' strips are the k new columns and the few columns beside either end that
// the polygons' closing edges touch, rasterised from polygons of the points around them; the glow's strips reach
// the blur radius further (the blur clamps at the image's edges), blurred from the source's strips; the picture's
// are the glow's. The covers and images live in rows twice the view's width and their records show a window of the
// view's width from a column origin: a move by k slides the window k columns right, and only when it would pass
// the rows' end are the columns it keeps moved back to column 0 (once per width / k moves). The pixels equal those
// of a whole redraw, byte for byte. When the strips would cover most of the width, everything is made whole again.
//
// Threads: push runs where the editor's idle pass hands the blocks to the views (the UI thread; a test may feed from
// one other thread), everything else on the UI thread. The two share the value arrays, the
// accumulators and the counters under the history's lock, which push only tries: a push that finds it
// held is skipped. Only the UI thread sizes or replaces the arrays, and it sizes the accumulators for the widest
// window at the view's width and the effect's rate, so a push never allocates or frees.
#pragma once

#include "canvas/VectorCanvas.h"
#include "editor/common/StaticLayer.h"
#include "editor/scopes/ScopeHistoryBase.h"
#include "toolkit/base/VestoGeometry.h"

#include <memory>
#include <vector>

class CPaintContext;
class CPngBitmap;

class ScopeEnvelopeHistory : public ScopeHistoryBase {
public:
    static constexpr float kDefaultWindowMs = 1500.0f;
    // Share of the half height the envelopes may reach.
    static constexpr double kEnvelopeScale = 0.9;
    static constexpr double kGlowRadius = 15.0;

    // One point: the shaped extremes of both signals.
    struct Point {
        float lowA = 0.0f;
        float highA = 0.0f;
        float lowB = 0.0f;
        float highB = 0.0f;
    };

    ScopeEnvelopeHistory();
    ~ScopeEnvelopeHistory();

    // [UI thread] Empties the history: all values 0, nothing collected, the image to be redrawn.
    void reset();
    // [UI thread] Switches the blur off (eco mode) or on; the image is redrawn.
    void setGlowOff(bool off);
    bool isGlowOff() const { return glowOff_; }

    // [any thread, one feeder at a time] Collects count samples of both signals; nothing before the first draw has
    // sized the history, nothing while the UI thread holds the lock, nothing for null blocks. Allocates nothing. True
    // when the picture changes: a point completed and either the history moved (it was not all one point equal to the
    // new one) or the image is still to be drawn whole.
    bool push(const float* a, const float* b, int count) noexcept;

    // [UI thread] Draws background (when not null, from its top-left), the time marks and the envelopes into rect.
    // The first draw (and a draw at a new size) only sizes the history to rect's width and draws the background
    // and marks; the envelopes appear from the next draw on. An opaque background that covers rect is kept with the
    // marks over it as a static layer (see StaticLayer) and copied at later draws, until the window, the rate, rect
    // or the background changes.
    void draw(CPaintContext* context, const CViewRect& rect, CPngBitmap* background = nullptr);
    bool hasMarksLayer() const { return marksLayer_.isKept(); }
    void dropMarksLayer() { marksLayer_.drop(); }

    // ---- What tests read [UI thread] ----
    bool hasNewData() const;
    Point getPoint(int index) const; // zero outside 0..points-1
    // The vertices (x, y pairs, 2 * points of them) of the last image redraw, in image coordinates.
    const std::vector<double>& getPolygonA() const { return polygonA_; }
    const std::vector<double>& getPolygonB() const { return polygonB_; }
    const std::vector<double>& getOverlap() const { return overlap_; }
    const CanvasImage& getImage() const { return image_; }
    // Whether the last image redraw was whole (false: it scrolled and drew strips).
    bool wasLastRenderWhole() const { return lastRenderWhole_; }
    // The first column of the images' window in their wider rows, and the furthest it goes (the rows' columns less
    // the width): a move that would take it further moves the window's pixels back to column 0.
    int getWindowOrigin() const { return origin_; }
    int getWindowMargin() const { return margin_; }

private:
    // [UI thread, lock held] Sizes everything for width points and an image of width x height.
    void sizeFor(int width, int height);
    // [any thread, lock held] Completes a point from the n collected samples; true when the history changed or
    // the image is still to be drawn whole.
    bool completePoint() noexcept;
    // [UI thread, lock held] The three polygons from the value arrays.
    void buildPolygons(double halfHeight);
    // [UI thread] Redraws the cached images from the polygons: whole, or scrolled by the points completed since the
    // last redraw (scrolled >= 0) with only the strips drawn.
    void renderImage(int scrolled);
    void renderWhole();
    void renderScrolled(int scrolled);
    // Moves the covers and the images left by k columns (k < the width): slides their window, or moves the columns
    // k.. of the window back to column 0 where sliding would pass the rows' end. The new k columns on the right are
    // left as they were, to be drawn. Without the glow, its images are not moved (a switch redraws them whole).
    void scrollLeft(int k);
    // Points the records of the covers and the images (width x height) at the window's origin.
    void placeWindow(int width, int height);
    // Captures the covers of the sharp layer's passes from polygons of the points first..last-1, into the columns
    // x1..x2 (inclusive) of the pass masks. Blends the passes of the first polygons (1 A, 2 A and B: the glow's
    // source, 3 all) in the columns x1..x2 over the canvas's target, in drawing order.
    void captureSharp(int first, int last, int x1, int x2);
    void blendSharp(int polygons, int x1, int x2);
    // The polygon of the points first..last-1 of xy (a polygon of buildPolygons) made the canvas's path.
    void setSubPolygonPath(const std::vector<double>& xy, int first, int last);
    // The same for its stroke: the closing edges only at the whole polygon's ends (a cut end's closing edge, a
    // long vertical stroke outside the strip, is left out; the lines end there instead).
    void setSubPolygonOutline(const std::vector<double>& xy, int first, int last);

    // Shared with push, under the lock (with the base's fields; no point until the first draw).
    ScopeCommon::SampleBuffer lowA_, highA_, lowB_, highB_; // points entries each, oldest first
    bool newData_ = true;
    // How many of the newest points are equal to the newest (at most the points): all of them, a flat history.
    int flatRun_ = 0;
    // Points completed since the images were last drawn (at most the points), or -1: the images are to be
    // redrawn whole (never drawn, emptied, sized, glow switched).
    int scrolled_ = -1;

    // The UI thread's own.
    std::vector<double> polygonA_, polygonB_, overlap_;
    std::vector<unsigned char> pixels_;
    CanvasImage image_;                           // the picture
    std::vector<unsigned char> glowSourcePixels_, glowPixels_, scratchPixels_;
    CanvasImage glowSource_, glow_, scratch_;     // the glow's source, the glow, the strips' scratch
    static constexpr int kSharpPasses = 6;
    std::vector<unsigned char> coverBytes_;
    CanvasCoverMask covers_[kSharpPasses];         // the sharp layer's covers per pass, as the picture shows them
    // The covers' and the images' rows hold width + margin_ columns (margin_ = the width); their records show the
    // columns origin_ .. origin_ + width - 1 (the scratch's rows are its own width).
    int origin_ = 0;
    int margin_ = 0;
    std::vector<double> subPolygon_;
    bool lastRenderWhole_ = true;
    std::unique_ptr<VectorCanvas> canvas_;
    bool glowOff_ = false;
    StaticLayer marksLayer_; // the background and the time marks
};
