// The text edits: the generic entry's text and converters; the parameter-bound entry's drag arithmetic (normal,
// fine, Shift pressed mid-drag, integer parameters), its reset, its native field opened by a double click (with or
// without drag), committed by Return only when the text changed, discarded on a focus loss, and the field's
// geometry, colours and keys; the field's own geometry rules on their own.
#include "tests/toolkit/ControlTestSupport.h"

#include "platform/plat_textfield.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/platform/Vesto_TextEditWin32.h"
#include "toolkit/text/CTextEdit.h"
#include "toolkit/text/Vesto_TextEdit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CTextEdit;
using Vesto::Vesto_TextEdit;

namespace {

// Copies in to out with a-z raised to capitals and every other byte unchanged. The loop stops one
// short of capacity so the terminator still fits, and capacity must therefore be at least 1. With
// capacity 3, "gain" becomes "GA".
void upperCase(const char* in, char* out, size_t capacity)
{
    size_t i = 0;
    for (; in[i] != '\0' && i + 1 < capacity; ++i)
        out[i] = static_cast<char>(in[i] >= 'a' && in[i] <= 'z' ? in[i] - 32 : in[i]);
    out[i] = '\0';
}

// Takes its prefix through data, which must point to a terminated string. With "x" as data, "abc"
// is written as "x[abc]"; snprintf cuts the result to capacity and terminates it.
void bracketed(const char* in, char* out, size_t capacity, void* data)
{
    snprintf(out, capacity, "%s[%s]", static_cast<const char*>(data), in);
}


} // namespace

// ---- The generic text entry ----

TEST(CTextEditTest, TextIsCutAtACharacterBoundaryAndConverted)
{
    auto* edit = new CTextEdit(rect(0, 0, 50, 20), 3, nullptr);
    EXPECT_STREQ(edit->getText(), "");
    EXPECT_EQ(edit->getTag(), 3);
    std::string longText(254, 'a');
    // The string is now 258 bytes long. Byte 255 is the first half of a two-byte character, so a
    // plain cut at 255 would leave broken UTF-8 at the end.
    longText += "\xC3\xA4\xC3\xA4"; // two-byte characters across the 255th byte
    edit->setText(longText.c_str());
    EXPECT_EQ(strlen(edit->getText()), 256u - 2u) << "255 bytes would split a character: 254";
    edit->setText(nullptr);
    EXPECT_STREQ(edit->getText(), "");
    edit->setEditConverter(&upperCase);
    edit->setText("gain");
    EXPECT_STREQ(edit->getText(), "GAIN") << "setText applies the plain converter";
    // Room for two characters and the terminator, so the copying getText has to cut "GAIN".
    char small[3];
    edit->getText(small, sizeof(small));
    EXPECT_STREQ(small, "GA");
    edit->setMaxLength(1000);
    EXPECT_EQ(edit->getMaxLength(), 254);
    edit->setMaxLength(12);
    EXPECT_EQ(edit->getMaxLength(), 12);
    // The copy takes over the converted text but not the length limit: the source was just set to
    // 12, while the copy reports 255.
    auto* copy = static_cast<CTextEdit*>(edit->newCopy());
    EXPECT_STREQ(copy->getText(), "GAIN");
    EXPECT_EQ(copy->getMaxLength(), 255);
    EXPECT_STREQ(copy->getClassName(), "CTextEdit");
    // Neither object was handed to a frame, so the test gives up both references itself.
    copy->forget();
    edit->forget();
}

// Follows the converter that takes user data, which works at drawing time and leaves the stored
// text alone, unlike the plain converter, whose result setText stores. The second half calls
// onMouseDown directly to see its answer for each button and style.
TEST_F(ControlFixture, GenericTextEditDrawsThroughItsConverterAndTakesAClickOnce)
{
    open();
    frame()->setBackgroundColor(CRgba(0, 0, 0, 255));
    auto* edit = add(new CTextEdit(rect(10, 10, 110, 30), 0, "abc"));
    edit->setTransparency(true);
    char prefix[] = "x";
    edit->setEditConverter(&bracketed, prefix);
    pumpUi();
    EXPECT_FALSE(inkIn(frame(), rect(10, 10, 110, 30), CRgba(0, 0, 0, 255)).empty());
    EXPECT_STREQ(edit->getText(), "abc") << "the converter with user data only changes what is shown";
    EXPECT_EQ(edit->onMouseDown(CViewPoint(20, 20), Vesto::kRButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(edit->onMouseDown(CViewPoint(20, 20), Vesto::kLButton), Vesto::kMouseHandledNoFollow);
    EXPECT_EQ(frame()->getFocusView(), edit);
    EXPECT_EQ(edit->onMouseDown(CViewPoint(20, 20), Vesto::kLButton), Vesto::kMouseNotHandled)
        << "already the focus view";
    // Clears the focus first. Otherwise the refusal of the single click below could come from the
    // edit already being the focus view instead of from the double click style.
    frame()->setFocusView(nullptr);
    edit->setStyle(CTextEdit::kDoubleClickStyle);
    EXPECT_EQ(edit->onMouseDown(CViewPoint(20, 20), Vesto::kLButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(edit->onMouseDown(CViewPoint(20, 20), Vesto::kLButton | Vesto::kDoubleClick),
              Vesto::kMouseHandledNoFollow);
}

// ---- The parameter-bound entry through the headless frame ----

class TextEditFixture : public ControlFixture {
protected:
    // Gives each test a parameter with id 7 at 0.25 whose default, 0.5, differs from its value, so
    // a reset is visible as a change.
    void SetUp() override
    {
        open(300, 200);
        level = keep(makeProperty(7, "Level", CProperty::kTypePlain, 0, 1, 0.25f));
        level->setDefault(0.5f);
        level->addListener(&parameterLog, false);
    }
    // Takes parameterLog off every property in the list, including those it was never added to,
    // before the base fixture tears down. The log listener is a member of this class and must not
    // stay registered beyond it.
    void TearDown() override
    {
        for (auto& p : properties)
            p->removeListener(&parameterLog);
        ControlFixture::TearDown();
    }
    // A text edit at (10, 80, 110, 100) bound to p, listening through listener.
    Vesto_TextEdit* addEdit(CProperty* p, bool drag = true, int editFontSize = 12)
    {
        // The edit is made through the editor's createView, which hands the new view back in
        // info.result. The listener is set only afterwards, so it hears nothing of the creation.
        Vesto_TextEdit::CInfo info;
        info.rect = rect(10, 80, 110, 100);
        info.parameter = p;
        info.mouseEnabled = true;
        // Bit 0 of the flags switches dragging on; textEditValue carries the font size of the
        // native field, which getEditFontSize returns later.
        info.textEditFlags = drag ? 1 : 0;
        info.textEditValue = editFontSize;
        info.backColor = CRgba(0, 0, 64, 255);
        // Half transparent on purpose: the native field has opaque colours, so the alpha has to be
        // worked in. 200 * 128 / 255 is 100.4, and the three channels end as 100, 50 and 25.
        info.fontColor = CRgba(200, 100, 50, 128);
        editor->createView(&info, nullptr);
        auto* edit = static_cast<Vesto_TextEdit*>(info.result);
        edit->setListener(&listener);
        return edit;
    }
    PlatWindow* window() const { return editor->window(); }
    // The field the text edit opened (the one holding the focus).
    static PlatTextField* field() { return PlatTextField::focusedField(); }
    // Plays a full click and then a press flagged as a double click. With drag enabled the first
    // click can leave a begin and end in the log, which is why tests that compare the log clear it
    // after this call.
    void doubleClick(int x = 50, int y = 90)
    {
        press(window(), x, y);
        release(window(), x, y);
        press(window(), x, y, kPlatButtonLeft, 0, true);
        release(window(), x, y);
    }

    CProperty* level = nullptr;
    // Both listeners write to the same log, so the tests can check the order of parameter calls
    // and control calls against each other.
    LoggingParameterListener parameterLog{log};
    LoggingControlListener listener{log};
};

// Checks one drag per case, from press to release, against the parameter, the edit's value and its
// text.
TEST_F(TextEditFixture, DragArithmetic)
{
    struct Case {
        const char* name;
        unsigned button;
        unsigned modifiers;
        int up; // pixels dragged upward
        float expected;
    };
    // The coarse step is 0.005 per pixel and the fine one 0.0005. From 0.25, 100 px up adds 0.5
    // and gives 0.75; the same way in fine steps adds 0.05 and gives 0.30. 40 px down takes off
    // 0.2. 400 px would reach 2.25 or -1.75 and stops at 1 or 0.
    const Case cases[] = {
        {"left, 100 px up", kPlatButtonLeft, 0, 100, 0.75f},
        {"right: fine", kPlatButtonRight, 0, 100, 0.30f},
        {"shift: fine", kPlatButtonLeft, kPlatModShift, 100, 0.30f},
        {"down", kPlatButtonLeft, 0, -40, 0.05f},
        {"clamped at the top", kPlatButtonLeft, 0, 400, 1.0f},
        {"clamped at the bottom", kPlatButtonLeft, 0, -400, 0.0f},
    };
    Vesto_TextEdit* edit = addEdit(level);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from 0.25. The edit has to pick up this outside change, since
        // the drag counts on from the value at the press.
        level->setValue(0.25f);
        press(window(), 50, 90, c.button, c.modifiers);
        // Window rows grow downward, so dragging up means a smaller y. The long drags end outside
        // the window and must still be followed.
        move(window(), 50, 90 - c.up, c.modifiers);
        EXPECT_TRUE(edit->isDragging());
        release(window(), 50, 90 - c.up, c.button, c.modifiers);
        EXPECT_FALSE(edit->isDragging());
        EXPECT_NEAR(level->getValue(), c.expected, 1e-5);
        EXPECT_NEAR(edit->getValue(), c.expected, 1e-5);
        EXPECT_EQ(std::string(edit->getText()), valueText(level));
    }
}

TEST_F(TextEditFixture, DragReachesTheHostAsBeginPerformsAndEnd)
{
    addEdit(level);
    log.clear();
    press(window(), 50, 90);
    move(window(), 50, 80);
    move(window(), 50, 80); // the same row: nothing new
    move(window(), 50, 70);
    release(window(), 50, 70);
    // Each 10 px step adds 0.05: 0.25, 0.30, 0.35. The listener's bracket encloses the
    // parameter's, each set comes before its perform, and the repeated row adds no entry. The
    // listener gets no valueChanged during a drag.
    const Log expected = {"listenerBegin", "begin:7", "set:7=0.300", "perform:7=0.300", "set:7=0.350",
                          "perform:7=0.350", "end:7", "listenerEnd"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(editor->window()->getCursor(), kPlatCursorArrow) << "the release puts the arrow back";
}

TEST_F(TextEditFixture, ShiftPressedMidDragKeepsTheValueAndRefinesTheStep)
{
    Vesto_TextEdit* edit = addEdit(level);
    press(window(), 50, 90);
    move(window(), 50, 50); // 40 px: 0.25 + 0.2
    EXPECT_NEAR(level->getValue(), 0.45f, 1e-5);
    // The move that brings Shift is still counted at the coarse step: 10 px add 0.05. Only the
    // following moves are fine. Recounting the whole 50 px at the fine step would give 0.275 and
    // make the value jump back.
    move(window(), 50, 40, kPlatModShift); // the step changes here; the value goes on from where it was
    EXPECT_NEAR(level->getValue(), 0.50f, 1e-5);
    EXPECT_NEAR(edit->getValuePerPixel(), 0.0005f, 1e-9);
    move(window(), 50, 30, kPlatModShift);
    EXPECT_NEAR(level->getValue(), 0.505f, 1e-5) << "fine: 10 px is 0.005";
    // The same rule the other way round: this move still counts as fine, 0.505 + 0.005, and the
    // next 10 px add 0.05 again.
    move(window(), 50, 20); // Shift let go: the coarse step again, without a jump
    EXPECT_NEAR(level->getValue(), 0.51f, 1e-5);
    move(window(), 50, 10);
    EXPECT_NEAR(level->getValue(), 0.56f, 1e-5);
    release(window(), 50, 10);
}

// The drag position is turned into a step number k by truncating position * n + 0.02, and the
// edit's value becomes k / n. For 1..4 dragged 133 px up, k is 2 of 3: the parameter reads 1 + 2 =
// 3 and the edit 2/3.
TEST_F(TextEditFixture, IntegerParametersMoveInWholeSteps)
{
    struct Case {
        float min, max;
        int up;
        float parameter;
        float value;
    };
    const Case cases[] = {
        {-12, 12, 102, 0, 0.5f},         // normalized 0.51: k = 12 of n = 24
        {-12, 12, 200, 12, 1.0f},
        {1, 4, 100, 2, 1.0f / 3.0f},     // n = max - min = 3 steps: half way (1.5 + 0.02) is step 1, the value 2
        {1, 4, 133, 3, 2.0f / 3.0f},     // 0.665 * 3 + 0.02 = 2.015: step 2
        {1, 4, 200, 4, 1.0f},
        {0, 0, 50, 0, 0.0f},             // an empty range stays put
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " up " << c.up);
        // Starts at the minimum, so the normalized position after the drag is simply the pixels
        // times 0.005.
        CProperty* steps = keep(makeProperty(20, "Steps", CProperty::kTypeInteger, c.min, c.max, c.min));
        Vesto_TextEdit* edit = addEdit(steps);
        press(window(), 50, 90);
        move(window(), 50, 90 - c.up);
        release(window(), 50, 90 - c.up);
        EXPECT_FLOAT_EQ(steps->getValue(), c.parameter);
        EXPECT_NEAR(edit->getValue(), c.value, 1e-6);
        // An empty range has no normalized value to compare: max - min is 0.
        if (c.max > c.min) {
            EXPECT_NEAR(steps->getNormalizedValue(), edit->getValue(), 1e-6) << "the value is the parameter's";
        }
        // The next case puts its edit at the same place, so this one has to go or two edits would
        // lie under the press.
        frame()->removeView(edit);
    }
}

TEST_F(TextEditFixture, ResetByTheMiddleButtonAndPressesThatStartNoDrag)
{
    Vesto_TextEdit* edit = addEdit(level);
    log.clear();
    EXPECT_TRUE(press(window(), 50, 90, kPlatButtonMiddle));
    release(window(), 50, 90, kPlatButtonMiddle);
    const Log reset = {"listenerBegin", "begin:7", "set:7=0.500", "perform:7=0.500", "end:7", "listenerEnd"};
    EXPECT_EQ(log, reset) << "the listener is not told of the value";
    EXPECT_FALSE(edit->isDragging());
    // Moves the value off the default so the second reset has something to change. The log is
    // cleared after this, not before, so that whatever setValue logs stays out of the comparison.
    level->setValue(0.25f);
    log.clear();
    press(window(), 50, 90, kPlatButtonLeft, kPlatModControl); // arrives as the middle button
    EXPECT_EQ(log, reset);

    // A press with neither left nor right button (and no reset) closes its bracket at once.
    log.clear();
    // Shift keeps the middle button from resetting. The press opens the bracket before it finds no
    // drag to start, so it must close it itself: no release will do so.
    EXPECT_EQ(edit->onMouseDown(CViewPoint(50, 90), Vesto::kMButton | Vesto::kShift), Vesto::kMouseNotHandled);
    const Log closed = {"listenerBegin", "begin:7", "end:7", "listenerEnd"};
    EXPECT_EQ(log, closed);
    EXPECT_FALSE(edit->isDragging());

    // Without drag: no bracket, no reset.
    edit->setDragEnabled(false);
    log.clear();
    EXPECT_EQ(edit->onMouseDown(CViewPoint(50, 90), Vesto::kMButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(edit->onMouseDown(CViewPoint(50, 90), Vesto::kLButton), Vesto::kMouseNotHandled);
    EXPECT_TRUE(log.empty());
}

// Opening the field does not depend on the drag flag. The checks then go through the setup handed
// to the native field, which is where rectangle, font, colours and text of the edit come together.
TEST_F(TextEditFixture, DoubleClickOpensTheFieldEvenWithoutDrag)
{
    Vesto_TextEdit* edit = addEdit(level, false);
    EXPECT_EQ(edit->onMouseDown(CViewPoint(50, 90), Vesto::kLButton), Vesto::kMouseNotHandled) << "a plain click";
    EXPECT_FALSE(edit->isEditing());
    doubleClick();
    ASSERT_TRUE(edit->isEditing());
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(frame()->getFocusView(), edit);
    const PlatTextFieldSetup& setup = field()->getSetup();
    EXPECT_EQ(setup.rect.left, 10);
    EXPECT_EQ(setup.rect.top, 82) << "3 px taller than the 12 px text, centred in 20 px: 82.5 truncated";
    EXPECT_EQ(setup.rect.bottom - setup.rect.top, 15);
    EXPECT_EQ(setup.rect.right, 110);
    EXPECT_EQ(setup.fontHeight, 12);
    EXPECT_EQ(setup.align, kPlatAlignCentre);
    EXPECT_EQ(setup.textColor, (PlatColor{100, 50, 25})) << "the font colour over black";
    EXPECT_EQ(setup.backColor, (PlatColor{0, 0, 64}));
    EXPECT_EQ(field()->getText(), valueText(level));
    EXPECT_EQ(field()->getSelectedText(), field()->getText()) << "all selected";
    EXPECT_FALSE(window()->hasFocus()) << "the field holds the keyboard focus";
    EXPECT_EQ(field()->type(std::string(300, '9')), 255) << "typing stops at 255 characters";
    // Counts the open fields only; it does not tell whether the first field stayed or was
    // replaced.
    doubleClick();
    EXPECT_EQ(PlatTextField::openFields().size(), 1u) << "a second double click opens no second field";
}

// Return compares the field's text with the text it was opened with, and only a difference leads
// to edit calls. Both ways close the field and give the focus back.
TEST_F(TextEditFixture, ReturnCommitsOnlyAChangedText)
{
    Vesto_TextEdit* edit = addEdit(level);
    doubleClick();
    log.clear();
    field()->pressKey(kPlatKeyReturn); // the same text
    EXPECT_TRUE(log.empty()) << "an unchanged text closes the field without any edit call";
    EXPECT_FALSE(edit->isEditing());
    EXPECT_TRUE(PlatTextField::openFields().empty());
    EXPECT_TRUE(window()->hasFocus()) << "the keys go to the frame again";
    EXPECT_EQ(frame()->getFocusView(), nullptr);

    doubleClick();
    // The text is fully selected when the field opens, so typing replaces it and the field holds
    // just "0.6".
    field()->type("0.6");
    log.clear();
    field()->pressKey(kPlatKeyReturn);
    // Unlike a drag, a commit has no listenerBegin and listenerEnd, but the listener does get
    // valueChanged, and that before the parameter's end.
    const Log expected = {"begin:7", "set:7=0.600", "perform:7=0.600", "valueChanged", "end:7"};
    EXPECT_EQ(log, expected);
    EXPECT_FLOAT_EQ(level->getValue(), 0.6f);
    EXPECT_EQ(std::string(edit->getText()), valueText(level)) << "the parameter's own text shows";
    EXPECT_FALSE(edit->isEditing());
}

TEST_F(TextEditFixture, FocusLossDiscardsInsideABracketAndEscapeGoesOn)
{
    Vesto_TextEdit* edit = addEdit(level);
    doubleClick();
    // The text has to differ from the initial one: closing an unchanged field logs nothing, so the
    // bracket would not appear.
    field()->type("0.9");
    EXPECT_TRUE(field()->pressKey(kPlatKeyEscape));
    EXPECT_TRUE(edit->isEditing()) << "Escape does not end editing";
    log.clear();
    field()->loseFocus();
    const Log bracket = {"begin:7", "end:7"};
    EXPECT_EQ(log, bracket) << "a discarded change is still bracketed";
    EXPECT_FLOAT_EQ(level->getValue(), 0.25f);
    EXPECT_FALSE(edit->isEditing());

    // Clicking elsewhere in the window discards the same way.
    doubleClick();
    field()->type("0.9");
    log.clear();
    // This point lies in the 300 by 200 window but outside the edit's rectangle, so the press
    // takes the focus from the field.
    press(window(), 250, 20);
    release(window(), 250, 20);
    EXPECT_EQ(log, bracket);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_FLOAT_EQ(level->getValue(), 0.25f);
}

// Tab is offered to the views first. If one uses it, editing continues; if none does, the focus
// moves to the next view and the field closes as a result.
TEST_F(TextEditFixture, TabGoesToTheFrameAsKeyTwo)
{
    Vesto_TextEdit* edit = addEdit(level);
    RecordingView* keys = add(new RecordingView(rect(200, 10, 220, 30)));
    // An answer of 1 means the key was used, -1 that it was not; the field stays open or closes
    // accordingly.
    keys->keyAnswer = 1;
    doubleClick();
    EXPECT_TRUE(field()->pressKey(kPlatKeyTab, kPlatModShift)) << "the frame used it";
    ASSERT_EQ(keys->count("keydown"), 1);
    EXPECT_EQ(keys->events.back().key.virt, Vesto::kVKeyTab);
    EXPECT_EQ(keys->events.back().key.modifier, Vesto::kModifierShift);
    EXPECT_TRUE(edit->isEditing());

    // Unused by every view, Tab moves the focus on, which closes the field.
    keys->keyAnswer = -1;
    Vesto_TextEdit* next = addEdit(level);
    // addEdit places every edit at the same rectangle, so the second is moved down to stand apart
    // from the first.
    next->setViewSize(rect(10, 120, 110, 140));
    log.clear();
    EXPECT_TRUE(field()->pressKey(kPlatKeyTab));
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(frame()->getFocusView(), next);
    EXPECT_TRUE(log.empty()) << "nothing was typed";
}

// Keys handed to the edit are passed on to its native field, if one is open. The answer is 1 for
// keys the field takes and -1 for the rest, which leaves those to others.
TEST_F(TextEditFixture, KeysReachTheOpenFieldOnly)
{
    Vesto_TextEdit* edit = addEdit(level);
    CKeyCode left;
    left.virt = Vesto::kVKeyLeft;
    EXPECT_EQ(edit->onKeyDown(left), -1) << "no field open";
    doubleClick();
    PlatTextField* open = field();
    EXPECT_EQ(edit->onKeyDown(left), 1);
    EXPECT_EQ(edit->onKeyUp(left), 1);
    CKeyCode nine;
    nine.virt = Vesto::kVKeyDigit9;
    EXPECT_EQ(edit->onKeyDown(nine), -1) << "the field takes only its editing keys";
    // The two entries are Left going down and Left coming up; the digit was refused and is not
    // among them.
    ASSERT_EQ(open->getSentKeys().size(), 2u);
    EXPECT_EQ(open->getSentKeys()[0].key, kPlatKeyLeft);
    EXPECT_FALSE(open->getSentKeys()[1].down);
    open->type("0.7"); // Left moved the caret to the start: typed before the old text
    CKeyCode enter;
    enter.virt = Vesto::kVKeyReturn;
    log.clear();
    // Goes in through the frame, which passes the key to its focus view, the edit, and from there
    // to the field.
    EXPECT_EQ(frame()->onKeyDown(enter), 1) << "Return sent on ends editing with commit";
    EXPECT_FALSE(edit->isEditing());
    // Only the ends of the log are checked, because the committed text is "0.7" run together with
    // the old text and its value is not the point here.
    EXPECT_EQ(log.front(), "begin:7");
    EXPECT_EQ(log.back(), "end:7");
}

// A text parameter writes into the buffer given by setUserData. The length limit of 6 concerns
// what the edit shows: after the commit the buffer holds the full "Club Master" while the edit
// reads "Club M".
TEST_F(TextEditFixture, TextParametersAndUnitsOnASecondLine)
{
    char name[64] = "Preset One";
    CProperty* preset = keep(makeProperty(30, "Name", CProperty::kTypeText, 0, 1, 0));
    preset->setUserData(name, sizeof(name));
    Vesto_TextEdit::CInfo info;
    info.rect = rect(10, 10, 200, 30);
    info.parameter = preset;
    info.maxTextLength = 6;
    editor->createView(&info, nullptr);
    auto* edit = static_cast<Vesto_TextEdit*>(info.result);
    EXPECT_STREQ(edit->getText(), "Preset") << "cut to maxLength";
    EXPECT_FALSE(edit->getMouseEnabled());
    // With the mouse off, the area that takes clicks is empty; setEditable(true) brings back the
    // whole view.
    EXPECT_EQ(edit->getMouseableArea(), rect(-1, -1, -1, -1));
    edit->setEditable(true);
    EXPECT_EQ(edit->getMouseableArea(), rect(10, 10, 200, 30));
    // One press flagged as a double click is enough; no earlier click is needed.
    press(window(), 50, 20, kPlatButtonLeft, 0, true);
    ASSERT_NE(field(), nullptr);
    field()->setText("Club Master");
    field()->pressKey(kPlatKeyReturn);
    EXPECT_STREQ(name, "Club Master") << "the typed text reaches the parameter's own buffer";
    EXPECT_STREQ(edit->getText(), "Club M");

    CProperty* gain = keep(makeProperty(31, "Gain", CProperty::kTypeGainDb, 0, 2, 1));
    auto* twoLines = add(new Vesto_TextEdit(rect(10, 40, 100, 80), 5, nullptr, nullptr, 0, gain));
    twoLines->setUnitOnSecondLine(true);
    // Binds the same parameter again after the switch, so that the text is taken with the unit
    // already set for its own line.
    twoLines->setParameter(gain);
    EXPECT_EQ(std::string(twoLines->getText()), valueText(gain, false)) << "the unit is not appended";
    EXPECT_EQ(twoLines->getTag(), 5);
    EXPECT_FALSE(twoLines->getDragEnabled());
}

TEST_F(TextEditFixture, FieldsCloseWhenTheTextEditLeavesOrTheEditorCloses)
{
    Vesto_TextEdit* edit = addEdit(level);
    // An extra reference keeps the edit alive past removeView, so its state can still be read; the
    // forget below gives it back.
    edit->remember();
    doubleClick();
    field()->type("0.9");
    log.clear();
    frame()->removeView(edit);
    EXPECT_TRUE(PlatTextField::openFields().empty()) << "no field outlives the text edit's place in the frame";
    EXPECT_FALSE(edit->isEditing());
    // Leaving the frame counts as a discard: the changed text gives an empty bracket, just as a
    // focus loss does.
    EXPECT_EQ(log, (Log{"begin:7", "end:7"}));
    edit->forget();

    addEdit(level);
    doubleClick();
    field()->type("0.9");
    // Closes the whole editor with a changed field still open; the typed 0.9 must not reach the
    // parameter.
    editor->close();
    EXPECT_TRUE(PlatTextField::openFields().empty());
    EXPECT_FLOAT_EQ(level->getValue(), 0.25f);
}

// A copy keeps the parameter pointer, the edit font size and the drag flag, but its text stays as
// it was when the parameter later changes.
TEST_F(TextEditFixture, CopiesReferToTheParameterWithoutFollowingIt)
{
    Vesto_TextEdit* edit = addEdit(level);
    auto* copy = static_cast<Vesto_TextEdit*>(edit->newCopy());
    EXPECT_STREQ(copy->getClassName(), "Vesto_TextEdit");
    EXPECT_TRUE(copy->isTypeOf("CTextEdit"));
    EXPECT_EQ(copy->getParameter(), level);
    EXPECT_EQ(copy->getEditFontSize(), 12);
    EXPECT_TRUE(copy->getDragEnabled());
    // Held as a string of its own, since getText returns a pointer into the edit and comparing
    // that with itself would prove nothing.
    const std::string before = copy->getText();
    level->setValue(0.75f);
    EXPECT_EQ(std::string(copy->getText()), before);
    copy->forget();
}

// ---- The native field's geometry, on its own ----

namespace {

// Answers the field's questions from plain members, so makeSetup can be tried without a view, a
// frame or a window. The edit rectangle and the visible one are the same here.
class StubOwner : public Vesto::ITextEditCallback {
public:
    CRgba getEditBackColor() override { return CRgba(1, 2, 3, 255); }
    CRgba getEditFontColor() override { return CRgba(4, 5, 6, 255); }
    double getEditFontSize() override { return fontSize; }
    int getEditAlignment() override { return alignment; }
    const char* getEditText() override { return text.c_str(); }
    CViewRect getEditRect() override { return r; }
    CViewRect getEditVisibleRect() override { return r; }
    CViewPoint getEditTextInset() override { return inset; }
    void editFinished(bool) override {}
    bool editKeyDown(CKeyCode&) override { return false; }
    // Scales in place about the origin, standing for the frame's zoom.
    void scaleEditRect(CViewRect& rect) override
    {
        rect = CViewRect(rect.left * zoom, rect.top * zoom, rect.right * zoom, rect.bottom * zoom);
    }

    CViewRect r;
    double fontSize = 12;
    int alignment = 1;
    CViewPoint inset;
    double zoom = 1.0;
    std::string text = "t";
};

} // namespace

TEST(TextEditFieldGeometryTest, TallerThanTheTextByThreeAndCentredOrAsHighAsTheOwner)
{
    struct Case {
        const char* name;
        CViewRect r;
        double font;
        CViewPoint inset;
        double zoom;
        PlatRect expected;
        int fontHeight;
    };
    // The field is font + 3 px high and centred: in 20 px, 15 leave 2.5 above, and 22.5 is cut to
    // 22. An owner only 10 px high gets a field and font of 10. The inset moves left and right by
    // 2, but its 3 changes neither top nor bottom. Zoom comes before the cut: 22.5 * 2 is 45,
    // where cutting first would give 44. The font height stays 12 under zoom.
    const Case cases[] = {
        {"20 px, font 12", rect(10, 20, 110, 40), 12, {}, 1, {10, 22, 110, 37}, 12},
        {"lower than the font", rect(10, 20, 110, 30), 12, {}, 1, {10, 20, 110, 30}, 10},
        {"exactly 3 px taller", rect(0, 0, 100, 15), 12, {}, 1, {0, 0, 100, 15}, 12},
        {"inset", rect(10, 20, 110, 40), 12, {2, 3}, 1, {12, 22, 108, 37}, 12},
        {"zoomed", rect(10, 20, 110, 40), 12, {}, 2, {20, 45, 220, 75}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StubOwner owner;
        owner.r = c.r;
        owner.fontSize = c.font;
        owner.inset = c.inset;
        owner.zoom = c.zoom;
        const PlatTextFieldSetup setup = Vesto::Vesto_TextEditWin32::makeSetup(&owner);
        EXPECT_EQ(setup.rect.left, c.expected.left);
        EXPECT_EQ(setup.rect.top, c.expected.top);
        EXPECT_EQ(setup.rect.right, c.expected.right);
        EXPECT_EQ(setup.rect.bottom, c.expected.bottom);
        EXPECT_EQ(setup.fontHeight, c.fontHeight);
        EXPECT_EQ(setup.fontFace, "Arial");
    }
    struct Align {
        int given;
        PlatTextAlign expected;
    };
    // 0, 1 and 2 are left, centre and right; values outside that range, above or below, fall back
    // to centre.
    for (const Align a : {Align{0, kPlatAlignLeft}, Align{1, kPlatAlignCentre}, Align{2, kPlatAlignRight},
                          Align{5, kPlatAlignCentre}, Align{-1, kPlatAlignCentre}}) {
        StubOwner owner;
        owner.alignment = a.given;
        EXPECT_EQ(Vesto::Vesto_TextEditWin32::makeSetup(&owner).align, a.expected) << a.given;
    }
    StubOwner owner;
    // Far beyond the 255 of maxTyped, which limits typing and not the text the field starts with.
    owner.text = std::string(5000, 'x');
    const PlatTextFieldSetup setup = Vesto::Vesto_TextEditWin32::makeSetup(&owner);
    EXPECT_EQ(setup.text.size(), 5000u) << "the initial text passes whole";
    EXPECT_EQ(setup.textColor, (PlatColor{4, 5, 6}));
    EXPECT_EQ(setup.backColor, (PlatColor{1, 2, 3}));
    EXPECT_EQ(setup.maxTyped, 255);
}

// With a null window there is no field behind the object: the text reads empty and setText answers
// false. onKeyDown still sorts the keys, answering 1 for Up and -1 for Tab, so its answer depends
// on the key and not on whether anything was sent.
TEST(TextEditFieldGeometryTest, WithoutAWindowNothingIsSentButEditingKeysCount)
{
    StubOwner owner;
    Vesto::Vesto_TextEditWin32 edit(nullptr, &owner);
    EXPECT_STREQ(edit.getText(), "");
    EXPECT_FALSE(edit.setText("x"));
    CKeyCode key;
    key.virt = Vesto::kVKeyUp;
    EXPECT_EQ(edit.onKeyDown(key), 1);
    key.virt = Vesto::kVKeyTab;
    EXPECT_EQ(edit.onKeyDown(key), -1);
}
