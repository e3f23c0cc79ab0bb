// Meetings of two threads made certain: the thread that runs held() is held at a point of the effect's work (a step
// of the main splitter's placing, a record of a chunk about to be written), the first time it gets there, while
// another thread runs other() to its end; then it is let go. So the moment two threads meet by chance is met every
// time.
#pragma once

#include "engine/crossover/CBandSplitter.h"
#include "engine/effect/CMBCPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace EffectTest {

class HeldAt {
public:
    HeldAt(const HeldAt&) = delete;
    HeldAt& operator=(const HeldAt&) = delete;
    virtual ~HeldAt() = default;

    // False (a failure) when held() never got to the point (other() then ran after it).
    bool run(const std::function<void()>& held, const std::function<void()>& other)
    {
        holder_ = std::this_thread::get_id();
        std::thread second([&] {
            while (!go_.load())
                std::this_thread::yield();
            other();
            done_.store(true);
        });
        held();
        const bool met = fired_.load();
        go_.store(true);
        second.join();
        EXPECT_TRUE(met) << "the held thread never got to " << point_;
        return met;
    }

protected:
    explicit HeldAt(std::string point) : point_(std::move(point)) {}

    // A point the effect's work got to, on whatever thread: the point this holds at (here) holds the thread that
    // runs held(), the first time.
    void reached(bool here) noexcept
    {
        if (!here || std::this_thread::get_id() != holder_ || fired_.exchange(true))
            return;
        go_.store(true);
        while (!done_.load())
            std::this_thread::yield();
    }

private:
    const std::string point_;
    std::thread::id holder_;
    std::atomic<bool> fired_{false}, go_{false}, done_{false};
};

// Held at a step of the main splitter's placing (or of its reading of the wishes).
class HeldAtStep : public HeldAt {
public:
    using Step = DSP::CBandSplitter::PlacingStep;
    HeldAtStep(CMBCPlugin& effect, Step at)
        : HeldAt("the splitter's step"), splitter_(effect.getSplitterLeft()), at_(at)
    {
        splitter_.setStepHook(&HeldAtStep::stepped, this);
    }
    ~HeldAtStep() override { splitter_.setStepHook(nullptr, nullptr); }

private:
    static void stepped(void* context, Step step) noexcept
    {
        auto* self = static_cast<HeldAtStep*>(context);
        self->reached(step == self->at_);
    }

    DSP::CBandSplitter& splitter_;
    const Step at_;
};

// Held just before the effect writes the parameter record of that name into a chunk (after it read the values).
class HeldAtRecord : public HeldAt {
public:
    HeldAtRecord(CMBCPlugin& effect, std::string record)
        : HeldAt("the record \"" + record + "\""), effect_(effect), record_(std::move(record))
    {
        effect_.setRecordHook(&HeldAtRecord::writing, this);
    }
    ~HeldAtRecord() override { effect_.setRecordHook(nullptr, nullptr); }

private:
    static void writing(void* context, const char* record) noexcept
    {
        auto* self = static_cast<HeldAtRecord*>(context);
        self->reached(self->record_ == record);
    }

    CMBCPlugin& effect_;
    const std::string record_;
};

} // namespace EffectTest
