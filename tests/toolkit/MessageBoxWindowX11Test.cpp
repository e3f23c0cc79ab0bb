// Message boxes beside a frame's window on the display, on an X server of the test's own: the box is a dialog
// window titled with the caption and drawn by the canvas; a user driving the pointer and keys through XTEST answers
// it with a click, with Tab and Return, or closes it with Escape (the box's default answer).
#include "tests/toolkit/X11StandInFixture.h"
#include "toolkit/platform/CMessageBoxWindow.h"

namespace {

using TestX11::kKsEscape;
using TestX11::kKsReturn;
using TestX11::kKsTab;
using TestX11::waitUntil;
using Vesto::CMessageBoxLayout;
using Vesto::CMessageBoxWindow;

constexpr uint32_t kFocusFrame = 0x337ACC; // the focused button's frame, as read back

class MessageBoxWindowX11Test : public TestX11::StandInTest {
protected:
    void SetUp() override
    {
        StandInTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CMessageBoxWindow::install();
        request.owner = window;
        request.caption = "Save Preset";
        request.text = "A preset named \"Warm Glue\" exists already in this folder of the user's presets.\nReplace it?";
        request.icon = kPlatMsgBoxQuestion;
        request.buttons = kPlatMsgBoxYesNoCancel;
        request.buttonTexts[0] = "Replace";
    }

    // The box's window once it is viewable and shows its focused button (so everything sent before has arrived);
    // 0 when it did not come.
    uint32_t waitForBox(const CMessageBoxLayout& layout, int focused)
    {
        uint32_t box = 0;
        waitUntil(
            [&] {
                for (uint32_t w : topLevels(false))
                    if (client.name(w) == request.caption)
                        box = w;
                return box != 0;
            },
            nullptr);
        if (box == 0 || !waitForPixel(box, layout.width, layout.height, layout.buttons[focused].left,
                                      layout.buttons[focused].top + 5, kFocusFrame))
            return 0;
        return box;
    }

    int showWith(const std::function<void()>& user)
    {
        return runWithUser<int>([&] { return plat_msgbox_show(&request); }, user);
    }

    PlatMsgBoxRequest request;
};

TEST_F(MessageBoxWindowX11Test, LayoutWrapsTheTextAndRowsTheButtonsAtTheBottomRight)
{
    const CMessageBoxLayout layout = CMessageBoxWindow::layout(request);
    ASSERT_EQ(layout.buttonCount, 3);
    EXPECT_EQ(layout.labels[0], "Replace");
    EXPECT_EQ(layout.labels[1], "No");
    EXPECT_EQ(layout.labels[2], "Cancel");
    EXPECT_EQ(layout.answers[0], kPlatMsgBoxAnswerYes);
    EXPECT_EQ(layout.answers[2], kPlatMsgBoxAnswerCancel);
    EXPECT_GE(layout.lines.size(), 3u) << "the long first line wraps";
    EXPECT_EQ(layout.lines.back(), "Replace it?");
    EXPECT_LE(layout.text.right - layout.text.left, CMessageBoxWindow::kMaxTextWidth);
    EXPECT_EQ(layout.buttons[2].right, layout.width - CMessageBoxWindow::kMargin);
    EXPECT_EQ(layout.buttons[0].bottom, layout.height - CMessageBoxWindow::kMargin);
    EXPECT_FALSE(layout.icon.isEmpty());
}

TEST_F(MessageBoxWindowX11Test, TheUserAnswersWithAClickWithKeysOrClosesWithEscape)
{
    const CMessageBoxLayout layout = CMessageBoxWindow::layout(request);
    const int clicked = showWith([&] {
        const uint32_t box = waitForBox(layout, 0);
        if (box == 0) {
            client.typeKey(kKsEscape);
            return;
        }
        int x = 0;
        int y = 0;
        EXPECT_TRUE(client.screenPosition(box, x, y));
        TestX11::savePng("msgbox-x11.png", client.pixels(box, layout.width, layout.height), layout.width,
                         layout.height);
        const PlatRect& no = layout.buttons[1];
        client.click(x + (no.left + no.right) / 2, y + (no.top + no.bottom) / 2);
    });
    EXPECT_EQ(clicked, kPlatMsgBoxAnswerNo);
    EXPECT_TRUE(waitUntil([&] { return topLevels(false).empty(); }, nullptr)) << "the box's window is gone";

    // Without an owner the box sits by the thread's window on the display; Escape gives its default answer.
    request.owner = nullptr;
    const int escaped = showWith([&] {
        EXPECT_NE(waitForBox(layout, 0), 0u) << "no box came";
        client.typeKey(kKsEscape);
    });
    EXPECT_EQ(escaped, kPlatMsgBoxAnswerCancel);

    // Tab moves the focus round the buttons (wrapping), Return answers with the focused one.
    request.buttons = kPlatMsgBoxYesNo;
    request.buttonTexts[0] = nullptr;
    const CMessageBoxLayout yesNo = CMessageBoxWindow::layout(request);
    const int keyed = showWith([&] {
        if (waitForBox(yesNo, 0) == 0) {
            ADD_FAILURE() << "no box came";
            client.typeKey(kKsEscape);
            return;
        }
        client.typeKey(kKsTab);
        client.typeKey(kKsTab);
        client.typeKey(kKsReturn);
    });
    EXPECT_EQ(keyed, kPlatMsgBoxAnswerYes);
}

} // namespace
