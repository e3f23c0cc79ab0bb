/*
 * Checks the platform's float vector primitives: their status codes, aligned allocation,
 * arithmetic, extremes and overlapping moves. A table wraps the primitives that write an output in
 * one common signature, so a single test can send bad lengths and null pointers through them all.
 * The remaining tests call the primitives directly and compare with plain scalar loops or values
 * worked out by hand.
 */
#include "platform/plat_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Differs from anything the calls below could write, such as 0, 1, the source values 1 to 4, their
// doubles or sums, so a stray write is noticed.
constexpr float kSentinel = 123.5f;

// Every primitive, called with its output pointing at a sentinel buffer; the source is either valid or null.
struct RefusalCase {
    // Also the key by which the null source test picks its cases; a name that matches no entry
    // there is skipped without a failure.
    const char* name;
    // Returns the primitive's status code. Entries without a source ignore src, and min and max
    // write a single float to dst.
    std::function<int(const float* src, float* dst, int len)> call;
};

const std::vector<RefusalCase>& refusalCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<RefusalCase> cases = {
        {"zero", [](const float*, float* d, int n) { return platVecZero(d, n); }},
        {"set", [](const float*, float* d, int n) { return platVecSet(1.0f, d, n); }},
        {"copy", [](const float* s, float* d, int n) { return platVecCopy(s, d, n); }},
        {"move", [](const float* s, float* d, int n) { return platVecMove(s, d, n); }},
        {"addInPlace", [](const float* s, float* d, int n) { return platVecAddInPlace(s, d, n); }},
        {"add", [](const float* s, float* d, int n) { return platVecAdd(s, s, d, n); }},
        {"mulConstInPlace", [](const float*, float* d, int n) { return platVecMulConstInPlace(2.0f, d, n); }},
        {"mulConst", [](const float* s, float* d, int n) { return platVecMulConst(s, 2.0f, d, n); }},
        {"min", [](const float* s, float* d, int n) { return platVecMin(s, n, d); }},
        {"max", [](const float* s, float* d, int n) { return platVecMax(s, n, d); }},
    };
    return cases;
}

TEST(PlatVector, RefusedCallsReportAnErrorAndLeaveTheOutputUntouched)
{
    const float source[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (const RefusalCase& c : refusalCases()) {
        for (int len : {0, -1, -1000}) {
            float out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
            // Both pointers are valid here, so only the length can cause the refusal. A bad length
            // together with a null pointer is not tested, which leaves the order of the two checks
            // open.
            EXPECT_EQ(c.call(source, out, len), kPlatVecSizeError) << c.name << " len " << len;
            for (float v : out)
                EXPECT_EQ(v, kSentinel) << c.name << " len " << len;
        }
        EXPECT_EQ(c.call(source, nullptr, 4), kPlatVecNullPointer) << c.name;
    }
    // A null source is refused where there is one.
    for (const char* name : {"copy", "move", "addInPlace", "add", "mulConst", "min", "max"}) {
        for (const RefusalCase& c : refusalCases()) {
            if (std::string(c.name) != name)
                continue;
            float out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
            // The add entry passes its source twice, so here both operands are null; one null
            // operand alone is not covered.
            EXPECT_EQ(c.call(nullptr, out, 4), kPlatVecNullPointer) << name;
            EXPECT_EQ(out[0], kSentinel) << name;
        }
    }
}

TEST(PlatVector, AllocationIsAlignedAndRefusesBadCounts)
{
    for (int count : {1, 3, 16, 1000, 4097}) {
        float* p = platVecAllocFloat(count);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kPlatVecAlignment, 0u) << count;
        p[count - 1] = 1.0f; // the whole range is usable
        platVecFree(p);
    }
    EXPECT_EQ(platVecAllocFloat(0), nullptr);
    EXPECT_EQ(platVecAllocFloat(-5), nullptr);
    // INT32_MAX / 4 + 1 is 536870912 floats, or 2^31 bytes: the smallest count whose byte size no
    // longer fits a signed 32-bit integer.
    EXPECT_EQ(platVecAllocFloat(INT32_MAX / 4 + 1), nullptr); // byte size beyond 2^31 - 1
    platVecFree(nullptr);
}

// Lengths around the vector widths, with the operations checked against plain scalar results.
TEST(PlatVector, OperationsMatchScalarResultsForEveryLength)
{
    // Takes lengths just below, at and just above 8, 16 and 64, where a loop over whole vectors
    // hands over to its scalar rest.
    for (int len : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000}) {
        std::vector<float> a(len), b(len), d(len);
        for (int i = 0; i < len; ++i) {
            // Whole numbers from -50 to 50 in scattered order (i = 3 gives 111 % 101 - 50 = -40),
            // so the extremes are not simply at the ends. With quarters in b, all sums and
            // products are exact and plain equality is allowed.
            a[i] = static_cast<float>((i * 37) % 101) - 50.0f;
            b[i] = static_cast<float>(i) * 0.25f;
        }
        ASSERT_EQ(platVecCopy(a.data(), d.data(), len), kPlatVecOk);
        EXPECT_EQ(d, a);
        ASSERT_EQ(platVecAdd(a.data(), b.data(), d.data(), len), kPlatVecOk);
        for (int i = 0; i < len; ++i)
            EXPECT_EQ(d[i], a[i] + b[i]);
        // Builds on the sums left in d by the call before, hence b counted twice.
        ASSERT_EQ(platVecAddInPlace(b.data(), d.data(), len), kPlatVecOk);
        for (int i = 0; i < len; ++i)
            EXPECT_EQ(d[i], a[i] + b[i] + b[i]);
        ASSERT_EQ(platVecMulConst(a.data(), -0.5f, d.data(), len), kPlatVecOk);
        for (int i = 0; i < len; ++i)
            EXPECT_EQ(d[i], a[i] * -0.5f);
        // Doubles the products by -0.5 from the step above, which gives exactly -a; moving either
        // step would break the expectation.
        ASSERT_EQ(platVecMulConstInPlace(2.0f, d.data(), len), kPlatVecOk);
        for (int i = 0; i < len; ++i)
            EXPECT_EQ(d[i], -a[i]);
        ASSERT_EQ(platVecSet(3.0f, d.data(), len), kPlatVecOk);
        for (float v : d)
            EXPECT_EQ(v, 3.0f);
        // Runs after d was filled with 3, so a call that did nothing would be caught.
        ASSERT_EQ(platVecZero(d.data(), len), kPlatVecOk);
        for (float v : d)
            EXPECT_EQ(v, 0.0f);

        float lo = 0.0f, hi = 0.0f;
        ASSERT_EQ(platVecMin(a.data(), len, &lo), kPlatVecOk);
        ASSERT_EQ(platVecMax(a.data(), len, &hi), kPlatVecOk);
        // Starts from the first element, not from 0: at length 1 the array is just -50, and both
        // extremes must be -50.
        float refLo = a[0], refHi = a[0];
        for (float v : a) {
            refLo = v < refLo ? v : refLo;
            refHi = v > refHi ? v : refHi;
        }
        EXPECT_EQ(lo, refLo) << len;
        EXPECT_EQ(hi, refHi) << len;
    }
}

TEST(PlatVector, ExtremeAtEitherEndIsFound)
{
    // 33 is one more than four groups of eight, which leaves the last sample on its own; a search
    // that missed either end would return 0.
    std::vector<float> v(33, 0.0f);
    v[32] = 5.0f; // in the scalar tail
    v[0] = -5.0f;
    float lo = 0.0f, hi = 0.0f;
    platVecMin(v.data(), 33, &lo);
    platVecMax(v.data(), 33, &hi);
    EXPECT_EQ(lo, -5.0f);
    EXPECT_EQ(hi, 5.0f);
}

TEST(PlatVector, MoveHandlesOverlapInBothDirections)
{
    std::vector<float> v = {0, 1, 2, 3, 4, 5, 6, 7};
    // The destination lies two above the source, so a plain ascending copy would read slots it had
    // already overwritten and repeat 0, 1 to the end.
    platVecMove(v.data(), v.data() + 2, 6);
    EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 1, 2, 3, 4, 5}));
    // Now the destination lies below the source, and a descending copy would go wrong instead,
    // repeating 4, 5. The last two slots lie outside the destination and keep their 4 and 5.
    platVecMove(v.data() + 2, v.data(), 6);
    EXPECT_EQ(v, (std::vector<float>{0, 1, 2, 3, 4, 5, 4, 5}));
}

} // namespace
