// A unit of an edit controller: a named group of parameters, with its program list.
#pragma once

#include "platform/vst3/vst3_controller.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

class Unit {
public:
    Unit(const TChar* name, UnitID id, UnitID parentId = kRootUnitId, ProgramListID programListId = kNoProgramListId)
    {
        std::memset(&info_, 0, sizeof info_);
        info_.id = id;
        info_.parentUnitId = parentId;
        copyString16(name, info_.name, 128);
        info_.programListId = programListId;
    }
    explicit Unit(const UnitInfo& info) : info_(info) {}
    virtual ~Unit() = default;

    const UnitInfo& getInfo() const { return info_; }
    UnitID getID() const { return info_.id; }
    const TChar* getName() const { return info_.name; }
    ProgramListID getProgramListId() const { return info_.programListId; }

private:
    UnitInfo info_;
};

} // namespace Vst
} // namespace Steinberg
