// The interface through which a property tells its listeners that its value (or curve) changed.
#pragma once

namespace Norix {

class CProperty;

class ParameterChangeListener {
public:
    virtual ~ParameterChangeListener() = default;
    // [any thread] Called synchronously on the thread that changed the property (the audio thread too, when the
    // change queue applies a change): store values or set flags, never wait.
    virtual void parameterChanged(CProperty* property) noexcept = 0;
};

} // namespace Norix
