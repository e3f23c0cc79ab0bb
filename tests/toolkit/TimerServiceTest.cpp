// The toolkit's clocks and timer service on a clock the test sets, straddling the 2^32 wrap of the millisecond
// counter: animation steps and fractions, the animation clock, and the timer service's bases, reloads, sweeps,
// fireNow order and removals.
#include "platform/plat_timer.h"
#include "toolkit/views/TimerService.h"
#include "toolkit/views/VestoClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Vesto::CTimerObject;

namespace {

// The first value that no longer fits in 32 bits. The fixture starts 100 ms below it, so any test
// that advances further than that crosses the wrap.
constexpr int64_t kWrap = int64_t(1) << 32;
// Global because the platform takes a plain function as its clock, which can't carry a fixture
// pointer.
std::atomic<int64_t> g_clockNow{0};

int64_t testClock()
{
    return g_clockNow.load();
}

// Puts the platform's timers on a clock the test sets; the service is left empty.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_clockNow = kWrap - 100;
        plat_timer_set_clock(&testClock);
        TimerService::stop(true);
    }
    // The service is static and shared by all tests, so its list and timer are cleared here while
    // the test clock is still in place.
    void TearDown() override
    {
        TimerService::stop(true);
        plat_timer_set_clock(nullptr);
    }
    static void advance(int64_t ms) { g_clockNow += ms; }
    // n ticks of ms each, the UI pump after each.
    static void tick(int n, int64_t ms)
    {
        // The time goes forward in single steps with a pump after each, so every tick is delivered
        // separately with its own elapsed time.
        for (int i = 0; i < n; ++i) {
            advance(ms);
            plat_timer_pump();
        }
    }
};

// A client that records its calls and may run something in them.
class Client : public CTimerObject {
public:
    explicit Client(std::string name, std::vector<std::string>* log = nullptr) : name_(std::move(name)), log_(log) {}
    // The call is recorded before the action runs, because an action may unregister or even
    // destroy this client.
    void onTimer(int elapsedMs) override
    {
        elapsed.push_back(elapsedMs);
        if (log_ != nullptr)
            log_->push_back(name_);
        if (action)
            action();
    }
    std::vector<int> elapsed;
    std::function<void()> action;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// The result points into the vector passed in, so it is valid only as long as that vector; callers
// keep the list in a local or read the field within the same expression.
const TimerService::Entry* entryOf(const std::vector<TimerService::Entry>& entries, const CTimerObject* client)
{
    for (const TimerService::Entry& e : entries)
        if (e.client == client)
            return &e;
    return nullptr;
}

} // namespace

// ---- Clocks ----

TEST_F(ClockTest, TickCountIsTheLow32BitsAndStepsCrossTheWrap)
{
    EXPECT_EQ(getTickCountMs(), static_cast<uint32_t>(kWrap - 100));
    int last = static_cast<int>(getTickCountMs());
    advance(220); // across the wrap: the counter reads 120
    EXPECT_EQ(getTickCountMs(), 120u);
    // One animation step is 60 ms, so 220 ms are about 3.67 steps. The call also moves last to the
    // current tick, which is why the next call in the same millisecond gives 0.
    EXPECT_FLOAT_EQ(elapsedAnimationSteps(last), 220.0f / 60.0f);
    EXPECT_EQ(last, 120);
    EXPECT_EQ(elapsedAnimationSteps(last), 0.0f) << "twice within the same millisecond";
    // 90000 ms would be 1500 steps, above the limit of 1000.
    advance(90000);
    EXPECT_EQ(elapsedAnimationSteps(last), 1000.0f) << "a long pause is clamped";
}

// Three steps of 60 ms make 180 ms. Each call measures from the previous one and moves last
// forward, so the fractions don't add up: 90 ms give 0.5, the next 120 ms give 0.667, and 400 ms
// are capped at 1.
TEST_F(ClockTest, AnimationFractionOverSteps)
{
    int last = static_cast<int>(getTickCountMs());
    advance(90); // 90 of 180 ms, across nothing yet
    EXPECT_FLOAT_EQ(elapsedAnimationFraction(last, 3.0f), 0.5f);
    advance(120); // crosses the wrap
    EXPECT_FLOAT_EQ(elapsedAnimationFraction(last, 3.0f), 120.0f / 180.0f);
    advance(400);
    EXPECT_EQ(elapsedAnimationFraction(last, 3.0f), 1.0f);
    // NaN is listed because it fails every ordered comparison, so a plain test for steps <= 0
    // would let it through. In all three cases last must still move forward.
    for (const float steps : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        advance(10);
        EXPECT_EQ(elapsedAnimationFraction(last, steps), 1.0f) << "no steps: over, without dividing";
        EXPECT_EQ(last, static_cast<int>(getTickCountMs()));
    }
}

TEST_F(ClockTest, AnimationClockOnceAndLooping)
{
    Vesto::Vesto_Animation once;
    EXPECT_FALSE(once.loop);
    EXPECT_EQ(once.duration, 100);
    once.start();
    EXPECT_EQ(once.getProgress(), 0.0f) << "at its start tick";
    struct Step {
        int64_t advanceMs;
        float progress;
        bool finished;
    };
    // At exactly 100 ms the progress is already 1 but the animation is not finished; that comes
    // with the read at 150 ms. A caller thus gets one pass at full progress before the end is
    // reported.
    for (const Step s : {Step{50, 0.5f, false}, Step{50, 1.0f, false}, Step{50, 1.0f, true}}) {
        advance(s.advanceMs); // 150 ms after start lies across the wrap
        EXPECT_FLOAT_EQ(once.getProgress(), s.progress);
        EXPECT_EQ(once.isFinished(), s.finished);
    }

    Vesto::Vesto_Animation looping;
    looping.loop = true;
    looping.start();
    // 250 ms are two whole rounds of 100 ms and half of a third, hence 0.5.
    advance(250);
    EXPECT_FLOAT_EQ(looping.getProgress(), 0.5f);
    EXPECT_FALSE(looping.isFinished());

    Vesto::Vesto_Animation none;
    none.duration = 0;
    none.start();
    EXPECT_EQ(none.getProgress(), 1.0f) << "no duration: over, without dividing";
}

// The finished state is set by getProgress, not by the passing of time: isFinished stays false
// until the progress has been read once.
TEST_F(ClockTest, UnstartedClockFinishesOnlyOnceRead)
{
    g_clockNow = 1000;
    Vesto::Vesto_Animation clock;
    EXPECT_FALSE(clock.isFinished());
    EXPECT_EQ(clock.getProgress(), 1.0f);
    EXPECT_TRUE(clock.isFinished());
}

// ---- Timer service ----

TEST_F(ClockTest, SmallerIntervalRestartsTheTimerWithNewReloads)
{
    Client a("A"), b("B");
    EXPECT_TRUE(TimerService::registerTimer(&a, 100, false));
    const uint32_t first = TimerService::getTimerId();
    EXPECT_EQ(plat_timer_interval(first), 100);
    // 15 is below the running base of 100, so the service replaces its platform timer and works
    // out every reload again. For the first client that is 100 / 15 = 6 in whole numbers.
    EXPECT_TRUE(TimerService::registerTimer(&b, 15, false));
    const uint32_t second = TimerService::getTimerId();
    EXPECT_FALSE(plat_timer_running(first));
    EXPECT_EQ(plat_timer_interval(second), 15);
    EXPECT_EQ(TimerService::getBaseInterval(), 15);
    const auto entries = TimerService::getEntries();
    EXPECT_EQ(entryOf(entries, &a)->reload, 6);
    EXPECT_EQ(entryOf(entries, &a)->countdown, 6);
    EXPECT_EQ(entryOf(entries, &b)->reload, 1);
    EXPECT_EQ(TimerService::smallestInterval(), 15);
    // 12 ticks of 15 ms make 180 ms, which holds two periods of 6 ticks, each reported as the 90
    // ms that really passed, not the 100 asked for.
    tick(12, 15);
    EXPECT_EQ(a.elapsed, (std::vector<int>{90, 90})) << "a 100 ms client on a 15 ms base: every 6 ticks";
    EXPECT_EQ(b.elapsed.size(), 12u);
}

TEST_F(ClockTest, SlowerClientIsCalledEveryFewTicksAcrossTheWrap)
{
    Client a("A"), b("B");
    TimerService::registerTimer(&a, 15, false);
    TimerService::registerTimer(&b, 40, false);
    EXPECT_EQ(TimerService::getBaseInterval(), 15) << "a larger interval keeps the base";
    // 40 / 15 rounds down to 2, so this client is called every 30 ms, sooner than it asked. Over 8
    // ticks that makes 4 calls.
    EXPECT_EQ(entryOf(TimerService::getEntries(), &b)->reload, 2);
    tick(8, 15); // 120 ms, across the 2^32 wrap
    EXPECT_EQ(a.elapsed, std::vector<int>(8, 15));
    EXPECT_EQ(b.elapsed, std::vector<int>(4, 30));
}

TEST_F(ClockTest, RegisteringTwiceKeepsOneEntryAndFireNowOrder)
{
    Client a("A");
    std::vector<std::string> seen;
    // Looks up its own entry during the immediate call, which exposes whether the service calls
    // the client before or after it stores the entry.
    a.action = [&] {
        const auto entries = TimerService::getEntries();
        const auto* e = entryOf(entries, &a);
        seen.push_back(e == nullptr ? "no entry" : "interval " + std::to_string(e->interval));
    };
    TimerService::registerTimer(&a, 30, true);
    TimerService::registerTimer(&a, 60, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"no entry", "interval 60"}))
        << "before the entry exists, then after its fields are updated";
    EXPECT_EQ(a.elapsed, (std::vector<int>{0, 0}));
    ASSERT_EQ(TimerService::getEntries().size(), 1u);
    // The base stays at the 30 ms of the first registration, so the new interval of 60 gives 60 /
    // 30 = 2.
    EXPECT_EQ(TimerService::getEntries()[0].reload, 2);
    // The tick is kept as a signed 32-bit value: 100 ms before the wrap it reads -100.
    EXPECT_EQ(a.lastTick, static_cast<int32_t>(getTickCountMs()));
}

TEST_F(ClockTest, RemovedEntriesStayUntilTheNextTickWhichSweepsFirst)
{
    std::vector<std::string> log;
    Client a("A", &log), b("B", &log);
    TimerService::registerTimer(&a, 15, false);
    TimerService::registerTimer(&b, 15, false);
    size_t entriesSeen = 0;
    // Counts the entries from inside the first client's call, which tells a sweep before the walk
    // from one after it.
    a.action = [&] { entriesSeen = TimerService::getEntries().size(); };
    EXPECT_TRUE(TimerService::unregisterTimer(&b));
    const auto entries = TimerService::getEntries();
    ASSERT_EQ(entries.size(), 2u) << "kept until the next tick";
    EXPECT_TRUE(entryOf(entries, &b)->removed);
    tick(2, 15);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(entriesSeen, 1u) << "swept before anybody was called";
}

// The middle one of three clients is destroyed while the list is being walked. Its entry is only
// marked, so the walk has to check the mark before using the client pointer, and the third client
// is still reached in the same tick.
TEST_F(ClockTest, ClientUnregisteredDuringATickIsNeverCalledAgain)
{
    std::vector<std::string> log;
    Client a("A", &log), c("C", &log);
    auto b = std::make_unique<Client>("B", &log);
    TimerService::registerTimer(&a, 15, false);
    TimerService::registerTimer(b.get(), 15, false);
    TimerService::registerTimer(&c, 15, false);
    // A removes B during the walk; B is destroyed before the next tick.
    a.action = [&] {
        // The action runs on every tick, but only the first still finds a client to remove.
        if (b) {
            TimerService::unregisterTimer(b.get());
            b.reset();
        }
    };
    tick(3, 15);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "A", "C", "A", "C"}));
}

TEST_F(ClockTest, ClientThatLeavesInItsOwnCallbackIsNotTouchedAfterwards)
{
    std::vector<std::string> log;
    Client a("A", &log);
    auto b = std::make_unique<Client>("B", &log);
    TimerService::registerTimer(&a, 15, false);
    TimerService::registerTimer(b.get(), 15, false);
    b->action = [&] { b.reset(); }; // the destructor unregisters; nothing may write to it after this
    tick(3, 15);
    // The first tick logs A and B; the other two log A alone.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A", "A"}));
}

// A sole entry isn't left for a later sweep: the entry and the platform timer both go within the
// unregister call.
TEST_F(ClockTest, OnlyEntryGoesAtOnceWithItsTimer)
{
    Client a("A");
    TimerService::registerTimer(&a, 20, false);
    const uint32_t id = TimerService::getTimerId();
    TimerService::unregisterTimer(&a);
    EXPECT_EQ(TimerService::getTimerId(), 0u);
    EXPECT_FALSE(plat_timer_running(id));
    EXPECT_TRUE(TimerService::getEntries().empty());

    // With no timer running the only entry is erased all the same.
    TimerService::registerTimer(&a, 20, false);
    // With false the timer stops but the list stays, which gives an entry without a running timer.
    TimerService::stop(false);
    TimerService::unregisterTimer(&a);
    EXPECT_TRUE(TimerService::getEntries().empty());
    tick(3, 20);
    EXPECT_TRUE(a.elapsed.empty());
}

TEST_F(ClockTest, RefusedRegistrations)
{
    Client a("A");
    for (const int interval : {0, -15}) {
        // An immediate call is asked for as well, so the empty elapsed list below shows that the
        // interval is checked before the client is called.
        EXPECT_FALSE(TimerService::registerTimer(&a, interval, true));
        EXPECT_TRUE(TimerService::getEntries().empty());
        EXPECT_EQ(TimerService::getTimerId(), 0u);
    }
    EXPECT_FALSE(TimerService::registerTimer(nullptr, 15, true));
    EXPECT_TRUE(a.elapsed.empty());
    EXPECT_TRUE(TimerService::unregisterTimer(nullptr));
}

TEST_F(ClockTest, TimerKeepsRunningAfterTheSweepAndASmallerClientIsCalledEveryTick)
{
    Client a("A"), b("B"), c("C");
    TimerService::registerTimer(&a, 15, false);
    TimerService::registerTimer(&b, 30, false);
    TimerService::unregisterTimer(&a);
    // Two entries are still in the list at this point, the first merely marked, so the shortcut
    // for a sole entry doesn't apply and the timer isn't stopped.
    TimerService::unregisterTimer(&b);
    tick(1, 15);
    EXPECT_TRUE(TimerService::getEntries().empty());
    EXPECT_NE(TimerService::getTimerId(), 0u) << "the timer runs on with nothing to call";
    // 10 / 15 is 0 in whole numbers. The running timer keeps its 15 ms, so this client is called
    // every 15 ms, later than it asked.
    TimerService::registerTimer(&c, 10, false);
    EXPECT_EQ(TimerService::getBaseInterval(), 15);
    EXPECT_EQ(TimerService::getEntries()[0].reload, 0);
    tick(3, 15);
    EXPECT_EQ(c.elapsed.size(), 3u) << "a reload of 0 calls on every tick";
}

TEST_F(ClockTest, NestedTickAndStopFromACallback)
{
    Client a("A"), b("B");
    TimerService::registerTimer(&a, 15, false);
    TimerService::registerTimer(&b, 15, false);
    // If the inner tick walked the list too, it would call this client again and recurse without
    // end.
    a.action = [] { TimerService::onTimer(); }; // a tick reached from inside a tick does nothing
    tick(1, 15);
    EXPECT_EQ(a.elapsed.size(), 1u);
    EXPECT_EQ(b.elapsed.size(), 1u);
    // The list is emptied while it is being walked, so the second client, next in line, must not
    // be reached.
    a.action = [] { TimerService::stop(true); };
    tick(1, 15);
    EXPECT_EQ(b.elapsed.size(), 1u) << "the walk ends with the list";
    EXPECT_EQ(TimerService::getTimerId(), 0u);
}
