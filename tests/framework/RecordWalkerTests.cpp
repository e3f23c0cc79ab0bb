/*
 * Walks byte buffers made of tagged, length-prefixed records and checks which records come out and
 * where the walk stops. Helpers build a valid record and then alter one size field, and walk()
 * turns the result into "name:size" texts while checking that the pointers stay inside the buffer.
 * The common rule is that records before a bad one are delivered and nothing after it is. The last
 * test covers the list and lookup functions built on the same layout.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ChunkTransforms.h"
#include "framework/RecordWalker.h"

namespace {

using Norix::Record;
using Norix::RecordLayout;
using Norix::RecordWalker;

// A small layout of the same form as the containers' records: "Tst\0", an 8-byte name, header size, version and
// data size at 12, a 24-byte fixed header.
constexpr char kTag[4] = {'T', 's', 't', 0};
// The final number is the newest version accepted: the cases below take version 1 and refuse 4097.
constexpr RecordLayout kLayout = {kTag, 4, 4, 8, 12, 24, 4096};

using Bytes = std::vector<uint8_t>;

Bytes record(const char* name, const Bytes& data, int32_t headerSize = 24, int32_t version = 4096)
{
    // Header sizes beyond a small one are written as fields only (a hostile record need not have those bytes).
    Bytes bytes(static_cast<size_t>(headerSize > 24 && headerSize <= 64 ? headerSize : 24), 0);
    memcpy(bytes.data(), kTag, 4);
    // A name of eight characters fills its field and has no terminator; a shorter one is padded
    // with zeros.
    strncpy(reinterpret_cast<char*>(bytes.data() + 4), name, 8);
    Norix::writeLE32(bytes.data() + 12, headerSize);
    Norix::writeLE32(bytes.data() + 16, version);
    Norix::writeLE32(bytes.data() + 20, static_cast<int32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

Bytes withDataSize(Bytes bytes, int32_t dataSize)
{
    // Changes the declared size while the bytes stay as they are, so the field and the real length
    // disagree.
    Norix::writeLE32(bytes.data() + 20, dataSize);
    return bytes;
}

Bytes withHeaderSize(Bytes bytes, int32_t headerSize)
{
    Norix::writeLE32(bytes.data() + 12, headerSize);
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The records the walk yields, as "name:size" texts, after checking that each lies inside the body.
std::vector<std::string> walk(const uint8_t* body, int64_t size)
{
    std::vector<std::string> seen;
    RecordWalker walker(kLayout, body, size);
    Record r;
    // The range checks run on each record before its name is read. The name is read with a limit
    // of 8 because a full-length one has no terminator.
    while (walker.next(&r)) {
        EXPECT_GE(r.name, body);
        EXPECT_GE(r.data, body);
        EXPECT_LE(r.data + r.size, body + size);
        seen.push_back(std::string(reinterpret_cast<const char*>(r.name), strnlen(
                           reinterpret_cast<const char*>(r.name), 8)) + ":" + std::to_string(r.size));
    }
    EXPECT_FALSE(walker.next(&r)) << "a walk that ended stays ended";
    return seen;
}

std::vector<std::string> walk(const Bytes& body)
{
    return walk(body.data(), static_cast<int64_t>(body.size()));
}

TEST(RecordWalker, WellFormedAndHostileSequences)
{
    const Bytes a = record("a", {1, 2, 3});
    const Bytes b = record("bb", {});
    // In most failing cases a valid record follows the bad one. It must not appear in the result,
    // which shows that the walk ends at the bad record and does not search for the next tag.
    const struct {
        const char* what;
        Bytes body;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty body", {}, {}},
        {"one record", a, {"a:3"}},
        {"a record without data", join({a, b}), {"a:3", "bb:0"}},
        {"a name of the full 8 bytes", record("12345678", {7}), {"12345678:1"}},
        {"a longer header: the next record follows it", join({record("long", {9}, 40), a}), {"long:1", "a:3"}},
        {"an older version", join({record("old", {1}, 24, 1), a}), {"old:1", "a:3"}},
        {"fewer bytes than a header", Bytes(a.begin(), a.begin() + 23), {}},
        {"a header cut short after a record", join({a, Bytes(b.begin(), b.begin() + 23)}), {"a:3"}},
        {"data cut short", join({a, Bytes(a.begin(), a.end() - 1)}), {"a:3"}},
        {"a foreign tag", join({a, [&] { Bytes f = b; f[0] = 'X'; return f; }(), a}), {"a:3"}},
        {"zeros", Bytes(1000, 0), {}},
        {"header size 0", join({a, record("z", {1}, 0), a}), {"a:3"}},
        {"header size below the fixed header", join({a, record("z", {1}, 23), a}), {"a:3"}},
        {"negative header size", join({a, record("z", {1}, -24), a}), {"a:3"}},
        {"newer version", join({a, record("new", {1}, 24, 4097), a}), {"a:3"}},
        {"negative data size", join({a, withDataSize(record("n", {1, 2}), -1), a}), {"a:3"}},
        {"data size one past the end", join({a, withDataSize(record("p", {1, 2}), 3)}), {"a:3"}},
        {"data size past the end by far", join({a, withDataSize(record("p", {1, 2}), 0x7FFFFFFF)}), {"a:3"}},
        {"sizes whose 32-bit sum wraps", join({a, withDataSize(record("w", {1}, 0x7FFFFFFF), 0x7FFFFFFF)}),
         {"a:3"}},
        // 52: one byte past the end of the 24 + 27 bytes that follow the first record.
        {"header size past the end", join({a, withHeaderSize(record("h", {}), 52), a}), {"a:3"}},
        {"a header size that misaligns the next record", join({a, withHeaderSize(record("h", {1}), 25), a}),
         {"a:3", "h:1"}},
    };
    // Two cases need tracing. Header and data sizes of 0x7FFFFFFF add up to -2 in 32 bits, which
    // would look like a small size, so the sum has to be taken wider. A header size of 25 on a
    // 25-byte record with one data byte ends at 26: the record is yielded, but the next position
    // is one byte past the following tag, and the walk stops there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(walk(c.body), c.expected);
    }
}

TEST(RecordWalker, NoBodyHasNoRecords)
{
    const Bytes a = record("a", {1});
    // A null body is refused even with a positive size, and a size of 0 or -1 even with a real
    // body. The last line walks the same bytes with their true size as a control.
    EXPECT_TRUE(walk(nullptr, 100).empty());
    EXPECT_TRUE(walk(a.data(), 0).empty());
    EXPECT_TRUE(walk(a.data(), -1).empty());
    EXPECT_EQ(walk(a.data(), static_cast<int64_t>(a.size())), (std::vector<std::string>{"a:1"}));
}

TEST(RecordWalker, BodyCutAtEveryLengthYieldsTheWholeRecordsBeforeTheCut)
{
    const Bytes body = join({record("a", {1, 2, 3}), record("b", {}), record("c", Bytes(50, 7), 30)});
    // The record ends add up as 24 + 3 = 27, then 24 more for the empty record = 51, then a
    // 30-byte header and 50 data bytes = 131.
    const size_t ends[] = {27, 51, 131};
    ASSERT_EQ(ends[2], body.size());
    for (size_t length = 0; length <= body.size(); ++length) {
        // A copy of exactly that length, so that AddressSanitizer sees any read past it.
        Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
        cut.shrink_to_fit();
        size_t whole = 0;
        // Counts the records that end at or before the cut. A cut at 50 gives one record, a cut at
        // 51 gives two.
        while (whole < 3 && ends[whole] <= length) {
            ++whole;
        }
        EXPECT_EQ(walk(cut).size(), whole) << length;
    }
}

TEST(RecordWalker, ManyRecordsAreAllWalked)
{
    Bytes body;
    const Bytes one = record("r", {5});
    for (int i = 0; i < 20000; ++i) {
        body.insert(body.end(), one.begin(), one.end());
    }
    // The body is 20000 records of 25 bytes, so a fixed limit on the number of records would show
    // here.
    EXPECT_EQ(walk(body).size(), 20000u);
}

TEST(RecordWalker, NestedRecordsStayInsideTheirParent)
{
    // The outer record's data is a body of its own; the inner walk gets the parent's data alone, so an inner
    // record that reaches into what follows the parent is refused even though the bytes exist.
    const Bytes inner = join({record("in1", {1}), withDataSize(record("in2", {2, 3}), 2 + 24 + 4)});
    const Bytes body = join({record("outer", inner), record("after", {4, 5, 6, 7})});
    RecordWalker outer(kLayout, body.data(), static_cast<int64_t>(body.size()));
    Record parent;
    ASSERT_TRUE(outer.next(&parent));
    EXPECT_EQ(walk(parent.data, parent.size), (std::vector<std::string>{"in1:1"}));
    Record next;
    ASSERT_TRUE(outer.next(&next));
    EXPECT_EQ(next.size, 4);
    EXPECT_FALSE(outer.next(&next));
}

// The list function fills a caller's type through these member names. The array of 5 leaves room
// for four characters and the terminator.
struct SmallItem {
    char name[5];
    const uint8_t* data;
    int32_t size;
};

TEST(RecordWalker, ListsAndFindsRecordsByName)
{
    const Bytes body = join({record("12345678", {1}), record("ab", {2, 3}), record("ab", {4})});
    std::vector<SmallItem> items = Norix::listRecords<SmallItem>(kLayout, body.data(),
                                                                 static_cast<int64_t>(body.size()));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_STREQ(items[0].name, "1234") << "a name longer than the item's array is cut and terminated";
    EXPECT_STREQ(items[1].name, "ab");

    // Starts as a non-null dummy so that the lookup has to write it. The lookup returns the data
    // size, or 0 with a null pointer if nothing matches, and accepts a null name and a null
    // output.
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(Norix::findRecord(items, "ab", 4, &data), 2) << "the first of two records of that name";
    EXPECT_EQ(data, items[1].data);
    EXPECT_EQ(Norix::findRecord(items, "abc", 4, &data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(Norix::findRecord(items, nullptr, 4, &data), 0);
    EXPECT_EQ(Norix::findRecord(items, "ab", 4, nullptr), 2);
}

}  // namespace
