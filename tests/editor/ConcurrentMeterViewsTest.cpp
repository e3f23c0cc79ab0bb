// Two threads on the views that move with the audio: an audio thread pushes blocks and meter values into the
// stereo meter, the band meters, the clip light, the scope and the DPC editor (and runs the pattern the editor
// edits, and sets the threshold meter's level parameter), allocating nothing; meanwhile the UI thread draws them
// and changes the scope's window, display type, glow, rate, size and visibility, the meter's style, the pattern's
// flip, and drags the pattern's handles and the threshold.
//
// The two take turns by construction: round r of the audio thread starts once the UI thread has begun its
// iteration r, so every round's pushes overlap that iteration's changes and drawing, and the UI thread begins
// iteration r + 1 only once round r is done, so no UI pass runs ahead of the audio by more than a round. (The
// threshold meter falls with the UI's clock between two levels: a UI that ran many passes ahead would let it fall to
// the floor before the next level arrived.) ThreadSanitizer checks the shared data; the test checks that nothing
// was allocated on the audio thread and that the views still hold together.
#include "editor/bands/CAHRDisplay.h"
#include "editor/common/EditorLayout.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/meters/Vesto_VUThreshold.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "engine/dynamics/CDpcPattern.h"
#include "framework/CStereoBuffer.h"
#include "support/MeterViewsSupport.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/VestoEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace ToolkitTest;
using namespace MeterTest;

namespace {

constexpr int kRounds = 90;
constexpr int kBlocksPerRound = 4;
constexpr int kFrames = 256;

class ConcurrentMeterViews : public EditorFixture {
protected:
    void build(CFrame* frame)
    {
        using namespace EditorLayout;
        const double panelTop = kBandPanel.top;
        meter = new CDualLEDVU(at(kInputMeter), at(kInputMeterLeft), at(kInputMeterRight), images.leftVu.get(),
                               images.rightVu.get(), kLedVu.segments, kLedVu.pitch, kLedVu.firstOffset, kLedVu.spare);
        meter->setStyleProperty(style.get());
        frame->addView(meter);

        level = new Vesto_SimpleLED_VU(at(kLevelMeter, 0, panelTop), 2, 1, 4, 6, 6, images.level.get());
        comp = new Vesto_SimpleLED_VU(at(kCompMeter, 0, panelTop), 1, 3, 4, 7, 5, images.comp.get());
        comp->setRange(48.0f);
        comp->setSmoothing(0.2f);
        limiter = new Vesto_SimpleLED_VU(at(kLimiterMeter, 0, panelTop), 1, 2, 5, 7, 7, images.limiter.get());
        limiter->setRange(12.0f);
        limiter->setSmoothing(0.2f);
        linked = addView(CViewRect(300, 20, 310, 30));
        level->setLinkedView(linked);
        clip = new Vesto_ClipLED(at(kClipLight, 0, panelTop), images.clip.get());
        for (Vesto::CView* v : {static_cast<Vesto::CView*>(level), static_cast<Vesto::CView*>(comp),
                                static_cast<Vesto::CView*>(limiter), static_cast<Vesto::CView*>(clip)})
            frame->addView(v);

        Vesto_MultiScope::CInfo scopeInfo;
        scopeInfo.rect = at(kScope, kScopeArea.left, kScopeArea.top);
        scopeInfo.zoomProperty = window.get();
        scopeInfo.displayTypeProperty = type.get();
        scopeInfo.ecoModeProperty = eco.get();
        scopeInfo.historyBitmap = images.scope.get();
        scope = static_cast<Vesto_MultiScope*>(scopeInfo.create());
        frame->addView(scope);

        CAHRDisplay::CInfo dpcInfo;
        dpcInfo.rect = at(kDpcPatternEditor, 220, kScopeArea.top);
        dpcInfo.flipProperty = flip.get();
        dpcInfo.pattern = &pattern;
        dpcInfo.handleBitmap = images.handles.get();
        dpc = static_cast<CAHRDisplay*>(dpcInfo.create());
        frame->addView(dpc);

        Vesto_VUThreshold::CInfo thresholdInfo;
        thresholdInfo.rect = CViewRect(300, 40, 483, 60);
        thresholdInfo.parameter = threshold.get();
        thresholdInfo.bitmap = images.level.get();
        thresholdInfo.levelParameter = levelParameter.get();
        thresholdInfo.hintProperty = hint.get();
        thresholdMeter = static_cast<Vesto_VUThreshold*>(thresholdInfo.create());
        frame->addView(thresholdMeter);
    }

    // [audio thread] One round of blocks into every view, as the editor's display feed and meter update do.
    void audioRound(int round)
    {
        for (int b = 0; b < kBlocksPerRound; ++b) {
            const int n = round * kBlocksPerRound + b;
            const float amplitude = 0.2f + 0.9f * static_cast<float>((n * 37) % 100) / 100.0f;
            for (int i = 0; i < kFrames; ++i) {
                const float s = amplitude * sine[static_cast<size_t>((n * kFrames + i) % 64)];
                stereo.left()[i] = s;
                stereo.right()[i] = -s;
                signalA[static_cast<size_t>(i)] = s;
                signalB[static_cast<size_t>(i)] = 0.5f * s;
                gain[static_cast<size_t>(i)] = 1.0f - 0.5f * amplitude * (0.5f + 0.5f * sine[static_cast<size_t>(i % 64)]);
            }
            scope->pushSignals(signalA.data(), signalB.data(), kFrames);
            scope->pushGain(gain.data(), kFrames);
            scope->setDirty(true);
            meter->pushSamples(stereo, kFrames);
            pattern.process(patternOut.data(), kFrames, static_cast<double>(n) * kFrames, n * 0.01);
            if (b % 2 == 0) {
                const float peaks[2] = {amplitude, amplitude * 0.7f};
                level->setValues(peaks, 2);
                clip->setLevels(peaks[0], peaks[1]);
                const float g = gain[0];
                comp->setValues(&g, 1);
                limiter->setValues(&g, 1);
                dpc->setPlayPosition(pattern.getPosition());
                dpc->setDirty(true);
                levelParameter->setValue(0.5f * amplitude);
            }
        }
    }

    // [UI thread] Iteration i's change.
    void uiChange(int i)
    {
        static const float windows[] = {10.0f, 300.0f, 2300.0f, 50000.0f};
        static const float rates[] = {44100.0f, 48000.0f, 96000.0f};
        switch (i % 9) {
        case 0: window->setValue(windows[(i / 9) % 4]); break;
        case 1: type->setValue(static_cast<float>((i / 9) % 4)); break;
        case 2: eco->setValue(eco->getBoolValue() ? 0.0f : 1.0f); break;
        case 3: scope->setSampleRate(rates[(i / 9) % 3]); break;
        case 4: {
            const CViewRect r = scope->getViewSize();
            scope->setViewSize(CViewRect(r.left, r.top, r.left + ((i / 9) % 2 ? 150.0 : 179.0), r.bottom));
            break;
        }
        case 5: scope->setVisible(!scope->isVisible()); break;
        case 6: style->setValue(style->getBoolValue() ? 0.0f : 1.0f); break;
        case 7: flip->setValue(flip->getBoolValue() ? 0.0f : 1.0f); break;
        case 8: {
            // A drag on a handle of the pattern (the audio thread reads it in its process).
            const CAHRDisplay::Handle& h = dpc->getHandle((i / 9) % CAHRDisplay::kHandles);
            if (dpc->onMouseDown(h.centre, Vesto::kLButton) == Vesto::kMouseHandled) {
                dpc->onMouseMoved(CViewPoint(h.centre.x, h.centre.y - 3.0), Vesto::kLButton);
                dpc->onMouseUp(CViewPoint(h.centre.x, h.centre.y - 3.0), Vesto::kLButton);
            }
            thresholdMeter->onMouseDown(CViewPoint(300.0 + (i * 7) % 183, 50), Vesto::kLButton);
            thresholdMeter->onMouseUp(CViewPoint(300.0, 50), Vesto::kLButton);
            break;
        }
        }
    }

    MeterImages images;
    std::unique_ptr<Norix::CProperty> window = makeProperty(10.0f, 50000.0f, 2300.0f);
    std::unique_ptr<Norix::CProperty> type = makeProperty(0.0f, 3.0f, 0.0f);
    std::unique_ptr<Norix::CProperty> eco = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    std::unique_ptr<Norix::CProperty> style = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    std::unique_ptr<Norix::CProperty> flip = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    std::unique_ptr<Norix::CProperty> levelParameter = makeProperty(0.0f, 1.0f, 0.0f);
    std::unique_ptr<Norix::CProperty> threshold = makeProperty(-60.0f, 0.0f, -20.0f);
    std::unique_ptr<Norix::CProperty> hint = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeText);
    DSP::CDpcPattern pattern;

    CDualLEDVU* meter = nullptr;
    Vesto_SimpleLED_VU* level = nullptr;
    Vesto_SimpleLED_VU* comp = nullptr;
    Vesto_SimpleLED_VU* limiter = nullptr;
    RecordingView* linked = nullptr;
    Vesto_ClipLED* clip = nullptr;
    Vesto_MultiScope* scope = nullptr;
    CAHRDisplay* dpc = nullptr;
    Vesto_VUThreshold* thresholdMeter = nullptr;

    // The audio thread's blocks, made before it starts.
    Norix::CStereoBuffer stereo;
    std::vector<float> signalA = std::vector<float>(kFrames), signalB = std::vector<float>(kFrames);
    std::vector<float> gain = std::vector<float>(kFrames), patternOut = std::vector<float>(kFrames);
    std::vector<float> sine = std::vector<float>(64);
};

} // namespace

TEST_F(ConcurrentMeterViews, AudioFeedsWhileTheUiDrawsAndReshapes)
{
    stereo.allocate(kFrames);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979 * static_cast<double>(i) / 64.0));
    pattern.setSampleRate(48000.0f);
    pattern.setTempo(120.0f);
    for (int k = 0; k < DSP::CDpcPattern::kStepCount; ++k)
        pattern.setStep(k, k % 2 ? 0.6f : -0.4f, 5.0f * static_cast<float>(k - 1), k % 2 ? -0.2f : 0.8f);
    open(838, 727, [this](CFrame* frame) { build(frame); });
    pumpUi();

    std::atomic<int> uiIteration{-1};
    std::atomic<int> roundsDone{0};
    std::atomic<size_t> audioAllocations{0};
    std::thread audio([&] {
        AllocationCounter counter;
        for (int round = 0; round < kRounds; ++round) {
            while (uiIteration.load(std::memory_order_acquire) < round)
                std::this_thread::yield();
            audioRound(round);
            roundsDone.store(round + 1, std::memory_order_release);
        }
        audioAllocations.store(counter.count(), std::memory_order_release);
    });
    for (int i = 0; i < kRounds; ++i) {
        while (roundsDone.load(std::memory_order_acquire) < i)
            std::this_thread::yield();
        uiIteration.store(i, std::memory_order_release);
        uiChange(i);
        pumpUi();
    }
    audio.join();

    EXPECT_EQ(audioAllocations.load(), 0u);
    // The views still hold together: the histories match the scope's width once drawn again.
    type->setValue(0.0f);
    if (!scope->isVisible())
        scope->setVisible(true);
    scope->setDirty(true);
    pumpUi();
    pumpUi();
    EXPECT_EQ(scope->getEnvelopeHistory().getPoints(), static_cast<int>(scope->getViewSize().getWidth()));
    EXPECT_LE(scope->getEnvelopeHistory().getSamplesPerPoint(), scope->getEnvelopeHistory().getCapacity());
    type->setValue(1.0f);
    pumpUi();
    EXPECT_EQ(scope->getGainHistory().getPoints(), static_cast<int>(scope->getViewSize().getWidth()));
    // Every round set a level of at least 0.2 (76 units up the meter's range), and one of any two consecutive UI
    // passes showed a new one: the last fell at most 50 ms' worth (3.5 units) before it was shown.
    EXPECT_GT(thresholdMeter->getLevel(), 0.0f);
    for (int k = 0; k < DSP::CDpcPattern::kStepCount; ++k) {
        const DSP::CDpcPattern::Step s = pattern.getStep(k);
        EXPECT_TRUE(s.level >= -1.0f && s.level <= 1.0f && s.curve >= -30.0f && s.curve <= 30.0f);
    }
}
