// The 120 x 50 download meter in the editor's bottom-right corner: a bar easing towards the fraction received
// (10 % of the remaining distance per draw) with "DOWNLOAD" and the percentage above it.
//
// [UI thread] Drawn on the UI thread; while visible it marks itself dirty on every draw.
#pragma once

#include "toolkit/views/CView.h"

namespace Orvel {

class CUpdateNotification;

class CProgressMeter : public Vesto::CView {
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 50;

    CProgressMeter(const CViewRect& size, CUpdateNotification* notification);

    void draw(CPaintContext* context) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;

    void setTargetFraction(float fraction) { target = fraction; }
    float getTargetFraction() const { return target; }
    float getShownFraction() const { return shown; }
    // The percentage text of the shown fraction ("DOWNLOAD\n12.34%").
    void formatText(char* out, size_t capacity) const;

private:
    CUpdateNotification* notification;
    float shown = 0.0f;
    float target = 0.0f;
};

} // namespace Orvel
