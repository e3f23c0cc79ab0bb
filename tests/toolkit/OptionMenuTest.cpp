// The option menu: its entries and indices (with and without separators), the value's rounding, the current entry
// (an index past the end refused), copies, and the pop-up through the headless frame: a choice in the top menu or
// in a submenu reaches the menu it was made in, its parameter and its listener, inside the top menu's edit bracket.
#include "tests/toolkit/ControlTestSupport.h"

#include "platform/plat_popupmenu.h"
#include "toolkit/menus/CMenuItem.h"
#include "toolkit/menus/COptionMenu.h"
#include "toolkit/menus/Vesto_ContextMenu.h"

#include <gtest/gtest.h>

#include <string>

using namespace ToolkitTest;
using Norix::CProperty;
using Vesto::CMenuItem;
using Vesto::COptionMenu;

namespace {

// A menu that is not in a frame (released at the end of the test).
struct LooseMenu {
    LooseMenu() : menu(new COptionMenu(rect(0, 0, 80, 20))) {}
    ~LooseMenu() { menu->forget(); }
    COptionMenu* operator->() const { return menu; }
    COptionMenu* menu;
};

// "<name>:begin", "<name>:valueChanged:<index>", "<name>:end".
class NamedListener : public CControlListener {
public:
    NamedListener(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void valueChanged(Vesto::CControl* control) override
    {
        log_.push_back(name_ + ":valueChanged:" + std::to_string(static_cast<int>(control->getValue())));
    }
    void controlBeginEdit(Vesto::CControl*) override { log_.push_back(name_ + ":begin"); }
    void controlEndEdit(Vesto::CControl*) override { log_.push_back(name_ + ":end"); }

private:
    Log& log_;
    std::string name_;
};

} // namespace

TEST(MenuItemTest, FlagsTitlesAndReferences)
{
    auto* item = new CMenuItem(nullptr);
    EXPECT_EQ(item->getTitle(), nullptr) << "a null title gives an entry without title";
    item->setTitle(std::string(1000, 'x').c_str());
    EXPECT_EQ(std::string(item->getTitle()).size(), 1000u) << "titles are copied whole";
    item->setEnabled(false);
    item->setChecked(true);
    item->setHeading(true);
    EXPECT_EQ(item->getFlags(), CMenuItem::kDisabled | CMenuItem::kChecked | CMenuItem::kTitle);
    item->setEnabled(true);
    item->setChecked(false);
    item->setIsSeparator(true);
    EXPECT_EQ(item->getFlags(), CMenuItem::kTitle | CMenuItem::kSeparator);
    item->setKey("K", 8);
    EXPECT_STREQ(item->getKey(), "K");

    auto* submenu = new COptionMenu(rect(0, 0, 10, 10));
    auto* opener = new CMenuItem("Sub", submenu, nullptr, 5);
    EXPECT_EQ(submenu->getNbReference(), 2) << "the entry holds the submenu";
    auto* copy = new CMenuItem(*opener);
    EXPECT_EQ(copy->getSubmenu(), submenu);
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(submenu->getNbReference(), 3);
    copy->forget();
    opener->forget();
    EXPECT_EQ(submenu->getNbReference(), 1);
    submenu->forget();
    item->forget();
}

TEST(OptionMenuTest, EntriesAndIndicesWithAndWithoutSeparators)
{
    LooseMenu menu;
    EXPECT_EQ(menu->getEntry(0), nullptr) << "an empty menu has no entry";
    EXPECT_EQ(menu->getCurrent(), nullptr);
    menu->addEntry("A");
    menu->addSeparator();
    menu->addEntry("B");
    CMenuItem* dash = menu->addEntry("-", 0);
    EXPECT_TRUE(dash->isSeparator()) << "\"-\" appends a separator at the end whatever the index";
    EXPECT_EQ(menu->getEntry(3), dash);
    menu->removeEntry(3);
    menu->addEntry("first", 0);
    menu->removeEntry(0);
    EXPECT_EQ(menu->getNbEntries(), 3);
    EXPECT_STREQ(menu->getEntry(-5)->getTitle(), "A") << "an index of 0 or below gives the first entry";
    EXPECT_EQ(menu->getEntry(3), nullptr);
    EXPECT_STREQ(menu->getCurrent()->getTitle(), "A") << "no current entry yet: the first";

    // A, separator, B: B is position 2, number 1 without separators.
    EXPECT_TRUE(menu->setCurrent(1, false));
    EXPECT_EQ(menu->getCurrentIndex(true), 2);
    EXPECT_EQ(menu->getCurrentIndex(false), 1);
    EXPECT_STREQ(menu->getCurrent()->getTitle(), "B");

    struct Case {
        int index;
        bool countSeparators;
        bool accepted;
        int current; // with separators, afterwards
    };
    const Case cases[] = {
        {0, true, true, 0},   {1, true, false, 0}, // a separator cannot be current
        {2, true, true, 2},   {3, true, false, 2}, // past the end: refused, nothing changes
        {0, false, true, 0},  {1, false, true, 2},
        {2, false, false, 2}, {99, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << (c.countSeparators ? " counting" : " not counting"));
        EXPECT_EQ(menu->setCurrent(c.index, c.countSeparators), c.accepted);
        EXPECT_EQ(menu->getCurrentIndex(), c.current);
    }
    EXPECT_FALSE(menu->removeEntry(7));
    EXPECT_FALSE(menu->checkEntry(7, true));
    EXPECT_FALSE(menu->isCheckedEntry(7));
    EXPECT_EQ(menu->getSubMenu(0), nullptr);
    EXPECT_TRUE(menu->removeAllEntry());
    EXPECT_EQ(menu->getNbEntries(), 0);
}

TEST(OptionMenuTest, ValueRoundsUpByTwoHundredthsAndIgnoresMissingEntries)
{
    LooseMenu menu;
    for (const char* t : {"a", "b", "c", "d"})
        menu->addEntry(t);
    struct Case {
        float x;
        int current;
    };
    // Each case starts from entry 1.
    for (const Case c : {Case{1.99f, 2}, Case{1.97f, 1}, Case{2.0f, 2}, Case{3.5f, 3}, Case{-0.5f, 1},
                         Case{-0.01f, 0}, Case{4.0f, 1}, Case{3.97f, 3}, Case{3.98f, 1}, Case{1e9f, 1}}) {
        SCOPED_TRACE(c.x);
        menu->setValue(1.0f);
        menu->setValue(c.x);
        EXPECT_EQ(menu->getCurrentIndex(), c.current);
    }
}

TEST(OptionMenuTest, CheckStylesAndPrefixSetting)
{
    LooseMenu menu;
    for (const char* t : {"a", "b", "c"})
        menu->addEntry(t);
    menu->setStyle(COptionMenu::kMultipleCheckStyle);
    menu->checkEntry(0, true);
    menu->setValue(2.0f);
    EXPECT_FALSE(menu->isCheckedEntry(0)) << "style 0x400: the current entry alone is checked";
    EXPECT_TRUE(menu->isCheckedEntry(2));
    menu->setStyle(COptionMenu::kCheckStyle);
    EXPECT_TRUE(menu->setCurrent(1));
    EXPECT_TRUE(menu->isCheckedEntry(1));
    EXPECT_TRUE(menu->setCurrent(1));
    EXPECT_FALSE(menu->isCheckedEntry(1)) << "the check style toggles";
    EXPECT_TRUE(menu->checkEntryAlone(0));

    menu->setPrefixNumbers(3);
    menu->setPrefixNumbers(5);
    EXPECT_EQ(menu->getPrefixNumbers(), 3) << "styles outside 0 .. 4 are ignored";
    menu->setPrefixNumbers(-1);
    EXPECT_EQ(menu->getPrefixNumbers(), 3);
    menu->setPrefixNumbers(1);
    EXPECT_EQ(menu->getPrefixNumbers(), 1);
}

TEST(OptionMenuTest, CopySharesTheEntriesButNotTheState)
{
    LooseMenu menu;
    menu->addEntry("a");
    menu->addEntry("b");
    menu->setNbItemsPerColumn(7);
    menu->setPrefixNumbers(2);
    menu->setValue(1.0f);
    auto* copy = static_cast<COptionMenu*>(menu->newCopy());
    EXPECT_STREQ(copy->getClassName(), "COptionMenu");
    EXPECT_TRUE(copy->isTypeOf("CParamDisplay"));
    EXPECT_EQ(copy->getEntry(1), menu->getEntry(1));
    EXPECT_EQ(menu->getEntry(1)->getNbReference(), 2);
    EXPECT_EQ(copy->getNbItemsPerColumn(), 7);
    EXPECT_EQ(copy->getCurrentIndex(), -1);
    EXPECT_EQ(copy->getPrefixNumbers(), 0);
    EXPECT_EQ(copy->getLastButton(), 0);
    copy->forget();
    EXPECT_EQ(menu->getEntry(1)->getNbReference(), 1);
}

TEST(OptionMenuTest, MenuFromTitlesFollowsItsParameter)
{
    auto p = makeProperty(4, "Mode", CProperty::kTypePlain, 0, 3, 2);
    const char* titles[] = {"Soft", "-", "Hard", "Brick"};
    auto* menu = new COptionMenu(rect(0, 0, 80, 20), p.get(), titles, 4);
    EXPECT_TRUE(menu->getEntry(1)->isSeparator());
    EXPECT_EQ(menu->getCurrentIndex(), 2) << "registered with notify-now";
    p->setValue(3.0f);
    EXPECT_STREQ(menu->getCurrent()->getTitle(), "Brick");
    p->setValue(0.0f);
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    menu->forget();
    p->setValue(1.0f); // the menu left its parameter
}

// ---- Pop-ups through the headless frame ----

class OptionMenuPopupTest : public ControlFixture {
protected:
    void SetUp() override
    {
        open(300, 200);
        topParameter = keep(makeProperty(10, "Top", CProperty::kTypePlain, 0, 10, 0));
        subParameter = keep(makeProperty(11, "Sub", CProperty::kTypePlain, 0, 10, 0));
        subParameter->addListener(&parameterLog, false);
    }
    void TearDown() override
    {
        subParameter->removeListener(&parameterLog);
        ControlFixture::TearDown();
    }
    // Top: "a", separator, "Sub" > [x, y, z], "b"; bound to topParameter, submenu to subParameter.
    COptionMenu* buildMenus()
    {
        auto* top = add(new COptionMenu(rect(20, 30, 120, 50), &topListener, 1));
        top->setParameter(topParameter);
        top->addEntry("a");
        top->addSeparator();
        sub = new COptionMenu(rect(0, 0, 0, 0), &subListener, 2);
        sub->addEntry("x");
        sub->addEntry("y");
        sub->addEntry("z");
        subParameter->addListener(sub, false);
        sub->setParameter(subParameter);
        top->addEntry(sub, "Sub");
        sub->forget(); // the entry holds it now
        top->addEntry("b");
        return top;
    }

    PlatScriptedMenus menus;
    PlatMenuPresenterScope scope{&menus};
    CProperty* topParameter = nullptr;
    CProperty* subParameter = nullptr;
    COptionMenu* sub = nullptr;
    NamedListener topListener{log, "top"};
    NamedListener subListener{log, "sub"};
    LoggingParameterListener parameterLog{log};
};

TEST_F(OptionMenuPopupTest, ChoiceInASubmenuReachesThatSubmenuInsideTheTopMenusBracket)
{
    COptionMenu* top = buildMenus();
    menus.answerPath({"Sub", "y"});
    log.clear();
    EXPECT_TRUE(press(editor->window(), 30, 35));
    release(editor->window(), 30, 35);
    const Log expected = {"top:begin", "begin:10", "set:11=1.000", "sub:valueChanged:1", "end:10", "top:end"};
    EXPECT_EQ(log, expected) << "no perform edit is made";
    EXPECT_EQ(sub->getCurrentIndex(), 1);
    EXPECT_FLOAT_EQ(subParameter->getValue(), 1.0f);
    EXPECT_EQ(top->getCurrentIndex(), -1) << "the top menu's own value is untouched";
    int index = 0;
    EXPECT_EQ(top->getLastItemMenu(index), sub);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(top->getLastResult(), 1);
    EXPECT_EQ(frame()->getFocusView(), top);
}

TEST_F(OptionMenuPopupTest, ChoiceInTheTopMenuAndCancel)
{
    COptionMenu* top = buildMenus();
    topParameter->addListener(top, false);
    menus.answerPath({"b"});
    log.clear();
    EXPECT_TRUE(top->popup());
    const Log expected = {"top:begin", "begin:10", "top:valueChanged:3", "end:10", "top:end"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(top->getCurrentIndex(), 3);
    EXPECT_FLOAT_EQ(topParameter->getValue(), 3.0f);

    // A cancel changes nothing, but forgets the last choice; so does an id no menu owns.
    log.clear();
    menus.answerCancel();
    EXPECT_FALSE(top->popup());
    menus.answerId(42);
    EXPECT_FALSE(top->popup());
    EXPECT_TRUE(log.empty());
    int index = 0;
    EXPECT_EQ(top->getLastItemMenu(index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(top->getCurrentIndex(), 3);

    auto* loose = new COptionMenu(rect(0, 0, 10, 10));
    EXPECT_FALSE(loose->popup()) << "no frame, no pop-up";
    loose->forget();
    EXPECT_EQ(menus.requests().size(), 3u);
    topParameter->removeListener(top);
}

TEST_F(OptionMenuPopupTest, PressesThatPopUpAndThePlaceOfThePopUp)
{
    COptionMenu* top = buildMenus();
    editor->window()->setPosition(100, 200);
    struct Case {
        int32_t buttons;
        int answer;
        bool popped;
    };
    for (const Case c : {Case{Vesto::kLButton, 3, true}, Case{Vesto::kRButton, 3, true}, Case{128, 3, true},
                         Case{Vesto::kMButton, 2, false}, Case{Vesto::kShift, 2, false}}) {
        SCOPED_TRACE(c.buttons);
        const size_t before = menus.requests().size();
        EXPECT_EQ(top->onMouseDown(CViewPoint(30, 35), c.buttons), c.answer);
        EXPECT_EQ(top->getLastButton(), c.buttons);
        EXPECT_EQ(menus.requests().size(), before + (c.popped ? 1 : 0));
    }
    const auto requests = menus.requests();
    EXPECT_EQ(requests.back().where.x, 120) << "the window's screen position plus the view's left";
    EXPECT_EQ(requests.back().where.y, 250) << "under the view";
    EXPECT_EQ(requests.back().owner, editor->window());
    top->setStyle(COptionMenu::kPopupAtTop);
    top->popup();
    EXPECT_EQ(menus.requests().back().where.y, 230) << "style 0x200: at the view's top edge";
}

TEST_F(OptionMenuPopupTest, DrawsTheCurrentTitle)
{
    frame()->setBackgroundColor(CRgba(0, 0, 0, 255));
    auto* menu = add(new COptionMenu(rect(20, 30, 120, 50)));
    menu->setTransparency(true);
    menu->addEntry("Alpha");
    menu->addEntry("");
    pumpUi();
    EXPECT_FALSE(inkIn(frame(), rect(20, 30, 120, 50), CRgba(0, 0, 0, 255)).empty()) << "no current: the first";
    menu->setValue(1.0f);
    pumpUi();
    EXPECT_TRUE(inkIn(frame(), rect(20, 30, 120, 50), CRgba(0, 0, 0, 255)).empty()) << "an empty title";
}
