/*
 * Pins down the descriptor list: growth in steps of five slots, null for an index outside the
 * records, and what clearing, copying and assigning leave behind. The helper makes records that
 * differ only in uniqueId, so the id tells which record a slot holds. They share the kName
 * pointer, so comparing name pointers shows whether a copy shares its text.
 */
#include "framework/CPluginDescriptorList.h"

#include <gtest/gtest.h>

namespace {

using Norix::CPluginDescriptor;
using Norix::CPluginDescriptorList;

const char kName[] = "Test Plug";

CPluginDescriptor descriptor(int id)
{
    CPluginDescriptor d;
    d.uniqueId = id;
    d.name = kName;
    d.versionText = "1.2.6";
    d.versionNumber = 0x10206;
    return d;
}

TEST(PluginDescriptorList, GrowsFiveSlotsAtATime)
{
    CPluginDescriptorList list;
    EXPECT_EQ(list.capacity(), 5);
    for (int i = 0; i < 6; ++i)
        list.add(descriptor(i));
    EXPECT_EQ(list.capacity(), 10);
    for (int i = 6; i < 11; ++i)
        list.add(descriptor(i));
    EXPECT_EQ(list.capacity(), 15);
    EXPECT_EQ(list.count(), 11);
    // Both growth steps must carry the earlier records over in the order they were added.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(list.get(i)->uniqueId, i);
}

TEST(PluginDescriptorList, OutOfRangeAccessReturnsNull)
{
    CPluginDescriptorList list;
    EXPECT_EQ(list.get(0), nullptr); // slots beyond the count are not records
    list.add(descriptor(1));
    EXPECT_NE(list.get(0), nullptr);
    // With one record present, 1 and 4 lie within the five slots but past the count, and 5 and
    // 1000 lie past the slots.
    for (int index : {-1, 1, 4, 5, 1000})
        EXPECT_EQ(list.get(index), nullptr) << index;
    list.clear();
    EXPECT_EQ(list.get(0), nullptr);
}

TEST(PluginDescriptorList, ClearAndRefill)
{
    CPluginDescriptorList list;
    list.clear();
    list.clear();
    // Clearing gives up the slots as well, so the next add starts again with five.
    EXPECT_EQ(list.capacity(), 0);
    list.add(descriptor(7));
    EXPECT_EQ(list.capacity(), 5);
    EXPECT_EQ(list.get(0)->uniqueId, 7);
}

TEST(PluginDescriptorList, CopiesAreIndependentButShareTexts)
{
    CPluginDescriptorList a;
    a.add(descriptor(1));
    a.add(descriptor(2));
    CPluginDescriptorList b(a);
    EXPECT_EQ(b.count(), 2);
    EXPECT_NE(b.get(0), a.get(0));
    b.get(0)->uniqueId = 99;
    EXPECT_EQ(a.get(0)->uniqueId, 1);
    EXPECT_EQ(b.get(0)->name, a.get(0)->name);

    CPluginDescriptorList c;
    EXPECT_EQ(c.assignReturningLast(a)->uniqueId, 2);
    CPluginDescriptorList empty;
    EXPECT_EQ(c.assignReturningLast(empty), nullptr);
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.capacity(), 0);
    c.assign(a);
    c = c; // self-assignment keeps the records
    EXPECT_EQ(c.count(), 2);
}

} // namespace
