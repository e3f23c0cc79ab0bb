// A band's clip light: it flares when either of the band's levels goes above full scale and fades afterwards. A clip
// sets the glow to 10, so the light stays fully lit through six more quiet updates (10 * 0.7^6 = 1.18) and then
// loses 30 % per update (0.82 at the seventh). It is drawn by blending its lit image additively at the glow's
// opacity; the unlit look is part of the background.
//
// The light is marked only when the opacity it is drawn at changes.
//
// Threads: setLevels runs where the editor's idle pass hands the meter readings to the views (the UI thread; a test
// may feed from one other thread): it stores the glow (an atomic) and marks the light when its opacity changed (on
// another thread a mark for the UI thread's next pass); drawing belongs to the UI thread.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/views/CView.h"

#include <atomic>

class Vesto_ClipLED : public Vesto::CView {
public:
    static constexpr float kClipGlow = 10.0f;
    static constexpr float kFade = 0.7f;

    // [UI thread] A view on size that blends bitmap (remembered; null draws nothing); glow 0.
    Vesto_ClipLED(const CViewRect& size, CPngBitmap* bitmap);
    // The same bitmap (a reference of its own) and glow.
    Vesto_ClipLED(const Vesto_ClipLED& other);
    ~Vesto_ClipLED() override = default;

    // [any thread, one feeder at a time] One update from the band's left and right peak levels (linear).
    virtual void setLevels(float left, float right) noexcept;

    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_ClipLED"; }

    float getGlow() const { return glow.load(std::memory_order_relaxed); }
    // The opacity a glow is drawn at (0: not drawn).
    static unsigned char alphaOf(float glow);

private:
    Vesto::CRef<CPngBitmap> bitmap;
    std::atomic<float> glow{0.0f};
};
