// A cover over part of a band panel: it dims what lies beneath with translucent black and swallows its clicks and
// wheel turns, by three parameters. With E = the enable property's bool value, S = the section property's, C =
// (the count property's integer value >= the minimum count):
//
//                          panel mode 1 (whole band)   panel mode 0 (one section)
//   visible                not (E and C)               not (S and C)
//   overlay drawn          not E or not C              E and C and not S
//   clicks pass through    E and C                     E and C and S
//
// The editor puts one in panel mode 1 over each band panel (bound to "Band On/Off" and the band count) and four in
// panel mode 0 over its sections (also bound to the section's own on/off parameter). A missing property keeps its
// flag at 1.
//
// Threads: the control base's rule: notifications from other threads reach the flags at the next idle pass.
#pragma once

#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class CBlackoutControl : public Vesto::CControl {
public:
    // The overlay's colour.
    static constexpr CRgba kOverlayColour{0, 0, 0, 90};

    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new cover from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        Norix::CProperty* enableProperty = nullptr;
        Norix::CProperty* sectionProperty = nullptr;
        Norix::CProperty* countProperty = nullptr;
        int32_t minimumCount = 0;
        bool panelMode = false;
        void* reserved[4] = {};
    };

    // [UI thread] On the record's rect (mouseable over all of it), no listener, tag 0, no background; registers with
    // the enable, section and count properties in that order (each notify-now, each when present).
    explicit CBlackoutControl(const CInfo& info);
    // A copy with the same properties, flags, minimum count and mode; it does not register.
    CBlackoutControl(const CBlackoutControl& other);
    // Leaves the three properties.
    ~CBlackoutControl() override;

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    bool onWheel(const CViewPoint& where, const int32_t& axis, const float& distance,
                 const int32_t& buttons) override;
    bool onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CBlackoutControl"; }

    bool isEnableOn() const { return enableOn; }
    bool isSectionOn() const { return sectionOn; }
    bool isCountReached() const { return countReached; }
    bool getPanelMode() const { return panelMode; }
    Norix::CProperty* getEnableProperty() const { return enableProperty; }
    Norix::CProperty* getSectionProperty() const { return sectionProperty; }
    Norix::CProperty* getCountProperty() const { return countProperty; }
    int32_t getMinimumCount() const { return minimumCount; }
    // The rules of the table above.
    bool drawsOverlay() const;
    bool passesClicks() const;

protected:
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    void updateVisibility();

    Norix::CProperty* enableProperty = nullptr;
    Norix::CProperty* countProperty = nullptr;
    Norix::CProperty* sectionProperty = nullptr;
    bool enableOn = true;
    bool sectionOn = true;
    bool countReached = true;
    int32_t minimumCount = 0;
    bool panelMode = false;
};
