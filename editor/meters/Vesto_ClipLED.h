// A band's clip light: it flares when either of the band's levels goes above full scale and fades afterwards. A clip
// sets the glow to 10, so the light stays fully lit through six more quiet updates (10 * 0.7^6 = 1.18) and then
// loses 30 % per update (0.82 at the seventh). It is drawn by blending its lit image additively at the glow's
// opacity; the unlit look is part of the background.
//
// Threads: setLevels is called by the editor's idle pass on the UI thread with the meter readings its display
// frame kept (one every 25 ms of audio); it only stores the glow (an atomic) and leaves a mark, so it may come from
// any thread; drawing belongs to the UI thread.
#pragma once

#include "toolkit/views/CBaseObject.h"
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

    // [any thread] One update from the band's left and right peak levels (linear).
    virtual void setLevels(float left, float right) noexcept;

    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_ClipLED"; }

    float getGlow() const { return glow.load(std::memory_order_relaxed); }

private:
    Vesto::CRef<CPngBitmap> bitmap;
    std::atomic<float> glow{0.0f};
};
