// The rows of the system page (CSysPageDisplay): a small family of objects that each own a rectangle of the page,
// draw a label and their controls into it, take the mouse when their hit test holds and describe what lies under
// the mouse in the editor's readout.
//
//   CSysPageItem          the label only; the base of every row
//   CSysPageDialItem      a label and one mini dial bound to a parameter
//   CSysPageLevelItem     a dial row with a level meter (the output peak: instant rise, slow fall)
//   CSysPageLimiterItem   a label, an on/off dial and a release dial, and a gain-reduction meter
//
// The folder and support rows have their own files. Rows and their dials use the page's parent coordinates.
//
// Threads: [UI thread]; the meters' feeds (feedMeter) are called by the editor's idle pass there with the meter
// readings its display frame kept. They store one float each and leave the drawing to the draw.
#pragma once

#include "toolkit/base/VestoGeometry.h"

#include <atomic>
#include <cstdint>
#include <string>

class CPaintContext;
class CSysPageDisplay;
class Vesto_MiniDial;

namespace Norix {
class CProperty;
}

class CSysPageItem {
public:
    explicit CSysPageItem(CSysPageDisplay* owner);
    virtual ~CSysPageItem() = default;
    CSysPageItem(const CSysPageItem&) = delete;
    CSysPageItem& operator=(const CSysPageItem&) = delete;

    // Mouse: Vesto::MouseResult codes; the base takes nothing (2).
    virtual int onMouseDown(const CViewPoint& where, const int32_t& buttons);
    virtual int onMouseMoved(const CViewPoint& where, const int32_t& buttons);
    virtual int onMouseUp(const CViewPoint& where, const int32_t& buttons);
    // Stores the row rectangle r and the label rectangle (r.left, r.top + 3, r.left + 138, r.top + 17).
    virtual void setRect(const CViewRect& r);
    virtual void getRect(CViewRect& out) const { out = rect; }
    virtual void setParameter(Norix::CProperty* p) { parameter = p; }
    // The label: default font at 11 px, pale blue 200, right-aligned in the label rectangle.
    virtual void draw(CPaintContext* context);
    virtual void setLabel(const char* text) { label = text != nullptr ? text : ""; }
    // Inside the row rectangle: left and top edges in, right and bottom out.
    virtual bool hitTest(const CViewPoint& where);
    // Describes the row's parameter under the mouse ("name: value unit", or the empty text off the row or without
    // a parameter) in buffer (at most size characters) and hands it to the owner's frame as the hint. Nothing
    // without a buffer or a readout.
    virtual void updateHint(const CViewPoint& where, char* buffer, int size, Norix::CProperty* readout);
    virtual CSysPageDisplay* getOwner() const { return owner; }
    // [UI thread] Takes the marks other threads left on the row's dials; true when one had any.
    virtual bool takeMarks() { return false; }

    const std::string& getLabel() const { return label; }
    const CViewRect& getLabelRect() const { return labelRect; }
    Norix::CProperty* getParameter() const { return parameter; }

    // Pixel snapping of the page's boxes: left and top floor + 0.5, right and bottom floor - 0.5.
    static CViewRect snapped(const CViewRect& r);

protected:
    // Writes text (cut to size characters) into buffer and hands it to the owner's frame as the hint.
    void sendHint(char* buffer, int size, const char* text);
    // The parameter's readout, or the empty text for null.
    void sendParameterHint(char* buffer, int size, Norix::CProperty* p);
    void markOwnerDirty();

    CSysPageDisplay* owner;
    CViewRect rect;
    std::string label;
    Norix::CProperty* parameter = nullptr;
    CViewRect labelRect;
};

// How the page builds a row's dial.
struct SysPageDialStyle {
    int32_t displayFlags = 74;   // value text, no label
    const char* label = nullptr; // the dial's own label (flag 0x1)
    bool snap = false;
    float snapCentre = 0.5f;
    float snapHalfWidth = 0.1f;
};

class CSysPageDialItem : public CSysPageItem {
public:
    // The dial on p (may be null: the dial then draws nothing and takes no press).
    CSysPageDialItem(CSysPageDisplay* owner, Norix::CProperty* p, const SysPageDialStyle& style = {});
    ~CSysPageDialItem() override;

    // The dial's own mouse handling; the page is marked dirty; 2 without a dial.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    // The dial's view becomes (r.left + 150, r.top, r.right, r.bottom), its knob at (+0.5, +4.5) from the view's
    // corner and its value text (+16, +1.5) to (+86, bottom + 1.5).
    void setRect(const CViewRect& r) override;
    void draw(CPaintContext* context) override;
    // The dial's own hit test (its knob box).
    bool hitTest(const CViewPoint& where) override;
    bool takeMarks() override;

    Vesto_MiniDial* getDial() const { return dial; }

    // The dial the page builds for p: default font at 10 px, a 12 x 12 knob, opaque white texts, 5 steps (off),
    // no frame for the value text.
    static Vesto_MiniDial* makeDial(CSysPageDisplay* owner, Norix::CProperty* p, const SysPageDialStyle& style);

protected:
    Vesto_MiniDial* dial = nullptr;
};

// The meters of the level and limiter rows: a box of 100 x 5 pixels at x = 440.5 with a scale below it.
struct SysPageMeterScale {
    const char* texts[5]; // at box left, + 25, + 50, + 75, + 100
    const char* unit;     // left-aligned right of the box
};

class CSysPageLevelItem : public CSysPageDialItem {
public:
    static constexpr float kRise = 1.0f;
    static constexpr float kFall = 0.1f;

    CSysPageLevelItem(CSysPageDisplay* owner, Norix::CProperty* p, const SysPageDialStyle& style);

    // The label and the dial; then the meter: a bar from -18 dB (empty) to +6 dB (full).
    void draw(CPaintContext* context) override;

    // [UI thread] Smooths the linear peak x into the meter: taken at once when it
    // rises, a tenth of the way per feed when it falls.
    void feedMeter(float x) noexcept;
    float getMeterValue() const { return meterValue.load(std::memory_order_relaxed); }

private:
    std::atomic<float> meterValue{0.0f};
};

class CSysPageLimiterItem : public CSysPageItem {
public:
    static constexpr float kRise = 0.1f;
    static constexpr float kFall = 1.0f;

    // The on/off dial on switchParameter, the release dial (with its "Rels." label) on releaseParameter.
    CSysPageLimiterItem(CSysPageDisplay* owner, Norix::CProperty* switchParameter,
                        Norix::CProperty* releaseParameter);
    ~CSysPageLimiterItem() override;

    // A press goes to the first dial (switch, then release) that is hit and takes it; moves and the release go
    // to that dial.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    // The switch dial as a dial row's; the release dial's view at r.left + 195 with its knob 25.5 further right
    // (room for its label) and its value text from +41 to +111.
    void setRect(const CViewRect& r) override;
    // The label, both dials, and the gain-reduction meter: a bar growing from the right, 24 dB filling it.
    void draw(CPaintContext* context) override;
    // Either dial's knob (false when a dial is missing).
    bool hitTest(const CViewPoint& where) override;
    // The parameter of the dial under the point (none off both).
    void updateHint(const CViewPoint& where, char* buffer, int size, Norix::CProperty* readout) override;
    bool takeMarks() override;

    // [UI thread] Smooths the master limiter's linear gain into the meter: a falling
    // gain (rising reduction) is taken at once, a rising one a tenth of the way per feed.
    void feedMeter(float gain) noexcept;
    float getMeterValue() const { return meterValue.load(std::memory_order_relaxed); }

    Vesto_MiniDial* getSwitchDial() const { return switchDial; }
    Vesto_MiniDial* getReleaseDial() const { return releaseDial; }
    Vesto_MiniDial* getActiveDial() const { return activeDial; }

private:
    Vesto_MiniDial* switchDial = nullptr;
    Vesto_MiniDial* releaseDial = nullptr;
    Vesto_MiniDial* activeDial = nullptr;
    std::atomic<float> meterValue{1.0f};
};
