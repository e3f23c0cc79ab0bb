// A switch that moves between its two states over a fixed number of samples instead of at once. Its position runs
// in equal steps from 0 to 1 (or back); the weight it gives is the S-curve 6x^5 - 15x^4 + 10x^3 of the position,
// whose slope and curvature are zero at both ends, so a gain or a crossfade driven by it starts and ends without
// a corner and leaves no click.
//
// Threads: the length is set while processing is stopped; everything else belongs to the audio thread.
#pragma once

namespace DSP {

class CSwitchFade {
public:
    // The S-curve: 0 at x <= 0, 1 at x >= 1.
    static float curve(float x) noexcept;

    // [main thread, processing stopped] Samples of a full move (at least 1).
    void setLength(int samples) noexcept;
    int getLength() const noexcept { return length_; }

    // [audio thread] The state to move toward (true: position 1).
    void setTarget(bool on) noexcept { target_ = on; }
    bool getTarget() const noexcept { return target_; }
    // [audio thread] Jumps to the target.
    void settle() noexcept { position_ = target_ ? 1.0f : 0.0f; }
    // [audio thread] Still on its way.
    bool isMoving() const noexcept { return position_ != (target_ ? 1.0f : 0.0f); }
    // [audio thread] One step toward the target; the weight at the new position.
    float next() noexcept
    {
        position_ = target_ ? (position_ + step_ < 1.0f ? position_ + step_ : 1.0f)
                            : (position_ - step_ > 0.0f ? position_ - step_ : 0.0f);
        return curve(position_);
    }
    // [audio thread] The weight now.
    float weight() const noexcept { return curve(position_); }

private:
    int length_ = 1;
    float step_ = 1.0f;     // position moved per sample
    float position_ = 0.0f; // 0..1
    bool target_ = false;
};

} // namespace DSP
