// The sample sheet toolkit-knobs.png, for a person to look at: strip knobs at several values (one between two
// frames), active and inactive; sliders at rest and gliding; button bars at each selection and mid-fade; the
// switch styles off and on, the bitmap switch mid-fade and inactive, the step button's flash; action and link
// buttons off, on and mid-fade. Artwork is drawn here with the canvas.
#include "tests/toolkit/BoundControlsSupport.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/controls/CLinkButton.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/text/CTextLabel.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/controls/Vesto_ButtonBar.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CRef;

namespace {

// Both the window and the artwork are cleared with this colour, so the unpainted parts of the
// bitmaps blend into the sheet.
const CRgba kSheet(24, 26, 34, 255);
const CRgba kAmber(250, 200, 60, 255);

CanvasColor canvasColour(CRgba c)
{
    return CanvasColor{c.red, c.green, c.blue, c.alpha};
}

// A bitmap of images w x h stacked; paint(canvas, top) draws image k whose rows start at top.
CPngBitmap* paintImages(int w, int h, int count, const std::function<void(VectorCanvas&, int, double)>& paint)
{
    // Image k covers rows k * h to k * h + h - 1: in a bar with images 20 high, image 2 has top =
    // 40 and rows 40 to 59. The caller takes over the new bitmap and must put it in a CRef.
    auto* bitmap = new CPngBitmap();
    bitmap->create(w, h * count);
    VectorCanvas* canvas = bitmap->getCanvas();
    for (int k = 0; k < count; ++k) {
        const double top = k * h;
        // The clip box includes its last row and column, hence the - 1. It keeps the clearing and
        // the painting of one image out of its neighbours.
        canvas->setClipBox(0, top, w - 1, top + h - 1);
        canvas->clearClipBox(canvasColour(kSheet));
        paint(*canvas, k, top);
    }
    // The clip is left on the last image after the loop, so it is opened to the whole bitmap again
    // before anyone else uses the canvas.
    canvas->setClipBox(0, 0, w - 1, h * count - 1);
    return bitmap;
}

// A rounded button face, lit or dark.
void face(VectorCanvas& c, double x1, double y1, double x2, double y2, CRgba fill, CRgba rim)
{
    // The colours and the line width stay set on the canvas from one call to the next, so they are
    // set here for each face.
    c.setFillColor(canvasColour(fill));
    c.setLineColor(canvasColour(rim));
    c.setLineWidth(1.0);
    c.drawRoundedRect(x1, y1, x2, y2, 3.0);
}

class KnobsSheet : public BoundControlFixture {
protected:
    void caption(double x, double y, const char* text)
    {
        // The label is transparent so that the sheet's background shows behind the text.
        auto* label = add(new Vesto::CTextLabel(CViewRect(x, y, x + 540, y + 14), text));
        label->setTransparency(true);
        label->setHoriAlign(0);
        label->setFontColor(CRgba(161, 163, 193, 255));
    }
    // Makes a parameter that runs from 0 to max. Controls that are to move on their own need one
    // each, while those at rest may share.
    CProperty* property(int type, float max, float value)
    {
        // Static, so the count goes on over all calls and the ids 101, 102 and so on are never
        // given twice.
        static int id = 100;
        return keep(makeProperty(++id, "Sheet", type, 0, max, value));
    }
};

} // namespace

// The order matters: draw the artwork, build the controls, let them settle, start the changes,
// advance the clock once, save, and check last. A further redraw before the save would carry the
// moving controls beyond the look the captions promise.
TEST_F(KnobsSheet, WritesToolkitKnobsPng)
{
    // The loop at the end that compares pixels uses the same 560 by 304, so the two must change
    // together.
    open(560, 304);
    frame()->setBackgroundColor(kSheet);
    frame()->setDirty(true);

    // ---- Artwork ----
    CRef<CPngBitmap> strip = CRef<CPngBitmap>::adopt(makeKnobLookStrip(48, 64, kSheet));
    const auto paintTrack = [](VectorCanvas& c, int, double top) {
        face(c, 1.5, top + 6.5, 118.5, top + 9.5, CRgba(12, 13, 18, 255), CRgba(70, 74, 90, 255));
    };
    const auto paintHandle = [](VectorCanvas& c, int, double top) {
        face(c, 0.5, top + 0.5, 9.5, top + 15.5, kAmber, CRgba(120, 90, 20, 255));
    };
    // Image k shows the bar with button k lit. The three cells are 43 px wide, which makes the 129
    // px the bitmap is created with.
    const auto paintBar = [](VectorCanvas& c, int k, double top) {
        for (int b = 0; b < 3; ++b) {
            const double x = b * 43.0;
            face(c, x + 1.5, top + 1.5, x + 41.5, top + 18.5, b == k ? kAmber : CRgba(46, 50, 62, 255),
                 CRgba(90, 94, 110, 255));
        }
    };
    const auto paintSwitch = [](VectorCanvas& c, int k, double top) {
        face(c, 1.5, top + 2.5, 38.5, top + 17.5, k == 0 ? CRgba(46, 50, 62, 255) : CRgba(40, 200, 90, 255),
             CRgba(110, 114, 130, 255));
    };
    const auto paintButton = [](VectorCanvas& c, int k, double top) {
        c.setFillColor(canvasColour(k == 0 ? CRgba(60, 64, 78, 255) : CRgba(255, 120, 40, 255)));
        c.setLineColor(canvasColour(CRgba(140, 144, 160, 255)));
        c.setLineWidth(1.5);
        c.drawEllipse(12, top + 12, 9.5, 9.5);
    };
    CRef<CPngBitmap> track = CRef<CPngBitmap>::adopt(paintImages(120, 16, 1, paintTrack));
    CRef<CPngBitmap> handle = CRef<CPngBitmap>::adopt(paintImages(10, 16, 1, paintHandle));
    CRef<CPngBitmap> barImages = CRef<CPngBitmap>::adopt(paintImages(129, 20, 3, paintBar));
    CRef<CPngBitmap> switchImages = CRef<CPngBitmap>::adopt(paintImages(40, 20, 2, paintSwitch));
    CRef<CPngBitmap> buttonImages = CRef<CPngBitmap>::adopt(paintImages(24, 24, 2, paintButton));

    // ---- Knobs ----
    caption(10, 6, "Strip knobs at 0, 0.25, 0.5 (between two frames), 0.75 and 1; inactive at 0.5 and 1");
    // With 64 frames the value 0.5 falls at 0.5 * 63 = 31.5, so frames 31 and 32 are mixed in
    // equal parts. The last two values belong to the inactive knobs.
    const float knobValues[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 1.0f};
    Vesto::Vesto_AnimKnob* knobs[7] = {};
    for (int i = 0; i < 7; ++i) {
        CProperty* p = property(CProperty::kTypePercent, 1, knobValues[i]);
        // The inactive pair is set off by 20 px more: knob 5 starts at 10 + 5 * 62 + 20 = 340.
        const double x = 10 + i * 62 + (i >= 5 ? 20 : 0);
        knobs[i] = add(new Vesto::Vesto_AnimKnob(CViewRect(x, 24, x + 48, 72), nullptr, 0, 64, 48.0, strip.get(),
                                                 CViewPoint(), p));
        knobs[i]->setActive(i < 5);
    }

    // ---- Sliders ----
    caption(10, 80, "Sliders at 0, 0.5 and 1; inactive at 0.5; gliding toward 1 (one redraw after the change)");
    CProperty* glide = nullptr;
    Vesto_HorizontalSlider* sliders[5] = {};
    const float sliderValues[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        CProperty* p = property(CProperty::kTypePercent, 1, sliderValues[i]);
        if (i == 4)
            glide = p;
        Vesto_HorizontalSlider::CInfo info;
        // The first four sliders fill a row. The fifth wraps back to x = 10 and gets a row of its
        // own through y.
        const double x = 10 + (i % 4) * 135;
        const double y = i < 4 ? 98 : 120;
        info.rect = CViewRect(x, y, x + 120, y + 16);
        info.background = track.get();
        info.handleBitmap = handle.get();
        info.handleMinX = 0;
        // The track is 120 px wide and the handle 10, so the handle's left edge can go up to 110
        // before it would stick out.
        info.handleMaxX = 110;
        info.boundParameter = p;
        editor->createView(&info, nullptr);
        sliders[i] = static_cast<Vesto_HorizontalSlider*>(info.result);
        sliders[i]->setActive(i != 3);
    }

    // ---- Button bars ----
    caption(10, 146, "Button bars at each selection; the last one cross-fading from 0 to 2");
    Vesto_ButtonBar* fadingBar = nullptr;
    for (int i = 0; i < 4; ++i) {
        // i % 3 gives the selections 0, 1, 2 and 0 again. The fourth bar starts at 0, so the later
        // click on its third button fades across to 2.
        CProperty* p = property(CProperty::kTypeInteger, 3, static_cast<float>(i % 3));
        Vesto_ButtonBar::CInfo info;
        const double x = 10 + i * 136;
        info.rect = CViewRect(x, 164, x + 129, 184);
        info.parameter = p;
        info.bitmap = barImages.get();
        info.imageHeight = 20;
        info.buttonCount = 3;
        info.fadeEnabled = true;
        editor->createView(&info, nullptr);
        if (i == 3)
            fadingBar = static_cast<Vesto_ButtonBar*>(info.result);
    }

    // ---- Switches ----
    caption(10, 192, "Switches: box, power, labelled box (off, on); bitmap off, on, mid-fade, inactive; label; "
                     "step button");
    // off and on are shared by several switches because nothing changes them. The fading switch
    // and the step button have parameters of their own, so changing these leaves the resting
    // switches alone.
    CProperty* off = property(CProperty::kTypeOnOff, 1, 0);
    CProperty* on = property(CProperty::kTypeOnOff, 1, 1);
    CProperty* fading = property(CProperty::kTypeOnOff, 1, 0);
    // Starts at 2 of 3, so a press can step it up to 3; the check near the end relies on that.
    CProperty* step = property(CProperty::kTypeInteger, 3, 2);
    struct SwitchSpec {
        double x, y, w, h;
        int style;
        CProperty* p;
        bool bitmap;
        bool active;
        const char* label;
    };
    const SwitchSpec specs[] = {
        {10, 214, 20, 20, 0, off, false, true, nullptr},     {36, 214, 20, 20, 0, on, false, true, nullptr},
        {66, 212, 24, 24, 1, off, false, true, nullptr},     {96, 212, 24, 24, 1, on, false, true, nullptr},
        {130, 215, 44, 18, 2, off, false, true, "SOLO"},     {180, 215, 44, 18, 2, on, false, true, "SOLO"},
        {236, 214, 40, 20, 3, off, true, true, nullptr},     {282, 214, 40, 20, 3, on, true, true, nullptr},
        {328, 214, 40, 20, 3, fading, true, true, nullptr},  {374, 214, 40, 20, 3, on, true, false, nullptr},
        {424, 214, 40, 20, 4, on, true, true, "LINK"},       {480, 214, 40, 20, 5, step, true, true, nullptr},
    };
    Vestopia::Vesto_VectorOnOffSwitch* stepButton = nullptr;
    Vestopia::Vesto_VectorOnOffSwitch* fadingSwitch = nullptr;
    for (const SwitchSpec& s : specs) {
        Vestopia::Vesto_VectorOnOffSwitch::CInfo info;
        info.rect = CViewRect(s.x, s.y, s.x + s.w, s.y + s.h);
        info.parameter = s.p;
        info.style = s.style;
        info.bitmap = s.bitmap ? switchImages.get() : nullptr;
        info.label = s.label;
        // The bitmap styles use white and grey in place of the amber and violet-grey of the drawn
        // styles.
        info.onColor = s.bitmap ? CRgba(255, 255, 255, 255) : kAmber;
        info.offColor = s.bitmap ? CRgba(150, 150, 160, 255) : CRgba(161, 163, 193, 255);
        info.mouseableArea = info.rect;
        editor->createView(&info, nullptr);
        auto* sw = static_cast<Vestopia::Vesto_VectorOnOffSwitch*>(info.result);
        sw->setActive(s.active);
        // Style 5 occurs once in the table, so it finds the step button. Style 3 occurs four
        // times, so the fading switch is recognised by its parameter instead.
        if (s.style == 5)
            stepButton = sw;
        if (s.p == fading)
            fadingSwitch = sw;
    }

    // ---- Buttons ----
    caption(10, 248, "Action buttons off, on, fading in; link buttons off, on, fading in");
    // The off and on parameters serve the link buttons below as well. Both fading buttons have
    // their own, because one is started by a click and the other by a change of its parameter.
    CProperty* actionOff = property(CProperty::kTypeOnOff, 1, 0);
    CProperty* actionOn = property(CProperty::kTypeOnOff, 1, 1);
    CProperty* actionFading = property(CProperty::kTypeOnOff, 1, 0);
    Vesto_ActionButton* fadingButton = nullptr;
    for (int i = 0; i < 3; ++i) {
        CProperty* p = i == 0 ? actionOff : i == 1 ? actionOn : actionFading;
        const double x = 10 + i * 34;
        auto* button =
            add(new Vesto_ActionButton(CViewRect(x, 266, x + 24, 290), p, buttonImages.get(), 0, true, 1.0f));
        if (i == 2)
            fadingButton = button;
    }
    CProperty* linkFading = property(CProperty::kTypeOnOff, 1, 0);
    CLinkButton* fadingLink = nullptr;
    for (int i = 0; i < 3; ++i) {
        CLinkButton::CInfo info;
        const double x = 130 + i * 34;
        info.rect = CViewRect(x, 266, x + 24, 290);
        info.parameter = i == 0 ? actionOff : i == 1 ? actionOn : linkFading;
        info.bitmap = buttonImages.get();
        info.fadeEnabled = true;
        editor->createView(&info, nullptr);
        if (i == 2)
            fadingLink = static_cast<CLinkButton*>(info.result);
    }

    // Everything at rest, then the changes that set the mid-way looks going, and one redraw 40 ms later.
    for (int i = 0; i < 30; ++i)
        pumpUi();
    // The slider glides by redraws, so this change shows its first step in the one idle pass
    // below.
    glide->setValue(1.0f);
    PlatWindow* w = window();
    // The bar starts at 10 + 3 * 136 = 418 and its third cell 86 px further, at 504. The click at
    // 528 lands inside it.
    press(w, static_cast<int>(10 + 3 * 136 + 110), 174); // the fading bar's third button
    release(w, static_cast<int>(10 + 3 * 136 + 110), 174);
    fading->setValue(1.0f);
    press(w, 90, 278); // the third action button (a change from elsewhere would not restart its fade clock)
    release(w, 90, 278);
    linkFading->setValue(1.0f);
    // The button spans 480 to 520. It is released after the picture is saved, so that the sheet
    // shows it while held.
    press(w, 490, 224); // the step button, held
    // The test clock is moved by hand, so the fades are caught at the same 40 ms on each run,
    // however fast the machine is.
    SteppedClock::advance(40);
    idleNow();

    const std::string path = saveSurface(w->getSurface(), "toolkit-knobs.png");
    release(w, 490, 224);
    EXPECT_TRUE(std::filesystem::exists(path));

    // The mid-way looks really are mid-way, and the window shows what the offscreen holds.
    EXPECT_GT(sliders[4]->getShownValue(), 0.0f);
    // Both bounds are strict here and in the checks below: a control that never started would sit
    // at one end, and one that jumped straight to its target at the other.
    EXPECT_LT(sliders[4]->getShownValue(), 1.0f);
    EXPECT_GT(fadingBar->getFadeLevel(), 0.0f);
    EXPECT_LT(fadingBar->getFadeLevel(), 255.0f);
    EXPECT_GT(fadingSwitch->getFadeLevel(), 0.0f);
    EXPECT_LT(fadingSwitch->getFadeLevel(), 255.0f);
    EXPECT_GT(stepButton->getFadeLevel(), 0.0f);
    EXPECT_LT(stepButton->getFadeLevel(), 255.0f);
    EXPECT_GT(fadingButton->getFadeLevel(), 0.0f);
    EXPECT_LT(fadingButton->getFadeLevel(), 255.0f);
    EXPECT_GT(fadingLink->getFadeAlpha(), 0.0f);
    EXPECT_LT(fadingLink->getFadeAlpha(), 255.0f);
    // The press alone took the parameter from 2 to 3, and the release added nothing.
    EXPECT_EQ(step->getValue(), 3.0f);
    // Samples every seventh pixel both ways, 80 * 44 = 3520 points, which is enough to notice a
    // region that was not copied to the window. ASSERT stops at the first difference instead of
    // reporting thousands.
    for (int y = 0; y < 304; y += 7) {
        for (int x = 0; x < 560; x += 7)
            ASSERT_EQ(surfacePixel(w->getSurface(), x, y), offscreenPixel(frame(), x, y)) << x << ", " << y;
    }
    // A knob at rest must come out of the redraws clean, or it would go on repainting with nothing
    // to show for it.
    EXPECT_FALSE(knobs[0]->isDirty());
}
