/*
 * Paints the dialog and turns clicks on it into calls on the notification. The constructor fixes
 * the panel and button rectangles once; draw and onMouseDown both read them, so what is painted
 * and what reacts stay in step. boxState selects the texts, the buttons and whether the detail
 * line appears. Mouse moves only store the position, which the next draw uses to highlight a
 * button. Draws repeat by themselves only while the fade or the flash runs; after that a setter or
 * a mouse event has to mark the view dirty.
 */
#include "update/views/CUpdateMessageBox.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/VestoEvents.h"
#include "update/views/CUpdateNotification.h"

#include <cmath>

namespace Orvel {

namespace {

constexpr CRgba kWhite(255, 255, 255, 255);
constexpr CRgba kRed(255, 0, 0, 255);
constexpr CRgba kGreen(0, 255, 0, 255);

// Replaces the colour's own alpha and does not scale it. alpha must lie in 0 to 255, as the cast
// would wrap other values.
CRgba withAlpha(const CRgba& colour, int alpha)
{
    return CRgba(colour.red, colour.green, colour.blue, static_cast<uint8_t>(alpha));
}

} // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this file.
const CRgba kNoticeColor(250, 200, 60, 225);

// Finds the longest fitting form by binary search over the number of characters kept, so measure
// runs a few times even for a long path. It relies on the width growing with that number.
std::string shortenToWidth(const std::string& text, double maxWidth, const std::function<double(const char*)>& measure)
{
    if (text.empty() || measure(text.c_str()) <= maxWidth)
        return text;
    // The most characters kept that still fit (the width grows with them).
    auto shortened = [&text](size_t keep) {
        // A third goes to the start and the rest to the end: keep 10 leaves the first 3 and the
        // last 7 characters around the dots.
        const size_t head = keep / 3;
        return text.substr(0, head) + "..." + text.substr(text.size() - (keep - head));
    };
    // The whole text is already known not to fit, so at most size - 1 characters stay; the empty
    // text returned above, so this cannot wrap. low 0 is never measured: if nothing fits, the
    // result is "..." alone, even when that is wider than maxWidth.
    size_t low = 0, high = text.size() - 1;
    while (low < high) {
        // Rounded up so that the range shrinks each time. With low 4 and high 5 it tries 5;
        // rounding down would try 4 again and, when that fits, loop forever.
        const size_t keep = (low + high + 1) / 2;
        if (measure(shortened(keep).c_str()) <= maxWidth)
            low = keep;
        else
            high = keep - 1;
    }
    return shortened(low);
}

bool containsInclusive(const CViewRect& rect, const CViewPoint& point)
{
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

CUpdateMessageBox::CUpdateMessageBox(const CViewRect& size, CUpdateNotification* n, int boxMode)
    : Vesto::CView(size), notification(n), mode(boxMode)
{
    fade.duration = kFadeMs;
    fade.start();
    flash.duration = kFlashMs;

    // Only width and height are used, so the rectangles match the view when its size starts at 0,
    // 0, as createUpdateViews makes it. For 800 x 600 the panel spans 150.5 to 649.5 across and
    // 200.5 to 399.5 down, and the left button 250.5 to 350.5 across.
    const double w = size.getWidth();
    const double h = size.getHeight();
    // The panel's edges on pixel centres, so that its 1-pixel details stay sharp.
    dialog = CViewRect(std::floor(w / 2 - 250) + 0.5, std::floor(h / 2 - 100) + 0.5, std::floor(w / 2 + 250) - 0.5,
                       std::floor(h / 2 + 100) - 0.5);
    const double l = dialog.left, r = dialog.right, b = dialog.bottom;
    const double c = l + (r - l) / 2;
    leftButton = CViewRect(l + 100, b - 50, l + 200, b - 20);
    centreButton = CViewRect(c - 50, b - 50, c + 50, b - 20);
    rightButton = CViewRect(r - 200, b - 50, r - 100, b - 20);
}

const char* CUpdateMessageBox::titleOf(int32_t state)
{
    switch (state) {
    case kQuestion:
        return "New version available";
    case kFinished:
        return "Download finished";
    case kFailed:
        return "Download failed";
    default:
        return nullptr;
    }
}

const char* CUpdateMessageBox::textOf(int32_t state, int32_t boxMode)
{
    switch (state) {
    case kQuestion:
        return boxMode == 2 ? "Do you want to open the update page in your browser?"
                            : "Do you want to download the installer file to your Desktop?";
    case kFinished:
        return "Close your host-DAW and run the\ninstaller file that is located on your desktop";
    case kFailed:
        return "Download failed. The plugin will try it again later!";
    default:
        return nullptr;
    }
}

void CUpdateMessageBox::draw(CPaintContext* context)
{
    // Applies to everything drawn until it is set back to 1 at the end, so the veil, panel and
    // buttons fade in together and later drawing with this context is not dimmed.
    context->setGlobalAlpha(fade.getProgress());

    const float k = flash.getProgress();
    // The veil's alpha is 180 at progress 0 and 90 at progress 1, so restarting the flash darkens
    // it for a moment.
    context->setFillColor(withAlpha(kWhite, static_cast<int>(180.0f - 90.0f * k)));
    context->drawRect(size, 1);

    context->setFillColor(CRgba(0, 0, 0, 230));
    context->drawRoundRect(dialog, 3.0f, 1);

    const CViewRect titleBar(dialog.left, dialog.top, dialog.right, dialog.top + 20);
    context->setFillColor(withAlpha(kNoticeColor, 80));
    context->drawRoundRectRadii(titleBar, 3.0f, 3.0f, 0.0f, 0.0f, 1);

    const char* title = titleOf(boxState);
    const char* text = textOf(boxState, mode);
    context->setFont(Vesto::defaultFont, 18.0, 0);
    context->setFontColor(kNoticeColor);
    if (title != nullptr)
        context->drawString(title, titleBar, true, 1);

    const CViewRect textRect(dialog.left, dialog.top + 30, dialog.right, dialog.top + 80);
    context->setFont(Vesto::defaultFont, 16.0, 0);
    context->setFontColor(kWhite);
    if (text != nullptr) {
        // The question is a single line, while the finished text contains a line break and needs
        // the multi-line call.
        if (boxState == kQuestion)
            context->drawString(text, textRect, true, 1);
        else
            context->drawMultiLineString(text, textRect, true, 1);
    }

    if (boxState != kQuestion)
        drawDetail(context);

    if (boxState == kQuestion) {
        drawButton(context, leftButton, kGreen, "OK");
        drawButton(context, rightButton, kRed, "Cancel");
    } else {
        drawButton(context, centreButton, kGreen, "OK");
    }

    context->setGlobalAlpha(1.0f);
    setDirty(!fade.isFinished() || !flash.isFinished());
}

void CUpdateMessageBox::drawButton(CPaintContext* context, const CViewRect& button, const CRgba& colour,
                                   const char* label)
{
    context->setLineWidth(2.0);
    context->setLineColor(colour);
    double labelSize;
    // Hover is worked out here from the last stored mouse position, with the same inclusive test
    // that onMouseDown uses. The highlighted frame grows 3 pixels on each side, but the clickable
    // area stays the button itself.
    if (containsInclusive(button, mousePosition)) {
        context->setFillColor(withAlpha(colour, 80));
        context->drawRect(CViewRect(button.left - 3, button.top - 3, button.right + 3, button.bottom + 3), 2);
        labelSize = 22.0;
    } else {
        context->setFillColor(withAlpha(colour, 40));
        context->drawRoundRect(button, 6.0f, 2);
        labelSize = 20.0;
    }
    context->setFont(Vesto::defaultFont, labelSize, 1);
    context->setFontColor(kWhite);
    context->drawString(label, button, true, 1);
}

void CUpdateMessageBox::setDetail(const std::string& text)
{
    detail = text;
    // Measuring needs a drawing context, so the shortening waits for the next draw that shows the
    // detail, and its result is kept until the text changes.
    detailMeasured = false;
    setDirty(true);
}

CViewRect CUpdateMessageBox::detailRect() const
{
    // Lies between the text area, which ends 80 below the panel's top, and the buttons, which
    // start about 149 below it.
    return CViewRect(dialog.left + 10, dialog.top + 88, dialog.right - 10, dialog.top + 112);
}

void CUpdateMessageBox::drawDetail(CPaintContext* context)
{
    if (detail.empty())
        return;
    const CViewRect rect = detailRect();
    // Set before measuring, since getStringWidth receives only the text and has to go by the
    // context's current font.
    context->setFont(Vesto::defaultFont, 14.0, 0);
    context->setFontColor(kWhite);
    if (!detailMeasured) {
        shownDetail = shortenToWidth(detail, rect.getWidth(),
                                     [context](const char* text) { return context->getStringWidth(text); });
        detailMeasured = true;
    }
    context->drawString(shownDetail.c_str(), rect, true, 1);
}

void CUpdateMessageBox::setVisible(bool value)
{
    fade.start();
    Vesto::CView::setVisible(value);
}

int CUpdateMessageBox::onMouseMoved(const CViewPoint& where, const int32_t&)
{
    mousePosition = where;
    setDirty(true);
    return Vesto::kMouseHandled;
}

int CUpdateMessageBox::onMouseDown(const CViewPoint& where, const int32_t&)
{
    // Clicks outside the panel never dismiss the box; they restart the flash and still count as
    // handled.
    if (!containsInclusive(dialog, where)) {
        flash.start();
        setDirty(true);
        return Vesto::kMouseHandled;
    }
    if (boxState == kQuestion) {
        if (containsInclusive(leftButton, where)) {
            // acceptOffer leaves the box alone, so it is hidden here in either mode.
            if (notification != nullptr)
                notification->acceptOffer();
            setVisible(false);
        } else if (containsInclusive(rightButton, where)) {
            // declineOffer hides the box itself; only without a notification must it be done here.
            if (notification != nullptr)
                notification->declineOffer();
            else
                setVisible(false);
        }
    } else if (containsInclusive(centreButton, where)) {
        setVisible(false);
    }
    return Vesto::kMouseHandled;
}

} // namespace Orvel
