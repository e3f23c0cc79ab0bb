// Text fields over a window on the display, on an X server of the test's own: the field is a child window drawn by
// the canvas that takes the keyboard focus; a user typing through XTEST (on a thread of its own, while the UI
// thread idles the windows) types over the selected text, selects with Shift and the arrows, and ends editing with
// Return; Tab goes to the listener, Escape does nothing, and the focus moving away ends editing without keep.
#include "platform/plat_textfield.h"
#include "tests/toolkit/X11StandInFixture.h"
#include "toolkit/platform/CTextFieldWindow.h"

#include <algorithm>

namespace {

using TestX11::kKsEscape;
using TestX11::kKsReturn;
using TestX11::kKsTab;
using TestX11::waitUntil;
using Vesto::CTextFieldWindow;

constexpr uint32_t kKsLeft = 0xff51;
constexpr uint32_t kKsShiftL = 0xffe1;
constexpr uint32_t kSelection = 0x337ACC; // the selection's highlight, as read back

class Listener : public PlatTextFieldListener {
public:
    void onTextFieldEnd(PlatTextField& field, bool keep) override
    {
        ended = true;
        kept = keep;
        text = field.getText();
    }
    bool onTextFieldTab(PlatTextField&, bool shift) override
    {
        ++tabs;
        shifted = shift;
        return true;
    }
    bool ended = false;
    bool kept = false;
    std::string text;
    int tabs = 0;
    bool shifted = false;
};

class TextFieldWindowX11Test : public TestX11::StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CTextFieldWindow::install();
        setup.rect = PlatRect{20, 30, 140, 47};
        setup.fontHeight = 12;
        setup.textColor = PlatColor{230, 230, 230};
        setup.backColor = PlatColor{0x20, 0x28, 0x30};
        setup.text = "1.50";
    }
    void TearDown() override
    {
        plat_textfield_set_native_view(nullptr);
        StandInTest::TearDown();
    }

    // The field's child window once it shows the selection (from its left edge when fromStart, else only further
    // right); 0 when it did not come.
    uint32_t waitForSelection(bool fromStart)
    {
        uint32_t child = 0;
        waitUntil(
            [&] {
                for (uint32_t w : client.children(window->getNativeId())) {
                    const std::vector<uint32_t> pixels = client.pixels(w, 120, 17);
                    if (pixels.empty())
                        continue;
                    const bool atStart = pixels[8 * 120 + 1] == kSelection;
                    if (atStart == fromStart && std::find(pixels.begin(), pixels.end(), kSelection) != pixels.end())
                        child = w;
                }
                return child != 0;
            },
            nullptr);
        return child;
    }

    // Idles the windows on this thread while user plays the user's part on a thread of its own, then until done
    // answers true; the answer of the last check. Only what comes after the user counts against the wait's bound.
    bool idleWithUser(const std::function<bool()>& done, const std::function<void()>& user)
    {
        const auto idle = [] { plat_window_idle(); };
        TestX11::stepWhileUserActs(user, idle);
        return waitUntil(done, idle);
    }
    // Idles the windows until the listener heard the end of editing, while user plays the user's part.
    bool editWith(const Listener& listener, const std::function<void()>& user)
    {
        return idleWithUser([&] { return listener.ended; }, user);
    }

    PlatTextFieldSetup setup;
};

TEST_F(TextFieldWindowX11Test, TheUserTypesOverTheSelectionSelectsWithShiftAndEndsWithReturn)
{
    Listener listener;
    PlatTextField* field = PlatTextField::create(window, setup, &listener);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->getView(), nullptr) << "a field over a window on the display has a picture";
    const bool ended = editWith(listener, [&] {
        // The initial text shows all selected.
        if (waitForSelection(true) == 0) {
            client.typeKey(kKsReturn);
            return;
        }
        client.typeText("-3.25");
        client.key(kKsShiftL, true);
        client.typeKey(kKsLeft);
        client.typeKey(kKsLeft);
        client.key(kKsShiftL, false);
        const uint32_t child = waitForSelection(false); // "25" selected
        TestX11::savePng("textfield-x11.png", client.pixels(child, 120, 17), 120, 17);
        client.typeText("75");
        client.typeKey(kKsEscape); // does nothing
        client.typeKey(kKsTab);
        client.typeKey(kKsReturn);
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(listener.kept);
    EXPECT_EQ(listener.text, "-3.75");
    EXPECT_EQ(listener.tabs, 1);
    EXPECT_FALSE(listener.shifted);
    delete field;
    EXPECT_TRUE(waitUntil([&] { return client.children(window->getNativeId()).empty(); }, [] { plat_window_idle(); }))
        << "the field's window went with it";
}

TEST_F(TextFieldWindowX11Test, TheFocusMovingAwayEndsEditingWithoutKeep)
{
    Listener listener;
    PlatTextField* field = PlatTextField::create(window, setup, &listener);
    ASSERT_NE(field, nullptr);
    const bool typed = idleWithUser([&] { return field->getText() == "9"; },
                                    [&] {
                                        if (waitForSelection(true) == 0) {
                                            ADD_FAILURE() << "the field did not show its text selected";
                                            return;
                                        }
                                        client.typeText("9");
                                    });
    EXPECT_TRUE(typed);
    EXPECT_FALSE(listener.ended) << "typing alone does not end editing";
    window->setFocus(); // the frame takes the focus back, as it does on a click outside the field
    EXPECT_TRUE(waitUntil([&] { return listener.ended; }, [] { plat_window_idle(); }));
    EXPECT_FALSE(listener.kept);
    delete field;
}

} // namespace
