/*
 * Turns a 32-bit millisecond count into animation steps, fractions and progress. Time is read
 * through getTickCountMs, which prefers a tick pinned on the calling thread by TickScope, so
 * calculations inside one scope agree on the time.
 */
#include "toolkit/views/VestoClock.h"

#include "platform/plat_timer.h"

#include <algorithm>

namespace {

// A separate flag, because 0 is itself a valid tick.
thread_local bool t_hasTick = false;
thread_local uint32_t t_tick = 0;

} // namespace

uint32_t getTickCountMs()
{
    return t_hasTick ? t_tick : static_cast<uint32_t>(plat_timer_now());
}

TickScope::TickScope(uint32_t tick) : hadTick(t_hasTick), previousTick(t_tick)
{
    t_hasTick = true;
    t_tick = tick;
}

TickScope::~TickScope()
{
    // Restoring the saved pair lets an inner scope hand back the outer tick; scopes must end in
    // reverse order.
    t_hasTick = hadTick;
    t_tick = previousTick;
}

namespace {

constexpr float kAnimationStepMs = 60.0f;

// Milliseconds from then to now across a wrap of the 32-bit counter.
int32_t ticksSince(uint32_t now, uint32_t then)
{
    // From 0xFFFFFFF0 to 0x10 gives 32; gaps of 2^31 ms or more turn negative.
    return static_cast<int32_t>(now - then);
}

} // namespace

float elapsedAnimationSteps(int& lastTick)
{
    const uint32_t now = getTickCountMs();
    const float steps = static_cast<float>(ticksSince(now, static_cast<uint32_t>(lastTick))) / kAnimationStepMs;
    lastTick = static_cast<int>(now);
    return std::clamp(steps, 0.0f, 1000.0f);
}

float elapsedAnimationFraction(int& lastTick, float steps)
{
    const uint32_t now = getTickCountMs();
    const int32_t elapsed = ticksSince(now, static_cast<uint32_t>(lastTick));
    lastTick = static_cast<int>(now);
    // Negated so that NaN also ends here, after lastTick has moved.
    if (!(steps > 0.0f))
        return 1.0f;
    const float f = static_cast<float>(elapsed) / (kAnimationStepMs * steps);
    return std::clamp(f, 0.0f, 1.0f);
}

namespace Vesto {

void Vesto_Animation::start()
{
    const uint32_t now = getTickCountMs();
    startTick = static_cast<int64_t>(now);
    lastTick = static_cast<int32_t>(now);
}

float Vesto_Animation::getProgress()
{
    const uint32_t now = getTickCountMs();
    lastTick = static_cast<int32_t>(now);
    if (duration <= 0)
        return 1.0f;
    int32_t elapsed = ticksSince(now, static_cast<uint32_t>(startTick));
    // With duration 100, 250 ms becomes 50, progress 0.5; exact multiples give 0.
    if (loop)
        elapsed %= duration;
    if (elapsed <= 0)
        return 0.0f;
    elapsed = std::min(elapsed, duration);
    const float p = static_cast<float>(elapsed) / static_cast<float>(duration);
    return p <= 0.0f ? 0.0f : std::min(p, 1.0f);
}

bool Vesto_Animation::isFinished() const
{
    if (loop)
        return false;
    // Compares the stored lastTick, so without getProgress calls this stays false; at exactly
    // duration, progress is 1 but this is still false.
    return ticksSince(static_cast<uint32_t>(lastTick), static_cast<uint32_t>(startTick)) > duration;
}

} // namespace Vesto
