// A view's static layer: the pixels of its rectangle once what does not change from one draw to the next is drawn
// (what lies under the view, its background, a grid, scales and labels), kept after a draw that drew all of the
// rectangle and copied into later draws instead of drawing those layers again. The layer stands for a key (the
// values the static drawing depends on: sizes, sample rate, window, ...); a draw under another key draws the layers
// again and keeps them anew.
//
// Exact by construction: the copy puts back the bytes the layers left, so a cached draw equals an uncached one as
// long as the layers depend on nothing but the key and the rectangle. For that the static drawing runs under
// StaticLayer::Clip (the rectangle, half-open: nothing static lands on the column and row past it, which belong to
// the neighbours), and a layer is kept only when the canvas has no scaling, the rectangle lies on whole device
// pixels inside the canvas's target, and the clip in force admits all of it (outside the clip the pixels are old).
//
// [UI thread] Like the views that own it.
#pragma once

#include "canvas/VectorCanvas.h"
#include "toolkit/base/VestoGeometry.h"

#include <cstdint>
#include <vector>

class CPaintContext;

class StaticLayer {
public:
    // The values the layers depend on (beside the rectangle and its place on the canvas).
    struct Key {
        static constexpr int kMaxValues = 12;
        double values[kMaxValues] = {};
        int count = 0;

        Key& add(double v)
        {
            if (count < kMaxValues)
                values[count++] = v;
            return *this;
        }
        Key& add(const void* p) { return add(static_cast<double>(reinterpret_cast<uintptr_t>(p))); }
        Key& add(const CViewRect& r) { return add(r.left).add(r.top).add(r.right).add(r.bottom); }
        bool operator==(const Key& other) const;
    };

    // While alive, the context's clip is rect's pixels (the far column and row left out) cut to the clip in force;
    // the old clip comes back when it goes.
    class Clip {
    public:
        Clip(CPaintContext* context, const CViewRect& rect);
        ~Clip();
        Clip(const Clip&) = delete;
        Clip& operator=(const Clip&) = delete;

    private:
        CPaintContext* context_;
        CViewRect saved_;
    };

    // When the layer holds rect's pixels (rect in the context's caller coordinates) at the same place under key,
    // copies them into the context's canvas inside its clip and answers true; otherwise false: the caller draws
    // the layers (under a Clip) and then calls keep.
    bool copyTo(CPaintContext* context, const CViewRect& rect, const Key& key) const;
    // Keeps rect's pixels of the context's canvas under key when the conditions of the head hold; otherwise keeps
    // nothing.
    void keep(CPaintContext* context, const CViewRect& rect, const Key& key);
    // Forgets the pixels: the next draw draws the layers again.
    void drop() { kept_ = false; }
    bool isKept() const { return kept_; }
    // Whether copyTo would copy (the layer is kept for rect's place under key).
    bool matches(CPaintContext* context, const CViewRect& rect, const Key& key) const;
    // The kept pixels and the device pixel of their top left corner (valid while isKept).
    const CanvasImage& getImage() const { return image_; }
    int getX() const { return x_; }
    int getY() const { return y_; }

    // rect's device pixels on the context's canvas; false when rect does not lie on whole pixels, the canvas scales
    // or moves, or there is no canvas.
    static bool devicePlace(CPaintContext* context, const CViewRect& rect, int& x, int& y, int& w, int& h);

private:

    std::vector<unsigned char> pixels_;
    CanvasImage image_;
    Key key_;
    int x_ = 0;
    int y_ = 0;
    bool kept_ = false;
};
