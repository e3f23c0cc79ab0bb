/*
 * Checks how storage blobs are packed, measured and unpacked. A blob is a 16-byte header followed
 * by its data: the magic, then the header size at byte 4, the raw length at 8 and the packed
 * length at 12. The helpers build contents and blobs, patch single header words, and hand the
 * result to getBlobRawSize and unpackBlob. The length given to unpackBlob goes in as the capacity,
 * and the tests expect it to be left alone whenever unpacking fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CoreStorageBlob.h"
#include "tests/support/Mutator.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies four bytes in the host's byte order. Nothing checks the range, so the caller must keep at
// + 4 within the bytes.
uint32_t field(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

void setField(Bytes& bytes, size_t at, uint32_t value)
{
    memcpy(bytes.data() + at, &value, 4);
}

// Text-like bytes that compress well but not trivially.
Bytes compressible(size_t n)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) {
        // The literal has 13 characters before its zero byte, so i % 13 never picks the
        // terminator. The second term shifts the letters by 0, 1 or 2, changing every 997 bytes:
        // at i = 997 the index is 9, and 'l' is stored as 'm'.
        bytes[i] = static_cast<uint8_t>("storage blob "[i % 13] + (i / 997) % 3);
    }
    return bytes;
}

// Takes its argument by value because packBlob works in place. The length goes in as the input
// size and comes back as the blob size; where packing does not pay, it is unchanged and the input
// is returned as it was.
Bytes packed(Bytes bytes)
{
    uint32_t length = static_cast<uint32_t>(bytes.size());
    Core::packBlob(bytes.data(), &length);
    bytes.resize(length);
    return bytes;
}

// A "zroc" blob around raw bytes, as an older writer would have stored them.
Bytes rawBlob(const Bytes& raw, uint32_t rawLength)
{
    Bytes blob(16 + raw.size());
    memcpy(blob.data(), "zroc", 4);
    setField(blob, 4, 16);
    setField(blob, 8, rawLength);
    // The packed length counts the bytes really there, while the raw length is whatever the caller
    // claims. {1, 2, 3} with a claim of 5 gives a 19-byte blob whose two lengths disagree.
    setField(blob, 12, static_cast<uint32_t>(raw.size()));
    std::copy(raw.begin(), raw.end(), blob.begin() + 16);
    return blob;
}

// A heap copy of exactly the given bytes, so that a read past them trips AddressSanitizer.
std::unique_ptr<uint8_t[]> exactCopy(const Bytes& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!bytes.empty()) {
        memcpy(copy.get(), bytes.data(), bytes.size());
    }
    return copy;
}

TEST(StorageBlob, PacksOnlyWhenNotLonger)
{
    // Short or incompressible inputs stay exactly as they were.
    Bytes noise(1000);
    TestSupport::Mutator random(7);
    for (uint8_t& b : noise) {
        b = static_cast<uint8_t>(random.next());
    }
    // Sixteen zeros would compress, but the header alone takes 16 bytes, so the blob would come
    // out longer than the input.
    for (const Bytes& input : {Bytes{}, Bytes(12, 0), Bytes(16, 0), noise}) {
        Bytes buffer = input;
        uint32_t length = static_cast<uint32_t>(buffer.size());
        EXPECT_EQ(Core::packBlob(buffer.data(), &length), buffer.data());
        EXPECT_EQ(length, input.size());
        EXPECT_EQ(buffer, input);
    }
    uint32_t length = 5;
    EXPECT_EQ(Core::packBlob(nullptr, &length), nullptr);
    EXPECT_EQ(length, 5u);
}

TEST(StorageBlob, ZerosPackAndUnpack)
{
    Bytes blob = packed(Bytes(100000, 0));
    ASSERT_LT(blob.size(), 100000u);
    EXPECT_EQ(memcmp(blob.data(), "ZROC", 4), 0);
    EXPECT_EQ(field(blob, 4), 16u);
    EXPECT_EQ(field(blob, 8), 100000u);
    // The packed length leaves out the header, hence the 16 taken off.
    EXPECT_EQ(field(blob, 12), blob.size() - 16);
    EXPECT_EQ(Core::getBlobRawSize(blob.data(), static_cast<uint32_t>(blob.size())), 100000u);

    // Filled with 0xAA because the content is all zeros; a buffer that started as zeros would
    // match without being written.
    Bytes out(100000, 0xAA);
    uint32_t outLength = 100000;
    EXPECT_EQ(Core::unpackBlob(blob.data(), static_cast<uint32_t>(blob.size()), out.data(), &outLength), 0);
    EXPECT_EQ(outLength, 100000u);
    EXPECT_EQ(out, Bytes(100000, 0));

    // One byte short of room: refused before anything is written.
    Bytes small(99999, 0xAA);
    uint32_t smallLength = 99999;
    EXPECT_EQ(Core::unpackBlob(blob.data(), static_cast<uint32_t>(blob.size()), small.data(), &smallLength), -5);
    EXPECT_EQ(smallLength, 99999u);
    EXPECT_EQ(small, Bytes(99999, 0xAA));
}

TEST(StorageBlob, RoundTripsAcrossSizes)
{
    for (size_t n : {64u, 100u, 4096u, 65537u}) {
        Bytes input = compressible(n);
        Bytes blob = packed(input);
        ASSERT_LT(blob.size(), n) << n;
        // Ten spare bytes show that the length comes down from the capacity to the real size, for
        // example from 74 to 64. A raw blob leaves it at the capacity instead.
        Bytes out(n + 10, 0);
        uint32_t outLength = static_cast<uint32_t>(out.size());
        ASSERT_EQ(Core::unpackBlob(blob.data(), static_cast<uint32_t>(blob.size()), out.data(), &outLength), 0) << n;
        ASSERT_EQ(outLength, n);
        out.resize(n);
        EXPECT_EQ(out, input) << n;
    }
}

TEST(StorageBlob, RawBlobs)
{
    // Raw length 5 into a capacity of 10: five bytes copied, the length left at the capacity.
    Bytes blob = rawBlob({1, 2, 3, 4, 5}, 5);
    Bytes out(10, 0xEE);
    uint32_t outLength = 10;
    EXPECT_EQ(Core::getBlobRawSize(blob.data(), static_cast<uint32_t>(blob.size())), 5u);
    EXPECT_EQ(Core::unpackBlob(blob.data(), static_cast<uint32_t>(blob.size()), out.data(), &outLength), 0);
    EXPECT_EQ(outLength, 10u);
    // The 0xEE tail shows that nothing is written past the raw length, although there was room.
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    // A raw length past the bytes the blob holds is a cut blob, not a read past its end.
    Bytes cut = rawBlob({1, 2, 3}, 5);
    auto exact = exactCopy(cut);
    Bytes untouched(10, 0xEE);
    outLength = 10;
    EXPECT_EQ(Core::getBlobRawSize(exact.get(), static_cast<uint32_t>(cut.size())), 0u);
    EXPECT_EQ(Core::unpackBlob(exact.get(), static_cast<uint32_t>(cut.size()), untouched.data(), &outLength), -3);
    EXPECT_EQ(untouched, Bytes(10, 0xEE));
    EXPECT_EQ(outLength, 10u);
}

TEST(StorageBlob, RefusesWhatIsNotAWholeBlob)
{
    const Bytes valid = packed(compressible(5000));
    const uint32_t validSize = static_cast<uint32_t>(valid.size());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = valid;
        setField(b, 4, 20);
        cases.push_back({"header size 20", b});
    }
    {
        Bytes b = valid;
        memcpy(b.data(), "ZROD", 4);
        cases.push_back({"unknown magic", b});
    }
    cases.push_back({"header only", Bytes(valid.begin(), valid.begin() + 16)});
    cases.push_back({"shorter than a header", Bytes(valid.begin(), valid.begin() + 15)});
    cases.push_back({"stream cut short", Bytes(valid.begin(), valid.end() - 1)});
    {
        Bytes b = valid;
        // The true packed length is validSize - 16, so this claims one byte more than follows the
        // header.
        setField(b, 12, validSize - 15);
        cases.push_back({"packed length past the end", b});
    }
    {
        Bytes b = valid;
        // Deflate expands by at most about 1032 to 1, so a stream of a few thousand bytes cannot
        // come near 4 GiB.
        setField(b, 8, 0xFFFFFFFF);
        cases.push_back({"raw length no stream of this size reaches", b});
    }
    for (const Case& c : cases) {
        auto exact = exactCopy(c.bytes);
        const uint32_t n = static_cast<uint32_t>(c.bytes.size());
        EXPECT_EQ(Core::getBlobRawSize(exact.get(), n), 0u) << c.what;
        // Twice the valid raw length, so a lack of room cannot explain the refusal. The huge raw
        // length does exceed it and must still give -3, not the -5 of a short buffer.
        Bytes out(10000, 0xEE);
        uint32_t outLength = 10000;
        EXPECT_EQ(Core::unpackBlob(exact.get(), n, out.data(), &outLength), -3) << c.what;
        EXPECT_EQ(outLength, 10000u) << c.what;
    }
}

TEST(StorageBlob, FailedInflateIsNeverSuccess)
{
    const Bytes input = compressible(5000);
    const Bytes valid = packed(input);
    struct Case {
        const char* what;
        // Zero means that no byte is changed and only the raw length is replaced.
        size_t at;        // byte to change
        uint32_t rawLength;
    };
    // Byte 16 is the first of the zlib stream, and the last byte belongs to its Adler-32 checksum.
    // Flipping with 0x5A turns the method nibble of byte 16 from 8 to 2, which is no longer
    // deflate.
    const Case cases[] = {
        {"damaged checksum", valid.size() - 1, 5000},
        {"damaged stream header", 16, 5000},
        {"raw length above what the stream gives", 0, 5001},
        {"raw length below what the stream gives", 0, 4999},
    };
    for (const Case& c : cases) {
        Bytes blob = valid;
        if (c.at != 0) {
            blob[c.at] ^= 0x5A;
        }
        setField(blob, 8, c.rawLength);
        // Room for more than any of the claimed lengths, so the failures come from the stream or
        // from the length not matching it.
        Bytes out(6000, 0);
        uint32_t outLength = 6000;
        int status = Core::unpackBlob(blob.data(), static_cast<uint32_t>(blob.size()), out.data(), &outLength);
        EXPECT_NE(status, 0) << c.what;
        EXPECT_EQ(outLength, 6000u) << c.what;
    }
    // A stream needing more room than the capacity (with a raw length that claims less) is zlib's buffer error.
    Bytes blob = valid;
    // A claim of 100 fits the capacity of 100, so the shortage shows up only while inflating the
    // 5000 bytes.
    setField(blob, 8, 100);
    Bytes out(100, 0);
    uint32_t outLength = 100;
    EXPECT_EQ(Core::unpackBlob(blob.data(), static_cast<uint32_t>(blob.size()), out.data(), &outLength), -5);
}

TEST(StorageBlob, MutatedBlobsStayInBounds)
{
    const std::vector<Bytes> seeds = {packed(compressible(3000)), packed(Bytes(20000, 0)), rawBlob(compressible(64), 64)};
    TestSupport::Mutator mutator(1107);
    for (const Bytes& seed : seeds) {
        for (int round = 0; round < 1500; ++round) {
            Bytes bytes = mutator.mutate(seed, 16);
            auto exact = exactCopy(bytes);
            const uint32_t n = static_cast<uint32_t>(bytes.size());
            const uint32_t raw = Core::getBlobRawSize(exact.get(), n);
            // The limit is deflate's greatest expansion, widened to 64 bits so that the product
            // cannot wrap.
            ASSERT_LE(uint64_t(raw), uint64_t(n) * 1032) << round;
            // A raw size of 0 means the blob was refused; unpackBlob is still called, with a small
            // buffer, to see that it copes as well.
            const uint32_t capacity = raw > 0 ? raw : 64;
            // Allocated at exactly the capacity, so that a write past it trips AddressSanitizer.
            std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
            uint32_t outLength = capacity;
            int status = Core::unpackBlob(exact.get(), n, out.get(), &outLength);
            // The status is tested first, so the magic is read only from a blob that was accepted.
            // Raw "zroc" blobs are left out because they keep the length at the capacity.
            if (status == 0 && memcmp(bytes.data(), "ZROC", 4) == 0) {
                EXPECT_EQ(outLength, raw) << round;
            } else if (status != 0) {
                EXPECT_EQ(outLength, capacity) << round;
            }
        }
    }
}

}  // namespace
