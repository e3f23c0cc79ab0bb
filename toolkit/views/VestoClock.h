// The toolkit's clock and the animation clocks views derive their steps from.
//
// getTickCountMs is the low 32 bits of the millisecond clock of the platform's timers (the clock tests step). It
// wraps after about 49.7 days; every difference below is taken in 32-bit arithmetic, so a wrap between two ticks
// still gives the right small difference.
//
// [UI thread] Everything here belongs to the UI thread.
#pragma once

#include <cstdint>

// Milliseconds of the toolkit's clock, low 32 bits.
uint32_t getTickCountMs();

// [any thread] While it lives, getTickCountMs on the calling thread answers tick (scopes nest): what the editor
// hands to its views from its display frame takes the time it was fed at.
class TickScope {
public:
    explicit TickScope(uint32_t tick);
    ~TickScope();
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;

private:
    bool hadTick;
    uint32_t previousTick;
};

// Animation steps (60 ms each) since lastTick, 0..1000; lastTick := now.
float elapsedAnimationSteps(int& lastTick);
// The fraction of an animation of steps steps (60 ms each) that passed since lastTick, 0..1; lastTick := now. An
// animation of 0 or fewer steps (or NaN) is over: 1.
float elapsedAnimationFraction(int& lastTick, float steps);

namespace Vesto {

// A clock that turns the tick count into a progress from 0 to 1 over duration milliseconds, once or looping. Its
// owner writes loop and duration directly.
class Vesto_Animation {
public:
    Vesto_Animation() = default;

    // startTick := lastTick := now.
    void start();
    // lastTick := now; the time since start (modulo the duration when looping) over the duration, 0..1. A
    // duration of 0 or below is over at once: 1.
    float getProgress();
    // Not while looping; else the last tick read lies more than the duration after the start.
    bool isFinished() const;

    bool loop = false;
    int32_t duration = 100;
    int32_t lastTick = 0;
    int64_t startTick = 0; // the 32-bit tick count, zero-extended
};

} // namespace Vesto
