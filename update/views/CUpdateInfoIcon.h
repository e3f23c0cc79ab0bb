// The pulsing 100 x 40 "Update available" badge: it breathes every 500 ms (hovered it stands still with a larger
// shadow) and, clicked, opens the update question.
//
// [UI thread] Drawn and clicked on the UI thread; while visible every draw queues the next: its area and the area
// its shadow reaches beyond it.
#pragma once

#include "toolkit/views/CView.h"
#include "toolkit/views/VestoClock.h"

namespace Orvel {

class CUpdateNotification;

class CUpdateInfoIcon : public Vesto::CView {
public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 40;
    static constexpr int kPulseMs = 500;

    CUpdateInfoIcon(const CViewRect& size, CUpdateNotification* notification);

    void draw(CPaintContext* context) override;
    // The question shows; handled, nothing follows (3).
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;

    bool isHovered() const { return hovered != 0; }

private:
    // How far the shadow reaches past the right and bottom edges, anti-aliasing included.
    static constexpr double kShadowReach = 8.0;
    // [UI thread] Queues the view and its shadow's reach for the next draw.
    void markDrawnArea();

    uint8_t hovered = 0;
    CUpdateNotification* notification;
    Vesto::Vesto_Animation pulse;
};

} // namespace Orvel
