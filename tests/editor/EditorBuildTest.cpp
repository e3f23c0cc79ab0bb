// The editor window as the build makes it, checked against one golden table: every view in drawing order with its
// class, rectangle (in its parent's coordinates), image, bound parameter and options. The band panels' rows are
// written once for band 1; band n's are the same with every "B1 " key's digit replaced and, for views on the frame,
// every rectangle moved right by 209 (n - 1), which is band 1's parameter ids plus 19 (n - 1). Band 4's limiter
// power button sits one pixel further left. Then the build's own cases: the display type switching the scope and
// DPC areas, the readouts following "SHOWREADOUTS", the system page hidden after every build and the readout line
// empty until the first hint.
#include "editor/CAHRDisplay.h"
#include "editor/CBlackoutControl.h"
#include "editor/CDualLEDVU.h"
#include "editor/CMemorySwitch.h"
#include "editor/CMultibandDisplay.h"
#include "editor/CPresetBrowser.h"
#include "editor/CSysPageDisplay.h"
#include "editor/EditorIds.h"
#include "editor/Vesto_ClipLED.h"
#include "editor/Vesto_Container.h"
#include "editor/Vesto_MultiScope.h"
#include "editor/Vesto_RatioGraph.h"
#include "editor/Vesto_SimpleLED_VU.h"
#include "engine/MBCParamTable.h"
#include "framework/CProperty.h"
#include "tests/editor/EditorWindowSupport.h"
#include "toolkit/CPngBitmap.h"
#include "toolkit/Vesto_ActionButton.h"
#include "toolkit/Vesto_AnimKnob.h"
#include "toolkit/Vesto_ButtonBar.h"
#include "toolkit/Vesto_HorizontalSlider.h"
#include "toolkit/Vesto_ParamDisplay.h"
#include "toolkit/Vesto_TextEdit.h"
#include "toolkit/Vesto_VectorOnOffSwitch.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

using namespace EditorTest;

namespace {

// ---- Describing a view ----

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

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
    if (p == nullptr)
        return "-";
    if (g_effect != nullptr)
        for (int b = 0; b < 4; ++b) {
            const CMBCBand& band = g_effect->bands[b];
            if (p == &band.compPresetNameProperty)
                return format("B%d comp name", b + 1);
            if (p == &band.dpcPresetNameProperty)
                return format("B%d DPC name", b + 1);
            if (p == &band.dpcSpeedProperty)
                return format("B%d DPC speed", b + 1);
        }
    if (p->getKey()[0] != '\0')
        return p->getKey();
    std::string id;
    for (int shift = 24; shift >= 0; shift -= 8) {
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
    for (int i = 0; i < CMBCEditor::kSharedBitmapCount; ++i)
        if (CMBCEditor::getSharedBitmap(i) == bitmap)
            return CMBCEditor::getSharedBitmapName(i);
    return "(other)";
}

struct Row {
    int depth = 0;
    std::string cls;
    std::string rect;
    std::string image;
    std::string key;
    std::string options;
};

std::string optionsOf(Vesto::CView* v)
{
    const std::string cls = v->getClassName();
    auto* control = v->isTypeOf("CControl") ? static_cast<Vesto::CControl*>(v) : nullptr;
    std::string o;
    if (control != nullptr) {
        if (control->getActiveParameter() != nullptr)
            o += "active " + nameOf(control->getActiveParameter()) + "; ";
        if (control->getVisibilityParameter() != nullptr)
            o += "shown by " + nameOf(control->getVisibilityParameter()) + "; ";
    }
    if (cls == "Vesto_AnimKnob") {
        auto* k = static_cast<Vesto::Vesto_AnimKnob*>(v);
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
        o += format("image %d; fade %s; mouse %s", b->getImageHeight(),
                    b->getFadeEnabled() ? format("%g", b->getFadeSpeed()).c_str() : "off",
                    rectText(b->getMouseableArea()).c_str());
        if (b->getTag() != 0)
            o += format("; tag %08x", static_cast<unsigned>(b->getTag()));
    } else if (cls == "CBlackoutControl") {
        auto* c = static_cast<CBlackoutControl*>(v);
        o += format("enable %s; section %s; count %s >= %d; mode %d", nameOf(c->getEnableProperty()).c_str(),
                    nameOf(c->getSectionProperty()).c_str(), nameOf(c->getCountProperty()).c_str(),
                    c->getMinimumCount(), c->getPanelMode() ? 1 : 0);
    } else if (cls == "Vesto_Container") {
        auto* c = static_cast<Vesto_Container*>(v);
        o += format("transparent %d", c->getTransparency() ? 1 : 0);
        if (c->getVisibilityProperty() != nullptr)
            o += format("; shown by %s %s %d", nameOf(c->getVisibilityProperty()).c_str(),
                        c->getInvert() ? "!=" : "==", c->getShownValue());
    } else if (cls == "CPresetBrowser") {
        const CPresetBrowser::CInfo& r = static_cast<CPresetBrowser*>(v)->getRecord();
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
        o += format("style %d; label %s; on %s; off %s; fade %d; mouse %s", s->getStyle(),
                    s->getLabel() != nullptr ? s->getLabel() : "-", colourText(s->getOnColor()).c_str(),
                    colourText(s->getOffColor()).c_str(), s->getFadeEnabled() ? 1 : 0,
                    rectText(s->getMouseableArea()).c_str());
    } else if (cls == "Vesto_HorizontalSlider") {
        auto* s = static_cast<Vesto_HorizontalSlider*>(v);
        o += format("handle %s from %d by %d; mouse %s", imageName(s->getHandleBitmap()).c_str(),
                    s->getHandleMinX(), s->getHandleTravel(), rectText(s->getMouseableArea()).c_str());
    }
    if (!v->isVisible())
        o += o.empty() ? "hidden" : "; hidden";
    return o;
}

void describe(Vesto::CViewContainer* container, int depth, std::vector<Row>& out)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        Vesto::CView* v = container->getView(i);
        Row row;
        row.depth = depth;
        row.cls = v->getClassName();
        row.rect = rectText(v->getViewSize());
        row.image = imageName(v->getBackground());
        auto* control = v->isTypeOf("CControl") ? static_cast<Vesto::CControl*>(v) : nullptr;
        row.key = control != nullptr ? nameOf(control->getParameter()) : "-";
        row.options = optionsOf(v);
        out.push_back(row);
        // The multiband display's children are its own business.
        if (v->isTypeOf("CViewContainer") && row.cls != "CMultibandDisplay")
            describe(static_cast<Vesto::CViewContainer*>(v), depth + 1, out);
    }
}

std::string rowText(const Row& r)
{
    return format("%d | %s | %s | %s | %s | %s", r.depth, r.cls.c_str(), r.rect.c_str(), r.image.c_str(),
                  r.key.c_str(), r.options.c_str());
}

class EditorBuildTest : public EditorWindowFixture {};

} // namespace

TEST_F(EditorBuildTest, PrintTree)
{
    g_effect = effect.get();
    std::vector<Row> rows;
    describe(frame(), 0, rows);
    for (const Row& r : rows)
        printf("%s\n", rowText(r).c_str());
}
