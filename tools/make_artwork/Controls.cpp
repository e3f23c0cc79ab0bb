// Buttons, switches, arrows and handles. Two-state images hold the off (released) look above the on (pressed)
// look; each frame holds its full look and is transparent around it. Where a view draws a text that turns dark
// when lit (the top bar items, the DPC switches), the lit face is light.
#include "tools/make_artwork/Artwork.h"
#include "tools/make_artwork/Palette.h"

#include <cmath>

namespace Artwork {

using namespace EditorLayout;

namespace {

// Draws the two frames of a two-state image: draw(painter, on).
ArtImage twoStates(const ImageSpec& spec, const Fonts& fonts, const std::function<void(Painter&, bool on)>& draw)
{
    return drawStrip(spec, fonts, [&draw](Painter& p, double, int frame) { draw(p, frame == 1); });
}

// A dark button face with a lit form: amber glow and amber face (light when lit) or a tinted one.
void buttonFace(Painter& p, const Rect& face, double radius, bool on, CanvasColor litTop, CanvasColor litBottom)
{
    if (on) {
        p.glow(face, 2.0, 150, false, [&](Painter& g) { g.fillRoundRect(face, radius, litTop); });
        p.fillRoundRect(face, radius, rgba(60, 40, 8));
        p.gradientRoundRect({face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, radius - 0.5, litTop,
                            litBottom);
        p.line(face.left + radius, face.top + 1.5, face.right - radius, face.top + 1.5, rgba(255, 255, 255, 90), 1.0);
    } else {
        p.fillRoundRect(face.moved(0, 1), radius, rgba(0, 0, 0, 120));
        p.fillRoundRect(face, radius, rgba(6, 7, 9));
        p.gradientRoundRect({face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, radius - 0.5,
                            rgba(54, 56, 66), rgba(30, 31, 37));
        p.line(face.left + radius, face.top + 1.5, face.right - radius, face.top + 1.5, Colors::kHighlight, 1.0);
    }
}

// A labelled header button (preset menu, system page): the label lights amber with the button.
void headerButton(Painter& p, const Rect& face, const char* label, bool on, bool withMenuMark)
{
    if (on)
        p.glow(face, 1.5, 190, false, [&](Painter& g) { g.strokeRoundRect(face, 4.0, Colors::kAmber, 2.0); });
    p.plate(face, 4.0, on ? rgba(62, 58, 52) : rgba(56, 58, 68), on ? rgba(40, 36, 30) : rgba(32, 33, 40));
    if (on)
        p.strokeRoundRect({face.left + 0.5, face.top + 0.5, face.right - 0.5, face.bottom - 0.5}, 4.0,
                          rgba(250, 200, 60, 170), 1.0);
    const CanvasColor text = on ? Colors::kAmber : Colors::kLabel;
    const double size = 8.5;
    const double width = p.textWidth(label, size, true);
    const double mark = withMenuMark ? 9.0 : 0.0;
    const double x = std::floor((face.left + face.right - width - mark) * 0.5);
    const double baseline = std::floor((face.top + face.bottom) * 0.5 + 3.5);
    p.text(x, baseline, label, size, true, text, 0);
    if (withMenuMark) {
        const double mx = x + width + 5.0, my = baseline - 5.0;
        p.polygon({mx, my, mx + 6.0, my, mx + 3.0, my + 3.5}, text);
    }
}

void powerButton(Painter& p, bool on)
{
    const double cx = 12.0, cy = 11.5, r = 7.6;
    if (on)
        p.glow({cx - r, cy - r, cx + r, cy + r}, 2.0, 190, false,
               [&](Painter& g) { g.strokeCircle(cx, cy, r - 0.5, Colors::kAmber, 1.6); });
    p.fillCircle(cx, cy + 0.8, r + 0.6, rgba(0, 0, 0, 150));
    p.linearCircle(cx, cy, r, cx, cy - r, cx, cy + r, rgba(104, 107, 122), rgba(24, 25, 30));
    p.linearCircle(cx, cy, r - 1.1, cx, cy - r, cx, cy + r, rgba(60, 62, 72), rgba(26, 27, 32));
    const CanvasColor symbol = on ? rgba(255, 214, 90) : rgba(161, 163, 193, 150);
    p.canvas().noFill();
    p.canvas().setLineColor(symbol);
    p.canvas().setLineWidth(1.5);
    // The power sign: a ring open at the top and a stroke into the gap.
    const double gap = 0.75;
    p.canvas().drawArc(cx, cy + 0.3, 3.6, 3.6, -kPi / 2.0 + gap, 2.0 * kPi - 2.0 * gap);
    p.line(cx, cy - 4.6, cx, cy - 0.6, symbol, 1.5);
}

// Slide switch in a slot; the slider sits at the end that means "on" and the slot lights amber.
void dipSwitch(Painter& p, const ImageSpec& spec, bool horizontalSlot, bool on)
{
    const Rect slot{0.5, 0.5, spec.width - 0.5, spec.height - 0.5};
    p.fillRoundRect(slot, 2.5, rgba(4, 4, 6));
    p.strokeRoundRect(slot, 2.5, rgba(161, 163, 193, 70), 1.0);
    if (on)
        p.fillRoundRect({slot.left + 1.5, slot.top + 1.5, slot.right - 1.5, slot.bottom - 1.5}, 1.5,
                        rgba(250, 200, 60, 120));
    Rect knob;
    if (horizontalSlot) {
        const double w = (spec.width - 3.0) * 0.5;
        knob = on ? Rect{spec.width - 1.5 - w, 1.5, spec.width - 1.5, spec.height - 1.5}
                  : Rect{1.5, 1.5, 1.5 + w, spec.height - 1.5};
    } else {
        const double h = (spec.height - 3.0) * 0.5;
        knob = on ? Rect{1.5, 1.5, spec.width - 1.5, 1.5 + h}
                  : Rect{1.5, spec.height - 1.5 - h, spec.width - 1.5, spec.height - 1.5};
    }
    p.gradientRoundRect(knob, 1.5, rgba(196, 198, 210), rgba(112, 114, 128));
    const double mx = (knob.left + knob.right) * 0.5, my = (knob.top + knob.bottom) * 0.5;
    if (horizontalSlot)
        p.line(mx, knob.top + 1.5, mx, knob.bottom - 1.5, rgba(40, 41, 48, 180), 1.0);
    else
        p.line(knob.left + 1.5, my, knob.right - 1.5, my, rgba(40, 41, 48, 180), 1.0);
}

// Triangles of the preset browsers: pale blue when released, amber when pressed.
enum class Arrow { kLeft, kRight, kDown };
void arrow(Painter& p, const ImageSpec& spec, Arrow direction, bool pressed)
{
    const double w = spec.width, h = spec.height;
    const double cx = w * 0.5, cy = h * 0.5;
    const double half = std::min(w, h) * 0.5 - 1.5;  // half the triangle's base
    std::vector<double> xy;
    switch (direction) {
    case Arrow::kLeft:
        xy = {cx - half * 0.8, cy, cx + half * 0.8, cy - half, cx + half * 0.8, cy + half};
        break;
    case Arrow::kRight:
        xy = {cx + half * 0.8, cy, cx - half * 0.8, cy - half, cx - half * 0.8, cy + half};
        break;
    case Arrow::kDown:
        xy = {cx - half, cy - half * 0.6, cx + half, cy - half * 0.6, cx, cy + half * 0.8};
        break;
    }
    if (pressed)
        p.glow({0, 0, w, h}, 1.5, 160, false, [&](Painter& g) { g.polygon(xy, Colors::kAmber); });
    p.polygon(xy, pressed ? rgba(255, 214, 90) : rgba(161, 163, 193, 210));
}

// The DPC switches' face: 38 x 14 pixels around the switch's label, dark, or light amber when lit.
void dpcButton(Painter& p, bool on)
{
    const Rect face{5.0, 3.0, 44.0, 17.0};
    buttonFace(p, face, 3.0, on, Colors::kAmberFace, Colors::kAmberFaceDeep);
}

// The top bar's buttons: the face is the item's click rectangle inside the image.
void topBigButton(Painter& p, bool on)
{
    const Rect face{3.0, 11.0, 94.0, 28.0};
    buttonFace(p, face, 3.0, on, Colors::kAmberFace, Colors::kAmberFaceDeep);
}

// The mute indicator: lights red-orange while some band is silent ("M/S": mute and solo; a click resets both).
void topSmallButton(Painter& p, bool on)
{
    const Rect face{9.0, 11.0, 39.0, 28.0};
    buttonFace(p, face, 3.0, on, rgba(252, 128, 84), rgba(214, 72, 40));
    p.textIn(face.moved(0, -0.5), "M/S", 8.0, true, on ? rgba(56, 24, 12) : rgba(188, 188, 188), 2);
}

// The DPC pattern editor's curve handle (the lower frame is the one drawn) and its quieter upper frame.
void envelopeHandle(Painter& p, bool lower)
{
    const double c = 8.0;
    if (lower)
        p.glow({c - 4, c - 4, c + 4, c + 4}, 2.0, 150, false,
               [&](Painter& g) { g.fillCircle(c, c, 4.0, Colors::kOlive); });
    p.fillCircle(c, c, 4.6, rgba(0, 0, 0, 200));
    p.linearCircle(c, c, 3.8, c, c - 4, c, c + 4, lower ? rgba(232, 222, 120) : rgba(161, 163, 193, 200),
                   lower ? rgba(162, 152, 43) : rgba(96, 98, 118, 200));
}

// The threshold slider's handle: an amber line across the level meter and a grip below it.
void thresholdHandle(Painter& p)
{
    const double cx = 5.0;
    p.fillRect({cx - 1.5, 0.0, cx + 1.5, 17.0}, rgba(0, 0, 0, 110));
    p.fillRect({cx - 0.75, 0.0, cx + 0.75, 17.0}, rgba(250, 200, 60, 235));
    const std::vector<double> grip{0.5, 23.5, 9.5, 23.5, 9.5, 19.0, cx, 14.5, 0.5, 19.0};
    p.polygon(grip, rgba(0, 0, 0, 220));
    const std::vector<double> face{1.5, 22.5, 8.5, 22.5, 8.5, 19.4, cx, 16.0, 1.5, 19.4};
    p.canvas().noLine();
    p.canvas().setFillLinearGradient(0, 15, 0, 23, rgba(224, 226, 236), rgba(124, 126, 142), 1.0);
    p.canvas().drawPolygon(face.data(), 5);
}

}  // namespace

void drawControls(const Fonts& fonts, ImageSet& images)
{
    images[kPowerButtonImage.name] = twoStates(kPowerButtonImage, fonts, powerButton);
    images[kSystemButtonImage.name] = twoStates(kSystemButtonImage, fonts, [](Painter& p, bool on) {
        const Rect mouse = kSystemButtonMouse.moved(-kSystemButton.left, -kSystemButton.top);
        headerButton(p, {mouse.left + 2, mouse.top + 2, mouse.right - 2, mouse.top + 26}, "SYSTEM", on, false);
    });
    images[kMemoryButtonImage.name] = twoStates(kMemoryButtonImage, fonts, [](Painter& p, bool on) {
        const Rect mouse = kPresetMenuMouse.moved(-kPresetMenuButton.x, -kPresetMenuButton.y);
        headerButton(p, {mouse.left + 2, mouse.top + 2, mouse.right - 2, mouse.top + 26}, "PRESETS", on, true);
    });
    images[kVerticalDipImage.name] =
        twoStates(kVerticalDipImage, fonts, [](Painter& p, bool on) { dipSwitch(p, kVerticalDipImage, true, on); });
    images[kHorizontalDipImage.name] = twoStates(
        kHorizontalDipImage, fonts, [](Painter& p, bool on) { dipSwitch(p, kHorizontalDipImage, false, on); });
    images[kDpcButtonImage.name] = twoStates(kDpcButtonImage, fonts, dpcButton);
    images[kEnvelopeHandleImage.name] = twoStates(kEnvelopeHandleImage, fonts, envelopeHandle);
    struct ArrowImage {
        const ImageSpec& spec;
        Arrow direction;
    };
    for (const ArrowImage& a : {ArrowImage{kArrowLeftImage, Arrow::kLeft}, ArrowImage{kArrowRightImage, Arrow::kRight},
                                ArrowImage{kArrowDownImage, Arrow::kDown}, ArrowImage{kArrowLeftBigImage, Arrow::kLeft},
                                ArrowImage{kArrowRightBigImage, Arrow::kRight},
                                ArrowImage{kArrowDownBigImage, Arrow::kDown}}) {
        images[a.spec.name] =
            twoStates(a.spec, fonts, [&a](Painter& p, bool pressed) { arrow(p, a.spec, a.direction, pressed); });
    }
    images[kTopBigButtonImage.name] = twoStates(kTopBigButtonImage, fonts, topBigButton);
    images[kTopSmallButtonImage.name] = twoStates(kTopSmallButtonImage, fonts, topSmallButton);
    images[kThresholdHandleImage.name] =
        drawStrip(kThresholdHandleImage, fonts, [](Painter& p, double, int) { thresholdHandle(p); });
}

}  // namespace Artwork
