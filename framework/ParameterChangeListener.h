// The interface through which a property tells its listeners that its value (or curve) changed, or that its range
// moved under a value that stayed.
#pragma once

namespace Norix {

class CProperty;

class ParameterChangeListener {
public:
    virtual ~ParameterChangeListener() = default;
    // [any thread] Called synchronously on the thread that changed the property (the audio thread too, when the
    // change queue applies a change): store values or set flags, never wait.
    virtual void parameterChanged(CProperty* property) noexcept = 0;
    // [any thread] The property's range moved and its value stayed where it was: the plain value is the same, but
    // it now lies elsewhere on the 0..1 scale (CProperty::getNormalizedValue). A listener that hands normalized
    // values on (to a host) follows it here; the value's own reactions have nothing to do, and by default nothing
    // is done. Called like parameterChanged: synchronously, while the property's notify flag is on.
    virtual void parameterRangeChanged(CProperty* property) noexcept { (void)property; }
};

} // namespace Norix
