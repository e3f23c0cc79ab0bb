// The sample sheets meter-views-44100.png, meter-views-48000.png and meter-views-96000.png: the editor's background
// with the views that move with the audio at their places, fed three seconds of the same test signals at each
// rate the way the editor feeds them (every block to the scopes and the stereo meters, every 25 ms of audio to
// the band meters, clip lights and DPC marker). A second thread feeds them, as the audio thread does; it hands
// over to the UI thread every 100 ms of audio and waits while the UI draws, so each sheet comes out the same. Band 1
// shows its envelopes, band 2 its gain reduction, band 3 its DPC pattern, band 4 its envelopes in eco mode; the input
// meter is in bar style, the output meter in density style.
//
// Checks: the scopes show the same history at every rate (they count columns in the effect's rate), and no pixel
// outside the views' rectangles differs from the sheet drawn before any signal.
#include "editor/bands/CAHRDisplay.h"
#include "editor/common/EditorLayout.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "engine/dynamics/CDpcPattern.h"
#include "framework/CStereoBuffer.h"
#include "support/MeterViewsSupport.h"
#include "support/PngWriter.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/VestoEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ToolkitTest;
using namespace MeterTest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSeconds = 3.0;
constexpr int kBlock = 512;
constexpr int kBands = 4;

// The test signal of band b at time t (seconds): a tone in bursts that decay, each band at its own pitch, pace and
// loudness (band 1 clips), and the gain a compressor would apply to it.
struct BandSignal {
    double frequency;
    double period;   // seconds between bursts
    double decay;    // seconds
    double peak;

    double envelope(double t) const
    {
        const double phase = std::fmod(t, period);
        return peak * std::exp(-phase / decay);
    }
    float sample(double t) const { return static_cast<float>(envelope(t) * std::sin(2.0 * kPi * frequency * t)); }
    float gain(double t) const { return static_cast<float>(1.0 / (1.0 + 2.5 * envelope(t))); }
};

const BandSignal kBandSignals[kBands] = {
    {110.0, 0.75, 0.25, 1.2}, {440.0, 0.5, 0.12, 0.8}, {1500.0, 0.4, 0.08, 0.5}, {5000.0, 0.3, 0.05, 0.35}};

class MeterViewsSheet : public EditorFixture {
protected:
    void build(CFrame* frame)
    {
        using namespace EditorLayout;
        frame->setBackground(background.get());
        inputMeter = new CDualLEDVU(at(kInputMeter), at(kInputMeterLeft), at(kInputMeterRight), images.leftVu.get(),
                                    images.rightVu.get(), kLedVu.segments, kLedVu.pitch, kLedVu.firstOffset, kLedVu.spare);
        outputMeter = new CDualLEDVU(at(kOutputMeter), at(kOutputMeterLeft), at(kOutputMeterRight), images.leftVu.get(),
                                     images.rightVu.get(), kLedVu.segments, kLedVu.pitch, kLedVu.firstOffset,
                                     kLedVu.spare);
        outputMeter->onMouseDown(CViewPoint(760, 100), Vesto::kLButton | Vesto::kDoubleClick);
        add(frame, inputMeter);
        add(frame, outputMeter);

        for (int b = 0; b < kBands; ++b) {
            const double x = kBandColumnWidth * b;
            const double y = kBandPanel.top;
            levelMeters[b] = new Vesto_SimpleLED_VU(at(kLevelMeter, x, y), 2, 1, 4, 6, 6, images.level.get());
            compMeters[b] = new Vesto_SimpleLED_VU(at(kCompMeter, x, y), 1, 3, 4, 7, 5, images.comp.get());
            compMeters[b]->setRange(48.0f);
            compMeters[b]->setSmoothing(0.2f);
            limiterMeters[b] = new Vesto_SimpleLED_VU(at(kLimiterMeter, x, y), 1, 2, 5, 7, 7, images.limiter.get());
            limiterMeters[b]->setRange(12.0f);
            limiterMeters[b]->setSmoothing(0.2f);
            clips[b] = new Vesto_ClipLED(at(kClipLight, x, y), images.clip.get());
            add(frame, levelMeters[b]);
            add(frame, compMeters[b]);
            add(frame, limiterMeters[b]);
            add(frame, clips[b]);

            if (b == 2) {
                auto* back = new Vesto::CView(at(kScopeArea, x));
                back->setBackground(dpcBack.get());
                add(frame, back);
                CAHRDisplay::CInfo info;
                info.rect = at(kDpcPatternEditor, kScopeArea.left + x, kScopeArea.top);
                info.flipProperty = flip.get();
                info.pattern = &pattern;
                info.handleBitmap = images.handles.get();
                dpc = static_cast<CAHRDisplay*>(info.create());
                add(frame, dpc);
                continue;
            }
            Vesto_MultiScope::CInfo info;
            info.rect = at(kScope, kScopeArea.left + x, kScopeArea.top);
            info.zoomProperty = window.get();
            info.displayTypeProperty = b == 1 ? gainType.get() : envelopeType.get();
            info.ecoModeProperty = b == 3 ? ecoOn.get() : ecoOff.get();
            info.historyBitmap = images.scope.get();
            scopes[b] = static_cast<Vesto_MultiScope*>(info.create());
            add(frame, scopes[b]);
        }
    }

    void add(CFrame* frame, Vesto::CView* view)
    {
        frame->addView(view);
        viewRects.push_back(view->getViewSize());
    }

    // [audio thread, the test's feed] Feeds kSeconds of the signals at rate, letting the UI draw every 100 ms of audio.
    void feed(double rate)
    {
        const int total = static_cast<int>(kSeconds * rate);
        Norix::CStereoBuffer input, output;
        input.allocate(kBlock);
        output.allocate(kBlock);
        std::vector<float> a(kBlock), b(kBlock), g(kBlock);
        float bandPeaks[kBands] = {}, bandGains[kBands] = {1.0f, 1.0f, 1.0f, 1.0f};
        double sinceMeters = 0.0, sincePump = 0.0, clockMs = 0.0;
        int64_t steppedMs = 0;
        for (int start = 0; start < total; start += kBlock) {
            const int frames = std::min(kBlock, total - start);
            input.clear(0);
            output.clear(0);
            for (int band = 0; band < kBands; ++band) {
                const BandSignal& s = kBandSignals[band];
                for (int i = 0; i < frames; ++i) {
                    const double t = (start + i) / rate;
                    a[static_cast<size_t>(i)] = s.sample(t);
                    g[static_cast<size_t>(i)] = s.gain(t);
                    b[static_cast<size_t>(i)] = a[static_cast<size_t>(i)] * g[static_cast<size_t>(i)];
                    input.left()[i] += 0.5f * a[static_cast<size_t>(i)];
                    input.right()[i] += 0.45f * a[static_cast<size_t>(i)];
                    output.left()[i] += 0.5f * b[static_cast<size_t>(i)];
                    output.right()[i] += 0.45f * b[static_cast<size_t>(i)];
                    bandPeaks[band] = std::max(bandPeaks[band], std::fabs(a[static_cast<size_t>(i)]));
                    bandGains[band] = std::min(bandGains[band], g[static_cast<size_t>(i)]);
                }
                if (scopes[band] != nullptr) {
                    scopes[band]->pushSignals(a.data(), b.data(), frames);
                    scopes[band]->pushGain(g.data(), frames);
                    scopes[band]->setDirty(true);
                }
            }
            inputMeter->pushSamples(input, frames);
            outputMeter->pushSamples(output, frames);

            const double ms = frames * 1000.0 / rate;
            clockMs += ms;
            sinceMeters += ms;
            sincePump += ms;
            // The clock of the meters' holds and falls runs with the audio.
            const auto now = static_cast<int64_t>(clockMs);
            SteppedClock::advance(now - steppedMs);
            steppedMs = now;
            if (sinceMeters > 25.0) {
                sinceMeters = 0.0;
                for (int band = 0; band < kBands; ++band) {
                    const float peaks[2] = {bandPeaks[band], 0.9f * bandPeaks[band]};
                    levelMeters[band]->setValues(peaks, 2);
                    clips[band]->setLevels(peaks[0], peaks[1]);
                    compMeters[band]->setValues(&bandGains[band], 1);
                    const float limiterGain = std::min(1.0f, 0.25f + bandGains[band]);
                    limiterMeters[band]->setValues(&limiterGain, 1);
                    bandPeaks[band] = 0.0f;
                    bandGains[band] = 1.0f;
                }
                dpc->setPlayPosition(static_cast<float>(std::fmod(clockMs / 2000.0, 1.0)));
                dpc->setDirty(true);
            }
            if (sincePump >= 100.0) {
                sincePump = 0.0;
                handOver();
            }
        }
    }

    // [audio thread, the test's feed] Lets the UI thread draw once and waits until it has.
    void handOver()
    {
        turn.store(kUiTurn, std::memory_order_release);
        while (turn.load(std::memory_order_acquire) != kFeedTurn)
            std::this_thread::yield();
    }

    // [UI thread] Runs feed on a second thread, drawing whenever it hands over, and once more at the end.
    void feedFromAnotherThread(double rate)
    {
        turn.store(kFeedTurn);
        std::thread feeder([&] {
            feed(rate);
            turn.store(kDone, std::memory_order_release);
        });
        for (;;) {
            const int t = turn.load(std::memory_order_acquire);
            if (t == kDone)
                break;
            if (t != kUiTurn) {
                std::this_thread::yield();
                continue;
            }
            pumpUi(0);
            turn.store(kFeedTurn, std::memory_order_release);
        }
        feeder.join();
        pumpUi(0);
    }

    std::vector<uint32_t> surfaceCopy()
    {
        const PlatSurface& s = editor->window()->getSurface();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                pixels.push_back(*reinterpret_cast<const uint32_t*>(s.pixels + y * s.stride + 4 * x));
        return pixels;
    }

    // A part of the window surface magnified (nearest neighbour), to look at the details.
    void saveDetail(const CViewRect& r, int scale, const std::string& fileName)
    {
        const PlatSurface& s = editor->window()->getSurface();
        const int w = static_cast<int>(r.getWidth()) * scale, h = static_cast<int>(r.getHeight()) * scale;
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                memcpy(&pixels[(static_cast<size_t>(y) * w + x) * 4u],
                       s.pixels + (static_cast<int>(r.top) + y / scale) * s.stride +
                           4 * (static_cast<int>(r.left) + x / scale),
                       4);
        TestSupport::writePng(TestSupport::testOutputPath(fileName), pixels.data(), static_cast<unsigned>(w),
                              static_cast<unsigned>(h), w * 4, false);
    }

    bool insideAView(int x, int y) const
    {
        for (const CViewRect& r : viewRects)
            if (r.pointInside(CViewPoint(x, y)))
                return true;
        return false;
    }

    BitmapRef background = archiveBitmap("MBCBackground.png");
    MeterImages images;
    BitmapRef dpcBack = archiveBitmap("DPC Back.png");
    std::unique_ptr<Norix::CProperty> window = makeProperty(10.0f, 50000.0f, 2300.0f);
    std::unique_ptr<Norix::CProperty> envelopeType = makeProperty(0.0f, 3.0f, 0.0f);
    std::unique_ptr<Norix::CProperty> gainType = makeProperty(0.0f, 3.0f, 1.0f);
    std::unique_ptr<Norix::CProperty> ecoOff = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    std::unique_ptr<Norix::CProperty> ecoOn = makeProperty(0.0f, 1.0f, 1.0f, Norix::CProperty::kTypeOnOff);
    std::unique_ptr<Norix::CProperty> flip = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    DSP::CDpcPattern pattern;

    CDualLEDVU* inputMeter = nullptr;
    CDualLEDVU* outputMeter = nullptr;
    Vesto_SimpleLED_VU* levelMeters[kBands] = {};
    Vesto_SimpleLED_VU* compMeters[kBands] = {};
    Vesto_SimpleLED_VU* limiterMeters[kBands] = {};
    Vesto_ClipLED* clips[kBands] = {};
    Vesto_MultiScope* scopes[kBands] = {};
    CAHRDisplay* dpc = nullptr;
    std::vector<CViewRect> viewRects;
    static constexpr int kFeedTurn = 0, kUiTurn = 1, kDone = 2;
    std::atomic<int> turn{kFeedTurn};
};

struct History {
    std::vector<float> highA, gains;
};

} // namespace

TEST_F(MeterViewsSheet, TheSameSignalsShowAlikeAtEveryRate)
{
    const float steps[4][3] = {{1.0f, -6.0f, -0.6f}, {0.4f, 4.0f, 0.9f}, {-0.2f, 0.0f, -0.2f}, {0.7f, 20.0f, -1.0f}};
    for (int k = 0; k < 4; ++k)
        pattern.setStep(k, steps[k][0], steps[k][1], steps[k][2]);

    std::vector<History> histories;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        effect.setSampleRate(static_cast<float>(rate));
        viewRects.clear();
        open(838, 727, [this](CFrame* frame) { build(frame); });
        pumpUi();
        pumpUi();
        const std::vector<uint32_t> before = surfaceCopy();

        feedFromAnotherThread(rate);
        const std::string name = "meter-views-" + std::to_string(static_cast<int>(rate)) + ".png";
        const std::string path = saveSurface(editor->window()->getSurface(), name);
        RecordProperty(name, path);
        if (rate == 48000.0) {
            saveDetail(CViewRect(0, 350, 838, 420), 2, "meter-views-48000-meters.png");
            saveDetail(CViewRect(0, 550, 838, 690), 2, "meter-views-48000-scopes.png");
        }

        // Nothing outside the views' rectangles changed.
        const std::vector<uint32_t> after = surfaceCopy();
        int changedOutside = 0;
        for (int y = 0; y < 727; ++y)
            for (int x = 0; x < 838; ++x)
                if (!insideAView(x, y) && before[static_cast<size_t>(y * 838 + x)] != after[static_cast<size_t>(y * 838 + x)])
                    ++changedOutside;
        EXPECT_EQ(changedOutside, 0) << rate;

        History h;
        for (int i = 0; i < 179; ++i) {
            h.highA.push_back(scopes[0]->getEnvelopeHistory().getPoint(i).highA);
            h.gains.push_back(scopes[1]->getGainHistory().getGainPoint(i));
        }
        EXPECT_EQ(scopes[0]->getEnvelopeHistory().getSampleRate(), static_cast<float>(rate));
        histories.push_back(h);
        editor->close();
        editor.reset();
        pumpUi();
    }

    // Point for point the histories agree (a burst's onset may fall one column apart).
    for (size_t r = 1; r < histories.size(); ++r) {
        double envelopeDifference = 0.0, gainDifference = 0.0;
        for (size_t i = 0; i < 179; ++i) {
            envelopeDifference += std::fabs(histories[r].highA[i] - histories[0].highA[i]);
            gainDifference += std::fabs(histories[r].gains[i] - histories[0].gains[i]);
        }
        EXPECT_LT(envelopeDifference / 179.0, 0.05) << "rate " << r;
        EXPECT_LT(gainDifference / 179.0, 0.02) << "rate " << r;
    }
}
