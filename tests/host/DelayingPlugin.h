// A plug-in for host tests that delays its input by a fixed number of samples and reports a latency of its own
// choosing (so a wrong report can be caught).
#pragma once

#include "framework/NorixOS.h"

#include <vector>

namespace HostTests {

class DelayingPlugin : public Norix::NorixOS {
public:
    DelayingPlugin(Norix::NorixCallback* host, int delay, int reported)
        : Norix::NorixOS(host), delay_(delay), reported_(reported)
    {
        for (auto& line : lines_)
            line.assign(static_cast<size_t>(delay) + 1, 0.0f);
        setInitialDelay(reported_);
    }

    void setSampleRate(float rate) override
    {
        Norix::NorixOS::setSampleRate(rate);
        setInitialDelay(reported_);
    }
    void resume() override
    {
        for (auto& line : lines_)
            std::fill(line.begin(), line.end(), 0.0f);
        position_ = 0;
    }
    void process(Norix::CProcessContext* context) noexcept override
    {
        const size_t length = lines_[0].size();
        float* in[2] = {context->inputs[0].left(), context->inputs[0].right()};
        float* out[2] = {context->outputs[0].left(), context->outputs[0].right()};
        for (int i = 0; i < context->frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                lines_[c][position_] = in[c][i];
                out[c][i] = lines_[c][(position_ + length - static_cast<size_t>(delay_)) % length];
            }
            position_ = (position_ + 1) % length;
        }
    }

private:
    int delay_;
    int reported_;
    std::vector<float> lines_[2];
    size_t position_ = 0;
};

} // namespace HostTests
