// The open editor's idle tick allocates nothing on the UI thread: with the effect playing a changing signal into
// every view (scopes with their glow, spectra, meters), the timers' pump and the windows' paint of 100 ticks make
// no heap allocation once the views have drawn at their size.
#include "support/alloc/AllocationCounter.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/testhost/TestHost.h"

#include <cmath>

using namespace EditorTest;

namespace {

class EditorTickAllocationTest : public EditorWindowFixture {
protected:
    // 25 ms of a tone whose level and pitch wander, through the effect in host blocks of 300 frames.
    void playTick(TestHost::Driver& host)
    {
        for (int block = 0; block < 4; ++block) {
            for (int i = 0; i < 300; ++i, ++sample) {
                const double t = static_cast<double>(sample) / 48000.0;
                const double level = 0.05 + 0.6 * (0.5 + 0.5 * std::sin(2.0 * 3.14159265358979 * 0.7 * t));
                const float x =
                    static_cast<float>(level * std::sin(2.0 * 3.14159265358979 * (220.0 + 180.0 * t) * t));
                host.input(0)[i] = x;
                host.input(1)[i] = 0.8f * x;
            }
            host.processBlock(300);
        }
    }

    long sample = 0;
};

} // namespace

TEST_F(EditorTickAllocationTest, HundredTicksOfAnOpenFedEditorAllocateNothing)
{
    TestHost::Driver host(*effect, 48000.0, 300);
    host.setPlaying(true);
    // A second of ticks: every view has drawn at its size and the buffers of the drawing have grown.
    for (int t = 0; t < 40; ++t) {
        playTick(host);
        pump();
    }
    size_t allocations = 0;
    for (int t = 0; t < 100; ++t) {
        playTick(host);
        AllocationCounter counter;
        pump();
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}
