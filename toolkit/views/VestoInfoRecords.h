// Construction records: what a builder fills in, on its own stack, to describe one view, and hands to the editor's
// view factory (Vesto::CVestopiaEditor::createView) or straight to a control's constructor. The records own
// nothing: the parameters, bitmaps, fonts and frame they point to live elsewhere, and the records live only while
// the views are built.
//
// Every record type starts with the common part below; each kind of view appends the fields of its own record type
// (named after its class, as Vesto::Vesto_Label::CInfo) and replaces create, which allocates the view, constructs
// it from the record, stores it in result and returns it (null when the allocation fails).
//
// What the factory does with a record, by kind:
//   100, 101, 103 .. 107  a Vesto::Vesto_ParamDisplay from a text record (Vesto_TextObjectConstructorInfo);
//   109, 110              whatever the record's create builds (the two are alike);
//   any other kind        nothing: result stays null.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/base/VestoGeometry.h"

#include <cstdint>

class CFrame;
class CPngBitmap;

namespace Norix {
class CProperty;
}

namespace Vesto {
class CFontDesc;
class CView;
} // namespace Vesto

struct Vesto_ObjectConstructorInfoBase {
    // Kinds the factory knows.
    static constexpr uint32_t kKindParamDisplayFirst = 100;
    static constexpr uint32_t kKindParamDisplayLast = 107;
    static constexpr uint32_t kKindCreate109 = 109;
    static constexpr uint32_t kKindCreate110 = 110;

    Vesto_ObjectConstructorInfoBase() = default;
    virtual ~Vesto_ObjectConstructorInfoBase() = default;

    // [UI thread] Allocates the record's view, constructs it from the record, stores it in result and returns it. The
    // common record builds nothing (null).
    virtual Vesto::CView* create() { return nullptr; }

    uint32_t kind = kKindCreate110;
    CViewRect rect;                                 // the view's size in its parent's coordinates
    int32_t tag = 0;                                // the control's tag
    Vesto::CView* result = nullptr;                 // out: the view made from the record
    Norix::CProperty* parameter = nullptr;          // the parameter the control shows and edits
    void* userData = nullptr;                       // handed to the control as its user data
    Norix::CProperty* visibilityParameter = nullptr; // the control follows its bool value with setVisible
    Norix::CProperty* activeParameter = nullptr;     // the control follows its bool value with setActive
    CFrame* frame = nullptr;                        // the frame the view will live in (the factory fills it in)
};

// The text record: the common part and what text displays, text edits and labels read. Its defaults are the
// builders' usual values.
struct Vesto_TextObjectConstructorInfo : Vesto_ObjectConstructorInfoBase {
    // Text edits take at most this many characters whatever maxTextLength asks for.
    static constexpr int32_t kMaxTextLengthLimit = 254;

    Vesto_TextObjectConstructorInfo();

    CPngBitmap* background = nullptr;    // drawn behind the text
    double reserved1 = 0.0;              // not read by the text views
    double reserved2 = 0.0;
    bool mouseEnabled = false;           // false: the view ignores the mouse and its mouseable area is empty
    int32_t style = 0;                   // display style bits; 0x1000 makes a display start clean
    CRgba fontColor{255, 255, 255, 255}; // the text
    CRgba backColor{0, 0, 0, 255};       // behind the text
    bool transparent = true;             // no background behind the text
    Vesto::CFontDesc* font;              // the toolkit's default font
    int32_t horiAlign = 1;               // 0 left, 1 centred, 2 right
    int32_t fontSize = 9;                // pixels
    bool showUnit = true;                // the unit after the value (one line only)
    bool twoLines = false;               // the unit on a second line
    bool withDecimals = true;            // the value with its decimals
    int32_t maxTextLength = 200;         // text edits only
    int32_t textEditValue = 9;           // text edits only
    int32_t textEditFlags = 0;           // text edits only (the low byte)
};
