// The native text field stand-in: what it shows and records, the focus it takes from its window, the typing limit
// (setText unlimited), the keys that end editing or go to the listener, and a listener that destroys the field from
// inside its calls.
#include "platform/plat_textfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the window the owner it is created with; it claims all input and paints nothing, so these
// tests observe the field alone.
class NullOwner : public PlatWindowOwner {
public:
    bool onWindowInput(PlatWindow&, PlatInputEvent&) override { return true; }
    void onWindowPaint(PlatWindow&, PlatSurface&) override {}
};

// Writes each call down as a short string, so a test can compare order and content at once. The
// two destroy flags make it delete the field while the field's own method is still running.
class RecordingListener : public PlatTextFieldListener {
public:
    void onTextFieldEnd(PlatTextField& field, bool keep) override
    {
        // The text is read before the possible delete, since the field is gone after it.
        events.push_back(std::string(keep ? "end:keep" : "end:discard") + ":" + field.getText());
        if (destroyOnEnd)
            delete &field;
    }
    bool onTextFieldTab(PlatTextField& field, bool shift) override
    {
        events.push_back(shift ? "tab:shift" : "tab");
        if (destroyOnTab)
            delete &field;
        // The answer comes from the listener's own member, so it can still be returned once the
        // field has been deleted.
        return tabAnswer;
    }
    std::vector<std::string> events;
    bool tabAnswer = true;
    bool destroyOnEnd = false;
    bool destroyOnTab = false;
};

// Only its address is used, as the parent handed to the window.
int g_parent = 0;

class PlatTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = plat_window_create(&g_parent, 0, 0, 200, 100, &owner);
        ASSERT_NE(window, nullptr);
        // The window holds the focus before any field opens, so a test can see the field take it
        // and give it back.
        window->setFocus();
        setup.rect = PlatRect{10, 20, 110, 35};
        setup.align = kPlatAlignRight;
        setup.fontHeight = 12;
        setup.textColor = PlatColor{255, 255, 255};
        setup.backColor = PlatColor{0, 0, 64};
        setup.text = "-6.0 dB";
    }
    void TearDown() override
    {
        // Fields a test left open go first: a focused field hands the focus to its window when it
        // closes, so the window must still exist.
        for (PlatTextField* field : PlatTextField::openFields())
            delete field;
        delete window;
    }
    PlatTextField* open()
    {
        // The caller owns the field and deletes it, unless the listener or TearDown does. A failed
        // create is reported with EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        PlatTextField* field = PlatTextField::create(window, setup, &listener);
        EXPECT_NE(field, nullptr);
        return field;
    }

    NullOwner owner;
    PlatWindow* window = nullptr;
    PlatTextFieldSetup setup;
    RecordingListener listener;
};

} // namespace

TEST_F(PlatTextFieldTest, OpensWithItsTextSelectedAndTakesTheFocusFromTheWindow)
{
    // Without a window or without a listener no field is made.
    EXPECT_EQ(PlatTextField::create(nullptr, setup, &listener), nullptr);
    EXPECT_EQ(PlatTextField::create(window, setup, nullptr), nullptr);
    PlatTextField* field = open();
    EXPECT_EQ(field->getWindow(), window);
    EXPECT_EQ(field->getSetup().rect.top, 20);
    EXPECT_EQ(field->getSetup().align, kPlatAlignRight);
    EXPECT_EQ(field->getSetup().backColor, (PlatColor{0, 0, 64}));
    EXPECT_EQ(field->getText(), "-6.0 dB");
    EXPECT_EQ(field->getSelectedText(), "-6.0 dB") << "the whole text is selected";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(window->hasFocus()) << "keys go to the field, not the window";
    EXPECT_EQ(PlatTextField::focusedField(), field);
    ASSERT_EQ(PlatTextField::openFields().size(), 1u);
    delete field;
    EXPECT_TRUE(window->hasFocus()) << "a focused field hands the focus back when it closes";
    EXPECT_TRUE(PlatTextField::openFields().empty());
    EXPECT_EQ(PlatTextField::focusedField(), nullptr);
}

TEST_F(PlatTextFieldTest, TypingReplacesTheSelectionUpToTheLimitButSetTextIsWhole)
{
    PlatTextField* field = open();
    // The field opens with all its text selected, so the first typing replaces "-6.0 dB" instead
    // of adding to it.
    EXPECT_EQ(field->type("-12"), 3);
    EXPECT_EQ(field->getText(), "-12") << "typing replaced the selected text";
    // Three characters are already there, so 252 of the 300 fit and the rest are dropped; type
    // returns how many were taken.
    EXPECT_EQ(field->type(std::string(300, 'x')), 252) << "255 characters in all";
    EXPECT_EQ(field->getText().size(), 255u);
    EXPECT_EQ(field->type("y"), 0);
    // The limit counts characters, not bytes.
    field->setText("");
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "\xC3\xA4";
    // Of 300 characters 255 are taken, each two bytes long, which gives the 510 bytes checked
    // next.
    EXPECT_EQ(field->type(text), 255);
    EXPECT_EQ(field->getText().size(), 510u) << "255 two-byte characters, none cut in half";
    // setText is not limited and is recorded; typing into an over-long text takes nothing.
    const std::string longText(5000, 'z');
    EXPECT_TRUE(field->setText(longText.c_str()));
    EXPECT_EQ(field->getText(), longText);
    EXPECT_EQ(field->type("a"), 0);
    // The two records are the earlier call with an empty text and this long one; neither the
    // opening text nor typed text is counted.
    ASSERT_EQ(field->getSetTexts().size(), 2u);
    EXPECT_EQ(field->getSetTexts()[1], longText);
    // Without the focus nothing is typed.
    field->loseFocus();
    EXPECT_EQ(field->type("q"), 0);
}

TEST_F(PlatTextFieldTest, EditingKeys)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, unsigned>> keys;
        const char* typed;
        const char* expected;
    };
    // Each case starts from "-6.0 dB" fully selected, presses its keys, then types. In the
    // shift+left case End drops the selection, two steps back select "dB", and typing "x" replaces
    // it, leaving "-6.0 x".
    const Case cases[] = {
        {"end then backspace", {{kPlatKeyEnd, 0}, {kPlatKeyBackspace, 0}}, "", "-6.0 d"},
        {"home then delete", {{kPlatKeyHome, 0}, {kPlatKeyDelete, 0}}, "", "6.0 dB"},
        {"backspace removes the selection", {{kPlatKeyBackspace, 0}}, "", ""},
        {"left collapses to the start", {{kPlatKeyLeft, 0}}, "+", "+-6.0 dB"},
        {"right collapses to the end", {{kPlatKeyRight, 0}}, "!", "-6.0 dB!"},
        {"shift+left selects back", {{kPlatKeyEnd, 0}, {kPlatKeyLeft, kPlatModShift}, {kPlatKeyLeft, kPlatModShift}},
         "x", "-6.0 x"},
        {"escape changes nothing", {{kPlatKeyEscape, 0}}, "", "-6.0 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatTextField* field = open();
        for (const auto& [k, mods] : c.keys)
            EXPECT_TRUE(field->pressKey(k, mods));
        field->type(c.typed);
        EXPECT_EQ(field->getText(), c.expected);
        EXPECT_TRUE(field->hasFocus()) << "none of these keys ends editing";
        // Deleting the field gives the focus back to the window, so the next case opens a fresh
        // one under the same conditions.
        delete field;
    }
    EXPECT_TRUE(listener.events.empty());
    // Multi-byte characters move and delete whole.
    setup.text = "a\xC3\xA4";
    // The text has two characters in three bytes. End and Left put the caret at 1, just after "a",
    // and Delete then removes both bytes of the second character.
    PlatTextField* field = open();
    field->pressKey(kPlatKeyEnd);
    field->pressKey(kPlatKeyLeft);
    EXPECT_EQ(field->getCaret(), 1);
    field->pressKey(kPlatKeyDelete);
    EXPECT_EQ(field->getText(), "a");
    EXPECT_FALSE(field->pressKey(kPlatKeyF1)) << "a key the field has no use for";
}

TEST_F(PlatTextFieldTest, ReturnKeepsFocusLossDiscardsTabGoesToTheListener)
{
    PlatTextField* field = open();
    field->type("3");
    // Return reports the end to the listener but neither closes the field nor takes its focus, so
    // the Tab after it still arrives. Closing is left to the listener.
    EXPECT_TRUE(field->pressKey(kPlatKeyReturn));
    EXPECT_TRUE(field->pressKey(kPlatKeyTab));
    listener.tabAnswer = false;
    EXPECT_FALSE(field->pressKey(kPlatKeyTab, kPlatModShift)) << "a Tab the listener does not use is not taken";
    field->loseFocus();
    // The second call finds no focus to lose and so adds no event.
    field->loseFocus();
    EXPECT_FALSE(field->pressKey(kPlatKeyReturn)) << "no keys without the focus";
    const std::vector<std::string> expected = {"end:keep:3", "tab", "tab:shift", "end:discard:3"};
    EXPECT_EQ(listener.events, expected) << "one end per focus loss";
    delete field;
    // The focus was lost before the delete, so the window does not get it back, unlike when a
    // focused field is closed.
    EXPECT_FALSE(window->hasFocus()) << "a field without the focus gives none back";
}

TEST_F(PlatTextFieldTest, KeysSentByTheOwnerAreRecordedAndHandledWithoutTheFocus)
{
    PlatTextField* field = open();
    field->loseFocus();
    // Losing the focus has already logged a discarding end; clearing it leaves only what the sent
    // keys cause.
    listener.events.clear();
    EXPECT_TRUE(field->sendKey(kPlatKeyLeft, true));
    EXPECT_TRUE(field->sendKey(kPlatKeyLeft, false));
    // A key the field has no use for returns false but is still recorded, hence four entries
    // below.
    EXPECT_FALSE(field->sendKey(kPlatKeyF1, true));
    EXPECT_TRUE(field->sendKey(kPlatKeyReturn, true, kPlatModShift));
    ASSERT_EQ(field->getSentKeys().size(), 4u);
    EXPECT_EQ(field->getSentKeys()[1].down, false);
    EXPECT_EQ(field->getSentKeys()[3].modifiers, static_cast<unsigned>(kPlatModShift));
    EXPECT_EQ(listener.events, std::vector<std::string>{"end:keep:-6.0 dB"}) << "Return sent on ends editing";
}

TEST_F(PlatTextFieldTest, ListenerMayDestroyTheFieldInsideItsCalls)
{
    listener.destroyOnEnd = true;
    // The listener deletes the field during this call, so the pointer from open() is not kept and
    // only the returned value is looked at.
    EXPECT_TRUE(open()->pressKey(kPlatKeyReturn));
    open()->loseFocus();
    EXPECT_TRUE(open()->sendKey(kPlatKeyReturn, true));
    listener.destroyOnEnd = false;
    listener.destroyOnTab = true;
    EXPECT_TRUE(open()->pressKey(kPlatKeyTab));
    EXPECT_TRUE(PlatTextField::openFields().empty());
    // Three ends and one Tab: deleting a field from inside its own call does not report a further
    // end.
    EXPECT_EQ(listener.events.size(), 4u);
}
