// Periodic timers served in the UI that started them (platform/plat_ui.h): timers started inside the UI scope fire
// on whichever thread is inside it when it pumps, those a thread started outside any scope on that thread alone.
// There is no message loop: timers fire only while their UI pumps them (a host's idle call or run loop, or a
// test), each due timer at most once per pump. Time comes from a clock that tests can replace with one they step
// by hand.
#pragma once

#include <cstdint>

using PlatTimerProc = void (*)(void* context);
using PlatClockProc = int64_t (*)(); // milliseconds, never decreasing

// [any thread] Starts a timer owned by the calling thread's UI (plat_ui_current): proc(context) is due every
// intervalMs milliseconds (at least 1), first intervalMs after now. Returns the timer's id (never 0), or 0 when
// proc is null or the interval is below 1.
uint32_t plat_timer_start(int intervalMs, PlatTimerProc proc, void* context);
// [any thread] Stops a timer; it fires no more from any later pump. False when no such timer runs. A call that a
// pump on another thread has already begun is not waited for.
bool plat_timer_stop(uint32_t id);
// [owning thread] Fires every timer of the calling thread's UI that is due now, in the order they were started, and
// schedules each one intervalMs after now (missed periods are not made up). A procedure may start and stop
// timers. Returns the number of calls made.
int plat_timer_pump();
// [any thread] True while the timer runs.
bool plat_timer_running(uint32_t id);
// [any thread] The timer's interval in milliseconds, 0 when no such timer runs.
int plat_timer_interval(uint32_t id);

// [any thread] Milliseconds of the timers' clock.
int64_t plat_timer_now();
// Replaces the clock (tests step their own); null restores the monotonic clock.
void plat_timer_set_clock(PlatClockProc clock);
