// The parameters of an edit controller, in the order the host lists them, found by index or by id. Filled and
// emptied on the main thread while the plug-in is not processing; lookups allocate nothing.
#pragma once

#include "platform/vst3/Parameter.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Steinberg {
namespace Vst {

class ParameterContainer {
public:
    ParameterContainer();
    ~ParameterContainer();
    ParameterContainer(const ParameterContainer&) = delete;
    ParameterContainer& operator=(const ParameterContainer&) = delete;

    // [main thread] Reserves room for count parameters.
    void init(int32 count);
    // [main thread] Takes ownership; returns the parameter, or null (and deletes it) when its id is taken.
    Parameter* addParameter(Parameter* parameter);
    // [main thread] Deletes every parameter.
    void removeAll();

    // [any thread]
    int32 getParameterCount() const { return static_cast<int32>(parameters_.size()); }
    Parameter* getParameterByIndex(int32 index) const;
    Parameter* getParameter(ParamID id) const;

private:
    std::vector<std::unique_ptr<Parameter>> parameters_;
    std::unordered_map<ParamID, size_t> byId_;
};

} // namespace Vst
} // namespace Steinberg
