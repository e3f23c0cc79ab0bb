// The progress line: its text, and how often it is rewritten, on a clock the test steps.
#include "host/render/CProgressLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ProgressLine, TellsTheShareTheTimeAndTheSpeed)
{
    const struct {
        int64_t frames;
        int64_t total;
        double elapsed;
        const char* text;
    } cases[] = {
        {0, 1000, 0.0, "rendering:   0 %   0:00 elapsed"},
        {441000, 882000, 2.0, "rendering:  50 %   0:02 elapsed   5.0x real time"},
        {882000, 882000, 125.5, "rendering: 100 %   2:05 elapsed   0.2x real time"},
        {44100 * 3723, -1, 3725.0, "rendering: 1:02:03 of audio   1:02:05 elapsed   1.0x real time"},
        {44100, -1, 0.01, "rendering: 0:01 of audio   0:00 elapsed   100.0x real time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Host::CProgressLine::text(c.frames, c.total, 44100.0, c.elapsed), c.text);
}

// Rewritten in place at most every quarter of a second, and always at the end, which ends the line.
TEST(ProgressLine, RewritesItselfInPlaceWhenDue)
{
    double now = 100.0;
    std::ostringstream out;
    Host::CProgressLine line(out, 1000.0, [&] { return now; });
    line.update(0, 4000);
    now += 0.1;
    line.update(100, 4000); // not due
    now += 0.2;
    line.update(1000, 4000);
    now += 0.3;
    line.finish(4000, 4000);
    EXPECT_EQ(out.str(), "\rrendering:   0 %   0:00 elapsed"
                         "\rrendering:  25 %   0:00 elapsed   3.3x real time"
                         "\rrendering: 100 %   0:00 elapsed   6.7x real time\n");
}

} // namespace
