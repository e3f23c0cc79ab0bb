// The editor's view factory: views built from construction records.
#include "toolkit/text/Vesto_ParamDisplay.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CVestopiaEditor.h"
#include "toolkit/views/VestoInfoRecords.h"

namespace Vesto {

void CVestopiaEditor::createView(Vesto_ObjectConstructorInfoBase* info, CViewContainer* parent)
{
    if (info == nullptr)
        return;
    if (info->frame == nullptr)
        info->frame = frame;
    CView* view = nullptr;
    const uint32_t kind = info->kind;
    if (kind >= Vesto_ObjectConstructorInfoBase::kKindParamDisplayFirst &&
        kind <= Vesto_ObjectConstructorInfoBase::kKindParamDisplayLast && kind != 102) {
        // A parameter display reads the text record; a record without one builds nothing.
        if (auto* text = dynamic_cast<Vesto_TextObjectConstructorInfo*>(info))
            view = new Vesto_ParamDisplay(*text);
    } else if (kind == Vesto_ObjectConstructorInfoBase::kKindCreate109 ||
               kind == Vesto_ObjectConstructorInfoBase::kKindCreate110) {
        view = info->create();
    }
    if (view != nullptr) {
        CViewContainer* target = parent != nullptr ? parent : frame;
        // A view nothing takes is released rather than left behind.
        if (target == nullptr || !target->addView(view)) {
            view->forget();
            view = nullptr;
        }
    }
    info->result = view;
}

} // namespace Vesto
