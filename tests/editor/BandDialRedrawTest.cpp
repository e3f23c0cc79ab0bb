// What a drag of a band panel's small dial leaves in the window: exactly what a fresh draw of the same state shows.
// A drag redraws only the dial and its value readout; the readouts of neighbouring dials overlap (attack with
// release, release with boost), so a redrawn area cuts through a neighbour's text, and a pixel that the area's
// background does not renew but a view draws over again keeps the old ink and brightens with every redraw. Each
// dial of each band is dragged with the readouts shown, the editor is left to settle, and the window must equal the
// whole window drawn afresh, pixel for pixel; so must it after each band's limiter release dial is turned up until
// its readout runs into the panel's edge. On a mismatch the window, the fresh draw and their difference (white
// where they differ) go to the test output folder.
#include "editor/common/EditorLayout.h"
#include "engine/effect/MBCParamTable.h"
#include "support/PngWriter.h"
#include "tests/editor/EditorWindowSupport.h"
#include "toolkit/views/CFrame.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace EditorTest;
namespace L = EditorLayout;

namespace {

class BandDialRedrawTest : public EditorWindowFixture {
protected:
    // The window's pixels into `into` (the buffers are kept: no allocation once they have the size).
    void snapshot(std::vector<uint32_t>& into) const
    {
        const PlatSurface& s = window()->getSurface();
        into.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
        for (int y = 0; y < s.height; ++y)
            std::memcpy(into.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width),
                        s.pixels + static_cast<size_t>(y) * s.stride, static_cast<size_t>(s.width) * 4);
    }

    // UI steps until one changes no pixel and leaves nothing to draw.
    void settle()
    {
        snapshot(shown);
        for (int step = 0; step < 400; ++step) {
            pump();
            snapshot(fresh);
            if (fresh == shown && frame()->getPendingRectCount() == 0 && !frame()->isDirty())
                return;
            shown.swap(fresh);
        }
        FAIL() << "the window never settled";
    }

    void save(const std::vector<uint32_t>& pixels, const std::string& name) const
    {
        const PlatSurface& s = window()->getSurface();
        TestSupport::writePng(TestSupport::testOutputPath(name), reinterpret_cast<const unsigned char*>(pixels.data()),
                              static_cast<unsigned>(s.width), static_cast<unsigned>(s.height), s.width * 4, false);
    }

    // The settled window against the whole frame drawn again in the same state.
    void expectFreshDraw(const std::string& what)
    {
        snapshot(shown);
        frame()->setDirty(true);
        pump();
        snapshot(fresh);
        if (fresh == shown)
            return;
        const int width = window()->getSurface().width;
        std::vector<uint32_t> diff(shown.size(), 0xFF000000u);
        int differ = 0;
        size_t first = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != fresh[i]) {
                first = differ++ == 0 ? i : first;
                diff[i] = 0xFFFFFFFFu;
            }
        }
        ADD_FAILURE() << what << ": " << differ << " pixels differ from a fresh draw, the first at ("
                      << static_cast<int>(first) % width << ", " << static_cast<int>(first) / width << ")";
        std::string name = "band-dial-redraw-" + what;
        for (char& c : name)
            c = c == ' ' ? '-' : c;
        save(shown, name + "-window.png");
        save(fresh, name + "-fresh.png");
        save(diff, name + "-diff.png");
    }

    std::vector<uint32_t> shown;
    std::vector<uint32_t> fresh;
};

} // namespace

TEST_F(BandDialRedrawTest, AfterADragOfEachSmallDialTheWindowEqualsAFreshDraw)
{
    // A scope sizes its history in its first draw and shows its (here flat) envelopes from the next one on: one
    // whole draw first, so that the scopes show what a fresh draw shows.
    frame()->setDirty(true);
    pump();
    // The readouts over the dials appear, each drawn on its own.
    setParam(*effect, MBCParam::kShowReadouts, 1.0f);
    settle();
    expectFreshDraw("readouts shown");

    for (int band = 0; band < L::kBandCount; ++band) {
        for (const L::BandDial& dial : L::kBandDials) {
            const std::string what = "band " + std::to_string(band + 1) + " " + dial.label + " " +
                                     std::to_string(dial.parameterRow);
            SCOPED_TRACE(what);
            const int id = MBCParam::bandId(band, dial.parameterRow);
            const float before = param(*effect, id);
            // Twenty pixels (past a detent) from the dial's centre, up or down, whichever way the value has room.
            const int dy = effect->getParameter(id)->getNormalizedValue() < 0.5f ? -20 : 20;
            const int x = static_cast<int>(L::kBandPanel.left + L::kBandColumnWidth * band + dial.at.x +
                                           L::kSmallDialImage.width / 2);
            const int y = static_cast<int>(L::kBandPanel.top + dial.at.y + L::kSmallDialImage.height / 2);
            dragBy(x, y, 0, dy);
            ASSERT_NE(param(*effect, id), before) << "the drag turned the dial";
            settle();
            expectFreshDraw(what);
        }
    }
    ToolkitTest::saveSurface(window()->getSurface(), "band-dials-dragged.png");
}

TEST_F(BandDialRedrawTest, AReadoutCutByItsBandPanelsEdgeLeavesNoStaleLine)
{
    // The limiter's release dial lies at the band panel's right edge, and its readout reaches past it: at 500 ms the
    // text "500.00 ms" runs into the panel's edge. A redraw of the readout covers its visible part, which ends at
    // that edge, and must renew every column its text inks there, the column at the edge (the next panel's first)
    // left alone. Turned up to 500 ms in every band.
    frame()->setDirty(true);
    pump();
    setParam(*effect, MBCParam::kShowReadouts, 1.0f);
    settle();
    for (int band = 0; band < L::kBandCount; ++band) {
        const L::BandDial& dial = L::kBandDials[5];
        ASSERT_EQ(dial.parameterRow, MBCParam::kLimiterRelease);
        SCOPED_TRACE("band " + std::to_string(band + 1));
        const int id = MBCParam::bandId(band, dial.parameterRow);
        const int x = static_cast<int>(L::kBandPanel.left + L::kBandColumnWidth * band + dial.at.x +
                                       L::kSmallDialImage.width / 2);
        const int y = static_cast<int>(L::kBandPanel.top + dial.at.y + L::kSmallDialImage.height / 2);
        // Up to 500 ms, a little down and up again: the readout is drawn three times over what the draw before left,
        // each time with text that reaches the panel's edge.
        for (const int dy : {-300, 10, -300}) {
            dragBy(x, y, 0, dy);
            settle();
        }
        ASSERT_EQ(param(*effect, id), effect->getParameter(id)->getMax()) << "the drag reached 500 ms";
        expectFreshDraw("band " + std::to_string(band + 1) + " limiter release at 500 ms");
    }
    ToolkitTest::saveSurface(window()->getSurface(), "band-limiter-releases-at-500ms.png");
}
