// A small plug-in for framework tests: three properties behind Norix::NorixOS and a process that multiplies the
// input by the gain (silence while muted). It logs what each process call saw and the events it received, without
// allocating on the audio thread.
#pragma once

#include "framework/NorixOS.h"

#include <atomic>
#include <memory>
#include <vector>

namespace TestHost {

class TestPlugin : public Norix::NorixOS {
public:
    // Parameter ids (= indices into all parameters).
    enum ParamId { kGain = 0, kMute = 1, kMix = 2, kHidden = 3, kParamCount = 4 };

    struct SubBlock {
        int frames;
        float gain;        // gain at the start of the sub-block
        double samplePos;  // transport position at its first frame
    };

    explicit TestPlugin(Norix::NorixCallback* host, int logRoom = 65536);
    ~TestPlugin() override;

    // All properties: gain (type 3, 0..2, initial 1, key "gain"), mute (type 8, key "mute"), mix (type 1,
    // 0..1, initial 1, key "mix"), and a property that is not host-visible (key "hidden").
    Norix::CProperty* getParameter(int index) override;
    Norix::CProperty* getParameterByKey(const char* key) override;
    Norix::CProperty* getParameterById(int id) override;
    Norix::CProperty* getHostParameter(int index) override; // the automatable ones
    int getParameterCount() override;
    int getHostParameterCount() override;

    void parameterChanged(Norix::CProperty* property) noexcept override;
    void process(Norix::CProcessContext* context) noexcept override;
    void processEvent(Norix::CMidiEvent* event) noexcept override;
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }

    // Logs (audio thread writes, the test reads after processing).
    const std::vector<SubBlock>& subBlocks() const { return subBlocks_; }
    const std::vector<Norix::CMidiEvent>& events() const { return events_; }
    void clearLogs();

    std::atomic<int> notifications{0};
    int suspends = 0;
    int resumes = 0;

private:
    std::vector<std::unique_ptr<Norix::CProperty>> properties_;
    std::vector<Norix::CProperty*> hostVisible_;
    std::atomic<float> gain_{1.0f};
    std::atomic<bool> muted_{false};
    std::vector<SubBlock> subBlocks_;
    std::vector<Norix::CMidiEvent> events_;
};

} // namespace TestHost
