// The editor window as the build makes it, checked against one golden table: every view in drawing order with its
// class, rectangle (in its parent's coordinates), image, bound parameter and options. The band panels' rows are
// written once for band 1; band n's are the same with every "B1 " key's digit replaced and, for views on the frame,
// every rectangle moved right by 209 (n - 1), which is band 1's parameter ids plus 19 (n - 1). Band 4's limiter
// power button sits one pixel further left. Then the build's own cases: the display type switching the scope and
// DPC areas, the readouts following "SHOWREADOUTS", every dial of the layout's band dial table under its section's
// cover, the system page hidden after every build and the readout line empty until the first hint.
#include "editor/bands/CAHRDisplay.h"
#include "editor/bands/Vesto_RatioGraph.h"
#include "editor/common/CBlackoutControl.h"
#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "editor/common/Vesto_Container.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/presets/CMemorySwitch.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "editor/system/CSysPageDisplay.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/editor/EditorWindowSupport.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/controls/Vesto_ButtonBar.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/text/Vesto_ParamDisplay.h"
#include "toolkit/text/Vesto_TextEdit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

using namespace EditorTest;

namespace {

// ---- Describing a view ----

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Builds the text in a fixed buffer of 512 characters, so a result keeps at most 511 of them and
// the rest is cut. rowText passes a whole row through here, options included, so that length is
// the limit for a complete row. The attribute sits on a separate declaration so that the compiler
// checks the arguments against the format string at the calls.
std::string format(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    // vsnprintf never writes past the size given and ends the text with a zero even when it cuts
    // it, so the conversion to std::string on return is well defined.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

// %g drops trailing zeros, so 312.0 prints as "312" and 47.5 as "47.5". The golden rows are
// compared as text and have to spell their numbers the same way.
std::string rectText(const CViewRect& r)
{
    return format("%g %g %g %g", r.left, r.top, r.right, r.bottom);
}

std::string colourText(const CRgba& c)
{
    return format("%d,%d,%d,%d", c.red, c.green, c.blue, c.alpha);
}

// The effect whose own properties (preset names, DPC speeds) the descriptions name.
const CMBCPlugin* g_effect = nullptr;

// A property by its key, by what it is for the effect's name and speed properties (which share keys), or by its
// id for the editor's own ('C1', 'DRpp', ...); "-" for none.
std::string nameOf(const Norix::CProperty* p)
{
    // The null case comes first because optionsOf and describe pass on whatever a view holds, and
    // a view without a parameter is an ordinary case.
    if (p == nullptr)
        return "-";
    // The comparison is by address and runs before the key is looked at, since a shared key could
    // not tell these properties apart. Without an effect set the loop is skipped and such a
    // property would show under its key. Band indices count from 0 and the names from 1, so index
    // 2 gives "B3 comp name".
    if (g_effect != nullptr)
        for (int b = 0; b < 4; ++b) {
            const CMBCBand& band = g_effect->getBand(b);
            if (p == &band.getCompPresetNameProperty())
                return format("B%d comp name", b + 1);
            if (p == &band.getDpcPresetNameProperty())
                return format("B%d DPC name", b + 1);
            if (p == &band.getDpcSpeedProperty())
                return format("B%d DPC speed", b + 1);
        }
    if (p->getKey()[0] != '\0')
        return p->getKey();
    // Reads the id as up to four characters, highest byte first, and skips zero bytes so that
    // short ids carry no padding. The id 0x00004331 gives two zero bytes, then 0x43 and 0x31, and
    // so the name 'C1'.
    std::string id;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The id is made unsigned before the shift so that a set top bit is not carried down into
        // the lower bytes.
        const char c = static_cast<char>((static_cast<uint32_t>(p->getId()) >> shift) & 0xFF);
        if (c != 0)
            id += c;
    }
    return "'" + id + "'";
}

std::string imageName(const CPngBitmap* bitmap)
{
    if (bitmap == nullptr)
        return "-";
    // Finds the image by pointer among the editor's shared bitmaps. Two bitmaps with the same
    // picture but different objects would not match, so a view that loads its own copy shows up as
    // "(other)".
    for (int i = 0; i < CMBCEditor::kSharedBitmapCount; ++i)
        if (CMBCEditor::getSharedBitmap(i) == bitmap)
            return CMBCEditor::getSharedBitmapName(i);
    return "(other)";
}

// One view as text, a field for each column of a golden row. depth is 0 for a view directly on the
// frame and grows by one with each container around it. rowText joins the fields in the order they
// are declared here.
struct Row {
    int depth = 0;
    std::string cls;
    std::string rect;
    std::string image;
    std::string key;
    std::string options;
};

// Puts the class-specific settings of a view into one line. The control's own bindings come first,
// then the part chosen by class name, then "hidden". The golden rows are matched as text, so a
// changed word, order or separator here means changing the rows of that class too.
std::string optionsOf(Vesto::CView* v)
{
    // The exact class name selects the branch, and the branch then casts the view to that class
    // without a further check. A new branch must therefore name the very class it casts to. A
    // class with no branch, such as Vesto_ClipLED, gets just the common parts.
    const std::string cls = v->getClassName();
    auto* control = v->isTypeOf("CControl") ? static_cast<Vesto::CControl*>(v) : nullptr;
    std::string o;
    // These bindings end in "; " because the class part is expected to follow them directly, as in
    // "active 'C1'; size 12".
    if (control != nullptr) {
        if (control->getActiveParameter() != nullptr)
            o += "active " + nameOf(control->getActiveParameter()) + "; ";
        if (control->getVisibilityParameter() != nullptr)
            o += "shown by " + nameOf(control->getVisibilityParameter()) + "; ";
    }
    if (cls == "Vesto_AnimKnob") {
        auto* k = static_cast<Vesto::Vesto_AnimKnob*>(v);
        // The inner format calls return temporary strings, and their c_str() pointers are handed
        // to the outer call. That works because temporaries live until the end of the full
        // expression. Moving one of these pointers into a variable of its own would leave it
        // dangling.
        o += format("frames %d; detent %s; zoom %g; %s; %s; smooth %d", k->getNumSubPixmaps(),
                    k->getDetentEnabled() ? format("%.4g width %g", k->getDetentValue(), k->getDetentWidth()).c_str()
                                          : "off",
                    k->getZoomFactor(), k->isStepped() ? "stepped 10" : format("steps %d off", k->getStepCount()).c_str(),
                    k->getCircularHitArea() ? format("circle %d", k->getHitRadius()).c_str() : "square",
                    k->getSmoothing() ? 1 : 0);
        if (k->getWatchedParameter() != nullptr)
            o += "; watches " + nameOf(k->getWatchedParameter());
    } else if (cls == "Vesto_TextEdit") {
        auto* t = static_cast<Vesto::Vesto_TextEdit*>(v);
        // The edit font size is cast to int because it is printed with %d, and a variadic call
        // does not convert its arguments to fit the format.
        o += format("size %d; %s on %s%s; align %d; edit %d; max %d; mouse %d", t->getFontSize(),
                    colourText(t->getFontColor()).c_str(), colourText(t->getBackColor()).c_str(),
                    t->getTransparency() ? " transparent" : "", t->getHoriAlign(),
                    static_cast<int>(t->getEditFontSize()), t->getMaxLength(), t->getMouseEnabled() ? 1 : 0);
    } else if (cls == "Vesto_ParamDisplay") {
        auto* d = static_cast<Vesto::Vesto_ParamDisplay*>(v);
        o += format("size %d; %s%s; align %d; lines %d; mouse %d", d->getFontSize(),
                    colourText(d->getFontColor()).c_str(), d->getTransparency() ? " transparent" : "",
                    d->getHoriAlign(), d->getTwoLines() ? 2 : 1, d->getMouseEnabled() ? 1 : 0);
    } else if (cls == "Vesto_ActionButton") {
        auto* b = static_cast<Vesto_ActionButton*>(v);
        // The fade speed appears only where fading is enabled, so a speed left on a button that
        // does not fade makes no difference to the row.
        o += format("image %d; fade %s; mouse %s", b->getImageHeight(),
                    b->getFadeEnabled() ? format("%g", b->getFadeSpeed()).c_str() : "off",
                    rectText(b->getMouseableArea()).c_str());
        // A zero tag is left out, which keeps the rows of untagged buttons short. In the main rows
        // the system button is the one that shows a tag.
        if (b->getTag() != 0)
            o += format("; tag %08x", static_cast<unsigned>(b->getTag()));
    } else if (cls == "CBlackoutControl") {
        auto* c = static_cast<CBlackoutControl*>(v);
        // Names the properties the cover is bound to and its minimum count. A missing section
        // prints as "-", as on the cover over a whole band panel, which also has mode 1.
        o += format("enable %s; section %s; count %s >= %d; mode %d", nameOf(c->getEnableProperty()).c_str(),
                    nameOf(c->getSectionProperty()).c_str(), nameOf(c->getCountProperty()).c_str(),
                    c->getMinimumCount(), c->getPanelMode() ? 1 : 0);
    } else if (cls == "Vesto_Container") {
        auto* c = static_cast<Vesto_Container*>(v);
        // The condition reads as written in the row: the scope area has "B1 DisplayType != 2" and
        // the DPC area "B1 DisplayType == 2", the same value with getInvert() deciding the sign.
        o += format("transparent %d", c->getTransparency() ? 1 : 0);
        if (c->getVisibilityProperty() != nullptr)
            o += format("; shown by %s %s %d", nameOf(c->getVisibilityProperty()).c_str(),
                        c->getInvert() ? "!=" : "==", c->getShownValue());
    } else if (cls == "CPresetBrowser") {
        const CPresetBrowser::CInfo& r = static_cast<CPresetBrowser*>(v)->getRecord();
        // A browser without a manager is reported as band 0. The golden rows use -1 for the full
        // preset's browser and 1 to 4 for the band browsers, so a lost manager stands out as a
        // mismatch.
        const int band = r.manager != nullptr ? r.manager->getBand() : 0;
        o += format("kind %08x; band %d; name %s; buttons %g,%g; arrows %s; field %s", static_cast<unsigned>(r.kind),
                    band, nameOf(r.watchedName).c_str(), r.buttonOffsetX, r.buttonOffsetY,
                    imageName(r.previousBitmap).c_str(), r.nameField != nullptr ? r.nameField->getClassName() : "-");
    } else if (cls == "CMemorySwitch") {
        const CMemorySwitch::CInfo& r = static_cast<CMemorySwitch*>(v)->getRecord();
        o += format("mouse %s; name %s; field %s", rectText(r.mouseArea).c_str(), nameOf(r.nameProperty).c_str(),
                    r.nameField != nullptr ? r.nameField->getClassName() : "-");
    } else if (cls == "Vesto_SimpleLED_VU") {
        auto* m = static_cast<Vesto_SimpleLED_VU*>(v);
        // The linked view is given by its class alone. In the band rows the threshold meter is
        // linked to the slider lying over it, and the other meters have no link.
        o += format("channels %d; mode %d; leds %d; range %g; smoothing %g; linked %s", m->getChannelCount(),
                    m->getMode(), m->getLedCount(), m->getRange(), m->getSmoothing(),
                    m->getLinkedView() != nullptr ? m->getLinkedView()->getClassName() : "-");
    } else if (cls == "CDualLEDVU") {
        auto* m = static_cast<CDualLEDVU*>(v);
        o += format("segments %d; left %s %s; right %s %s", m->getSegmentCount(),
                    rectText(m->getChannel(0).area).c_str(), imageName(m->getChannel(0).bitmap.get()).c_str(),
                    rectText(m->getChannel(1).area).c_str(), imageName(m->getChannel(1).bitmap.get()).c_str());
    } else if (cls == "Vesto_ButtonBar") {
        auto* b = static_cast<Vesto_ButtonBar*>(v);
        o += format("buttons %d; image %d; fade %d; mouse %s", b->getButtonCount(), b->getImageHeight(),
                    b->getFadeEnabled() ? 1 : 0, rectText(b->getMouseableArea()).c_str());
    } else if (cls == "Vesto_VectorOnOffSwitch") {
        auto* s = static_cast<Vestopia::Vesto_VectorOnOffSwitch*>(v);
        // The label is replaced by "-" when it is null, because %s must not be given a null
        // pointer.
        o += format("style %d; label %s; on %s; off %s; fade %d; mouse %s", s->getStyle(),
                    s->getLabel() != nullptr ? s->getLabel() : "-", colourText(s->getOnColor()).c_str(),
                    colourText(s->getOffColor()).c_str(), s->getFadeEnabled() ? 1 : 0,
                    rectText(s->getMouseableArea()).c_str());
    } else if (cls == "Vesto_HorizontalSlider") {
        auto* s = static_cast<Vesto_HorizontalSlider*>(v);
        o += format("handle %s from %d by %d; mouse %s", imageName(s->getHandleBitmap()).c_str(),
                    s->getHandleMinX(), s->getHandleTravel(), rectText(s->getMouseableArea()).c_str());
    }
    // Visibility is added after the class part so that it applies to views of any class, including
    // those with no options of their own. The separator is needed only when something stands
    // before it: a cover ends in "mode 0; hidden", the system page has just "hidden".
    if (!v->isVisible())
        o += o.empty() ? "hidden" : "; hidden";
    return o;
}

// Walks the tree depth first and appends a container's row before those of its children, so the
// index in out follows the order in which views were added. The golden rows list a panel and then
// its contents for the same reason.
void describe(Vesto::CViewContainer* container, int depth, std::vector<Row>& out)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        Vesto::CView* v = container->getView(i);
        Row row;
        row.depth = depth;
        row.cls = v->getClassName();
        row.rect = rectText(v->getViewSize());
        row.image = imageName(v->getBackground());
        // A view that is not a CControl has no parameter to ask for and shows "-", the same text
        // as a control whose parameter is null.
        auto* control = v->isTypeOf("CControl") ? static_cast<Vesto::CControl*>(v) : nullptr;
        row.key = control != nullptr ? nameOf(control->getParameter()) : "-";
        row.options = optionsOf(v);
        out.push_back(row);
        // The multiband display's children are its own business.
        if (v->isTypeOf("CViewContainer") && row.cls != "CMultibandDisplay")
            describe(static_cast<Vesto::CViewContainer*>(v), depth + 1, out);
    }
}

// Joins the fields with " | ". bandRow later finds the rectangle by counting these separators, so
// the columns and their spacing must stay as they are.
std::string rowText(const Row& r)
{
    std::string text = format("%d | %s | %s | %s | %s | %s", r.depth, r.cls.c_str(), r.rect.c_str(), r.image.c_str(),
                              r.key.c_str(), r.options.c_str());
    // With empty options the joined text ends in "| ", and the golden rows are written without
    // that last space. The loop trims it, so a plain scope row ends in "| - |".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// ---- The golden tree ----

// The main window's views before the band panels, in drawing order.
const char* const kMainRows[] = {
    "0 | CMultibandDisplay | 117 54 721 297 | - | - |",
    "0 | CSysPageDisplay | 117 70 721 298 | - | - | hidden",
    "0 | Vesto_ActionButton | 330 -10 415 56 | SystemButton.png | - | image 67; fade 2; mouse 340 6 405 40; tag 53595350",
    "0 | Vesto_ParamDisplay | 299 694 539 715 | - | READOUT | size 13; 250,200,60,225 transparent; align 1; lines 1; mouse 0",
    "0 | Vesto_ActionButton | 52 47 71 57 | VerticalDip.png | DENSVUIN | image 10; fade off; mouse 52 47 71 57",
    "0 | Vesto_ActionButton | 763 47 782 57 | VerticalDip.png | DENSVUOUT | image 10; fade off; mouse 763 47 782 57",
    "0 | CDualLEDVU | 34 64 89 211 | - | - | segments 28; left 34 64 66 211 LeftVUFull.png; right 57 64 89 211 RightVUFull.png",
    "0 | CDualLEDVU | 746 64 801 211 | - | - | segments 28; left 746 64 778 211 LeftVUFull.png; right 769 64 801 211 RightVUFull.png",
    "0 | Vesto_AnimKnob | 404 48 432 76 | MixDialFilmstrip.png | DryMix Modifier | frames 128; detent 0.5 width 0.07; zoom 10; steps 10 off; square; smooth 1",
    "0 | Vesto_ParamDisplay | 432 51 472 69 | - | DryMix Modifier | size 9; 0,0,0,255 transparent; align 1; lines 1; mouse 0",
    "0 | Vesto_AnimKnob | 22 211 86 275 | PanDialsFilmstrip.png | INPUT PAN | frames 93; detent 0.5 width 0.08; zoom 10; steps 0 off; circle 32; smooth 0",
    "0 | Vesto_AnimKnob | 37 227 71 261 | GainDialsFilmstrip.png | INPUT GAIN | frames 93; detent 0.5 width 0.08; zoom 10; steps 0 off; circle 17; smooth 0",
    "0 | Vesto_ParamDisplay | 40 246 80 258 | - | INPUT GAIN | size 7; 250,200,60,225 transparent; align 1; lines 2; mouse 1",
    "0 | Vesto_AnimKnob | 735 211 799 275 | PanDialsFilmstrip.png | OUTPUT PAN | frames 93; detent 0.5 width 0.08; zoom 10; steps 0 off; circle 32; smooth 0",
    "0 | Vesto_AnimKnob | 750 227 784 261 | GainDialsFilmstrip.png | OUTPUT GAIN | frames 93; detent 0.5 width 0.08; zoom 10; steps 0 off; circle 17; smooth 0",
    "0 | Vesto_ParamDisplay | 753 246 793 258 | - | OUTPUT GAIN | size 7; 250,200,60,225 transparent; align 1; lines 2; mouse 1",
    "0 | Vesto_TextEdit | 75 10 240 31 | - | PRESETNAME | size 14; 250,200,60,225 on 0,0,0,255 transparent; align 1; edit 14; max 30; mouse 1",
    "0 | CPresetBrowser | 75 10 267 31 | - | - | kind 46554c4c; band -1; name PRESETNAME; buttons 156,4; arrows ArrowLeftBig.png; field Vesto_TextEdit",
};

// Band 1's views; band n's follow by the rules above.
const char* const kBandRows[] = {
    "0 | Vesto_Container | 0 312 209 552 | - | - | transparent 1",
    "1 | Vesto_TextEdit | 47.5 6 141.5 24 | - | B1 comp name | active 'C1'; size 12; 250,200,60,225 on 0,0,0,255 transparent; align 1; edit 12; max 30; mouse 1",
    "1 | CPresetBrowser | 47.5 6 176.5 24 | - | - | active 'C1'; kind 434f4d50; band 1; name B1 comp name; buttons 97,4; arrows ArrowLeft.png; field Vesto_TextEdit",
    "1 | Vesto_AnimKnob | 16 5 46 35 | SmallCompDialsFilmstrip.png | B1 DryMix | active 'B1'; frames 128; detent off; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_SimpleLED_VU | 9 50 192 72 | - | - | channels 2; mode 1; leds 42; range 90; smoothing 0.3; linked Vesto_HorizontalSlider",
    "1 | Vesto_HorizontalSlider | 44 52 201 76 | - | B1 Treshold | handle ThresholdHandle.png from 2 by 125; mouse 44 68 201 76",
    "1 | Vesto_ClipLED | 182 49 206 73 | - | - |",
    "1 | Vesto_SimpleLED_VU | 58 90 193 104 | - | - | channels 1; mode 3; leds 30; range 48; smoothing 0.2; linked -",
    "1 | Vesto_AnimKnob | 16 151 46 181 | SmallCompDialsFilmstrip.png | B1 Ratio | frames 128; detent off; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_TextEdit | 9.5 139.5 52.5 147.5 | - | B1 Ratio | shown by SHOWREADOUTS; size 8; 250,200,60,225 on 0,0,0,90 transparent; align 1; edit 7; max 200; mouse 1",
    "1 | Vesto_RatioGraph | 50.5 144 88.5 182 | - | - |",
    "1 | Vesto_ActionButton | 93 155 104 174 | HorizontalDip.png | B1 SoftKnee | image 19; fade off; mouse 93 155 104 174",
    "1 | Vesto_AnimKnob | 16 201 46 231 | SmallCompDialsFilmstrip.png | B1 AttackTime | frames 128; detent off; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_TextEdit | 9.5 189.5 52.5 197.5 | - | B1 AttackTime | shown by SHOWREADOUTS; size 8; 250,200,60,225 on 0,0,0,90 transparent; align 1; edit 7; max 200; mouse 1",
    "1 | Vesto_AnimKnob | 51 201 81 231 | SmallCompDialsFilmstrip.png | B1 ReleaseTime | frames 128; detent off; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_TextEdit | 44.5 189.5 87.5 197.5 | - | B1 ReleaseTime | shown by SHOWREADOUTS; size 8; 250,200,60,225 on 0,0,0,90 transparent; align 1; edit 7; max 200; mouse 1",
    "1 | Vesto_AnimKnob | 86 201 116 231 | SmallCompDialsFilmstrip.png | B1 Boost | frames 128; detent 0.4998 width 0.07; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_TextEdit | 79.5 189.5 122.5 197.5 | - | B1 Boost | shown by SHOWREADOUTS; size 8; 250,200,60,225 on 0,0,0,90 transparent; align 1; edit 7; max 200; mouse 1",
    "1 | CBlackoutControl | 4 0 210 116 | - | - | enable B1 Band On/Off; section B1 Comp On/Off; count SPLTR BND CNT >= 1; mode 0; hidden",
    "1 | CBlackoutControl | 4 118 114 237 | - | - | enable B1 Band On/Off; section B1 Comp On/Off; count SPLTR BND CNT >= 1; mode 0; hidden",
    "1 | Vesto_AnimKnob | 176 151 206 181 | SmallCompDialsFilmstrip.png | B1 LReleaseTime | frames 128; detent off; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_TextEdit | 169.5 139.5 212.5 147.5 | - | B1 LReleaseTime | shown by SHOWREADOUTS; size 8; 250,200,60,225 on 0,0,0,90 transparent; align 1; edit 7; max 200; mouse 1",
    "1 | Vesto_AnimKnob | 176 201 206 231 | SmallCompDialsFilmstrip.png | B1 Gain | frames 128; detent 0.4998 width 0.07; zoom 10; steps 10 off; square; smooth 1",
    "1 | Vesto_TextEdit | 169.5 189.5 212.5 197.5 | - | B1 Gain | shown by SHOWREADOUTS; size 8; 250,200,60,225 on 0,0,0,90 transparent; align 1; edit 7; max 200; mouse 1",
    "1 | Vesto_SimpleLED_VU | 133 136 147 234 | - | - | channels 1; mode 2; leds 16; range 12; smoothing 0.2; linked -",
    "1 | CBlackoutControl | 117 118 210 236 | - | - | enable B1 Band On/Off; section B1 Limiter; count SPLTR BND CNT >= 1; mode 0; hidden",
    "1 | Vesto_ActionButton | 88 117 112 140 | MainSmallButtons.png | B1 Comp On/Off | image 23; fade 3; mouse 93 123 107 134",
    "1 | Vesto_ActionButton | 184 117 208 140 | MainSmallButtons.png | B1 Limiter | image 23; fade 3; mouse 189 123 203 134",
    "0 | Vesto_ButtonBar | 12 647 172 722 | ScopeButtons.png | B1 DisplayType | buttons 3; image 25; fade 1; mouse 16 652 169 670",
    "0 | Vesto_Container | 17 555 196 683 | - | - | transparent 1; shown by B1 DisplayType != 2",
    "1 | Vesto_MultiScope | 0 0 179 88 | GainReductionScope.png | - |",
    "1 | Vesto_AnimKnob | 161 94 179 112 | ZoomDial.png | B1 DisplayTime | frames 128; detent 0.502 width 0.07; zoom 10; steps 10 off; square; smooth 1",
    "0 | Vesto_Container | 17 555 196 683 | DPC Back.png | - | transparent 1; shown by B1 DisplayType == 2; hidden",
    "1 | Vesto_TextEdit | 17 3 147 14 | - | B1 DPC name | active 'C1'; size 10; 250,200,60,225 on 0,0,0,255 transparent; align 1; edit 9; max 30; mouse 1",
    "1 | CPresetBrowser | 17 3 174 14 | - | - | kind 44504350; band 1; name B1 DPC name; buttons 128,0; arrows ArrowLeft.png; field Vesto_TextEdit",
    "1 | CAHRDisplay | 2 17 136 87 | - | - |",
    "1 | Vesto_VectorOnOffSwitch | 134 15 179 51 | - | B1 DPC speed | style 5; label 1/16; on 56,56,17,255; off 188,188,188,255; fade 1; mouse 139 19 177 34",
    "1 | Vesto_VectorOnOffSwitch | 134 33 179 69 | - | B1 Mod x2 | style 4; label x 2; on 56,56,17,255; off 188,188,188,255; fade 1; mouse 139 37 177 52",
    "1 | Vesto_VectorOnOffSwitch | 134 51 179 87 | - | B1 preLimiter | style 4; label pre Lim; on 56,56,17,255; off 188,188,188,255; fade 1; mouse 139 55 177 70",
    "1 | Vesto_VectorOnOffSwitch | 134 69 179 105 | - | B1 FlipEnv | style 4; label Flip; on 56,56,17,255; off 188,188,188,255; fade 1; mouse 139 73 177 88",
    "1 | Vesto_AnimKnob | 161 94 179 112 | ZoomDial.png | B1 Mod Gain | active 'D1'; frames 128; detent off; zoom 10; steps 10 off; square; smooth 1",
    "1 | CBlackoutControl | 0 0 180 89 | - | - | enable B1 Band On/Off; section B1 DPC ON; count SPLTR BND CNT >= 1; mode 0; hidden",
    "1 | Vesto_ActionButton | -3 -3 21 20 | MainSmallButtons.png | B1 DPC ON | image 23; fade 3; mouse 2 3 16 14",
    "0 | CBlackoutControl | 4 312 210 684 | - | - | enable B1 Band On/Off; section -; count SPLTR BND CNT >= 1; mode 1; hidden",
    "0 | Vesto_ActionButton | 183 312 207 335 | MainSmallButtons.png | B1 Band On/Off | image 23; fade 3; mouse 188 318 202 329",
};

// After the four bands: the preset menu button.
const char* const kLastRows[] = {
    "0 | CMemorySwitch | 264 -10 340 40 | - | - | mouse 274 6 339 33; name PRESETNAME; field Vesto_TextEdit",
};

// "a b c d" moved right by dx.
std::string shiftedRect(const std::string& rect, double dx)
{
    double r[4] = {};
    // Text that does not start with four numbers comes back untouched instead of being turned into
    // zeros.
    if (sscanf(rect.c_str(), "%lf %lf %lf %lf", &r[0], &r[1], &r[2], &r[3]) != 4)
        return rect;
    // Only left and right move, top and bottom stay. With dx 209, "12 647 172 722" becomes "221
    // 647 381 722".
    return format("%g %g %g %g", r[0] + dx, r[1], r[2] + dx, r[3]);
}

void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text. For band 1 the replacement equals what was
    // searched for, and resuming at the same place would find it again without end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Band n's row from band 1's: every band key and editor switch takes the digit n, so do the cover's minimum count
// and the browser's band; a view on the frame (depth 0) and its mouse area move right by 209 (n - 1).
std::string bandRow(const std::string& row, int n)
{
    // Turns a band 1 row into the row of band n by editing its text. Band 1 itself goes through
    // the same steps with digit 1 and a shift of 0, which leaves its rows as written.
    std::string s = row;
    const std::string digit = std::to_string(n);
    // The character after the digit is part of the search, so other text that happens to contain
    // "B1" is left alone. Property keys end in a space ("B1 Ratio" becomes "B3 Ratio") and the
    // editor's own ids in a quote ("'C1'" becomes "'C3'"). The id 'B1' needs its own prefix
    // because no space follows its digit.
    for (const char* prefix : {"B", "'C", "'B", "'D"})
        replaceAll(s, std::string(prefix) + "1" + (prefix[0] == '\'' ? "'" : " "),
                   std::string(prefix) + digit + (prefix[0] == '\'' ? "'" : " "));
    // Band n is covered until the band count reaches n, so band 3 expects ">= 3;". The semicolon
    // belongs to the search text and ties the match to the complete number.
    replaceAll(s, ">= 1;", ">= " + digit + ";");
    replaceAll(s, "band 1;", "band " + digit + ";");
    // rfind with position 0 tests just the start of the string. Deeper rows return here unshifted,
    // because their rectangles are relative to the band's container, which has itself been moved.
    if (s.rfind("0 |", 0) != 0)
        return s;
    const double dx = 209.0 * (n - 1);
    // Skips the depth and class columns to reach the rectangle. In "0 | Vesto_ButtonBar | 12 647
    // 172 722 | ..." the separators stand at 1 and 19, so the rectangle starts at 22 and ends at
    // 36.
    const size_t rectAt = s.find(" | ", s.find(" | ") + 3) + 3;
    const size_t rectEnd = s.find(" | ", rectAt);
    s = s.substr(0, rectAt) + shiftedRect(s.substr(rectAt, rectEnd - rectAt), dx) + s.substr(rectEnd);
    // rectEnd was measured before the rectangle was rewritten, and the new text may be a character
    // or more longer. It still serves as a starting point, because the mouse area stands in the
    // options, further on in the row.
    const size_t mouse = s.find("mouse ", rectEnd);
    if (mouse != std::string::npos) {
        const size_t from = mouse + 6;
        // The area runs to the next semicolon, or to the end of the row when it is the last
        // option. For band 2 the power button's "188 318 202 329" becomes "397 318 411 329".
        size_t to = s.find(';', from);
        if (to == std::string::npos)
            to = s.size();
        s = s.substr(0, from) + shiftedRect(s.substr(from, to - from), dx) + s.substr(to);
    }
    return s;
}

// Puts the expected rows together in build order: 18 main rows, 45 for each of the four bands and
// the memory switch at the end, 199 in all. A view added to the build needs its row at the
// matching place, otherwise the rows after it are compared with the wrong neighbours.
std::vector<std::string> goldenTree()
{
    std::vector<std::string> rows(std::begin(kMainRows), std::end(kMainRows));
    for (int n = 1; n <= 4; ++n)
        for (const char* row : kBandRows)
            rows.push_back(bandRow(row, n));
    rows.insert(rows.end(), std::begin(kLastRows), std::end(kLastRows));
    // Band 4's limiter power button sits one pixel further left.
    for (std::string& row : rows)
        if (row.find("| B4 Limiter |") != std::string::npos && row.find("Vesto_ActionButton") != std::string::npos)
            row = "1 | Vesto_ActionButton | 183 117 207 140 | MainSmallButtons.png | B4 Limiter | image 23; fade 3; "
                  "mouse 188 123 202 134";
    // The limiter button of band 4 is replaced by a row written out in full, so a change to that
    // button's row in the band 1 table has to be made in this replacement as well.
    return rows;
}

class EditorBuildTest : public EditorWindowFixture {
protected:
    // Describes the window as it stands at the moment of the call and returns it as text, which
    // lets a test compare two builds after the views of the first are gone.
    std::vector<std::string> tree()
    {
        // nameOf reads this global to recognise the preset name and speed properties, so it has to
        // be set before describe runs. It is cleared right afterwards because the effect belongs
        // to the fixture, and the pointer must not outlast it into another test.
        g_effect = effect.get();
        std::vector<Row> rows;
        describe(frame(), 0, rows);
        g_effect = nullptr;
        std::vector<std::string> text;
        for (const Row& r : rows)
            text.push_back(rowText(r));
        return text;
    }
};

} // namespace

TEST_F(EditorBuildTest, EveryViewAsTheGoldenTreeHasIt)
{
    const std::vector<std::string> expected = goldenTree();
    const std::vector<std::string> built = tree();
    // A wrong count does not end the test. The loop below still compares the rows up to the
    // shorter length, and the first index that differs shows where a view is missing or extra.
    EXPECT_EQ(built.size(), expected.size());
    for (size_t i = 0; i < std::min(built.size(), expected.size()); ++i)
        EXPECT_EQ(built[i], expected[i]) << "view " << i;
    // A second build (the editor reopened) is the same tree.
    openEditor();
    // Compared with the first build rather than the golden rows, so a difference from the table is
    // not reported a second time and a failure here points at the rebuilding itself.
    EXPECT_EQ(tree(), built);
}

TEST_F(EditorBuildTest, TheDisplayTypeSwitchesBetweenScopeAndPatternEditor)
{
    // Each band has two areas on the frame at the same place: the scope area, then the DPC area.
    auto areas = [this](int band, Vesto::CView** scope, Vesto::CView** dpc) {
        *scope = *dpc = nullptr;
        // band counts from 0 here, so band 2 looks for the rectangle 435 555 614 683.
        const CViewRect wanted(17 + 209 * band, 555, 196 + 209 * band, 683);
        for (int32_t i = 0; i < frame()->getNbViews(); ++i) {
            Vesto::CView* v = frame()->getView(i);
            // The conditional picks which pointer is assigned: the first match fills scope, and a
            // later one goes to dpc. The two containers share class and rectangle, so the order in
            // which they were added is all that tells them apart.
            if (std::string(v->getClassName()) == "Vesto_Container" && v->getViewSize() == wanted)
                (*scope == nullptr ? *scope : *dpc) = v;
        }
    };
    // Starting and ending with 2 covers the change in both directions, and the step from 0 to 1
    // checks that the scope area stays when the type changes between two values that both use it.
    for (float type : {2.0f, 0.0f, 1.0f, 2.0f}) {
        setParam(*effect, MBCParam::bandId(2, MBCParam::kDisplayType), type);
        // The visibility is read after a pump, so that the window has had its turn to follow the
        // parameter.
        pump();
        Vesto::CView* scope = nullptr;
        Vesto::CView* dpc = nullptr;
        areas(2, &scope, &dpc);
        // Checking dpc covers scope as well, since areas fills scope first and dpc can be set only
        // by a second match.
        ASSERT_NE(dpc, nullptr);
        EXPECT_EQ(scope->isVisible(), type != 2.0f) << type;
        EXPECT_EQ(dpc->isVisible(), type == 2.0f) << type;
    }
}

TEST_F(EditorBuildTest, ReadoutsOnlyWithShowReadouts)
{
    // The value fields above the small dials: text edits bound to "SHOWREADOUTS" for their visibility.
    auto readouts = [this](bool visible) {
        // Counts the readout fields in the whole window whose visibility equals the argument, so
        // the same walk can count the shown ones and the hidden ones.
        int count = 0;
        // A list of containers still to be searched takes the place of recursion. It is worked
        // from the back, so views are not met in drawing order, which does not matter for a count.
        std::vector<Vesto::CViewContainer*> containers{frame()};
        while (!containers.empty()) {
            Vesto::CViewContainer* c = containers.back();
            containers.pop_back();
            for (int32_t i = 0; i < c->getNbViews(); ++i) {
                Vesto::CView* v = c->getView(i);
                if (v->isTypeOf("CViewContainer"))
                    containers.push_back(static_cast<Vesto::CViewContainer*>(v));
                auto* control = v->isTypeOf("CControl") ? static_cast<Vesto::CControl*>(v) : nullptr;
                // The parameter is tested for null before its key is read, because most controls
                // have no visibility parameter. The last condition compares with the wanted state
                // instead of testing for visible.
                if (control != nullptr && control->getVisibilityParameter() != nullptr &&
                    std::string(control->getVisibilityParameter()->getKey()) == "SHOWREADOUTS" &&
                    v->isVisible() == visible)
                    ++count;
            }
        }
        return count;
    };
    // The band dials with a readout (ratio, attack, release, boost, limiter release and gain) in each of the four
    // bands.
    const int perBand = static_cast<int>(std::count_if(std::begin(EditorLayout::kBandDials),
                                                       std::end(EditorLayout::kBandDials),
                                                       [](const EditorLayout::BandDial& d) { return d.readout; }));
    setParam(*effect, MBCParam::kShowReadouts, 1.0f);
    pump();
    // In the golden rows each band has six such fields, which makes 24. The number is taken from
    // the layout table, so a dial given a readout there is expected here too.
    EXPECT_EQ(readouts(true), 4 * perBand);
    setParam(*effect, MBCParam::kShowReadouts, 0.0f);
    pump();
    // Both counts are needed: the first shows that the fields still exist and are hidden, the
    // second that none was left showing.
    EXPECT_EQ(readouts(false), 4 * perBand);
    EXPECT_EQ(readouts(true), 0);
}

// Every row of the layout's band dial table in every band panel: the dial at its place, bound to the band's
// parameter, its readout right after it exactly when the row asks for one, and a cover of its section built later
// over the dial's centre (the compressor's for the header's and the compressor's dials, the limiter's for the
// limiter's), so that switching the section off dims it.
TEST_F(EditorBuildTest, EveryBandDialOfTheLayoutLiesUnderItsSectionsCover)
{
    namespace L = EditorLayout;
    for (int band = 0; band < L::kBandCount; ++band) {
        Vesto::CViewContainer* panel = nullptr;
        // Band 1's panel rectangle moved right by whole column widths, 0 312 209 552 for the first
        // band and 209 312 418 552 for the second.
        const CViewRect panelRect(L::kBandColumnWidth * band, L::kBandPanel.top,
                                  L::kBandColumnWidth * band + L::kBandPanel.width(), L::kBandPanel.bottom);
        for (int32_t i = 0; i < frame()->getNbViews() && panel == nullptr; ++i)
            if (frame()->getView(i)->getViewSize() == panelRect && frame()->getView(i)->isTypeOf("CViewContainer"))
                panel = static_cast<Vesto::CViewContainer*>(frame()->getView(i));
        // Stops the test when the panel is not found, since the loops below go through its
        // children.
        ASSERT_NE(panel, nullptr) << "band " << band + 1;
        for (const L::BandDial& dial : L::kBandDials) {
            SCOPED_TRACE(format("band %d, %s at %g, %g", band + 1, dial.label, dial.at.x, dial.at.y));
            Norix::CProperty* parameter = effect->getParameter(MBCParam::bandId(band, dial.parameterRow));
            Norix::CProperty* section = effect->getParameter(
                MBCParam::bandId(band, dial.group == L::BandDialGroup::kLimiter ? MBCParam::kLimiterOn
                                                                                : MBCParam::kCompOn));
            // The table gives the top left corner and the shared dial image the size. The ratio
            // dial at 16, 151 has a 30 pixel image and so covers 16 151 46 181.
            const CViewRect knobRect(dial.at.x, dial.at.y, dial.at.x + L::kSmallDialImage.width,
                                     dial.at.y + L::kSmallDialImage.height);
            const L::Rect r = L::smallDialReadout(dial.at);
            const CViewRect readoutRect(r.left, r.top, r.right, r.bottom);
            // The cover is tested against the middle of the dial. For the ratio dial that is 31,
            // 166, which lies in the compressor cover 4 118 114 237.
            const CViewPoint centre((knobRect.left + knobRect.right) / 2, (knobRect.top + knobRect.bottom) / 2);
            // Positions among the panel's children, -1 while not found. Children are drawn in this
            // order, so a higher index lies on top, and the comparisons at the end depend on that.
            int knob = -1, readout = -1, cover = -1;
            for (int32_t i = 0; i < panel->getNbViews(); ++i) {
                Vesto::CView* v = panel->getView(i);
                const std::string cls = v->getClassName();
                if (cls == "CBlackoutControl") {
                    auto* c = static_cast<CBlackoutControl*>(v);
                    // A cover counts only once the dial has been found, because one added earlier
                    // is drawn beneath the dial and could not dim it. The first cover that fits is
                    // kept. The section is compared too, so another section's cover over the same
                    // point does not pass.
                    if (knob >= 0 && cover < 0 && c->getSectionProperty() == section &&
                        v->getViewSize().pointInside(centre))
                        cover = i;
                    continue;
                }
                if (!v->isTypeOf("CControl") || static_cast<Vesto::CControl*>(v)->getParameter() != parameter)
                    continue;
                // The dial and its readout are bound to the same parameter, so class and rectangle
                // together decide which of the two this is.
                if (cls == "Vesto_AnimKnob" && v->getViewSize() == knobRect)
                    knob = i;
                else if (cls == "Vesto_TextEdit" && v->getViewSize() == readoutRect)
                    readout = i;
            }
            // Ends the test if the dial is missing. With knob at -1 the checks below would compare
            // against a position that does not exist.
            ASSERT_GE(knob, 0);
            // Works both ways: a readout that is missing fails, and so does one built for a dial
            // whose row asks for none.
            EXPECT_EQ(readout >= 0, dial.readout);
            if (dial.readout) {
                EXPECT_EQ(readout, knob + 1);
            }
            // The loop records a cover only after the dial, so this fails exactly when no fitting
            // cover was found and cover is still -1.
            EXPECT_GT(cover, knob);
        }
    }
}

TEST_F(EditorBuildTest, TheReadoutLineIsEmptyUntilTheFirstHint)
{
    EXPECT_EQ(readout(), "");
    // The master Dry/Wet dial under the mouse.
    ToolkitTest::move(window(), 404 + 14, 48 + 14);
    // The mouse is now at 418, 62, the middle of the 28 pixel dial at 404 48 432 76. The line is
    // read after the pump, and the check asks just for some text, so the wording of the hint can
    // change freely.
    pump();
    EXPECT_NE(readout(), "");
    // A new build starts empty again.
    openEditor();
    EXPECT_EQ(readout(), "");
}

// The master Dry/Wet value shows whole on its light plate: at every value its text measures within the display,
// a pixel of plate to spare on each side, and the display lies on the plate the background draws.
TEST_F(EditorBuildTest, TheMasterDryWetValueFitsItsPlate)
{
    // Looks for the display by type and key among the views directly on the frame. The dial beside
    // it is bound to the same parameter and is passed over because of its type.
    Vesto::Vesto_ParamDisplay* value = nullptr;
    for (int32_t i = 0; i < frame()->getNbViews() && value == nullptr; ++i) {
        Vesto::CView* v = frame()->getView(i);
        auto* display = v->isTypeOf("Vesto_ParamDisplay") ? static_cast<Vesto::Vesto_ParamDisplay*>(v) : nullptr;
        // Displays without a parameter are possible, so the pointer is checked before the key is
        // read.
        if (display != nullptr && display->getParameter() != nullptr &&
            std::string(display->getParameter()->getKey()) == "DryMix Modifier")
            value = display;
    }
    ASSERT_NE(value, nullptr);
    namespace L = EditorLayout;
    const CViewRect plate(L::kMasterDryWetValue.left, L::kMasterDryWetValue.top, L::kMasterDryWetValue.right,
                          L::kMasterDryWetValue.bottom);
    // The plate in the layout is 432 51 472 69, and the width check below uses it in place of the
    // display's own size. The two have to agree for that check to say anything about the display.
    EXPECT_EQ(value->getViewSize(), plate);
    CPaintContext measure(nullptr, nullptr, nullptr);
    // Takes font, size and face from the display itself, because a width measured with other
    // settings would say nothing about the text it draws.
    measure.setFont(value->getFont(), value->getFontSize(), value->getTxtFace());
    // The mix runs from 0 to 1 and is shown as a percentage with two decimals. Both ends are
    // included, and 1.0 gives "100.00%", the text with the most characters. 0.999 checks that the
    // value just below it is not rounded up to a whole percent.
    const struct {
        float mix;
        const char* text;
    } cases[] = {{0.0f, "0.00%"}, {0.5f, "50.00%"}, {0.999f, "99.90%"}, {1.0f, "100.00%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setParam(*effect, MBCParam::kMasterDryMix, c.mix);
        pump();
        EXPECT_STREQ(value->getText(), c.text);
        // The plate is 40 pixels wide and two are kept free, so the text may measure 38 at most.
        EXPECT_LE(measure.getStringWidth(value->getText()), plate.getWidth() - 2.0);
    }
}
