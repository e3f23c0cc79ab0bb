// A view container that shows or hides itself, and with it all its children, by one parameter's value: visible
// while floor(value + 0.02) equals the shown value (the other way round with invert). Without a parameter it is
// never hidden by one. The editor makes the band panels, the scope areas and the DPC areas of these.
//
// Threads: a view of the UI that made it (platform/plat_ui.h). The parameter may change on any thread (a host's
// automation or state load): the container's hand-over (CUiHandOver) only leaves a mark there, and the frame's next
// idle pass reads the parameter again and shows or hides the container on the UI thread.
#pragma once

#include "framework/ParameterChangeListener.h"
#include "toolkit/views/CUiHandOver.h"
#include "toolkit/views/CViewContainer.h"
#include "toolkit/views/VestoInfoRecords.h"

class Vesto_Container : public Vesto::CViewContainer,
                        public Norix::ParameterChangeListener,
                        private Vesto::CUiHandOver::Client {
public:
    // The container's record. The frame it lives in is the common part's frame (which the view factory fills
    // in).
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new container from this record, stored in result (null when it cannot be allocated).
        Vesto::CView* create() override;

        CPngBitmap* background = nullptr;
        double backgroundOffsetX = 0.0;
        double backgroundOffsetY = 0.0;
        bool transparent = false;
        Norix::CProperty* visibilityProperty = nullptr; // not owned; null: always visible
        int32_t shownValue = 0;
        bool invert = false;
    };

    // [UI thread] The container on the record's rect, frame and background, with its background offset and
    // transparency; registers with the visibility property (notify-now), so it takes its visibility at once.
    explicit Vesto_Container(const CInfo& info);
    // A copy with the same property, shown value and invert; it does not register with the property.
    Vesto_Container(const Vesto_Container& other);
    // Leaves the property.
    ~Vesto_Container() override;

    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_Container"; }
    bool attached(Vesto::CView* parent) override;
    void applyMarkedChanges() override;

    // [any thread] Only the visibility property counts (see Threads).
    void parameterChanged(Norix::CProperty* property) noexcept override;

    Norix::CProperty* getVisibilityProperty() const { return visibilityProperty; }
    int32_t getShownValue() const { return shownValue; }
    bool getInvert() const { return invert; }

private:
    // [UI thread] Visibility from the property's value.
    void applyVisibility();
    // The hand-over's client: every change reads the property again.
    void applyHandedOver(Norix::CProperty*) override { applyVisibility(); }
    void applyAllHandedOver() override { applyVisibility(); }
    void handOverMarked() noexcept override { markDirty(); }

    Norix::CProperty* visibilityProperty = nullptr;
    int32_t shownValue = 0;
    bool invert = false;
    Vesto::CUiHandOver handOver{*this}; // belongs to the UI that made the container
};
