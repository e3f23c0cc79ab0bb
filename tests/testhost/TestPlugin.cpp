/*
 * Creates four properties from a table and mirrors gain and mute in atomics, so that process reads
 * no property. The constructor listens to the properties; a change arrives in parameterChanged,
 * which stores the new value, and the next process call picks it up. process and processEvent
 * append to vectors whose room the constructor reserved. Those logs have no lock, so reading or
 * clearing them belongs between processing runs.
 */
#include "tests/testhost/TestPlugin.h"

#include "framework/CProperty.h"

#include <cstring>

namespace TestHost {

TestPlugin::TestPlugin(Norix::NorixCallback* host, int logRoom) : Norix::NorixOS(host)
{
    // The rows stand in ParamId order because getParameter uses its argument as a position in
    // properties_, while getParameterById searches for the id.
    const Norix::CPropertyDescriptor rows[kParamCount] = {
        {"gain", "Gain", "Gn", 0.0f, 2.0f, 1.0f, 1.0f, true, 0.0f, Norix::CProperty::kTypeGainDb, kGain},
        {"mute", "Mute", "Mt", 0.0f, 1.0f, 0.0f, 0.0f, true, 0.0f, Norix::CProperty::kTypeOnOff, kMute},
        {"mix", "Mix", "Mx", 0.0f, 1.0f, 1.0f, 1.0f, true, 0.0f, Norix::CProperty::kTypePercent, kMix},
        {"hidden", "Hidden", "Hd", 0.0f, 10.0f, 5.0f, 5.0f, false, 0.0f, Norix::CProperty::kTypePlain, kHidden},
    };
    for (const auto& row : rows) {
        auto property = std::make_unique<Norix::CProperty>();
        property->initFromDescriptor(row);
        if (row.automatable) {
            // The host index is the position among the automatable rows: gain 0, mute 1, mix 2,
            // and none for hidden. hostVisible_ borrows the raw pointer, which stays valid when
            // the unique_ptr moves into properties_.
            property->setHostIndex(static_cast<int>(hostVisible_.size()));
            hostVisible_.push_back(property.get());
        }
        property->addListener(this, false);
        properties_.push_back(std::move(property));
    }
    subBlocks_.reserve(static_cast<size_t>(logRoom));
    events_.reserve(static_cast<size_t>(logRoom));
}

TestPlugin::~TestPlugin()
{
    for (auto& p : properties_)
        p->removeListener(this);
}

Norix::CProperty* TestPlugin::getParameter(int index)
{
    return index >= 0 && index < kParamCount ? properties_[index].get() : nullptr;
}

Norix::CProperty* TestPlugin::getParameterByKey(const char* key)
{
    if (key == nullptr)
        return nullptr;
    for (auto& p : properties_)
        if (std::strcmp(p->getKey(), key) == 0)
            return p.get();
    return nullptr;
}

Norix::CProperty* TestPlugin::getParameterById(int id)
{
    for (auto& p : properties_)
        if (p->getId() == id)
            return p.get();
    return nullptr;
}

Norix::CProperty* TestPlugin::getHostParameter(int index)
{
    return index >= 0 && index < static_cast<int>(hostVisible_.size()) ? hostVisible_[index] : nullptr;
}

int TestPlugin::getParameterCount()
{
    return kParamCount;
}

int TestPlugin::getHostParameterCount()
{
    return static_cast<int>(hostVisible_.size());
}

void TestPlugin::parameterChanged(Norix::CProperty* property) noexcept
{
    notifications.fetch_add(1, std::memory_order_relaxed);
    if (property->getId() == kGain)
        gain_.store(property->getValue(), std::memory_order_relaxed);
    else if (property->getId() == kMute)
        muted_.store(property->getBoolValue(), std::memory_order_relaxed);
}

void TestPlugin::process(Norix::CProcessContext* context) noexcept
{
    const float gain = gain_.load(std::memory_order_relaxed);
    // Muting changes the factor, not the logged gain: with gain 0.5 and mute on, the output is 0
    // and the log still says 0.5.
    const float g = muted_.load(std::memory_order_relaxed) ? 0.0f : gain;
    const int frames = context->frames;
    // Only busses present on both sides are processed; outputs beyond the inputs are left as they
    // were.
    const int busses = context->numOutputs < context->numInputs ? context->numOutputs : context->numInputs;
    for (int b = 0; b < busses; ++b) {
        const Norix::CStereoBuffer& in = context->inputs[b];
        const Norix::CStereoBuffer& out = context->outputs[b];
        for (int i = 0; i < frames; ++i) {
            out.left()[i] = in.left()[i] * g;
            out.right()[i] = in.right()[i] * g;
        }
    }
    // push_back with spare capacity does not reallocate. Once the log is full, further sub-blocks
    // are dropped.
    if (subBlocks_.size() < subBlocks_.capacity())
        subBlocks_.push_back({frames, gain, context->transport.samplePos});
}

void TestPlugin::processEvent(Norix::CMidiEvent* event) noexcept
{
    if (events_.size() < events_.capacity())
        events_.push_back(*event);
}

void TestPlugin::clearLogs()
{
    subBlocks_.clear();
    events_.clear();
}

} // namespace TestHost
