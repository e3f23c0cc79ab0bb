// A host-services object for tests: answers with settable values and records every call the plug-in makes.
// Recording never allocates once constructed (calls beyond the reserved room are only counted), so it may be used
// from the audio thread in allocation tests.
#pragma once

#include "framework/NorixCallback.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace TestHost {

class RecordingCallback : public Norix::NorixCallback {
public:
    enum class Kind { MasterIdle, SetNumInputs, SetNumOutputs, SetLatency, BeginEdit, EndEdit, Automate };
    struct Call {
        Kind kind;
        int index;     // host index, bus count or latency
        float value;   // normalized value of Automate
    };

    explicit RecordingCallback(size_t room = 4096);

    // Answers.
    float tempo = 120.0f;
    int hostInterface = Norix::kHostInterfaceNorix;
    int latencyAnswer = 1;

    // [any thread] The calls so far (a copy), their count, and the calls of one kind.
    std::vector<Call> calls() const;
    size_t callCount() const;
    std::vector<Call> callsOf(Kind kind) const;
    void clear();

    void masterIdle() override;
    bool setNumInputs(int busses) override;
    bool setNumOutputs(int busses) override;
    int setLatency(int samples) override;
    bool beginEdit(int hostIndex) override;
    bool endEdit(int hostIndex) override;
    void setParameterAutomated(int hostIndex, float normalized) override;
    float getTempo() override;
    int getHostInterface() override;

private:
    void record(Kind kind, int index, float value);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    size_t total_ = 0;
};

} // namespace TestHost
