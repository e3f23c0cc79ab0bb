// The read-out the editor places next to its controls: a text display bound to a framework parameter that shows
// the parameter's value text, with its unit after the value or on a second line. The text is formatted when the
// parameter notifies (on the UI thread; see CControl) and only drawn by draw. The editor's view factory builds one
// from a text record of kinds 100, 101 and 103 to 107.
//
// Its draw fills the back colour (unless transparent) and draws the text; it draws no bitmap, frame, bevel or
// shadow and does not consult the style bits.
#pragma once

#include "toolkit/text/CParamDisplay.h"

struct Vesto_TextObjectConstructorInfo;

namespace Vesto {

class Vesto_ParamDisplay : public CParamDisplay {
public:
    // As the display; with decimals, one line, with unit, an empty text, no parameter.
    Vesto_ParamDisplay(const CViewRect& size, CPngBitmap* background = nullptr, int32_t style = 0);
    // From a text record: rect, background and style; the three option flags; font and size, font colour,
    // transparency, alignment; bound to the record's parameter (its text filled at once); mouse off and an empty
    // mouseable area unless the record enables the mouse; back colour; the record's visibility parameter followed.
    // A record with style 0x1000 gives a display that is clean when built.
    explicit Vesto_ParamDisplay(const Vesto_TextObjectConstructorInfo& info);
    // The display's copy with the text and the three flags; no parameter.
    Vesto_ParamDisplay(const Vesto_ParamDisplay& other);
    // Leaves the bound parameter.
    ~Vesto_ParamDisplay() override;

    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_ParamDisplay"; }
    // Leaves the old parameter and registers with the new one (notify-now).
    void setParameter(Norix::CProperty* p) override;

    virtual void setTwoLines(bool value) { twoLines = value; }
    virtual void setShowUnit(bool value) { showUnit = value; }
    void setWithDecimals(bool value) { withDecimals = value; }
    bool getTwoLines() const { return twoLines; }
    bool getShowUnit() const { return showUnit; }
    bool getWithDecimals() const { return withDecimals; }
    const char* getText() const { return text; }

protected:
    // The bound parameter: its text (a text parameter's own, cut to 255 characters) and dirty; others go to the
    // control.
    void applyParameterChange(Norix::CProperty* changed) override;

    char text[kTextSize] = {};
    bool withDecimals = true;
    bool twoLines = false;
    bool showUnit = true;
};

} // namespace Vesto
