/*
 * Checks the complex-number helpers, then the pole and zero sets and magnitudes that
 * CPoleZeroLayout derives from its settings. A typical layout test calls the setters, runs
 * redesign() or getPolesZeros(), and then reads the root fields or analogMagnitude(). Conjugate
 * pairs take one array entry each, and a real pole follows them at index pairCount.
 */
#include "engine/crossover/CComplex.h"
#include "engine/crossover/CPoleZeroLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes an amplitude ratio, so sqrt(0.5) gives -3.0103 dB; dividing two magnitudes first gives
// their distance in dB.
double db(double m)
{
    return 20.0 * std::log10(m);
}

TEST(ComplexTest, OperationsFollowTheirDefinitions)
{
    EXPECT_EQ(complexArg(CComplex(0.0, 0.0)), 0.0);
    EXPECT_FALSE(complexIsInfinite(CComplex(std::nan(""), 0.0)));
    EXPECT_TRUE(complexIsInfinite(CComplex(kInf, 0.0)));
    EXPECT_TRUE(complexIsInfinite(CComplex(0.0, -kInf)));
    EXPECT_DOUBLE_EQ(complexAbs(CComplex(3.0, 4.0)), 5.0);
    // The sign bit is tested because -0.0 == 0.0 would let an unchanged imaginary part pass.
    EXPECT_TRUE(std::signbit(complexConj(CComplex(1.0, 0.0)).im));

    const CComplex r = complexSqrt(CComplex(-4.0, 0.0)); // principal root
    EXPECT_NEAR(r.re, 0.0, 1e-15);
    EXPECT_NEAR(r.im, 2.0, 1e-15);
    const CComplex c = complexCos(CComplex(0.3, -0.7)); // cos(a - jb) = cos a cosh b + j sin a sinh b
    EXPECT_NEAR(c.re, std::cos(0.3) * std::cosh(0.7), 1e-14);
    EXPECT_NEAR(c.im, std::sin(0.3) * std::sinh(0.7), 1e-14);
}

TEST(PoleZeroLayoutTest, ButterworthPolePositions)
{
    CPoleZeroLayout layout; // order 2 Butterworth lowpass
    EXPECT_EQ(layout.pairCount, 1);
    EXPECT_EQ(layout.hasRealPole, 0);
    EXPECT_NEAR(layout.poles[0].re, -0.70711, 5e-6);
    EXPECT_NEAR(layout.poles[0].im, 0.70711, 5e-6);
    EXPECT_TRUE(complexIsInfinite(layout.zeros[0]));

    layout.setOrder(1);
    CComplex p[13], z[13];
    p[1] = CComplex(42.0); // not copied: only one entry
    // No redesign() is needed in between: the roots delivered are already those of the new order.
    layout.getPolesZeros(p, z);
    EXPECT_EQ(layout.pairCount, 0);
    EXPECT_EQ(layout.hasRealPole, 1);
    // The quotient lies one rounding step beyond -1; EXPECT_DOUBLE_EQ allows four such steps, so
    // exactly -1.0 would pass too.
    EXPECT_DOUBLE_EQ(p[0].re, -1.0 / 0.9999999999999998);
    EXPECT_EQ(p[0].im, 0.0);
    EXPECT_TRUE(complexIsInfinite(z[0]));
    EXPECT_EQ(p[1].re, 42.0);

    layout.setOrder(3);
    layout.getPolesZeros(p, z);
    // The pair lies on the unit circle at 120 degrees: cos gives -0.5 and sin 0.86603.
    EXPECT_NEAR(p[0].re, -0.5, 1e-12);
    EXPECT_NEAR(p[0].im, 0.86603, 5e-6);
    EXPECT_NEAR(p[1].re, -1.0, 1e-12);
    // The counts are of roots, not entries: one pair and one real pole make 3, and zeros at
    // infinity are left out.
    EXPECT_EQ(layout.poleCount, 3);
    EXPECT_EQ(layout.zeroCount, 0);

    // -3.0103 dB at 1 rad/s for every order.
    for (int n = 1; n <= 26; ++n) {
        layout.setOrder(n);
        layout.redesign();
        EXPECT_NEAR(db(layout.analogMagnitude(1.0)), -3.0103, 1e-4) << n;
    }
}

TEST(PoleZeroLayoutTest, DirtyFlagFollowsTheSetters)
{
    CPoleZeroLayout layout;
    EXPECT_FALSE(layout.dirty);
    layout.setOrder(2);
    EXPECT_FALSE(layout.dirty);
    layout.setFamily(1);
    EXPECT_TRUE(layout.dirty);
    // Clears the flag, so that the refused family below would show if it set it again.
    layout.redesign();
    layout.setFamily(3); // refused
    EXPECT_FALSE(layout.dirty);
    EXPECT_EQ(layout.family, 1);
    layout.setGainDb(0.0);
    EXPECT_FALSE(layout.dirty);
    // NaN is not filtered out here: it compares unequal to any number, and the flag goes up.
    layout.setGainDb(std::nan(""));
    EXPECT_TRUE(layout.dirty);
}

TEST(PoleZeroLayoutTest, OrdersBeyondTheRootArraysAreRefused)
{
    CPoleZeroLayout layout;
    layout.setOrder(26);
    EXPECT_EQ(layout.order, 26);
    EXPECT_EQ(layout.pairCount, 13);
    layout.setOrder(27);
    layout.setOrder(0);
    layout.setOrder(-3);
    EXPECT_EQ(layout.order, 26);
    EXPECT_EQ(layout.pairCount, 13);
    // An odd order needs an extra entry for its real pole: 12 pairs and 1 real pole fill all 13,
    // as order 26 does with 13 pairs.
    layout.setOrder(25);
    CComplex p[13], z[13];
    layout.getPolesZeros(p, z);
    EXPECT_EQ(layout.pairCount + layout.hasRealPole, 13);
}

TEST(PoleZeroLayoutTest, UnknownPrototypeKeepsTheRootsAndStaysDirty)
{
    CPoleZeroLayout layout;
    const CComplex before = layout.poles[0];
    layout.setPrototype(7);
    CComplex p[13], z[13];
    // Asking for the roots neither replaces them nor clears the flag while the prototype is
    // unknown.
    layout.getPolesZeros(p, z);
    EXPECT_TRUE(layout.dirty);
    EXPECT_EQ(p[0].re, before.re);
    EXPECT_EQ(p[0].im, before.im);
}

struct ShelfCase {
    int prototype;
    int order;
    double gainDb;
    double referenceDb;
    // Expected level at 0 rad/s, which is gain minus reference: 12 - (-6) = 18 dB.
    double dcDb;
    double oneRadDb; // NaN: not checked
};

class ButterworthShelfTest : public ::testing::TestWithParam<ShelfCase> {};

TEST_P(ButterworthShelfTest, RawMagnitudes)
{
    const ShelfCase c = GetParam();
    CPoleZeroLayout layout;
    layout.setFamily(2);
    layout.setPrototype(c.prototype);
    layout.setOrder(c.order);
    layout.setGainDb(c.gainDb);
    layout.setReferenceGainDb(c.referenceDb);
    layout.redesign();
    // As many finite zeros as poles let the response level out at high frequencies instead of
    // falling away like a lowpass.
    EXPECT_EQ(layout.poleCount, c.order);
    EXPECT_EQ(layout.zeroCount, c.order);
    EXPECT_NEAR(db(layout.analogMagnitude(0.0)), c.dcDb, 1e-9);
    // EXPECT_NEAR against NaN would always fail, so these rows must skip the check.
    if (!std::isnan(c.oneRadDb)) {
        EXPECT_NEAR(db(layout.analogMagnitude(1.0)), c.oneRadDb, 1e-9);
    }
    // 1e7 rad/s stands in for infinity; the raw shelf ends at 0 dB there whatever the reference
    // gain is.
    EXPECT_NEAR(db(layout.analogMagnitude(1e7)), 0.0, 1e-4);
}

// The Butterworth rows expect half the shelf's dB at 1 rad/s, for boost and cut alike: 18 gives 9,
// -12 gives -6.
INSTANTIATE_TEST_SUITE_P(Shelves, ButterworthShelfTest,
                         ::testing::Values(ShelfCase{1, 1, 12.0, 0.0, 12.0, 6.0}, ShelfCase{1, 2, 12.0, 0.0, 12.0, 6.0},
                                           ShelfCase{1, 5, 12.0, 0.0, 12.0, 6.0},
                                           ShelfCase{1, 4, -12.0, 0.0, -12.0, -6.0},
                                           ShelfCase{1, 3, 12.0, -6.0, 18.0, 9.0},
                                           ShelfCase{2, 3, 9.0, 0.0, 9.0, NAN}, ShelfCase{3, 3, 9.0, 0.0, 9.0, NAN}));

TEST(PoleZeroLayoutTest, FlatShelfHasNoRoots)
{
    CPoleZeroLayout layout;
    layout.setFamily(2);
    // Gain and reference 0.0005 dB apart count as equal, which leaves no roots at all.
    layout.setGainDb(3.0005);
    layout.setReferenceGainDb(3.0);
    layout.redesign();
    EXPECT_EQ(layout.poleCount, 0);
    EXPECT_EQ(layout.zeroCount, 0);
}

TEST(PoleZeroLayoutTest, ShelfWithInfiniteReferenceIsThePlainLowpass)
{
    for (int prototype = 1; prototype <= 3; ++prototype) {
        for (int order : {3, 4}) {
            CPoleZeroLayout plain;
            plain.setPrototype(prototype);
            plain.setOrder(order);
            plain.redesign();
            CPoleZeroLayout shelf;
            shelf.setFamily(2);
            shelf.setPrototype(prototype);
            shelf.setOrder(order);
            shelf.setGainDb(6.0);
            // Minus infinity dB is a linear gain of zero, so nothing remains above the shelf and
            // the roots must equal the lowpass's exactly.
            shelf.setReferenceGainDb(-kInf);
            shelf.redesign();
            EXPECT_EQ(shelf.poleCount, plain.poleCount);
            EXPECT_EQ(shelf.zeroCount, plain.zeroCount);
            for (int i = 0; i < plain.pairCount + plain.hasRealPole; ++i) {
                EXPECT_EQ(shelf.poles[i].re, plain.poles[i].re);
                EXPECT_EQ(shelf.poles[i].im, plain.poles[i].im);
            }
        }
    }
}

TEST(PoleZeroLayoutTest, ChebyshevLowpassEdges)
{
    for (int n = 1; n <= 9; ++n) {
        CPoleZeroLayout c2;
        c2.setPrototype(3);
        c2.setOrder(n);
        c2.redesign();
        // An odd order has one zero at infinity, beside the real pole, that is not counted: order
        // 5 has 4 finite zeros.
        EXPECT_EQ(c2.zeroCount, n % 2 == 0 ? n : n - 1) << n;
        if (n % 2 == 1) {
            EXPECT_TRUE(complexIsInfinite(c2.zeros[c2.pairCount]));
        }
        // Dividing by the DC magnitude removes any constant scale from the comparison.
        EXPECT_NEAR(db(c2.analogMagnitude(1.0) / c2.analogMagnitude(0.0)), -3.0103, 1e-4) << n;

        // Chebyshev I: odd orders peak at DC, so the band edge at 1 rad/s lies R dB below it.
        CPoleZeroLayout c1;
        c1.setPrototype(2);
        c1.setOrder(n);
        c1.redesign();
        // Even orders are skipped because their DC level is already at the bottom of the ripple,
        // level with the band edge.
        if (n % 2 == 1) {
            EXPECT_NEAR(db(c1.analogMagnitude(1.0) / c1.analogMagnitude(0.0)), -3.0103, 1e-4) << n;
        }
    }
}

TEST(PoleZeroLayoutTest, FindMagnitudeFrequencyBisects)
{
    CPoleZeroLayout layout;
    layout.setOrder(4);
    layout.redesign();
    EXPECT_NEAR(layout.findMagnitudeFrequency(std::sqrt(0.5), 0.0, 10.0), 1.0, 1e-4);
    // A bracket only 1e-5 wide yields its midpoint, even though the order 4 magnitude near 2 rad/s
    // is about 0.062 and never reaches 0.5 inside it.
    EXPECT_DOUBLE_EQ(layout.findMagnitudeFrequency(0.5, 2.0, 2.00001), 2.000005);
}

} // namespace
