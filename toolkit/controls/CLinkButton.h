// A two-state button bound to a parameter: a left click toggles the parameter between 0 and 1, and the button
// shows one of two images stacked in its bitmap (state 0 above state 1), optionally cross-fading from one to the
// other at 80 alpha units per 60 ms (about 190 ms for a whole fade). While it draws, the clip is opened to the whole
// frame (free drawing), so its image may reach beyond its view.
//
// A click writes the parameter without an edit bracket. The fade advances when the button is drawn, and the
// button keeps itself dirty until the fade is complete.
#pragma once

#include "toolkit/controls/CControl.h"
#include "toolkit/views/VestoInfoRecords.h"

class CLinkButton : public Vesto::CControl {
public:
    // The button's record: the common part (its rectangle and bound parameter are used), then these.
    struct CInfo : Vesto_ObjectConstructorInfoBase {
        // [UI thread] A new button from this record, stored in result.
        Vesto::CView* create() override;

        CPngBitmap* bitmap = nullptr;   // state 0 image above the state 1 image
        CViewRect mouseableArea;        // used unless empty
        void* buttonUserData = nullptr; // the control's user data
        bool fadeEnabled = false;
    };

    explicit CLinkButton(const CInfo& info);
    // The button's fields with the bitmap remembered again; no parameter.
    CLinkButton(const CLinkButton& other);
    // Forgets the bitmap and leaves the bound parameter.
    ~CLinkButton() override;

    void draw(CPaintContext* context) override;
    // The left button (any modifiers) toggles a bound parameter; nothing else happens. Always handled.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CLinkButton"; }

    int32_t getState() const { return state; }
    float getFadeAlpha() const { return fadeAlpha; }
    int32_t getImageHeight() const { return imageHeight; }
    CPngBitmap* getBitmap() const { return bitmap; }

protected:
    // The bound parameter sets the state (0.98 and above count as 1) and restarts the fade clock.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    CViewRect imageRect;
    CPngBitmap* bitmap = nullptr;
    int32_t imageHeight = 0;
    int32_t state = 0;
    bool freeDrawing = true;
    int lastTick = 0;
    float fadeAlpha = 0.0f;
    bool fadeEnabled = false;
};
