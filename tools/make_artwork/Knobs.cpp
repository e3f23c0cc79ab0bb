// The knob strips. Every knob shares one sweep: value 0 at the lower left, turning clockwise over three quarters
// of a turn to value 1 at the lower right, so value 0.5 points straight up. Unipolar knobs light an amber arc from
// the start of the sweep; the gain knob and the pan ring around it are centred controls and light from the top.
#include "tools/make_artwork/Artwork.h"
#include "tools/make_artwork/Palette.h"

#include <cmath>

namespace Artwork {

using namespace EditorLayout;

namespace {

// Canvas angle (radians, clockwise on screen from +x) of a value on the sweep.
double sweepAngle(double value)
{
    return -(kKnobStartAngle + value * kKnobRangeAngle);
}
constexpr double kSweepStart = -kKnobStartAngle;
constexpr double kSweep = -kKnobRangeAngle;
constexpr double kTop = -kPi / 2.0;

struct KnobStyle {
    double cx, cy;           // centre
    double trackOuter;       // the value arc's ring
    double trackInner;
    double body;             // radius of the knob body
    double pointerFrom;      // pointer line, radii
    double pointerTo;
    double pointerWidth;
    bool centred;            // the arc starts at the top rather than at the start of the sweep
};

void drawPointer(Painter& p, const KnobStyle& s, double angle, CanvasColor colour)
{
    const double c = std::cos(angle), n = std::sin(angle);
    p.line(s.cx + c * s.pointerFrom, s.cy + n * s.pointerFrom, s.cx + c * s.pointerTo, s.cy + n * s.pointerTo, colour,
           s.pointerWidth);
}

// The value arc on its dark track.
void drawTrack(Painter& p, const KnobStyle& s, double value)
{
    p.ring(s.cx, s.cy, s.trackOuter + 0.5, s.trackInner - 0.5, kSweepStart, kSweep, rgba(0, 0, 0, 150));
    p.ring(s.cx, s.cy, s.trackOuter, s.trackInner, kSweepStart, kSweep, Colors::kKnobTrack);
    const double angle = sweepAngle(value);
    const double from = s.centred ? kTop : kSweepStart;
    p.ring(s.cx, s.cy, s.trackOuter, s.trackInner, from, angle - from, Colors::kAmber);
}

// A turned metal knob body: drop shadow, rim, brushed face darkening downward.
void drawBody(Painter& p, const KnobStyle& s)
{
    p.fillCircle(s.cx, s.cy + 1.0, s.body + 0.8, rgba(0, 0, 0, 150));
    p.linearCircle(s.cx, s.cy, s.body, s.cx, s.cy - s.body, s.cx, s.cy + s.body, Colors::kKnobRim,
                   rgba(20, 21, 25));
    p.linearCircle(s.cx, s.cy, s.body - 1.2, s.cx, s.cy - s.body, s.cx, s.cy + s.body, Colors::kKnobTop,
                   Colors::kKnobBottom);
    p.radialCircle(s.cx, s.cy, s.body - 1.2, s.cx - s.body * 0.3, s.cy - s.body * 0.45, s.body * 1.1,
                   rgba(255, 255, 255, 34), rgba(255, 255, 255, 0));
}

void smallDial(Painter& p, double value)
{
    const KnobStyle s{15.0, 15.0, 14.0, 12.0, 8.6, 2.6, 7.4, 1.8, false};
    drawTrack(p, s, value);
    drawBody(p, s);
    drawPointer(p, s, sweepAngle(value), Colors::kPointer);
}

void mixDial(Painter& p, double value)
{
    const KnobStyle s{14.0, 14.0, 13.0, 11.2, 8.0, 2.4, 6.8, 1.8, false};
    drawTrack(p, s, value);
    drawBody(p, s);
    drawPointer(p, s, sweepAngle(value), Colors::kPointer);
}

// The small zoom and strength knob: a body with an amber pointer and a faint scale of three ticks.
void zoomDial(Painter& p, double value)
{
    const KnobStyle s{9.0, 9.0, 0.0, 0.0, 6.6, 1.6, 5.4, 1.6, false};
    for (double tick : {0.0, 0.5, 1.0}) {
        const double a = sweepAngle(tick);
        p.line(9.0 + std::cos(a) * 7.6, 9.0 + std::sin(a) * 7.6, 9.0 + std::cos(a) * 8.8, 9.0 + std::sin(a) * 8.8,
               Colors::kPaleBlue120, 1.0);
    }
    drawBody(p, s);
    drawPointer(p, s, sweepAngle(value), Colors::kAmber);
}

// The input and output gain knob: a dark face (its value is drawn on it in amber) in a metal rim, with an amber
// pointer at the rim.
void gainDial(Painter& p, double value)
{
    const KnobStyle s{17.0, 17.0, 0.0, 0.0, 15.2, 9.6, 12.4, 2.2, true};
    p.fillCircle(s.cx, s.cy + 1.0, s.body + 0.8, rgba(0, 0, 0, 160));
    p.linearCircle(s.cx, s.cy, s.body, s.cx, s.cy - s.body, s.cx, s.cy + s.body, rgba(120, 123, 138),
                   rgba(34, 35, 41));
    p.linearCircle(s.cx, s.cy, s.body - 1.4, s.cx, s.cy - s.body, s.cx, s.cy + s.body, rgba(58, 60, 70),
                   rgba(26, 27, 32));
    p.linearCircle(s.cx, s.cy, s.body - 3.6, s.cx, s.cy - s.body, s.cx, s.cy + s.body, rgba(8, 9, 11),
                   Colors::kKnobFace);
    drawPointer(p, s, sweepAngle(value), Colors::kAmber);
}

// The pan ring around the gain knob, transparent inside: a dark annulus, an amber arc from the centre position to
// the value, and a light tick at the value.
void panRing(Painter& p, double value)
{
    // Centred on the gain knob inside it (the two views' origins differ by (15, 16); the knob is 34 wide).
    const double cx = kInputGain.x - kInputPan.x + kGainDialImage.width / 2.0;
    const double cy = kInputGain.y - kInputPan.y + kGainDialImage.height / 2.0;
    const double outer = 28.0, inner = 22.5;
    p.ring(cx, cy, outer + 0.8, inner - 0.8, 0.0, 2.0 * kPi, rgba(0, 0, 0, 170));
    p.canvas().noLine();
    p.canvas().setFillLinearGradient(cx, cy - outer, cx, cy + outer, rgba(96, 99, 112), rgba(30, 31, 37), 1.0);
    p.canvas().drawRingSegment(cx, cy, outer, outer, inner, inner, 0.0, 2.0 * kPi);
    p.ring(cx, cy, outer - 1.0, inner + 1.0, 0.0, 2.0 * kPi, rgba(20, 21, 26));
    p.ring(cx, cy, outer - 2.0, inner + 2.0, kSweepStart, kSweep, rgba(161, 163, 193, 70));
    const double angle = sweepAngle(value);
    p.ring(cx, cy, outer - 1.5, inner + 1.5, kTop, angle - kTop, Colors::kAmber);
    const KnobStyle tick{cx, cy, 0.0, 0.0, 0.0, inner + 0.2, outer - 0.2, 2.0, true};
    drawPointer(p, tick, angle, Colors::kPointer);
}

}  // namespace

ArtImage drawStrip(const ImageSpec& spec, const Fonts& fonts,
                   const std::function<void(Painter&, double value, int frame)>& draw)
{
    ArtImage strip(spec.width, spec.height * spec.frames);
    for (int k = 0; k < spec.frames; ++k) {
        ArtImage frame(spec.width, spec.height);
        Painter painter(frame, fonts);
        draw(painter, spec.frames > 1 ? (double)k / (spec.frames - 1) : 0.0, k);
        strip.copyFrom(frame, 0, 0, spec.width, spec.height, 0, k * spec.height);
    }
    return strip;
}

void drawKnobStrips(const Fonts& fonts, ImageSet& images)
{
    auto strip = [&](const ImageSpec& spec, void (*knob)(Painter&, double)) {
        images[spec.name] = drawStrip(spec, fonts, [knob](Painter& p, double v, int) { knob(p, v); });
    };
    strip(kSmallDialImage, smallDial);
    strip(kMixDialImage, mixDial);
    strip(kZoomDialImage, zoomDial);
    strip(kGainDialImage, gainDial);
    strip(kPanDialImage, panRing);
}

}  // namespace Artwork
