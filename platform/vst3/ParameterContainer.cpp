/*
 * Owns the parameters in a vector whose order is the index order, and keeps a map from id to
 * vector position beside it. Adding extends both and removeAll empties both; a single parameter
 * cannot be taken out, so the stored positions stay valid.
 */
#include "platform/vst3/ParameterContainer.h"

namespace Steinberg {
namespace Vst {

ParameterContainer::ParameterContainer() = default;

ParameterContainer::~ParameterContainer()
{
    removeAll();
}

void ParameterContainer::init(int32 count)
{
    if (count > 0) {
        parameters_.reserve(static_cast<size_t>(count));
        byId_.reserve(static_cast<size_t>(count));
    }
}

Parameter* ParameterContainer::addParameter(Parameter* parameter)
{
    if (parameter == nullptr)
        return nullptr;
    // Owned from here on, so the return for a taken id deletes the object. After a null result the
    // caller's pointer must not be used.
    std::unique_ptr<Parameter> owned(parameter);
    const ParamID id = parameter->getInfo().id;
    if (byId_.find(id) != byId_.end())
        return nullptr;
    // The size before the push is the position the new parameter gets, so this line must come
    // first.
    byId_.emplace(id, parameters_.size());
    parameters_.push_back(std::move(owned));
    return parameter;
}

void ParameterContainer::removeAll()
{
    byId_.clear();
    // Last first, so that parameters made later (which may refer to earlier ones) go first.
    while (!parameters_.empty())
        parameters_.pop_back();
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return parameters_[static_cast<size_t>(index)].get();
}

Parameter* ParameterContainer::getParameter(ParamID id) const
{
    const auto it = byId_.find(id);
    return it != byId_.end() ? parameters_[it->second].get() : nullptr;
}

} // namespace Vst
} // namespace Steinberg
