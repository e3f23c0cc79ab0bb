// A VST 3 parameter bound to one property of the effect. It converts through the property's normalized scale (its
// range, or its fixed span) and curve,
// writes host values into the property without being told about them again, and follows every other change of
// the property as its listener.
#pragma once

#include "framework/ParameterChangeListener.h"
#include "platform/vst3/Parameter.h"

#include <atomic>
#include <cmath>

namespace Norix {
class CProperty;
}

class NorixVST3Parameter : public Steinberg::Vst::Parameter, public Norix::ParameterChangeListener {
public:
    // [main thread] Title (the property's name when null) and short title (the property's short name); the step
    // count given (the property's own, Norix::CProperty::getStepCount, for an effect parameter); default 0 for a
    // program-change or bypass parameter, else the property's; flags kCanAutomate when the property is
    // automatable, exactly kIsProgramChange + kIsList for a program change, plus kIsBypass for a bypass. Listens
    // to the property and takes its value.
    NorixVST3Parameter(Norix::CProperty* property, Steinberg::Vst::ParamID id, bool programChange,
                       Steinberg::int32 stepCount, bool bypass, const char* title = nullptr);
    // Leaves the property's listeners unless detach() was called first.
    ~NorixVST3Parameter() override;

    // [main thread] Leaves the property's listeners and forgets the property (before the property dies).
    void detach();
    Norix::CProperty* getProperty() const { return property_; }

    // [UI thread] Set between the editor's begin and end of an edit: host values are ignored meanwhile.
    void setBeingEdited(bool on) { beingEdited_.store(on, std::memory_order_relaxed); }
    bool isBeingEdited() const { return beingEdited_.load(std::memory_order_relaxed); }
    // [audio thread] Takes a host value that was handed to the property by other means (the change queue).
    void mirrorNormalized(Steinberg::Vst::ParamValue v) noexcept { storeNormalized(v); }

    // What the host knows of the value: its default until the host is told more (by a restart request or an
    // output parameter change). [any thread]
    float getHostKnown() const noexcept { return hostKnown_.load(std::memory_order_relaxed); }
    void setHostKnown(float v) noexcept { hostKnown_.store(v, std::memory_order_relaxed); }
    // [any thread] Whether what the host knows is what it was told (set when it is told, cleared when it sends a
    // value of its own): a value it sends that is the one told is then what it was told, sent back (a control that
    // follows the plug-in's reports).
    void setTold(bool on) noexcept { told_.store(on, std::memory_order_relaxed); }
    bool wasTold() const noexcept { return told_.load(std::memory_order_relaxed); }
    bool sendsBackWhatItWasTold(double v, double tolerance) const noexcept
    {
        return wasTold() && std::fabs(v - static_cast<double>(getHostKnown())) <= tolerance;
    }
    // [audio thread] The host sent value v for this parameter in the running block. True when it is fresh: it
    // differs from the value the host sent before (some hosts send every value they have set again in every
    // block, whatever their controls show since: the same value sent again says nothing new).
    bool markSentByHost(Steinberg::Vst::ParamValue v) noexcept
    {
        const bool fresh = !(v == lastSent_);
        lastSent_ = v;
        sentFresh_ = sentFresh_ || fresh;
        sentByHost_ = true;
        sentValue_ = v;
        return fresh;
    }
    // [audio thread] Forgets the host's previous value (a load set the values since): its next value is fresh.
    void forgetHostSends() noexcept { lastSent_ = -1.0; }
    // [main thread, while no block runs] A load of the host's has set the value to v: the host reads it back as the
    // load returns, and a value it sends that names v is what it read, sent back. A host that learns the values
    // from the blocks' reports instead may still show what it was told before the load: where that differs, the
    // first block after the load reports the value (takeReportAfterLoad).
    void hostLoaded(float v) noexcept
    {
        if (getHostKnown() != v)
            reportAfterLoad_.store(true, std::memory_order_relaxed);
        setHostKnown(v);
        setTold(true);
    }
    // [audio thread] Whether the first block after a load is to report the value; clears the mark.
    bool takeReportAfterLoad() noexcept { return reportAfterLoad_.exchange(false, std::memory_order_relaxed); }
    // [audio thread] Whether the host sent a value in the running block (and which); clears the mark. fresh: a value
    // of the block was fresh (see markSentByHost).
    bool takeSentByHost(Steinberg::Vst::ParamValue& v, bool& fresh) noexcept
    {
        v = sentValue_;
        fresh = sentFresh_;
        const bool sent = sentByHost_;
        sentByHost_ = false;
        sentFresh_ = false;
        return sent;
    }

    // [audio thread] Whether the host's value sent again unchanged, while the effect holds another, was answered with
    // the effect's value since the host was last told of a move: a host that sends the same value again in every
    // block hears the answer once, not in every block.
    bool answeredAgain() const noexcept { return answeredAgain_; }
    void setAnsweredAgain(bool on) noexcept { answeredAgain_ = on; }

    // [any thread] Ignored while being edited; otherwise the property takes v (without telling this parameter)
    // and so does this parameter, or the property's value where the property holds another one (the step of a
    // switch, a split frequency kept apart from its neighbours). Always true.
    bool setNormalized(Steinberg::Vst::ParamValue v) override;
    // [main thread] The property's value text (unit and decimals) of a normalized value.
    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    // [main thread] Reads text the way toString shows it (dB as dB, percent as percent, "On"/"Off" ...) and
    // gives the normalized value it stands for, clamped to the range. The property is not changed. False for a
    // text without a number (or one of the words the value texts use).
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    // [any thread] Through the property's normalized scale and curve, in single precision; neither clamps a
    // continuous property. A switch or a whole number maps to its steps both ways: toPlain gives the step the
    // property takes for the normalized value, toNormalized where the step of the plain value lies. A property
    // whose scale is empty maps every value to 0 (normalized) and to the scale's lower end (plain).
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    // [any thread] Follows the bound property's value: what the host reads here is the effect's value.
    void parameterChanged(Norix::CProperty* property) noexcept override;

private:
    Norix::CProperty* property_; // not owned
    std::atomic<bool> beingEdited_{false};
    std::atomic<float> hostKnown_{0.0f};
    std::atomic<bool> told_{false};
    std::atomic<bool> reportAfterLoad_{false};
    bool sentByHost_ = false;                     // audio thread
    bool sentFresh_ = false;                      // audio thread
    Steinberg::Vst::ParamValue sentValue_ = 0.0;  // audio thread
    Steinberg::Vst::ParamValue lastSent_ = -1.0;  // audio thread: the host's previous value (none: -1)
    bool answeredAgain_ = false;                  // audio thread
};
