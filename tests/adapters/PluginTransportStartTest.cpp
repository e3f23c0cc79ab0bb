// The host's transport starting or stopping while audio runs loses and changes nothing, through the built library
// as a VST 2.4 host and a VST 3 host drive it. The host plays audio from its first sample in cycles of 512 or 1024
// frames at 44.1 or 48 kHz and starts its transport the ways real hosts do: at the start of a cycle; inside one,
// cutting the cycle where it starts (as Ardour does when the latency's pre-roll ends, its transport stopped
// through the pre-roll); at the start of a cycle into a pre-roll, at a play position off the stream's cycle grid
// and with the song start inside the cycle. It also stops while audio runs and starts again elsewhere, and suspends
// and resumes the plug-in with the transport stopped. With the init preset the pattern modulation does nothing, so
// each output is the output of the same host reporting no transport at all: nothing lost, no silent run.
#include "tests/adapters/PluginInstances.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using PluginTest::Format;
using PluginTest::Transport;

// A stretch of the host's timeline: frames of stream with the transport stopped, or playing from a position (in
// samples, at the stretch's first frame; it runs on with the stream). Stopped, the host reports the position
// where it will start. A stretch that begins inside a host's cycle cuts the cycle there.
struct Stretch {
    long frames;
    bool playing;
    double position = 0.0;
};

// The host's timeline for a cycle length and the plug-in's latency; the last stretch runs to the end.
struct Case {
    const char* what;
    std::vector<Stretch> (*timeline)(int cycle, int latency);
    bool resumeAfterFirst = false; // the host suspends and resumes the plug-in after the first stretch
};

constexpr double kLength = 0.25; // seconds rendered
constexpr float kSilent = 1e-5f;  // -100 dBFS: the signal never stays below it for long
constexpr int kLongestQuiet = 8;  // samples the program signal may stay below it

const Case kCases[] = {
    {"a start on a cycle's edge at the song start",
     [](int cycle, int) { return std::vector<Stretch>{{4L * cycle, false}, {0, true, 0.0}}; }},
    {"a start inside a cycle, cut where the latency's pre-roll ends",
     [](int, int latency) { return std::vector<Stretch>{{latency, false}, {0, true, 0.0}}; }},
    {"a start into a pre-roll whose song start falls inside the cycle",
     [](int cycle, int) { return std::vector<Stretch>{{4L * cycle, false}, {0, true, -2.0 * cycle - cycle / 3}}; }},
    {"a stop while audio runs inside a cycle, then a start again at another position",
     [](int cycle, int) {
         return std::vector<Stretch>{{2L * cycle, false}, {3L * cycle + 100, true, 0.0}, {2L * cycle, false},
                                     {0, true, 48000.0}};
     }},
    {"a start after the plug-in was suspended and resumed with the transport stopped",
     [](int cycle, int) { return std::vector<Stretch>{{2L * cycle, false}, {2L * cycle, false}, {0, true, 0.0}}; },
     true},
};

// kLength seconds of the program signal from its first sample through a new instance, in cycles of `cycle`
// frames, each cut where a stretch begins, with the transport the stretches give; or (withTransport false) in
// whole cycles, the host reporting no transport at all. The host suspends and resumes the plug-in where the case
// says, in both. The output: left, then right; empty when the instance could not be made.
std::vector<float> render(Format f, double rate, int cycle, const Case& c, bool withTransport, int* latency)
{
    std::unique_ptr<PluginTest::Instance> instance = PluginTest::open(f, rate, cycle);
    if (instance == nullptr)
        return {};
    *latency = instance->latency();
    std::vector<Stretch> stretches = c.timeline(cycle, *latency);
    std::vector<long> starts; // where each stretch begins in the stream
    long begins = 0;
    for (const Stretch& s : stretches) {
        starts.push_back(begins);
        begins += s.frames;
    }
    for (size_t k = stretches.size() - 1; k-- > 0;)
        if (!stretches[k].playing)
            stretches[k].position = stretches[k + 1].position; // the cursor, waiting
    const long total = static_cast<long>(kLength * rate);

    std::vector<float> out[2];
    std::vector<float> left(static_cast<size_t>(cycle)), right(static_cast<size_t>(cycle));
    size_t at = 0; // the stretch the stream is in
    for (long n = 0; n < total;) {
        while (at + 1 < stretches.size() && n >= starts[at + 1])
            ++at;
        if (c.resumeAfterFirst && n == starts[1]) {
            instance->suspend();
            instance->resume();
        }
        long end = std::min(total, (n / cycle + 1) * cycle);
        if (withTransport && at + 1 < stretches.size())
            end = std::min(end, starts[at + 1]);
        const int frames = static_cast<int>(end - n);
        for (int i = 0; i < frames; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = TestSupport::programSignal(n + i, rate);
        const Stretch& s = stretches[at];
        Transport transport;
        transport.given = withTransport;
        transport.playing = s.playing;
        transport.samplePos = s.playing ? s.position + static_cast<double>(n - starts[at]) : s.position;
        instance->process(left.data(), right.data(), frames, out, transport);
        n = end;
    }
    out[0].insert(out[0].end(), out[1].begin(), out[1].end());
    return out[0];
}

} // namespace

// Without the gains of the rested pattern in the pattern's delay, the first 7.5 ms of gains after a start were
// what the delay held from before (nothing, for a new instance or one resumed): 330 samples at 44.1 kHz and 360 at
// 48 kHz went silent a little after each start.
TEST(PluginTransportStart, AStartOrAStopWhileAudioRunsLosesAndChangesNothing)
{
    const PluginTest::LoadedLibraries loaded;
    for (Format f : {Format::Vst2, Format::Vst3})
        for (double rate : {44100.0, 48000.0})
            for (int cycle : {512, 1024}) {
                std::map<bool, std::vector<float>> references; // by whether the host resumes the plug-in
                for (const Case& c : kCases) {
                    SCOPED_TRACE(std::string(PluginTest::name(f)) + ", " + std::to_string(static_cast<int>(rate)) +
                                 " Hz, cycles of " + std::to_string(cycle) + ": " + c.what);
                    int latency = 0;
                    if (references[c.resumeAfterFirst].empty())
                        references[c.resumeAfterFirst] = render(f, rate, cycle, c, false, &latency);
                    const std::vector<float>& reference = references[c.resumeAfterFirst];
                    const std::vector<float> out = render(f, rate, cycle, c, true, &latency);
                    ASSERT_FALSE(out.empty());
                    ASSERT_EQ(out.size(), reference.size());
                    const long half = static_cast<long>(out.size() / 2);
                    // Where the audio reaches the output: from one latency after the stream's start, and after a
                    // resume (which clears what is on its way) from one latency after it.
                    const long resumed = c.resumeAfterFirst ? c.timeline(cycle, latency)[0].frames : half;
                    for (const auto& [x, run] : {std::pair{&reference, "the run without transport"},
                                                 std::pair{&out, "the run with transport"}})
                        for (long ch = 0; ch < 2; ++ch) {
                            const std::vector<float> channel(x->begin() + ch * half, x->begin() + (ch + 1) * half);
                            for (const auto& [from, to] : {std::pair<long, long>{latency, resumed},
                                                           std::pair<long, long>{resumed + latency, half}})
                                EXPECT_LE(TestSupport::longestSilentRun(channel, static_cast<size_t>(from),
                                                                        static_cast<size_t>(to), kSilent),
                                          kLongestQuiet)
                                    << run << ", channel " << ch << ", samples " << from << " to " << to;
                        }
                    EXPECT_LT(TestSupport::differenceDb(out, reference, 0, half), -100.0);
                }
            }
}
