// A text label bound to a parameter: it shows the parameter's name and follows its changes. It can be built from
// its record (kind 110) through the editor's view factory.
#pragma once

#include "toolkit/text/CTextLabel.h"
#include "toolkit/views/VestoInfoRecords.h"

namespace Vesto {

class Vesto_Label : public CTextLabel {
public:
    // The text record with the label's initial text.
    struct CInfo : Vesto_TextObjectConstructorInfo {
        // [UI thread] A new label from this record, stored in result.
        CView* create() override;

        const char* text = nullptr;
    };

    // From a record: the display on its rect, background and style with the record's text; transparency, the
    // parameter bound (its name becomes the text), font and size, font colour, alignment; the mouse off unless the
    // record enables it.
    explicit Vesto_Label(const CInfo& info);
    // The label with the default font at 10 px, left-aligned, bound to parameter (its name becomes the text).
    Vesto_Label(const CViewRect& size, const char* text, CPngBitmap* background, int32_t style,
                Norix::CProperty* parameter);
    // The label's copy with the carried record, font, size, style and reserved field; no parameter.
    Vesto_Label(const Vesto_Label& other);
    // Leaves the bound parameter.
    ~Vesto_Label() override;

    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "Vesto_Label"; }
    // Leaves the old parameter and registers with the new one (notify-now).
    void setParameter(Norix::CProperty* p) override;

    CFontDesc* getLabelFont() const { return labelFont; }
    int32_t getLabelFontSize() const { return labelFontSize; }
    int32_t getLabelStyle() const { return labelStyle; }

protected:
    // The bound parameter's name becomes the text (a parameter without a name keeps the text); dirty in every
    // case. Other properties go to the control.
    void applyParameterChange(Norix::CProperty* changed) override;

private:
    CInfo record;           // a default record carried along; nothing reads it
    CFontDesc* labelFont;   // the font given at construction
    int32_t labelFontSize;  // its size
    int32_t labelStyle = 0; // the style given at construction
    int32_t reserved = 0;
};

} // namespace Vesto
