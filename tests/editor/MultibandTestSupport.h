// The multiband display in the open headless editor of the real effect, placed where the editor places it, with
// scripted menus; clicks go through the window as a user's do.
#pragma once

#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/CMultibandDisplay_MuteSolo.h"
#include "editor/multiband/CMultibandDisplay_TopBar.h"
#include "platform/plat_popupmenu.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <string>
#include <vector>

namespace EditorTest {

class MultibandFixture : public EditorFixture {
protected:
    // The display's place in the editor window.
    static constexpr double kLeft = 117.0;
    static constexpr double kTop = 54.0;

    void SetUp() override;
    void TearDown() override;

    // Builds the display into the open editor's frame (again after closeEditor and openEditor).
    void buildDisplay();
    void openEditor();
    void closeEditor();

    PlatWindow* window() const;
    // A click (press and release) at a point in the display's coordinates.
    void click(double x, double y, unsigned button = kPlatButtonLeft, unsigned modifiers = 0);
    void clickMute(int band);
    void clickSolo(int band);
    // Press and release on the top bar's item (0 .. 4).
    void clickItem(int item);
    // The four flags of an array as "0100" (band 1 first).
    static std::string flags(const bool* f);
    std::string audible() const;

    CMultibandDisplay_TopBar* topBar() const { return display->getTopBar(); }
    CMultibandDisplay_MuteSolo* strip() const { return display->getStrip(); }
    CMultibandDisplay_MainDisplay* mainDisplay() const { return display->getMainDisplay(); }

    ToolkitTest::SteppedClock clock;
    PlatScriptedMenus menus;
    PlatMenuPresenterScope menuScope{&menus};
    CFrame* frame = nullptr;
    CMultibandDisplay* display = nullptr;
};

} // namespace EditorTest
