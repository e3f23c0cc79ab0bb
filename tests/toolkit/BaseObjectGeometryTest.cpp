// Reference counting, the rectangle and point rules the toolkit relies on, and colours from hue, saturation and
// value.
#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/CRgba.h"
#include "toolkit/base/VestoGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// An object that lets go of itself once more while it is being destroyed (as a member releasing its owner
// might): that forget finds no reference left.
struct SelfReleasing : Vesto::CBaseObject {
    static int destructions;
    static int answer;
    ~SelfReleasing() override
    {
        ++destructions;
        answer = CBaseObject::forget();
    }
};
int SelfReleasing::destructions = 0;
int SelfReleasing::answer = -1;

} // namespace

TEST(BaseObjectTest, CountsReferencesAndDeletesAtTheLastForget)
{
    SelfReleasing::destructions = 0;
    auto* object = new SelfReleasing();
    EXPECT_EQ(object->getNbReference(), 1);
    object->remember();
    EXPECT_EQ(object->forget(), 1);
    EXPECT_EQ(SelfReleasing::destructions, 0);
    // The last forget deletes; the forget below zero inside the destructor is caught and deletes nothing again
    // (ASan would report a double delete).
    EXPECT_EQ(object->forget(), 0);
    EXPECT_EQ(SelfReleasing::destructions, 1);
    EXPECT_EQ(SelfReleasing::answer, 0);
}

TEST(BaseObjectTest, HolderKeepsOneReference)
{
    auto* object = new Vesto::CBaseObject();
    {
        Vesto::CRef<Vesto::CBaseObject> held(object);
        EXPECT_EQ(object->getNbReference(), 2);
        Vesto::CRef<Vesto::CBaseObject> copy = held;
        EXPECT_EQ(object->getNbReference(), 3);
    }
    EXPECT_EQ(object->getNbReference(), 1);
    Vesto::CRef<Vesto::CBaseObject> owner = Vesto::CRef<Vesto::CBaseObject>::adopt(object);
    EXPECT_EQ(object->getNbReference(), 1); // released when owner goes (ASan sees no leak)
}

TEST(GeometryTest, PointInsideIsHalfOpenAndEmptinessNeverReorders)
{
    const CViewRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.pointInside(CViewPoint(0, 0)));
    EXPECT_TRUE(r.pointInside(CViewPoint(9.99, 9.99)));
    EXPECT_FALSE(r.pointInside(CViewPoint(10, 5)));
    EXPECT_FALSE(r.pointInside(CViewPoint(5, 10)));
    EXPECT_TRUE(CViewRect(5, 0, 5, 10).isEmpty());
    EXPECT_TRUE(CViewRect(0, 10, 10, 0).isEmpty());
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(CViewRect(2, 4, 6, 10).getCenter(), CViewPoint(4, 7));
}

TEST(GeometryTest, IntersectUniteMoveInsideAndCornerSetters)
{
    CViewRect a(0, 0, 10, 10);
    a.intersect(CViewRect(20, 20, 30, 30));
    EXPECT_EQ(a, CViewRect(20, 20, 20, 20));
    EXPECT_TRUE(a.isEmpty());

    CViewRect b(2, 3, 12, 13);
    b.intersect(CViewRect(0, 5, 8, 20));
    EXPECT_EQ(b, CViewRect(2, 5, 8, 13));

    // unite: the bounding rectangle; an empty side (even one placed far away) neither adds nor stretches.
    struct Union {
        CViewRect into, other, united;
    };
    const Union unions[] = {
        {CViewRect(0, 0, 10, 10), CViewRect(20, 5, 30, 8), CViewRect(0, 0, 30, 10)},
        {CViewRect(), CViewRect(4, 5, 6, 7), CViewRect(4, 5, 6, 7)},
        {CViewRect(4, 5, 6, 7), CViewRect(50, 50, 50, 60), CViewRect(4, 5, 6, 7)},
        {CViewRect(90, 90, 90, 90), CViewRect(1, 2, 3, 4), CViewRect(1, 2, 3, 4)},
    };
    for (const Union& u : unions) {
        CViewRect r = u.into;
        r.unite(u.other);
        EXPECT_EQ(r, u.united);
    }

    struct Case {
        CViewRect r;
        CViewRect moved;
        CViewPoint shift;
    };
    const Case cases[] = {
        {CViewRect(5, 5, 15, 15), CViewRect(0, 0, 10, 10), CViewPoint(-5, -5)},
        {CViewRect(-5, 0, 25, 10), CViewRect(0, 0, 30, 10), CViewPoint(5, 0)},
        {CViewRect(2, 2, 4, 4), CViewRect(2, 2, 4, 4), CViewPoint(0, 0)},
        {CViewRect(3, -4, 6, 2), CViewRect(3, 0, 6, 6), CViewPoint(0, 4)},
    };
    for (const Case& c : cases) {
        CViewRect r = c.r;
        EXPECT_EQ(r.moveInside(CViewRect(0, 0, 10, 10)), c.shift);
        EXPECT_EQ(r, c.moved);
    }

    CViewRect s(10, 10, 20, 20);
    s.setTopLeft(CViewPoint(0, 0));
    EXPECT_EQ(s, CViewRect(0, 0, 20, 20));
    s.setSize(CViewPoint(5, 5));
    EXPECT_EQ(s, CViewRect(0, 0, 5, 5));
    EXPECT_EQ(s.offset(CViewPoint(1, 2)), CViewRect(1, 2, 6, 7));
}

TEST(ColourTest, FromHsvTableAndAlphaKept)
{
    struct Case {
        double h, s, v;
        CRgba expected; // alpha 77 throughout: fromHSV never touches it
    };
    const Case cases[] = {
        {360, 1, 1, CRgba(255, 0, 0, 77)},
        {0, 1, 1, CRgba(255, 0, 0, 77)},
        {120, 1, 1, CRgba(0, 255, 0, 77)},
        {240, 1, 1, CRgba(0, 0, 255, 77)},
        {60, 1, 1, CRgba(255, 255, 0, 77)},
        {300, 0.5, 1, CRgba(255, 128, 255, 77)},
        {0, 0, 0.5, CRgba(127, 127, 127, 77)}, // grey is truncated, not rounded
        {200, 1, 0, CRgba(0, 0, 0, 77)},
        {-120, 1, 1, CRgba(0, 0, 255, 77)},
        {480, 1, 1, CRgba(0, 255, 0, 77)},
        {30, 2, 3, CRgba(255, 128, 0, 77)}, // saturation and value clamped to 1
    };
    for (const Case& c : cases) {
        CRgba colour(9, 9, 9, 77);
        colour.fromHSV(c.h, c.s, c.v);
        EXPECT_EQ(colour, c.expected) << c.h << " " << c.s << " " << c.v;
    }
}

TEST(ColourTest, FromHsvTakesAnyHue)
{
    // Huge hues land in range in one step (no loop of 1e300 / 360 subtractions); NaN and infinities count as 0.
    const double hues[] = {1e300, -1e300, 1e18 + 120.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double h : hues) {
        CRgba colour(1, 2, 3, 4);
        colour.fromHSV(h, 1.0, 1.0);
        EXPECT_EQ(colour.alpha, 4);
        EXPECT_EQ(std::max({colour.red, colour.green, colour.blue}), 255) << h;
    }
    CRgba nanHue;
    nanHue.fromHSV(std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0);
    EXPECT_EQ(nanHue, CRgba(255, 0, 0, 0));
    CRgba nanValue(5, 5, 5, 5);
    nanValue.fromHSV(100, 1.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nanValue, CRgba(0, 0, 0, 5));
}

TEST(ColourTest, ConstantsAreTheToolkitsTen)
{
    EXPECT_EQ(Vesto::transparentColor, CRgba(255, 255, 255, 0));
    EXPECT_EQ(Vesto::greyColor, CRgba(127, 127, 127, 255));
    EXPECT_EQ(Vesto::blackColor, CRgba(0, 0, 0, 255));
    EXPECT_EQ(Vesto::magentaColor, CRgba(255, 0, 255, 255));
    EXPECT_EQ(Vesto::cyanColor, CRgba(0, 255, 255, 255));
}
