// A host that sets the split frequencies from two threads at once (its GUI thread and its audio thread's automation),
// straight on the effect's properties, and the editor moving a split while a host value comes (run under
// ThreadSanitizer too): round after round at the same moment, and at the moments of a placing where a value that
// comes from another thread is left to the thread that places, each met on purpose by holding that thread there.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/engine/HeldAt.h"
#include "tests/support/Concurrently.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 3000;

// A frequency between lo and hi for round r, a different one each round.
float roundFrequency(int r, float lo, float hi, double step)
{
    const double share = std::fmod(0.5 + step * r, 1.0);
    return static_cast<float>(lo * std::pow(hi / lo, share));
}
float lowOf(int r)
{
    return roundFrequency(r, 60.0f, 500.0f, 0.618034);
}
float highOf(int r)
{
    return roundFrequency(r, 1100.0f, 12000.0f, 0.414214);
}

// The effect's three split properties, low to high.
struct Splits {
    std::unique_ptr<CMBCPlugin> effect = std::make_unique<CMBCPlugin>(nullptr);
    Norix::CProperty* split[3] = {effect->getParameterById(MBCParam::kLowSplit),
                                  effect->getParameterById(MBCParam::kMidSplit),
                                  effect->getParameterById(MBCParam::kHighSplit)};

    // A host's value of split i, as it sends it.
    void host(int i, float hz) { split[i]->setNormalizedValue(static_cast<float>(split[i]->toNormalized(hz))); }
    // The editor's value of split i (a drag, a readout).
    void editor(int i, float hz) { split[i]->setValue(hz); }
    // Whether split i holds hz; a failure (the first few described) when not.
    bool holds(int i, float hz, int r, int& failures)
    {
        const float got = split[i]->getValue();
        if (std::fabs(got - hz) <= 1e-5f * hz)
            return true;
        if (++failures <= 5)
            ADD_FAILURE() << "round " << r << ": split " << i << " holds " << got << " Hz, not " << hz << " Hz";
        return false;
    }
};

} // namespace

// Round after round, one thread sets the low split and another the high split at the same moment, to values that
// keep the spacing with the mid split: every round ends with both where the host sent them, whichever thread
// placed them, and the mid split where it was.
TEST(ConcurrentHostSplits, TwoThreadsSettingTwoSplitsAtOnceLoseNoValue)
{
    Splits s;
    ASSERT_EQ(s.split[1]->getValue(), 744.0f);
    int failures = 0;
    TestSupport::runRoundsAtOnce(
        kRounds, [&](int r) { s.host(0, lowOf(r)); }, [&](int r) { s.host(2, highOf(r)); },
        [&](int r) {
            s.holds(0, lowOf(r), r, failures);
            s.holds(1, 744.0f, r, failures);
            s.holds(2, highOf(r), r, failures);
        });
    EXPECT_EQ(failures, 0) << "values lost in " << kRounds << " rounds";
    for (Norix::CProperty* p : s.split)
        EXPECT_TRUE(p->getValue() >= p->getMin() && p->getValue() <= p->getMax()) << "outside its range";
}

// A VST 3 host's values all come on the audio thread, while the editor on the UI thread moves another split: round
// after round, the host's split ends where the host sent it and the editor's where the editor set it, whichever
// thread places them, the mid split stays, and the splits keep the spacing. Both ways round: the host's low split
// with the editor's high split, and the editor's low split with the host's high split.
TEST(ConcurrentHostSplits, NeitherAHostValueNorAnEditorValueIsLostToTheOtherAtOnce)
{
    for (const bool hostLow : {true, false}) {
        SCOPED_TRACE(hostLow ? "the host's low split, the editor's high split"
                             : "the editor's low split, the host's high split");
        Splits s;
        int failures = 0;
        TestSupport::runRoundsAtOnce(
            kRounds, [&](int r) { hostLow ? s.host(0, lowOf(r)) : s.editor(0, lowOf(r)); },
            [&](int r) { hostLow ? s.editor(2, highOf(r)) : s.host(2, highOf(r)); },
            [&](int r) {
                s.holds(0, lowOf(r), r, failures);
                s.holds(1, 744.0f, r, failures);
                s.holds(2, highOf(r), r, failures);
                const float f[3] = {s.split[0]->getValue(), s.split[1]->getValue(), s.split[2]->getValue()};
                if (!(f[1] >= 1.3333f * f[0] && f[2] >= 1.3333f * f[1]) && ++failures <= 5)
                    ADD_FAILURE() << "round " << r << ": " << f[0] << " / " << f[1] << " / " << f[2]
                                  << " Hz break the spacing";
            });
        EXPECT_EQ(failures, 0) << "values lost in " << kRounds << " rounds";
    }
}

using Step = DSP::CBandSplitter::PlacingStep;
using EffectTest::HeldAtStep;

// A value that comes while another thread places the splits is left to that thread: whether it comes as that
// thread lets the placing go (which then looks again), or while it places what it read before the value came (which
// then places again); and whether the values are the host's or the editor's. Each ends where it was given, and the
// mid split stays.
TEST(ConcurrentHostSplits, AValueLeftToThePlacingThreadIsPlacedByIt)
{
    struct Case {
        const char* what;
        Step at;
        bool heldIsHost, otherIsHost;
    };
    const Case cases[] = {
        {"a host value as the placing thread lets go", Step::kLettingGo, true, true},
        {"an editor value as the placing thread lets go", Step::kLettingGo, true, false},
        {"an editor value while a host value is placed", Step::kPlacing, true, false},
        {"a host value while an editor value is placed", Step::kPlacing, false, true},
        {"a host value while a host value is placed", Step::kPlacing, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Splits s;
        HeldAtStep held(*s.effect, c.at);
        held.run([&] { c.heldIsHost ? s.host(0, 200.0f) : s.editor(0, 200.0f); },
                 [&] { c.otherIsHost ? s.host(2, 5000.0f) : s.editor(2, 5000.0f); });
        int failures = 0;
        s.holds(0, 200.0f, 0, failures);
        s.holds(1, 744.0f, 0, failures);
        s.holds(2, 5000.0f, 0, failures);
    }
}

// A limits update (the band count given again, from the editor's menu) that runs on another thread while a value is
// on its way in, stored and not yet posted, leaves that value to be placed: the values as they stand are the wishes
// from then on, but not in place of a wish that came meanwhile.
TEST(ConcurrentHostSplits, ALimitsUpdateLeavesAValueOnItsWayIn)
{
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "a host value" : "an editor value");
        Splits s;
        Norix::CProperty* bands = s.effect->getParameterById(MBCParam::kBandCount);
        HeldAtStep held(*s.effect, Step::kWishStored);
        held.run([&] { host ? s.host(0, 200.0f) : s.editor(0, 200.0f); }, [&] { bands->setValue(4.0f); });
        int failures = 0;
        s.holds(0, 200.0f, 0, failures);
        s.holds(1, 744.0f, 0, failures);
        s.holds(2, 4027.0f, 0, failures);
    }
}

namespace {

// Holds a thread's placing after it read the wishes and before it placed them, until a reading of what the splitter
// remembers has been made on another thread (or ten seconds have passed).
class HeldUntilRead {
public:
    explicit HeldUntilRead(CMBCPlugin& effect) : splitter_(effect.getSplitterLeft())
    {
        splitter_.setStepHook(&HeldUntilRead::reached, this);
    }
    ~HeldUntilRead() { splitter_.setStepHook(nullptr, nullptr); }

    // Runs held() on a thread of its own and, once its placing is held, reading() on this one.
    void run(const std::function<void()>& held, const std::function<void()>& reading)
    {
        std::thread placing([&] {
            holder_.store(std::this_thread::get_id());
            held();
        });
        while (!holding_.load())
            std::this_thread::yield();
        reading();
        placing.join();
        EXPECT_TRUE(read_.load()) << "no reading was made while the placing was held";
    }

private:
    static void reached(void* context, Step step) noexcept
    {
        auto* self = static_cast<HeldUntilRead*>(context);
        if (step == Step::kCaptured) {
            self->read_.store(true);
            return;
        }
        if (step != Step::kPlacing || std::this_thread::get_id() != self->holder_.load() ||
            self->holding_.exchange(true))
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!self->read_.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }

    DSP::CBandSplitter& splitter_;
    std::atomic<std::thread::id> holder_{};
    std::atomic<bool> holding_{false}, read_{false};
};

} // namespace

// A host saves its session on one thread while its automation on another sends the low split up past the mid split
// (held after it read the wishes and before it placed them, until the save has read what the splits remember): the
// state holds the splits of one moment, read again once the placing is done. The effect that loads it stands where
// the saved one does, and both bring the mid split back to the host's 500 Hz when the low split comes down again.
TEST(ConcurrentHostSplits, AStateSavedWhileTheSplitsArePlacedHoldsOneMomentOfThem)
{
    Splits s;
    s.host(0, 230.0f);
    s.host(1, 500.0f);
    std::vector<uint8_t> state;
    {
        HeldUntilRead held(*s.effect);
        held.run([&] { s.host(0, 1847.0f); }, [&] { state = EffectTest::hostState(*s.effect); });
    }
    ASSERT_FALSE(state.empty());
    Splits loaded;
    loaded.effect->setChunk(state.data(), static_cast<int>(state.size()));
    int failures = 0;
    s.holds(0, 1847.0f, 0, failures);
    s.holds(1, 1847.0f * 4.0f / 3.0f, 0, failures);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.split[i]->getValue(), s.split[i]->getValue()) << "split " << i;
    s.host(0, 230.0f);
    loaded.host(0, 230.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded.split[i]->getValue(), s.split[i]->getValue()) << "split " << i;
    s.holds(1, 500.0f, 1, failures);
    EXPECT_EQ(failures, 0);
}

namespace {

using Moment = std::array<float, 3>;

Moment splitsOf(const Splits& s)
{
    return {s.split[0]->getValue(), s.split[1]->getValue(), s.split[2]->getValue()};
}

// Where the splits stand by the chunk's record of their wishes; none when the chunk has no such record.
std::optional<Moment> wishesStood(const std::vector<uint8_t>& chunkBytes)
{
    Norix::CPresetChunk chunk;
    chunk.setIdent("OXR-MBC-Preset");
    void* data = nullptr;
    int size = 0;
    if (chunk.load(chunkBytes.data(), static_cast<int>(chunkBytes.size())) == Norix::CPresetChunk::kLoadOk)
        size = chunk.findChunk("SplitWishes", &data);
    DSP::SplitWishes wishes;
    if (data == nullptr || wishes.read(data, size) != DSP::SplitWishes::ReadResult::kRead)
        return std::nullopt;
    return Moment{wishes.stood[0], wishes.stood[1], wishes.stood[2]};
}

// The hosts' whole state, or a whole preset of the editor's.
std::vector<uint8_t> saveWhole(CMBCPlugin& effect, bool preset)
{
    return preset ? EffectTest::presetChunk(effect, CMBCPlugin::kChunkWholePreset, -1) : EffectTest::hostState(effect);
}
void loadWhole(CMBCPlugin& effect, const std::vector<uint8_t>& chunk, bool preset)
{
    if (!preset) {
        effect.setChunk(chunk.data(), static_cast<int>(chunk.size()));
        return;
    }
    EXPECT_TRUE(effect.setChunkFor(-1, chunk.data(), static_cast<int>(chunk.size())));
}

} // namespace

// A host saves its session (or the editor a whole preset) while its automation on another thread sends the low split
// from 230 Hz up past the mid split to 1847 Hz, the whole move made while the save is held at a point: in its reading
// of what the splits remember, which then reads again (the chunk is of the moment after the move), or after that
// reading, just before the first record that holds the split values (the chunk is of the moment before the move).
// Every record holds the splits of that one moment: the effect that loads the chunk stands where the saved one stood
// then, and where the chunk's own record of the wishes (when it has one) says; a reader that knows only the split
// values (an earlier version, which skips that record) loads the same splits; and the effect that loads the chunk
// writes the same bytes again.
TEST(ConcurrentHostSplits, EveryRecordOfAStateSavedWhileASplitMovesHoldsTheSameMoment)
{
    struct Case {
        const char* what;
        bool inTheReading; // held in the splitter's reading, else before the record "Multiband"
        bool preset;
    };
    const Case cases[] = {
        {"a state, the move made in the reading", true, false},
        {"a state, the move made before the first record", false, false},
        {"a whole preset, the move made before the first record", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Splits s;
        s.host(0, 230.0f);
        s.host(1, 500.0f);
        const Moment before = splitsOf(s);
        std::vector<uint8_t> chunk;
        {
            std::unique_ptr<EffectTest::HeldAt> held;
            if (c.inTheReading)
                held = std::make_unique<HeldAtStep>(*s.effect, Step::kCaptured);
            else
                held = std::make_unique<EffectTest::HeldAtRecord>(*s.effect, "Multiband");
            held->run([&] { chunk = saveWhole(*s.effect, c.preset); }, [&] { s.host(0, 1847.0f); });
        }
        ASSERT_FALSE(chunk.empty());
        const Moment after = splitsOf(s);
        ASSERT_GT(after[0], before[1]) << "the low split moved past the mid split";
        ASSERT_GT(after[1], after[0]) << "and pushed it";
        const Moment saved = c.inTheReading ? after : before;
        if (const std::optional<Moment> stood = wishesStood(chunk)) {
            EXPECT_EQ(*stood, saved) << "the record of the wishes";
        }

        Splits loaded;
        loadWhole(*loaded.effect, chunk, c.preset);
        EXPECT_EQ(splitsOf(loaded), saved) << "the loaded effect";
        EXPECT_EQ(saveWhole(*loaded.effect, c.preset), chunk) << "saved again";

        const std::vector<uint8_t> valuesAlone = EffectTest::rebuild(chunk, [](EffectTest::Entries& e) {
            std::erase_if(e, [](const auto& entry) { return entry.first == "SplitWishes"; });
        });
        Splits older;
        loadWhole(*older.effect, valuesAlone, c.preset);
        EXPECT_EQ(splitsOf(older), saved) << "a reader of the values alone";
    }
}
