// The host services the command-line host offers an in-process effect: its name and the tempo of the transport
// it runs.
#pragma once

#include "framework/NorixCallback.h"

#include <atomic>

namespace Host {

class CHostCallback : public Norix::NorixCallback {
public:
    // [any thread] The tempo getTempo answers (the transport of each block sets it).
    void setTempo(float bpm) { tempo_.store(bpm, std::memory_order_relaxed); }

    bool getHostVendorString(char* text) override;  // "OXR"
    bool getHostProductString(char* text) override; // "oxr-render"
    float getTempo() override;
    int getHostInterface() override; // the framework's own host code

private:
    std::atomic<float> tempo_{120.0f};
};

} // namespace Host
