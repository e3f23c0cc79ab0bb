// What the editor's builds share: the window's (editor/window/CMBCEditorBuild.cpp) and the band panels'
// (editor/bands/BandPanel.cpp). Layout rectangles as view rectangles, bitmap sizes, the placing of a view made
// here, the records of the editor's text edits and 128-frame dials, and the large dials and power buttons both
// builds add.
#pragma once

#include "editor/common/EditorLayout.h"
#include "editor/common/SharedBitmaps.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/CFrame.h"

#include <cstdint>

class CPngBitmap;

namespace Norix {
class CProperty;
} // namespace Norix

namespace Vesto {
class CControl;
class CVestopiaEditor;
} // namespace Vesto

namespace EditorBuild {

// What a build makes its views with: the editor that builds views from records (CVestopiaEditor::createView) and
// the shared bitmaps.
struct Kit {
    Vesto::CVestopiaEditor* editor = nullptr;
    EditorBitmaps::Lookup bitmap = nullptr;
};

// r moved by (dx, dy) as a view rectangle.
CViewRect toRect(const EditorLayout::Rect& r, double dx = 0.0, double dy = 0.0);

// A bitmap's width and height; 0 for none.
double bitmapWidth(CPngBitmap* b);
double bitmapHeight(CPngBitmap* b);

// [UI thread] A view made here joins container (the frame when null); null (and the view released) when it cannot.
template <typename View>
View* place(Vesto::CViewContainer* container, CFrame* frame, View* view)
{
    Vesto::CViewContainer* target = container != nullptr ? container : frame;
    if (view == nullptr)
        return nullptr;
    if (target == nullptr || !target->addView(view)) {
        view->forget();
        return nullptr;
    }
    return view;
}

// The text-edit record of the editor's name and value fields: amber, centred, editable, value with its unit.
Vesto::Vesto_TextEdit::CInfo textEditRecord(const CViewRect& rect, Norix::CProperty* parameter, int32_t fontSize,
                                            int32_t maxLength, int32_t editFontSize);

// The record of a 128-frame dial strip at (x, y): detent width 0.07, zoom 10, half the width as hit radius on a
// square area, no spring, not stepped (10 steps when it is), smoothed.
Vesto::Vesto_AnimKnob::CInfo dialRecord(CPngBitmap* strip, int x, int y, Norix::CProperty* parameter,
                                        Norix::CProperty* activeParameter, bool detent, float detentValue);

// [UI thread] A 128-frame large dial at (x, y) in container (the frame when null), made by kit's editor: the zoom
// dial strip (no readout) or the mix dial strip with its value to the right.
Vesto::Vesto_AnimKnob* addLargeDial(const Kit& kit, Vesto::CViewContainer* container, int x, int y,
                                    Norix::CProperty* parameter, Norix::CProperty* watchedParameter, bool detent,
                                    float detentValue, bool zoomStyle, Norix::CProperty* activeParameter);

// [UI thread] A 24 x 23 power button at (x, y) bound to parameter, in container or (null) on the frame.
Vesto::CControl* addPowerButton(const Kit& kit, CFrame* frame, Vesto::CViewContainer* container, int x, int y,
                                Norix::CProperty* parameter);

} // namespace EditorBuild
