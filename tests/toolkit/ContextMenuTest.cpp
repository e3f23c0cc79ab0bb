// The context menu: the number it writes counts no separators; it never draws and never pops up; its parameter does
// not move it; a choice made in it as a submenu of an option menu, or through its selection handler, reaches its
// parameter.
#include "tests/toolkit/ControlTestSupport.h"

#include "platform/plat_popupmenu.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/menus/Vesto_ContextMenu.h"

#include <gtest/gtest.h>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::COptionMenu;
using Vesto::Vesto_ContextMenu;

namespace {

class ContextMenuTest : public ControlFixture {
protected:
    void SetUp() override
    {
        open(300, 200);
        // The known background lets a test treat any other colour as something drawn, which is how
        // the menu is shown to draw nothing.
        frame()->setBackgroundColor(kBack);
        category = keep(makeProperty(40, "Category", CProperty::kTypePlain, 0, 100, 0));
        category->addListener(&parameterLog, false);
    }
    void TearDown() override
    {
        category->removeListener(&parameterLog);
        ControlFixture::TearDown();
    }
    // A, separator, B, C bound to category.
    Vesto_ContextMenu* makeContext(CProperty* p)
    {
        // The separator counts as an entry but not in the number written: A, B and C sit at
        // indexes 0, 2 and 3 and are numbers 0, 1 and 2. The caller owns the returned menu's one
        // reference and passes it to add or forgets it.
        Vesto_ContextMenu::CDescription description;
        description.parameter = p;
        auto* menu = new Vesto_ContextMenu(description);
        menu->addEntry("A");
        menu->addSeparator();
        menu->addEntry("B");
        menu->addEntry("C");
        return menu;
    }

    static constexpr CRgba kBack{10, 20, 30, 255};
    PlatScriptedMenus menus;
    // Declared after the menus it points to, so the scope ends before they are destroyed.
    PlatMenuPresenterScope scope{&menus};
    CProperty* category = nullptr;
    LoggingParameterListener parameterLog{log};
};

} // namespace

TEST_F(ContextMenuTest, ChoiceAsASubmenuWritesTheNumberWithoutSeparators)
{
    auto* top = add(new COptionMenu(rect(10, 10, 110, 30)));
    top->addEntry("Init");
    Vesto_ContextMenu* context = makeContext(category);
    top->addEntry(context, "Factory");
    // The top menu keeps the submenu alive from here on, so the test drops its own reference and
    // can still use the pointer.
    context->forget();
    // The scripted presenter answers the next pop-up by entry titles, in place of a user, one
    // title per menu level.
    menus.answerPath({"Factory", "B"});
    log.clear();
    EXPECT_TRUE(top->popup());
    EXPECT_FLOAT_EQ(category->getValue(), 1.0f) << "B after A and a separator is number 1";
    EXPECT_EQ(log, Log{"set:40=1.000"});
    EXPECT_EQ(context->getCurrentIndex(), 2);
    int index = 0;
    EXPECT_EQ(top->getLastItemMenu(index), context);

    // A context menu nested in a context menu: its own parameter.
    CProperty* inner = keep(makeProperty(41, "Inner", CProperty::kTypePlain, 0, 100, 0));
    // More is appended behind C, so the numbers of A, B and C stay as they were; the choice C
    // inside it writes 2 to Inner and leaves Category at 1.
    Vesto_ContextMenu* nested = makeContext(inner);
    context->addEntry(nested, "More");
    nested->forget();
    menus.answerPath({"Factory", "More", "C"});
    EXPECT_TRUE(top->popup());
    EXPECT_FLOAT_EQ(inner->getValue(), 2.0f);
    EXPECT_FLOAT_EQ(category->getValue(), 1.0f);
}

TEST_F(ContextMenuTest, NeverDrawsNeverPopsUpAndIgnoresItsParameter)
{
    Vesto_ContextMenu* context = add(makeContext(category));
    context->placeInParent(rect(20, 20, 120, 40));
    EXPECT_EQ(context->getViewSize(), rect(20, 20, 120, 40)) << "the frame's corner is (0, 0)";
    context->setTransparency(false);
    context->setStyle(0);
    context->setValue(2.0f);
    pumpUi();
    EXPECT_TRUE(inkIn(frame(), rect(20, 20, 120, 40), kBack).empty()) << "nothing drawn";
    // A left press is taken without following the drag, yet opens nothing; a middle press is
    // refused.
    EXPECT_EQ(context->onMouseDown(CViewPoint(30, 30), Vesto::kLButton), Vesto::kMouseHandledNoFollow);
    EXPECT_EQ(context->onMouseDown(CViewPoint(30, 30), Vesto::kMButton), Vesto::kMouseNotHandled);
    press(editor->window(), 30, 30);
    release(editor->window(), 30, 30);
    EXPECT_TRUE(menus.requests().empty()) << "no pop-up";
    EXPECT_FALSE(context->popup());
    // 3 would be the entry C; the index stays at the 2 given by setValue above, because the bond
    // runs from the menu to the parameter and not back.
    category->setValue(3.0f);
    EXPECT_EQ(context->getCurrentIndex(), 2) << "the parameter does not move the menu";
    EXPECT_STREQ(context->getClassName(), "Vesto_ContextMenu");
    EXPECT_TRUE(context->isTypeOf("COptionMenu"));
    EXPECT_EQ(context->getListener(), static_cast<CControlListener*>(context));
    EXPECT_EQ(context->getTag(), -1);

    // The copy must point its listener and its handler data at itself: if they were taken over as
    // they are, a choice in the copy would be handled by the original.
    auto* copy = static_cast<Vesto_ContextMenu*>(context->newCopy());
    EXPECT_EQ(copy->getBoundParameter(), category);
    EXPECT_EQ(copy->getListener(), static_cast<CControlListener*>(copy));
    EXPECT_EQ(copy->getSelectionHandlerData(), copy);
    copy->forget();
}

TEST_F(ContextMenuTest, SelectionHandlerFindsTheEntryByItsFlatNumber)
{
    // Root context menu: X, Y, then a submenu of A, separator, B, C: flat numbers 0 .. 2, then 3 .. 6.
    Vesto_ContextMenu::CDescription description;
    description.parameter = keep(makeProperty(42, "Root", CProperty::kTypePlain, 0, 100, 0));
    auto* root = add(new Vesto_ContextMenu(description));
    root->addEntry("X");
    root->addEntry("Y");
    Vesto_ContextMenu* sub = makeContext(category);
    root->addEntry(sub, "Sub");
    sub->forget();
    Vesto_ContextMenu::SelectionHandler handle = root->getSelectionHandler();

    log.clear();
    handle(root, -1);
    handle(nullptr, 3);
    handle(root, 99);
    EXPECT_TRUE(log.empty()) << "nothing for -1, a null menu or a number no entry has";

    // X, Y and Sub take 0 to 2, so 5 is index 5 - 3 = 2 in the submenu, which is B; less the
    // separator before it, that writes 1.
    handle(root, 5);
    EXPECT_FLOAT_EQ(category->getValue(), 1.0f) << "entry 2 of the submenu, number 1 without separators";
    EXPECT_EQ(sub->getCurrentIndex(), 2);
    handle(root, 1);
    EXPECT_FLOAT_EQ(description.parameter->getValue(), 1.0f);
    EXPECT_EQ(frame()->getFocusView(), nullptr);
}
