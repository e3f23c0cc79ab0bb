// Four one-pole stages in cascade with global feedback and a hard limit on the first stage, run in two sub-steps
// per sample. Each call takes the stage coefficient g (0 < g <= 1): every stage is y = g * input + (1 - g) * y.
// A call with g outside (0, 1] or an input that is not finite leaves the states as they are and returns the held
// output; states that decay below 1e-20 are set to zero, so they never turn denormal.
#pragma once

namespace DSP {

class CLadderFilter {
public:
    // [audio thread] One sample; returns the lowpass output.
    float processLowpass(float x, float g) noexcept;
    // [audio thread] One sample; returns the highpass output (the input minus the fourth stage).
    float processHighpass(float x, float g) noexcept;

    float stage(int index) const noexcept { return s_[index]; }

private:
    float run(float u, float d, float g) noexcept;

    // Running state: the outputs of the four stages.
    float s_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace DSP
