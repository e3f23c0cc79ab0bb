// The output fade around changes of the signal path: silent exactly over the scheduled samples, smooth on both
// sides, independent of how the stream is cut into blocks.
#include "engine/effect/CStructureFade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The gain the fade applies to each of `length` samples of a constant 1.0, processed in the given blocks; windows
// are scheduled before the block that starts at their first element.
std::vector<float> gains(int length, const std::vector<int>& blocks,
                         const std::vector<std::pair<long, std::pair<long, long>>>& schedule)
{
    CStructureFade fade;
    fade.setLengths(100, 200);
    std::vector<float> left(length, 1.0f), right(length, 1.0f);
    size_t next = 0;
    int done = 0;
    for (size_t k = 0; done < length; ++k) {
        while (next < schedule.size() && schedule[next].first <= done) {
            fade.schedule(schedule[next].second.first, schedule[next].second.second);
            ++next;
        }
        const int n = std::min(blocks[k % blocks.size()], length - done);
        fade.process(left.data() + done, right.data() + done, n, done);
        done += n;
    }
    EXPECT_EQ(left, right);
    return left;
}

float largestStep(const std::vector<float>& g)
{
    float m = 0.0f;
    for (size_t i = 1; i < g.size(); ++i)
        m = std::max(m, std::fabs(g[i] - g[i - 1]));
    return m;
}

} // namespace

TEST(StructureFade, SilentOverItsWindowAndSmoothAroundIt)
{
    // Window 1000..1010 scheduled at sample 500: fade-out over 900..999, silence, fade-in over 1011..1210.
    const std::vector<float> g = gains(2000, {64}, {{500, {1000, 1010}}});
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ(g[i], 1.0f) << i;
    for (int i = 1000; i <= 1010; ++i)
        ASSERT_EQ(g[i], 0.0f) << i;
    for (int i = 1211; i < 2000; ++i)
        ASSERT_EQ(g[i], 1.0f) << i;
    for (int i = 901; i < 1000; ++i)
        ASSERT_LT(g[i], g[i - 1]) << i;
    for (int i = 1012; i <= 1210; ++i)
        ASSERT_GT(g[i], g[i - 1]) << i;
    EXPECT_LT(largestStep(g), 1.875f / 100.0f + 1e-4f);
    // However the stream is cut.
    EXPECT_EQ(gains(2000, {1, 7, 300, 33}, {{500, {1000, 1010}}}), g);
}

TEST(StructureFade, NearbyWindowsShareTheirDipWithoutAJump)
{
    // The second window comes while the fade-in after the first is under way: the gain turns back down in time.
    const std::vector<float> g = gains(3000, {32}, {{0, {1000, 1000}}, {1100, {1250, 1260}}});
    EXPECT_EQ(g[1000], 0.0f);
    EXPECT_EQ(g[1250], 0.0f);
    EXPECT_EQ(g[1260], 0.0f);
    EXPECT_LT(largestStep(g), 1.875f / 100.0f + 1e-4f);
    EXPECT_EQ(g[2999], 1.0f);
    // More windows than it keeps: the latest join the last one, still silent where they ask.
    std::vector<std::pair<long, std::pair<long, long>>> many;
    for (long k = 0; k < 12; ++k)
        many.push_back({0, {1000 + 10 * k, 1000 + 10 * k}});
    const std::vector<float> h = gains(2000, {100}, many);
    for (long k = 0; k < 12; ++k)
        EXPECT_EQ(h[static_cast<size_t>(1000 + 10 * k)], 0.0f) << k;
    EXPECT_EQ(h[1999], 1.0f);
}
