// Text labels: the growing text buffer, class names, copies, a label following its parameter's name, the label's
// record, and its drawing.
#include "tests/toolkit/ControlTestSupport.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/text/CTextLabel.h"
#include "toolkit/text/Vesto_Label.h"

#include <gtest/gtest.h>

#include <string>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CTextLabel;
using Vesto::Vesto_Label;

// Drives one label through texts on both sides of its capacity. A text longer than the capacity
// makes a new buffer of twice its own length, so 256 characters after 255 give 2 * 256 = 512, and
// 513 after 512 give 1026. A text that just fits, or the short last one, keeps the buffer, so the
// capacity doesn't shrink again. The steps build on each other and have to stay in this order.
TEST(TextLabelTest, BufferGrowsToTwiceTheTextThatDoesNotFit)
{
    auto* label = new CTextLabel(rect(0, 0, 50, 12));
    EXPECT_STREQ(label->getText(), "");
    EXPECT_EQ(label->getCapacity(), 255);
    struct Step {
        size_t length;
        int capacity;
        bool sameBuffer;
    };
    for (const Step s : {Step{255, 255, true}, Step{256, 512, false}, Step{512, 512, true}, Step{513, 1026, false},
                         Step{3, 1026, true}}) {
        SCOPED_TRACE(s.length);
        const std::string text(s.length, 'a');
        const char* before = label->getText();
        // Cleared before each text so that the dirty check below proves this setText marked the
        // label, even when the buffer stayed the same.
        label->setDirty(false);
        label->setText(text.c_str());
        EXPECT_EQ(std::string(label->getText()), text);
        EXPECT_EQ(label->getCapacity(), s.capacity);
        EXPECT_EQ(label->getText() == before, s.sameBuffer);
        EXPECT_TRUE(label->isDirty());
    }
    label->setDirty(false);
    // The label still holds the three characters of the last step, which is the text expected to
    // survive the null.
    label->setText(nullptr);
    EXPECT_EQ(std::string(label->getText()), "aaa") << "a null text changes nothing";
    EXPECT_TRUE(label->isDirty()) << "but marks the label";
    label->forget();
}

// A copy of a plain label takes the text but not the font size, and a copy of a bound label takes
// the shown text but not the parameter.
TEST(TextLabelTest, NamesAndCopies)
{
    auto* label = new CTextLabel(rect(0, 0, 50, 12), "Attack", nullptr, 0);
    EXPECT_STREQ(label->getClassName(), "CTextLabel");
    EXPECT_TRUE(label->isTypeOf("CTextLabel") && label->isTypeOf("CParamDisplay"));
    // Size 15 differs from the 10 expected of the copy, which shows that the copy starts from the
    // default size instead of the source's.
    label->setFont(Vesto::grayFont, 15);
    // 600 characters exceed the initial capacity of 255, so the source is already on a grown
    // buffer when it is copied.
    label->setText(std::string(600, 'q').c_str());
    auto* copy = static_cast<CTextLabel*>(label->newCopy());
    EXPECT_EQ(std::string(copy->getText()), std::string(600, 'q'));
    EXPECT_NE(copy->getText(), label->getText()) << "a buffer of its own";
    EXPECT_EQ(copy->getFontSize(), 10);
    EXPECT_TRUE(copy->isDirty());
    copy->forget();
    label->forget();

    auto name = makeProperty(1, "Release", CProperty::kTypeDb, 0, 1, 0);
    auto* bound = new Vesto_Label(rect(0, 0, 50, 12), "unused", nullptr, 0, name.get());
    EXPECT_STREQ(bound->getClassName(), "Vesto_Label");
    for (const char* type : {"Vesto_Label", "CTextLabel", "CParamDisplay", "CControl", "CView"})
        EXPECT_TRUE(bound->isTypeOf(type)) << type;
    EXPECT_FALSE(bound->isTypeOf("Vesto_ParamDisplay"));
    EXPECT_EQ(bound->getFont(), Vesto::defaultFont);
    EXPECT_EQ(bound->getFontSize(), 10);
    EXPECT_EQ(bound->getHoriAlign(), 0);
    // The copy reads "Release" without listening to the property, so the listener count stays at
    // 1, which is the original label alone.
    auto* boundCopy = static_cast<Vesto_Label*>(bound->newCopy());
    EXPECT_STREQ(boundCopy->getText(), "Release");
    EXPECT_EQ(boundCopy->getParameter(), nullptr);
    EXPECT_EQ(boundCopy->getLabelFontSize(), 10);
    EXPECT_EQ(name->getListenerCount(), 1);
    boundCopy->forget();
    // The property outlives the label here, so its listener count can still be read after the
    // label has gone.
    bound->forget();
    EXPECT_EQ(name->getListenerCount(), 0) << "the label left its parameter";
}

TEST(TextLabelTest, LabelShowsItsParametersName)
{
    auto p = makeProperty(1, "Release", CProperty::kTypeDb, 0, 1, 0);
    auto* label = new Vesto_Label(rect(0, 0, 50, 12), "Start", nullptr, 0, p.get());
    EXPECT_STREQ(label->getText(), "Release") << "right after construction";
    p->setName("Decay");
    // Cleared after the renaming and before the notification, so the dirty flag checked below
    // comes from the notification.
    label->setDirty(false);
    p->notifyListeners(nullptr);
    EXPECT_STREQ(label->getText(), "Decay") << "after a notification";
    EXPECT_TRUE(label->isDirty());
    p->setName("");
    p->notifyListeners(nullptr);
    EXPECT_STREQ(label->getText(), "Decay") << "a parameter without a name keeps the text";

    auto other = makeProperty(2, "Other", CProperty::kTypeDb, 0, 1, 0);
    // Rebinding takes the new name at once, with no notification needed, and withdraws the label
    // from the old parameter's listeners.
    label->setParameter(other.get());
    EXPECT_STREQ(label->getText(), "Other");
    EXPECT_EQ(p->getListenerCount(), 0);
    label->forget();

    // Without a parameter the text given to the constructor stays.
    auto* unbound = new Vesto_Label(rect(0, 0, 50, 12), "Fixed", nullptr, 0, nullptr);
    EXPECT_STREQ(unbound->getText(), "Fixed");
    unbound->forget();
}

// Builds two labels from one record, first with a parameter and then without, to show which text
// wins and that the record's fields reach the label.
TEST(TextLabelTest, LabelFromItsRecord)
{
    auto p = makeProperty(1, "Knee", CProperty::kTypeDb, 0, 1, 0);
    Vesto_Label::CInfo info;
    info.rect = rect(5, 5, 85, 20);
    // The parameter's name replaces this text in the first label; it appears in the second, where
    // the parameter is null.
    info.text = "Before";
    info.parameter = p.get();
    info.font = Vesto::grayFont;
    info.fontSize = 12;
    info.fontColor = CRgba(1, 2, 3, 255);
    info.horiAlign = 2;
    info.style = 0x4000;
    info.transparent = false;
    EXPECT_EQ(info.create(), info.result);
    auto* label = static_cast<Vesto_Label*>(info.result);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getText(), "Knee");
    EXPECT_EQ(label->getFont(), Vesto::grayFont);
    EXPECT_EQ(label->getFontSize(), 12);
    EXPECT_EQ(label->getLabelFont(), Vesto::grayFont);
    EXPECT_EQ(label->getLabelFontSize(), 12);
    EXPECT_EQ(label->getLabelStyle(), 0x4000);
    EXPECT_EQ(label->getStyle(), 0x4000);
    EXPECT_EQ(label->getFontColor(), CRgba(1, 2, 3, 255));
    EXPECT_EQ(label->getHoriAlign(), 2);
    EXPECT_FALSE(label->getTransparency());
    EXPECT_FALSE(label->getMouseEnabled());
    label->forget();

    // The record is reused, and create() overwrites its result, so the first label had to be
    // released through the pointer before this.
    info.parameter = nullptr;
    info.mouseEnabled = true;
    info.create();
    label = static_cast<Vesto_Label*>(info.result);
    EXPECT_STREQ(label->getText(), "Before");
    EXPECT_TRUE(label->getMouseEnabled());
    label->forget();
}

class LabelDrawTest : public ControlFixture {
protected:
    void SetUp() override { open(); }
};

TEST_F(LabelDrawTest, LabelDrawsItsTextThroughTheDisplay)
{
    constexpr CRgba back(0, 60, 0, 255);
    auto* label = add(new CTextLabel(rect(10, 10, 110, 30), "Label text", nullptr, 0));
    label->setTransparency(false);
    label->setBackColor(back);
    pumpUi();
    EXPECT_FALSE(label->isDirty());
    // The point lies inside the label but only two pixels below its top edge, above the centred
    // text, so it shows the plain background.
    EXPECT_EQ(offscreenPixel(frame(), 60, 12), back);
    const InkBox ink = inkIn(frame(), CViewRect(12, 12, 108, 28), back);
    ASSERT_FALSE(ink.empty());
    // The label spans 10 to 110, so its middle is 60. The right ink column counts as part of the
    // ink, hence the + 1: ink in columns 35 to 84 gives (35 + 84 + 1) / 2 = 60.
    EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, 60.0, 2.0) << "centred";
    label->setText("");
    pumpUi();
    EXPECT_TRUE(inkIn(frame(), CViewRect(12, 12, 108, 28), back).empty()) << "an empty text draws no text";
}
