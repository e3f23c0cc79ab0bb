// One change a view makes at once (a press that switches, a pick from a menu, a reset): the property's edit begins
// before the change and ends after it, through the frame, which keeps the bracket paired for the host. The frame is
// held for the bracket's life, so that the end reaches the frame that saw the begin.
//
// [UI thread] like every view.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/views/CFrame.h"

namespace Vesto {

class CEditBracket {
public:
    // Begins the edit of property through frame; nothing when either is null.
    CEditBracket(CFrame* frame, Norix::CProperty* property)
        : frame_(property != nullptr ? frame : nullptr), property_(property)
    {
        if (frame_.get() != nullptr)
            frame_.get()->beginEdit(property_);
    }
    // Ends it.
    ~CEditBracket()
    {
        if (frame_.get() != nullptr)
            frame_.get()->endEdit(property_);
    }
    CEditBracket(const CEditBracket&) = delete;
    CEditBracket& operator=(const CEditBracket&) = delete;

private:
    CRef<CFrame> frame_;
    Norix::CProperty* property_;
};

} // namespace Vesto
