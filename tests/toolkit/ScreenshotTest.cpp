// The screenshot: an editor opened on an 838 x 727 frame with a PNG background, nested and transparent containers,
// shapes, text in both fonts, film strips, meters and a modal view, drawn by the idle passes and copied to the
// window. Writes toolkit-frame.png (the window's surface) for a person to look at.
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;

TEST(ToolkitScreenshotTest, EditorFrameDrawnIntoTheWindow)
{
    SteppedClock clock;
    TestEditor editor(nullptr, Scene::kWidth, Scene::kHeight);
    Scene scene;
    editor.build = [&scene](CFrame* f) { scene = buildScene(f); };
    editor.open(hostWindow());
    pumpUi();
    pumpUi();
    PlatWindow* window = editor.window();
    ASSERT_NE(window, nullptr);
    const PlatSurface& surface = window->getSurface();
    ASSERT_EQ(surface.width, Scene::kWidth);
    ASSERT_EQ(surface.height, Scene::kHeight);
    const std::string path = saveSurface(surface, "toolkit-frame.png");
    std::printf("screenshot: %s (%d views)\n", path.c_str(), scene.viewCount);
    EXPECT_GE(scene.viewCount, 200);

    // The window shows exactly what the frame drew into its offscreen.
    CFrame* frame = editor.getFrame();
    int mismatches = 0;
    for (int y = 0; y < Scene::kHeight; ++y) {
        for (int x = 0; x < Scene::kWidth; ++x)
            mismatches += surfacePixel(surface, x, y) == offscreenPixel(frame, x, y) ? 0 : 1;
    }
    EXPECT_EQ(mismatches, 0);

    // The PNG background shows unchanged where nothing covers it (opaque pixels keep their exact colour).
    for (const auto& [x, y] : {std::pair{425, 600}, std::pair{5, 45}, std::pair{833, 720}, std::pair{424, 200}})
        EXPECT_EQ(surfacePixel(surface, x, y), backgroundColour(x, y)) << x << "," << y;
    // The opaque panel, its nested container, the modal view in front of the grid and the panels.
    EXPECT_EQ(surfacePixel(surface, 12, 52), CRgba(30, 34, 44, 255));
    EXPECT_EQ(surfacePixel(surface, 22, 62), CRgba(44, 50, 64, 255));
    EXPECT_EQ(surfacePixel(surface, 255, 305), CRgba(240, 240, 245, 255));
    EXPECT_EQ(surfacePixel(surface, 585, 415), CRgba(240, 240, 245, 255));
    // A meter's bar: meter 2 (level 74) fills the lowest 74 % of its 230 rows.
    const int meterX = 10 + 12 + 2 * 24 + 8;
    EXPECT_EQ(surfacePixel(surface, meterX, 430 + 268), CRgba(70, 210, 120, 255));
    EXPECT_EQ(surfacePixel(surface, meterX, 430 + 45), CRgba(16, 18, 22, 255));

    // The modal view takes a click outside it: nothing below sees it.
    EXPECT_EQ(frame->onMouseDown(CViewPoint(100, 100), Vesto::kLButton), Vesto::kMouseNotHandled);
    editor.close();
    pumpUi();
}
