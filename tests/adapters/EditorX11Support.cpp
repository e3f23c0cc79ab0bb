/*
 * Opens the compressor editor once on a headless window, notes its settled picture and where its
 * controls lie, and then drives the editor shown through X11 at those same places. The headless
 * run happens on first use in reference(), which keeps plain values after the editor is closed;
 * firstKnob(), editorSpots() and their like hand out parts of that one result. The EditorX11Test
 * methods add the host window's screen position to these coordinates, send pointer and key input,
 * and keep calling the caller's step while they wait. SetUp has to succeed first, since it
 * connects the client and creates the host window they use. Preset files are written and cleared
 * through short-lived effects of their own.
 */
#include "tests/adapters/EditorX11Support.h"

#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/CMultibandDisplay_MuteSolo.h"
#include "editor/multiband/CMultibandDisplay_TopBar.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/presets/CPresetManager.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/system/CSysPageFolderItem.h"
#include "editor/system/CSysPageItem.h"
#include "editor/system/Vesto_MiniDial.h"
#include "editor/window/CMBCEditor.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/IMBCEditor.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "platform/plat_timer.h"
#include "platform/plat_window.h"
#include "tests/support/ViewTree.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_ButtonBar.h"
#include "toolkit/platform/CMenuWindows.h"
#include "toolkit/platform/CMessageBoxWindow.h"
#include "toolkit/platform/CNativeLook.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CViewContainer.h"
#include "toolkit/views/IFrame.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace EditorX11 {

namespace {

// A text field's selection, as read back.
constexpr uint32_t kSelection = uint32_t{Vesto::NativeLook::kHotColor.r} << 16 |
                                uint32_t{Vesto::NativeLook::kHotColor.g} << 8 | Vesto::NativeLook::kHotColor.b;
// The key that closes a menu or a message box unanswered, and the keys that select leftwards.
constexpr uint32_t kKsEscape = 0xff1b;
constexpr uint32_t kKsLeft = 0xff51;
constexpr uint32_t kKsShiftL = 0xffe1;

// True when the pixels show a text field's selection.
bool showsSelection(const std::vector<uint32_t>& pixels)
{
    // One pixel of exactly this colour is enough. The pixels must have their top byte clear,
    // because the constant is built from red, green and blue only.
    return std::find(pixels.begin(), pixels.end(), kSelection) != pixels.end();
}

// Every visible knob in the tree, depth first, with its centre in frame pixels.
void findKnobs(Vesto::CViewContainer* container, std::vector<KnobSpot>& spots)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        Vesto::CView* view = container->getView(i);
        // A hidden view is passed over together with all it contains, so a knob inside a hidden
        // container is not reported even when the knob itself counts as visible.
        if (view == nullptr || !view->isVisible())
            continue;
        if (view->isTypeOf("CKnob")) {
            // The rectangle is in the parent's coordinates, so the parent converts the point. The
            // conversion changes the point in place, which is why it works on a copy of the
            // centre.
            CViewPoint centre = view->getViewSize().getCenter();
            if (Vesto::CView* parent = view->getParentView())
                parent->localToFrame(centre);
            spots.push_back(KnobSpot{static_cast<int>(centre.x), static_cast<int>(centre.y),
                                     static_cast<Vesto::CControl*>(view)->getTag()});
        }
        // A knob does not end the search here, unlike in findKnob: the walk goes on through
        // siblings and nested containers to gather them all.
        if (view->isTypeOf("CViewContainer"))
            findKnobs(static_cast<Vesto::CViewContainer*>(view), spots);
    }
}

// The first visible knob in the tree, depth first, whose value lies well inside its range (so a drag either way
// changes it), with its centre in frame pixels.
bool findKnob(Vesto::CViewContainer* container, KnobSpot& spot)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        Vesto::CView* view = container->getView(i);
        if (view == nullptr || !view->isVisible())
            continue;
        const auto inRange = [](const Vesto::CControl* c) {
            // The position is the share of the range already used: a value of 0 in -24 to 24 gives
            // 24 / 48 = 0.5 and passes, while 24 gives 1.0 and is refused. An empty range gives
            // 0.0, so it is refused without a division by zero.
            const float span = c->getMax() - c->getMin();
            const float at = span > 0.0f ? (c->getValue() - c->getMin()) / span : 0.0f;
            return at > 0.05f && at < 0.95f;
        };
        if (view->isTypeOf("CKnob") && inRange(static_cast<Vesto::CControl*>(view))) {
            const CViewRect& r = view->getViewSize();
            CViewPoint centre((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
            if (Vesto::CView* parent = view->getParentView())
                parent->localToFrame(centre);
            spot.x = static_cast<int>(centre.x);
            spot.y = static_cast<int>(centre.y);
            spot.tag = static_cast<Vesto::CControl*>(view)->getTag();
            return true;
        }
        if (view->isTypeOf("CViewContainer") && findKnob(static_cast<Vesto::CViewContainer*>(view), spot))
            return true;
    }
    // The spot is written only on success, so a caller sees its own initial values when nothing
    // fits.
    return false;
}

// The first visible text edit, depth first, bound to a host-visible parameter that is no text, with its centre in
// frame pixels.
Vesto::CControl* findReadout(Vesto::CViewContainer* container, KnobSpot& centre)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        Vesto::CView* view = container->getView(i);
        if (view == nullptr || !view->isVisible())
            continue;
        if (view->isTypeOf("Vesto_TextEdit")) {
            auto* control = static_cast<Vesto::CControl*>(view);
            Norix::CProperty* p = control->getParameter();
            // A negative host index means the host does not see the parameter. Text parameters are
            // refused because reference() later formats the middle of the numeric range and reads
            // that text back.
            if (p != nullptr && p->getHostIndex() >= 0 && p->getType() != Norix::CProperty::kTypeText) {
                const CViewRect& r = view->getViewSize();
                CViewPoint at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
                if (Vesto::CView* parent = view->getParentView())
                    parent->localToFrame(at);
                // Only x and y are filled in; the tag of the passed spot stays as the caller left
                // it.
                centre.x = static_cast<int>(at.x);
                centre.y = static_cast<int>(at.y);
                return control;
            }
        }
        if (view->isTypeOf("CViewContainer"))
            if (Vesto::CControl* found = findReadout(static_cast<Vesto::CViewContainer*>(view), centre))
                return found;
    }
    return nullptr;
}

using ViewTree::findView;
using ViewTree::inWindow;

// The multiband display's handles of the frame's editor, and the host indices of what they move.
DisplaySpots findDisplaySpots(CFrame* frame, CMBCPlugin& effect)
{
    // Spots that cannot be found keep their defaults, and without a main display the default
    // result is returned as a whole.
    DisplaySpots spots;
    auto* display = static_cast<CMultibandDisplay*>(
        findView(frame, [](Vesto::CView* v) { return v->isTypeOf("CMultibandDisplay"); }));
    CMultibandDisplay_MainDisplay* main = display != nullptr ? display->getMainDisplay() : nullptr;
    if (main == nullptr)
        return spots;
    // The handles and band rectangles read below come out of the layout, so it is brought up to
    // date before they are used.
    main->updateLayout();
    const CMultibandDisplay_MainDisplay::Band& first = main->getBand(0);
    const CMultibandDisplay_MainDisplay::Band& second = main->getBand(1);
    // The line low in the plot (below the gain lines and the frequency texts); the area below its gain line.
    const CViewRect& line = first.crossoverHandle;
    // The point lies a fifth of the line's length above its lower end: a line from 40 to 240 gives
    // 240 - 200 / 5 = 200.
    const CViewPoint crossover =
        inWindow(main, CViewPoint((line.left + line.right) / 2.0, line.bottom - (line.bottom - line.top) / 5.0));
    const CViewRect& area = second.bandRect;
    const CViewPoint inArea = inWindow(main, CViewPoint((area.left + area.right) / 2.0, (area.top + area.bottom) / 2.0 + 20.0));
    const CViewPoint gain = inWindow(main, first.gainHandle.getCenter());
    spots.crossoverX = static_cast<int>(crossover.x);
    spots.crossoverY = static_cast<int>(crossover.y);
    spots.areaX = static_cast<int>(inArea.x);
    spots.areaY = static_cast<int>(inArea.y);
    spots.gainX = static_cast<int>(gain.x);
    spots.gainY = static_cast<int>(gain.y);
    // Only the horizontal position is kept for the two frequencies; the y of the converted point
    // is dropped.
    spots.x100Hz = inWindow(main, CViewPoint(main->frequencyToX(100.0f), 0.0)).x;
    spots.x1kHz = inWindow(main, CViewPoint(main->frequencyToX(1000.0f), 0.0)).x;
    // The widest gap between the top bar's items, along its middle row, and the middle of it.
    if (CMultibandDisplay_TopBar* bar = display->getTopBar()) {
        const CViewRect& r = bar->getViewSize();
        const double y = (r.top + r.bottom) / 2.0;
        // A negative from means that no free run is open. The scan therefore relies on the bar
        // lying at x positions of zero or more.
        double bestFrom = 0.0, bestWidth = 0.0, from = -1.0;
        for (double x = r.left; x <= r.right; x += 1.0) {
            // The right edge itself counts as taken, so a run reaching the end of the bar is
            // closed and measured as well. This needs a bar of whole-pixel width, as the steps of
            // 1.0 then land exactly on the edge.
            const bool free = x < r.right && bar->itemAt(CViewPoint(x, y)) < 0;
            if (free && from < 0.0)
                from = x;
            if (!free && from >= 0.0) {
                // With a bar from 0 to 100 and items on 0-29 and 60-79, the runs are 30 to 60 and
                // 80 to 100. The first is kept with width 30, and its middle is 45. Of two equally
                // wide runs the left one stays, because the comparison is strict.
                if (x - from > bestWidth) {
                    bestFrom = from;
                    bestWidth = x - from;
                }
                from = -1.0;
            }
        }
        // A gap narrower than four pixels is not used, and the empty-bar spot then keeps its
        // defaults.
        if (bestWidth >= 4.0) {
            const CViewPoint gap = inWindow(bar, CViewPoint(bestFrom + bestWidth / 2.0, y));
            spots.emptyTopBarX = static_cast<int>(gap.x);
            spots.emptyTopBarY = static_cast<int>(gap.y);
        }
    }
    if (Vesto::CView* strip = display->getStrip()) {
        const CViewPoint middle = inWindow(strip, strip->getViewSize().getCenter());
        spots.stripX = static_cast<int>(middle.x);
        spots.stripY = static_cast<int>(middle.y);
    }
    // The indices are read from the effect passed in, so it has to be the one whose editor owns
    // the frame; otherwise the positions and indices would not belong together.
    spots.lowSplit = effect.getParameter(MBCParam::kLowSplit)->getHostIndex();
    spots.midSplit = effect.getParameter(MBCParam::kMidSplit)->getHostIndex();
    spots.firstBandGain = effect.getBandGainProperty(0)->getHostIndex();
    return spots;
}

// The first on/off switch bound to a host-visible parameter.
SwitchSpot findSwitch(CFrame* frame)
{
    SwitchSpot spot;
    Vesto::CView* found = findView(frame, [](Vesto::CView* v) {
        if (!v->isTypeOf("Vesto_VectorOnOffSwitch") && !v->isTypeOf("Vesto_ActionButton"))
            return false;
        Norix::CProperty* p = static_cast<Vesto::CControl*>(v)->getParameter();
        return p != nullptr && p->getHostIndex() >= 0;
    });
    if (found == nullptr)
        return spot;
    // An action button is aimed at through its button rectangle, the other switch type through its
    // mouseable area.
    const CViewRect& area = found->isTypeOf("Vesto_ActionButton")
                                ? static_cast<Vesto_ActionButton*>(found)->getButtonRect()
                                : found->getMouseableArea();
    const CViewPoint at = inWindow(found, area.getCenter());
    spot.x = static_cast<int>(at.x);
    spot.y = static_cast<int>(at.y);
    // The parameter cannot be null here, because the search accepted only views that have one.
    spot.hostIndex = static_cast<Vesto::CControl*>(found)->getParameter()->getHostIndex();
    return spot;
}

// The first button bar bound to a parameter, and a button of it that is not selected.
ButtonBarSpot findButtonBar(CFrame* frame)
{
    ButtonBarSpot spot;
    auto* bar = static_cast<Vesto_ButtonBar*>(findView(frame, [](Vesto::CView* v) {
        return v->isTypeOf("Vesto_ButtonBar") && static_cast<Vesto::CControl*>(v)->getParameter() != nullptr;
    }));
    // With fewer than two buttons there is none to choose besides the selected one, so the spot is
    // returned with its defaults.
    if (bar == nullptr || bar->getButtonCount() < 2)
        return spot;
    const CViewRect& area = bar->getMouseableArea();
    const int n = bar->getButtonCount();
    // The last button is taken unless it is the selected one, and then the first: of four buttons,
    // selection 1 gives 3 and selection 3 gives 0. A click there is thus bound to hit a button
    // that is not selected.
    const int k = bar->getSelectedIndex() == n - 1 ? 0 : n - 1;
    const double width = (area.right - area.left) / n;
    // The buttons are taken as equally wide, and the half aims at the middle of one: an area from
    // 0 to 200 with four buttons has a width of 50, so button 3 is hit at 175.
    const CViewPoint at = inWindow(bar, CViewPoint(area.left + width * (k + 0.5), (area.top + area.bottom) / 2.0));
    spot.found = true;
    spot.x = static_cast<int>(at.x);
    spot.y = static_cast<int>(at.y);
    // The search asked only for a parameter, not for one the host sees, so this index can be
    // negative, unlike the one from findSwitch.
    spot.hostIndex = bar->getParameter()->getHostIndex();
    return spot;
}

// The first view of the frame's own (not inside a container) for which match holds.
Vesto::CView* findTopView(CFrame* frame, const std::function<bool(Vesto::CView*)>& match)
{
    // Neither visibility nor nesting is looked at: hidden views can match, and containers are
    // tested themselves but not entered.
    for (int32_t i = 0; i < frame->getNbViews(); ++i) {
        Vesto::CView* view = frame->getView(i);
        if (view != nullptr && match(view))
            return view;
    }
    return nullptr;
}

// No coordinates are converted, so the rectangle must already be in frame pixels. Fractions are
// cut off: edges at 10 and 21 give 15.
Spot centreOf(const CViewRect& r)
{
    return Spot{static_cast<int>((r.left + r.right) / 2.0), static_cast<int>((r.top + r.bottom) / 2.0)};
}

// The next button of band 1's preset browser of a kind (compressor or DPC), inside its panel, where it shows.
void bandBrowserNext(CFrame* frame, int32_t kind, Spot& at)
{
    auto* band = static_cast<CPresetBrowser*>(findView(frame, [kind](Vesto::CView* v) {
        if (!v->isTypeOf("CPresetBrowser"))
            return false;
        const auto* b = static_cast<CPresetBrowser*>(v);
        // Band numbers start at 1 in the preset manager, whereas MBCParam::bandId takes 0 for the
        // same band. A browser without a manager is refused before its band is asked for.
        return b->getKind() == kind && b->getRecord().manager != nullptr && b->getRecord().manager->getBand() == 1;
    }));
    if (band == nullptr)
        return;
    const CViewPoint next = inWindow(band, band->getNextButton().getCenter());
    at = Spot{static_cast<int>(next.x), static_cast<int>(next.y)};
}

// Band 1's display-type bar's DPC button, and (once the frame's editor shows band 1's DPC view, which the button
// selects) its DPC preset browser.
void findBandDpcSpots(CFrame* frame, CMBCPlugin& effect, EditorSpots& spots)
{
    Norix::CProperty* type = effect.getParameterById(MBCParam::bandId(0, MBCParam::kDisplayType));
    auto* bar = static_cast<Vesto_ButtonBar*>(findView(frame, [type](Vesto::CView* v) {
        return v->isTypeOf("Vesto_ButtonBar") && static_cast<Vesto::CControl*>(v)->getParameter() == type;
    }));
    // A null type would match a bar that has no parameter, so type is checked as well as bar. The
    // bar must also have enough buttons for the DPC index to exist.
    if (type == nullptr || bar == nullptr || bar->getButtonCount() <= kBandDpcView)
        return;
    const CViewRect& area = bar->getMouseableArea();
    const double width = (area.right - area.left) / bar->getButtonCount();
    const CViewPoint at = inWindow(bar, CViewPoint(area.left + width * (kBandDpcView + 0.5), (area.top + area.bottom) / 2.0));
    spots.dpcTab = Spot{static_cast<int>(at.x), static_cast<int>(at.y)};
    // The view is switched through the parameter rather than by a click. The passes below let
    // timers and window events run, so that the DPC browser can be found afterwards; the editor is
    // left in that view.
    type->setValue(static_cast<float>(kBandDpcView));
    for (int pass = 0; pass < 10; ++pass) {
        plat_timer_pump();
        plat_window_pump();
    }
    bandBrowserNext(frame, kBrowserDpc, spots.dpcBrowserNext);
}

// The preset controls and the system page's folder row of the frame (all of them its own views, in its
// coordinates, which are window pixels).
EditorSpots findSpots(CFrame* frame)
{
    EditorSpots spots;
    auto* browser = static_cast<CPresetBrowser*>(findTopView(frame, [](Vesto::CView* v) {
        return v->isTypeOf("CPresetBrowser") && static_cast<CPresetBrowser*>(v)->getKind() == kBrowserFull;
    }));
    // The name field belongs to the browser's record and can be null; the browser's other two
    // spots are then left out too.
    if (browser != nullptr && browser->getRecord().nameField != nullptr) {
        const CViewRect& name = browser->getRecord().nameField->getViewSize();
        spots.name = Area{static_cast<int>(name.left), static_cast<int>(name.top), static_cast<int>(name.right),
                          static_cast<int>(name.bottom)};
        spots.browserNext = centreOf(browser->getNextButton());
        spots.browserMenu = centreOf(browser->getMenuButton());
    }
    if (Vesto::CView* memory = findTopView(frame, [](Vesto::CView* v) { return v->isTypeOf("CMemorySwitch"); }))
        spots.presetMenu = centreOf(memory->getMouseableArea());
    if (Vesto::CView* button = findTopView(frame, [](Vesto::CView* v) {
            return v->isTypeOf("CControl") && static_cast<Vesto::CControl*>(v)->getTag() == kSystemPageTag;
        }))
        spots.systemButton = centreOf(button->getMouseableArea());
    bandBrowserNext(frame, kBrowserComp, spots.compBrowserNext);
    auto* page = static_cast<CSysPageDisplay*>(
        findTopView(frame, [](Vesto::CView* v) { return v->isTypeOf("CSysPageDisplay"); }));
    if (page == nullptr)
        return spots;
    // The cast gives null when the row is of another type, and the spot then keeps its defaults.
    // The dial rows below work the same way.
    if (auto* folder = dynamic_cast<CSysPageFolderItem*>(page->getRow(CSysPageDisplay::kFolderRow)))
        spots.changeFolder = centreOf(folder->getChangeBox());
    const auto dialSpot = [](Vesto_MiniDial* dial, Spot& at, int& index) {
        // Position and index are set together or not at all, so a spot is not left with an index
        // that does not belong to it.
        if (dial == nullptr || dial->getParameter() == nullptr)
            return;
        at = centreOf(dial->getKnobBox());
        index = dial->getParameter()->getHostIndex();
    };
    if (auto* gain = dynamic_cast<CSysPageDialItem*>(page->getRow(CSysPageDisplay::kOutputGainRow)))
        dialSpot(gain->getDial(), spots.outputGainDial, spots.outputGainIndex);
    if (auto* limiter = dynamic_cast<CSysPageLimiterItem*>(page->getRow(CSysPageDisplay::kLimiterRow)))
        dialSpot(limiter->getReleaseDial(), spots.limiterReleaseDial, spots.limiterReleaseIndex);
    return spots;
}

// What the headless run leaves behind. The editor and its views are gone by the time this is read,
// so it holds copies of pixels, positions and indices and no pointers to views.
struct Reference {
    std::vector<uint32_t> pixels;
    KnobSpot knob;
    std::vector<KnobSpot> knobs;
    ReadoutSpot readout;
    EditorSpots spots;
    DisplaySpots display;
    SwitchSpot onOff;
    ButtonBarSpot bar;
};

// The compressor editor opened headless in a fresh effect of the test program's own (the same code the plug-in
// library registers), idled on the real clock, as in the host's window, until what it draws has settled (fades and
// approaching handles run for a few passes after opening).
const Reference& reference()
{
    // The function-local static is built once, on the first call, and that caller waits for the
    // whole run. Later calls get the same object, so references into it stay valid between tests.
    static const Reference made = [] {
        Reference r;
        // The editor factory is shared state, so the old one is kept and put back once the effect
        // made below is gone.
        const MBCEditorFactory old = getMBCEditorFactory();
        setMBCEditorFactory(&createMBCEditor);
        {
            // The inner block ends the effect's life before the factory is restored.
            auto effect = std::make_unique<CMBCPlugin>(nullptr);
            auto* editor = static_cast<CMBCEditor*>(effect->getEditor());
            // Only the address matters: it gives open() a parent that is not null, with no real
            // window behind it.
            static char headlessParent;
            // When the editor does not open, the result stays empty, and the size check in SetUp
            // then fails the test.
            if (editor != nullptr && editor->open(&headlessParent)) {
                CFrame* frame = editor->getFrame();
                auto* window = static_cast<PlatWindow*>(frame->getPlatformFrame()->getSystemWindow());
                const auto read = [window] {
                    const PlatSurface& s = window->getSurface();
                    std::vector<uint32_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
                    for (int y = 0; y < s.height; ++y)
                        for (int x = 0; x < s.width; ++x) {
                            uint32_t v = 0;
                            // Rows are stride bytes apart, which may be more than width times
                            // four, while the copy is packed without padding. memcpy reads the
                            // four bytes without any demand on alignment. The top byte is masked
                            // off afterwards, so 0xFF102030 becomes 0x102030.
                            memcpy(&v, s.pixels + y * s.stride + 4 * x, 4);
                            pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] =
                                v & 0xFFFFFFu;
                        }
                    return pixels;
                };
                // Settled: ten passes in a row (at least 300 ms) drew nothing new. The limit only stops an editor
                // that never settles: it ends after at least 100 passes and at least 30 s, so neither a busy machine
                // (slower passes) nor a slow build (ThreadSanitizer's takes seconds to settle) cuts it short.
                int still = 0;
                const int64_t end = TestX11::nowMs() + 30000;
                for (int pass = 0; still < 10 && (pass < 100 || TestX11::nowMs() < end); ++pass) {
                    plat_timer_pump();
                    plat_window_pump();
                    std::vector<uint32_t> now = read();
                    // The kept picture starts empty, so the first pass counts as a change and
                    // settling takes at least eleven passes. One differing pass sets the count
                    // back to zero.
                    still = now == r.pixels ? still + 1 : 0;
                    r.pixels = std::move(now);
                    TestX11::pauseMs(30);
                }
                // The searches walk live views, so they have to run before the editor is closed.
                // They also come after settling, since handles may still move until then.
                findKnob(frame, r.knob);
                findKnobs(frame, r.knobs);
                r.spots = findSpots(frame);
                r.display = findDisplaySpots(frame, *effect);
                r.onOff = findSwitch(frame);
                r.bar = findButtonBar(frame);
                findBandDpcSpots(frame, *effect, r.spots); // last: it shows band 1's DPC view
                KnobSpot at;
                if (Vesto::CControl* readout = findReadout(frame, at)) {
                    // The text of the range's middle, and what the parameter makes of it.
                    Norix::CProperty* p = readout->getParameter();
                    char text[Norix::CProperty::kValueTextCapacity] = {};
                    p->formatValue(0.5f * (p->getMin() + p->getMax()), text, sizeof(text), 0);
                    // The value is set from the formatted text rather than from the exact middle.
                    // If the text is rounded, the normalized value read next is the one that
                    // typing this text leads to, which need not be exactly 0.5.
                    p->setValueFromText(text);
                    r.readout = ReadoutSpot{at.x, at.y, p->getHostIndex(), text, p->getNormalizedValue()};
                }
                // The editor is closed and the timers are run once more while the effect still
                // exists.
                editor->close();
                plat_timer_pump();
            }
        }
        setMBCEditorFactory(old);
        return r;
    }();
    return made;
}

} // namespace

// The settled picture, row by row from the top, as 0xRRGGBB values. It is empty when the headless
// editor could not be opened.
const std::vector<uint32_t>& headlessRendering()
{
    return reference().pixels;
}

KnobSpot firstKnob()
{
    return reference().knob;
}

// Looks among the knobs that were visible before the run switched to the DPC view. When several
// share a tag, the first in depth-first order is returned; when none has it, a default spot is.
KnobSpot knobOf(int parameterId)
{
    for (const KnobSpot& knob : reference().knobs)
        if (knob.tag == parameterId)
            return knob;
    return KnobSpot{};
}

// The spot carries both the text to type and the normalized value the parameter made of that text.
ReadoutSpot firstReadout()
{
    return reference().readout;
}

const DisplaySpots& displaySpots()
{
    return reference().display;
}

SwitchSpot firstSwitch()
{
    return reference().onOff;
}

ButtonBarSpot firstButtonBar()
{
    return reference().bar;
}

const EditorSpots& editorSpots()
{
    return reference().spots;
}

// Computes where the rename entry lies instead of reading it from the screen. The result is
// relative to the menu window, and chooseFromMenu adds that window's origin.
Area renamePresetEntry()
{
    std::vector<PlatMenuItem> items(5);
    items[0].title = "Save Preset";
    items[1].title = "Save Preset as...";
    items[2].separator = true;
    items[3].title = "Delete Preset";
    items[4].title = "Rename Preset";
    // The separator counts as an item, so the rename entry has index 4. The titles, their order
    // and the separator must match the menu the editor opens, because the layout is worked out
    // from this list.
    const PlatRect r = Vesto::CMenuWindows::layout(items).items[4];
    return Area{r.left, r.top, r.right, r.bottom};
}

namespace {

// The folder of each kind of preset file under the preset folder.
const char* folderOf(PresetKind kind)
{
    switch (kind) {
    case PresetKind::Whole: return "Presets/";
    case PresetKind::BandComp: return "comps/";
    case PresetKind::BandDpc: return "dpc/";
    }
    return "Presets/";
}

} // namespace

// Saves the state of a fresh effect as a preset, after prepare has changed it; an empty prepare
// saves the defaults. The result is the manager's own answer.
bool writePreset(PresetKind kind, const std::string& name, const std::function<void(CMBCPlugin&)>& prepare)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    if (prepare)
        prepare(*effect);
    // Declared after the effect, the manager is destroyed before it and so does not outlive the
    // pointer it is given.
    CPresetManager manager;
    manager.setEffect(effect.get());
    manager.setFolder(folderOf(kind));
    switch (kind) {
    case PresetKind::Whole: return manager.savePreset(name.c_str(), true);
    // The band has to be set before a band preset is saved, as it says which band's settings are
    // meant. It counts from 1.
    case PresetKind::BandComp: manager.setBand(1); return manager.saveCompPreset(name.c_str(), true);
    case PresetKind::BandDpc: manager.setBand(1); return manager.saveDpcPreset(name.c_str(), true);
    }
    // Reached only with a value outside the enumeration.
    return false;
}

bool writeWholePreset(const std::string& name, const std::function<void(CMBCPlugin&)>& prepare)
{
    return writePreset(PresetKind::Whole, name, prepare);
}

bool clearWholePresets()
{
    return clearPresets(PresetKind::Whole);
}

// Empties the preset folder of one kind, subfolders included, but keeps the folder itself. Returns
// true only when the folder is found empty afterwards; a folder that cannot be listed gives false.
bool clearPresets(PresetKind kind)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    CPresetManager manager;
    manager.setEffect(effect.get());
    manager.setFolder(folderOf(kind));
    const std::filesystem::path folder = withSlashes(manager.getFolder());
    const char* home = getenv("HOME");
    // The slash is part of the comparison, so that with a HOME of /tmp/a the folder /tmp/a/x
    // passes and /tmp/ab/x does not. A missing or relative HOME ends the call before anything is
    // removed.
    if (home == nullptr || home[0] != '/' || folder.string().rfind(std::string(home) + "/", 0) != 0)
        return false; // not the sandbox's: nothing of the user's is removed
    std::error_code error;
    // The paths are gathered before anything is deleted, because it is not specified whether a
    // running directory iterator notices removed entries.
    std::vector<std::filesystem::path> inside;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error))
        inside.push_back(entry.path());
    // After the first failure the remaining entries are skipped. Without the test a later
    // successful removal would clear the error and hide the earlier one.
    for (const std::filesystem::path& path : inside)
        if (!error)
            std::filesystem::remove_all(path, error);
    if (error)
        return false;
    const bool empty = std::filesystem::is_empty(folder, error);
    return empty && !error;
}

// Pictures of different size give the larger pixel count, so a missing picture does not pass for
// an equal one. Two empty pictures do compare as equal, which is why the callers check the size
// separately.
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return static_cast<int>(std::max(a.size(), b.size()));
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

// Compares only the part inside the area, and needs both pictures to have the editor's full size,
// since the index is worked out from kEditorWidth.
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Area& area)
{
    if (a.size() != b.size() || a.size() != static_cast<size_t>(kEditorWidth) * kEditorHeight)
        return static_cast<int>(std::max(a.size(), b.size()));
    int count = 0;
    // Right and bottom are exclusive, and the area is clipped to the editor: a left edge of -5 and
    // a right edge of 10 compare columns 0 to 9.
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, kEditorHeight); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, kEditorWidth); ++x) {
            const size_t i = static_cast<size_t>(y) * kEditorWidth + static_cast<size_t>(x);
            count += a[i] != b[i] ? 1 : 0;
        }
    return count;
}

Area masterDryWetArea()
{
    namespace L = EditorLayout;
    // Reaches from the dial's top left corner to the right end of its value text, and is as high
    // as the dial image.
    return Area{static_cast<int>(L::kMasterDryWet.x), static_cast<int>(L::kMasterDryWet.y),
                static_cast<int>(L::kMasterDryWetValue.right),
                static_cast<int>(L::kMasterDryWet.y + L::kMixDialImage.height)};
}

// Calls step at least once, even for 0 ms, and then about every 5 ms plus the time step itself
// takes. The step is called without a check, so it must not be empty.
void idleFor(int ms, const std::function<void()>& step)
{
    const int64_t end = TestX11::nowMs() + ms;
    do {
        step();
        TestX11::pauseMs(5);
    } while (TestX11::nowMs() < end);
}

void EditorX11Test::SetUp()
{
    std::string error;
    // Without an X server the test is skipped rather than failed; the macro returns from SetUp, so
    // nothing below runs.
    if (!server.start(error))
        GTEST_SKIP() << "no X server for this test: " << error;
    ASSERT_TRUE(client.connect());
    host = client.createTopLevel(0, 0, kEditorWidth + 40, kEditorHeight + 40);
    ASSERT_NE(host, 0u);
    // Counted after the test's own connection is made, so that one is included. expectNothingLeft
    // compares with this number to notice a connection of the plug-in that stays open.
    baseClients = client.clientCount();
    // This also makes the headless run happen here at the latest, so its time does not count
    // against the timed waits of a test.
    ASSERT_EQ(headlessRendering().size(), static_cast<size_t>(kEditorWidth) * kEditorHeight);
}

// Recognises the editor by being viewable and having exactly the editor's size, as no name is
// looked at. Returns 0 when no such child comes in time.
uint32_t EditorX11Test::waitForEditorChild(uint32_t window, const std::function<void()>& step)
{
    uint32_t found = 0;
    TestX11::waitUntil(
        [&] {
            for (uint32_t child : client.children(window)) {
                TestX11::Geometry g;
                if (client.geometry(child, g) && g.viewable && g.width == kEditorWidth && g.height == kEditorHeight) {
                    found = child;
                    return true;
                }
            }
            return false;
        },
        step);
    return found;
}

// Waits up to three seconds for the window to look like the headless picture, then saves what was
// last seen and reports the difference.
void EditorX11Test::expectDrawnAsHeadless(uint32_t child, const std::function<void()>& step,
                                          const std::string& pngName)
{
    std::vector<uint32_t> shown;
    TestX11::waitUntil(
        [&] {
            // The picture is kept outside the wait, so a failed comparison still leaves its last
            // state for the PNG.
            shown = client.pixels(child, kEditorWidth, kEditorHeight);
            return differingPixels(shown, headlessRendering()) == 0;
        },
        step, 3000);
    // Saving takes a full picture of the editor's size, so a wrong size stops here, before the PNG
    // is written.
    ASSERT_EQ(shown.size(), headlessRendering().size());
    EXPECT_TRUE(TestX11::savePng(pngName, shown, kEditorWidth, kEditorHeight));
    EXPECT_EQ(differingPixels(shown, headlessRendering()), 0);
}

// Checks that child windows and X connections are back to what they were before the plug-in ran. A
// window of 0 leaves out the check for children, for a host window that no longer exists.
void EditorX11Test::expectNothingLeft(uint32_t window)
{
    const auto gone = [&] {
        return (window == 0 || client.children(window).empty()) && client.clientCount() == baseClients;
    };
    // Only the client is synchronised while waiting; the plug-in is not stepped, so closing it
    // must have been done by the caller. The conditions are tested again below to report which of
    // the two failed.
    TestX11::waitUntil(gone, [&] { client.sync(); }, 3000);
    if (window != 0) {
        EXPECT_TRUE(client.children(window).empty()) << "a window of the plug-in stays";
    }
    EXPECT_EQ(client.clientCount(), baseClients) << "the plug-in's X connection stays open";
}

void EditorX11Test::dragKnob(uint32_t hostWindow, const std::function<void()>& step,
                             const std::function<bool()>& ended)
{
    const KnobSpot knob = firstKnob();
    ASSERT_GE(knob.tag, 0) << "the editor shows no knob";
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(hostWindow, hx, hy));
    // Adding the knob's position to the host window's assumes that the editor sits at the host
    // window's top left corner.
    const int x = hx + knob.x;
    const int y = hy + knob.y;
    client.movePointer(x, y);
    idleFor(30, step);
    client.button(1, true);
    idleFor(30, step);
    // Ten moves of four pixels drag the knob 40 pixels upwards. The steps in between let the
    // editor handle the moves one after another, and findKnob chose a knob with room left in its
    // range.
    for (int dy = 4; dy <= 40; dy += 4) {
        client.movePointer(x, y - dy);
        idleFor(15, step);
    }
    client.button(1, false);
    client.sync();
    ASSERT_TRUE(TestX11::waitUntil(ended, step)) << "the host did not hear the drag end";
}

// Acts as a host that takes the focus for its own window and passes it on to its child. The window
// must already be viewable, as X refuses the focus to one that is not.
FocusingHost::FocusingHost(TestX11::Client& client, uint32_t window) : client_(client), window_(window)
{
    xcb_connection_t* c = client_.connection();
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE;
    // The events are asked for before the focus is set, so that the focus change made by the next
    // request is reported as well.
    xcb_change_window_attributes(c, window_, XCB_CW_EVENT_MASK, &mask);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    client_.sync();
}

// Handles what has arrived and returns without waiting. It is meant to be called again and again
// as part of a step, since the focus is handed on and counted only here.
void FocusingHost::serve()
{
    xcb_connection_t* c = client_.connection();
    // The loop empties the client's connection and drops the events it does not use, so other code
    // cannot wait for those on the same connection. Each event is allocated by xcb and has to be
    // freed here.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // The top bit marks an event sent by another client, and masking it treats both sorts
        // alike: 0x89 and 0x09 both count as a focus-in. The fields are read only once the type is
        // known.
        if ((event->response_type & 0x7F) == XCB_FOCUS_IN && focus->event == window_) {
            const std::vector<uint32_t> children = client_.children(window_);
            // Without a child the focus stays on the host window and nothing is counted.
            if (!children.empty()) {
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, children.front(), XCB_CURRENT_TIME);
                ++handedOn_;
            }
        }
        free(event);
    }
    // No reply is awaited, so the requests could otherwise stay in xcb's output buffer.
    xcb_flush(c);
}

void EditorX11Test::clickAsUser(uint32_t hostWindow, Spot spot, const std::function<void()>& user,
                                const std::function<void()>& step)
{
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(hostWindow, hx, hy));
    // The click reaches the editor, and what it opens runs, in the host's calls.
    TestX11::stepWhileUserActs(
        [&] {
            // The click and user() form one act, so user() can wait for a window that the click
            // opens while step goes on. Waits inside user() therefore pass no step of their own.
            client.click(hx + spot.x, hy + spot.y);
            client.sync();
            user();
        },
        step);
}

// Opens a menu by a click, clicks one of its entries and tells whether the menu closed after that.
// The result stays false when the menu does not appear or the host's position cannot be read.
bool EditorX11Test::chooseFromMenu(uint32_t hostWindow, Spot spot, Area entry, const std::function<void()>& step)
{
    // A menu is recognised as a viewable top-level window with override-redirect set. The first
    // one found is taken, so no other window of that sort should be open.
    const auto menu = [&] {
        for (uint32_t w : client.viewableTopLevels())
            if (client.overrideRedirect(w))
                return w;
        return uint32_t{0};
    };
    bool chosen = false;
    clickAsUser(
        hostWindow, spot,
        [&] {
            uint32_t window = 0;
            TestX11::Geometry g;
            if (!TestX11::waitUntil([&] { return (window = menu()) != 0 && client.geometry(window, g); }, nullptr))
                return;
            // The entry is relative to the menu: with the menu at x 300, an entry from 4 to 164 is
            // clicked at 300 + 84 = 384.
            client.click(g.x + (entry.left + entry.right) / 2, g.y + (entry.top + entry.bottom) / 2);
            client.sync();
            chosen = TestX11::waitUntil([&] { return menu() == 0; }, nullptr);
            if (!chosen)
                client.typeKey(kKsEscape); // the entry could not be chosen: the menu closes unanswered
        },
        step);
    return chosen;
}

// Answers a message box with its first button. No step is passed to the waits, so the host's calls
// have to go on elsewhere, as they do while clickAsUser runs its user part.
bool EditorX11Test::answerBox(const PlatMsgBoxRequest& request)
{
    const Vesto::CMessageBoxLayout layout = Vesto::CMessageBoxWindow::layout(request);
    // Unlike a menu, the box is not override-redirect, and it is told from other top-level windows
    // by its caption.
    const auto box = [&] {
        for (uint32_t w : client.viewableTopLevels())
            if (!client.overrideRedirect(w) && client.name(w) == request.caption)
                return w;
        return uint32_t{0};
    };
    uint32_t window = 0;
    TestX11::Geometry g;
    if (!TestX11::waitUntil([&] { return (window = box()) != 0 && client.geometry(window, g); }, nullptr))
        return false;
    // The layout worked out from the request has to agree with the real size; otherwise this is a
    // different box, and the button positions would not apply to it.
    const bool asLaidOut = g.width == layout.width && g.height == layout.height;
    if (asLaidOut) {
        const PlatRect& button = layout.buttons[0];
        client.click(g.x + (button.left + button.right) / 2, g.y + (button.top + button.bottom) / 2);
    } else {
        client.typeKey(kKsEscape); // another box: closed with its default answer
    }
    client.sync();
    // The wait comes first, so a box of another size is also given time to close before false is
    // returned.
    return TestX11::waitUntil([&] { return !client.exists(window); }, nullptr) && asLaidOut;
}

uint32_t EditorX11Test::waitForSelectedField(uint32_t editorWindow, const Area* area,
                                             const std::function<void()>& step)
{
    uint32_t found = 0;
    TestX11::waitUntil(
        [&] {
            for (uint32_t child : client.children(editorWindow)) {
                TestX11::Geometry g;
                if (!client.geometry(child, g) || !g.viewable)
                    continue;
                // The child must lie wholly inside the area: in one from 100 to 200, a field at
                // 120 with width 60 ends at 180 and passes, while width 90 ends at 210 and is
                // refused. A null area accepts any place.
                if (area != nullptr && (g.x < area->left || g.y < area->top || g.x + g.width > area->right ||
                                        g.y + g.height > area->bottom))
                    continue;
                // A visible selection shows that the field has drawn itself with its text
                // selected, so a field without a selection is not found.
                if (showsSelection(client.pixels(child, g.width, g.height))) {
                    found = child;
                    return true;
                }
            }
            return false;
        },
        step);
    return found;
}

uint32_t EditorX11Test::waitForNameField(uint32_t editorWindow, const std::function<void()>& step)
{
    return waitForSelectedField(editorWindow, &editorSpots().name, step);
}

// Types text into a field whose content is selected, and uses the selection's going and coming as
// proof that the keys were handled. On success the last character is left selected.
bool EditorX11Test::typeIntoField(uint32_t field, const std::string& text, const std::function<void()>& step)
{
    if (text.empty())
        return false;
    // Waits until the field shows a selection (or none); false when that did not come.
    const auto waitForSelection = [&](bool selected) {
        return TestX11::waitUntil(
            [&] {
                TestX11::Geometry g;
                if (!client.geometry(field, g))
                    return false;
                const std::vector<uint32_t> pixels = client.pixels(field, g.width, g.height);
                // An empty picture means that the pixels could not be read, so it must not pass
                // for a field without a selection.
                return !pixels.empty() && showsSelection(pixels) == selected;
            },
            step);
    };
    // The first character replaces the selected text, so the selection disappears once the field
    // has handled it. Only then is the rest typed.
    client.typeText(text.substr(0, 1));
    if (!waitForSelection(false))
        return false;
    client.typeText(text.substr(1));
    // Shift and Left select the last character after the rest is typed. Keys are handled in order,
    // so a new selection means the text before it has arrived: for "Abc", "A" clears the
    // selection, "bc" follows, and "c" ends up selected.
    client.key(kKsShiftL, true);
    client.typeKey(kKsLeft);
    client.key(kKsShiftL, false);
    return waitForSelection(true);
}

// Renames through the menu and checks that the name field opens, gets the focus back and keeps it.
// The step has to call focusing.serve(), because the hand-over count moves nowhere else.
void EditorX11Test::expectRenameFieldOpens(uint32_t editorWindow, Spot menu, const FocusingHost& focusing,
                                           const std::function<void()>& step)
{
    const EditorSpots& spots = editorSpots();
    int hx = 0;
    int hy = 0;
    ASSERT_TRUE(client.screenPosition(host, hx, hy));
    client.click(hx + spots.browserNext.x, hy + spots.browserNext.y);
    client.sync();
    idleFor(100, step);
    // The count is taken just before the menu opens, so that earlier hand-overs do not satisfy the
    // check below.
    const int handedOn = focusing.handedOn();
    ASSERT_TRUE(chooseFromMenu(host, menu, renamePresetEntry(), step));
    const uint32_t field = waitForNameField(editorWindow, step);
    ASSERT_NE(field, 0u) << "no name field opened";
    EXPECT_TRUE(TestX11::waitUntil([&] { return focusing.handedOn() > handedOn; }, step))
        << "the host did not hand the focus on as the menu closed";
    // The field takes the focus back from the window the host handed it to (the server has it there once the
    // plug-in has read the host's hand-over), and keeps it a while.
    EXPECT_TRUE(TestX11::waitUntil([&] { return client.inputFocus() == field; }, step))
        << "the name field did not take the focus back";
    // After another 100 ms the same window must still show its selection; a field that was closed
    // and opened anew would have a different id.
    idleFor(100, step);
    EXPECT_EQ(waitForNameField(editorWindow, step), field) << "the name field did not stay open and focused";
}

} // namespace EditorX11
