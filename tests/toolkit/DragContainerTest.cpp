// The dropped-item container: files as whole paths of any length, a text as one terminated item, types and counts.
#include "platform/plat_window.h"
#include "toolkit/platform/CDragContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Vesto::CDragContainer;

TEST(DragContainerTest, FilesComeOneByOneAsWholePaths)
{
    PlatDropData data;
    // The path is 5005 bytes long, so a copy cut at any usual path limit would fail the comparison
    // below.
    const std::string longName = "/" + std::string(5000, 'n') + ".fxp"; // beyond any fixed buffer
    data.paths = {"/presets/One.fxp", longName, "/presets/Tr\xc3\xa4n.fxp"};
    // Created on the heap and released by forget at the end; the other tests keep theirs on the
    // stack.
    auto* drag = new CDragContainer(&data);
    EXPECT_EQ(drag->getCount(), 3);
    EXPECT_EQ(drag->getType(0), CDragContainer::kFile);
    // Index 7 is past the three items, yet the type is the same: it belongs to the drop as a
    // whole, not to one item.
    EXPECT_EQ(drag->getType(7), drag->getType(0));
    int32_t size = -1, type = -1;
    auto* item = static_cast<const char*>(drag->first(size, type));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item, "/presets/One.fxp");
    // The size of a file item is its 16 characters without the terminator, whereas a text item
    // counts the terminator.
    EXPECT_EQ(size, 16);
    EXPECT_EQ(type, CDragContainer::kFile);
    item = static_cast<const char*>(drag->next(size, type));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::string(item), longName);
    EXPECT_EQ(size, static_cast<int32_t>(longName.size()));
    item = static_cast<const char*>(drag->next(size, type));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item, "/presets/Tr\xc3\xa4n.fxp");
    EXPECT_EQ(drag->next(size, type), nullptr);
    // Running off the end gives null but still reports the kind of drop.
    EXPECT_EQ(type, CDragContainer::kFile);
    // first starts again.
    item = static_cast<const char*>(drag->first(size, type));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item, "/presets/One.fxp");
    drag->forget();
}

TEST(DragContainerTest, TextIsOneTerminatedItem)
{
    PlatDropData data;
    data.hasText = true;
    data.text = "Hello World"; // 11 bytes; 12 with the terminator, as the clipboard holds it
    CDragContainer drag(&data);
    EXPECT_EQ(drag.getCount(), 1);
    EXPECT_EQ(drag.getType(3), CDragContainer::kText);
    int32_t size = 0, type = 0;
    auto* item = static_cast<const char*>(drag.first(size, type));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(type, CDragContainer::kText);
    EXPECT_STREQ(item, "Hello World");
    EXPECT_EQ(item[size - 1], '\0');
    EXPECT_EQ(drag.next(size, type), nullptr);
}

TEST(DragContainerTest, NothingUsableOrNoDataAtAll)
{
    PlatDropData nothing;
    CDragContainer empty(&nothing);
    EXPECT_EQ(empty.getCount(), 0);
    EXPECT_EQ(empty.getType(0), CDragContainer::kUnknown);
    // Both start at 5 so that the checks prove first writes them even when it returns null.
    int32_t size = 5, type = 5;
    EXPECT_EQ(empty.first(size, type), nullptr);
    EXPECT_EQ(type, CDragContainer::kUnknown);
    EXPECT_EQ(size, 0);

    // Null data is told apart from empty data: kError here, kUnknown above.
    CDragContainer none(nullptr);
    EXPECT_EQ(none.getCount(), 0);
    EXPECT_EQ(none.getType(0), CDragContainer::kError);
    // next is called without a first before it and must still answer null.
    EXPECT_EQ(none.next(size, type), nullptr);
    EXPECT_EQ(type, CDragContainer::kError);
}
