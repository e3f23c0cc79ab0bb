/*
 * Checks both directions of a property's text conversion: a plain value formatted for display, and
 * a typed text parsed back into the stored value. The tables pair a type number and a range with a
 * value or a text, and a fresh property is set up for each row, so no state carries over from one
 * row to the next. Further tests cover the name prefix, the two-property readout, custom
 * formatters, buffer limits and properties that hold text. Types appear as bare numbers, and the
 * range matters as much as the type, since it decides signs, scaling and clamping.
 */
#include "framework/CProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using Norix::CProperty;

struct Shape {
    int type;
    float min, max;
};

// Sets the maximum before the minimum because a fresh property spans 0 to 1. For a range of 1 to
// 20, the minimum first would pass through the empty range 1 to 1; this way it goes 0 to 20, then
// 1 to 20.
void shape(CProperty& p, Shape s)
{
    p.setType(s.type);
    p.setMax(s.max);
    p.setMin(s.min);
}

// Formats the value passed in, not the one stored in the property. The flags are bits, as the
// expected texts show: 1 appends the unit, 2 puts the name in front, 4 drops the decimals. So
// 12.34 with flags 5 becomes "12ms".
std::string text(CProperty& p, float value, int flags = 0)
{
    char buffer[CProperty::kValueTextCapacity];
    p.formatValue(value, buffer, sizeof buffer, flags);
    return buffer;
}

// The result is what the property stored, so it has already been clamped: "500" in a range of 0 to
// 100 comes back as 100.
float readBack(CProperty& p, const char* typed)
{
    p.setValueFromText(typed);
    return p.getValue();
}

struct TextCase {
    Shape shape;
    float value;
    int flags;
    const char* expected;
};

TEST(PropertyValueText, DisplayTextsByType)
{
    // Type 3 shows a gain as 20 * log10(value): 2.0 gives +6.02 and 0.0001 gives -80.00, while
    // 0.00001 is already "-oo". Type 1 shows a percentage of the maximum, with a plus sign only
    // where the range reaches below zero. Type 7 splits off hundredths, and 1.3 must give 30
    // although the float lies just under it. Type 12 counts octaves as note / 12 - 2, so 66 = 5 *
    // 12 + 6 is F#3.
    const TextCase cases[] = {
        {{3, 0.0f, 4.0f}, 1.0f, 0, "+0.00"},
        {{3, 0.0f, 4.0f}, 2.0f, 0, "+6.02"},
        {{3, 0.0f, 4.0f}, 0.5f, 0, "-6.02"},
        {{3, 0.0f, 4.0f}, 0.0001f, 0, "-80.00"},
        {{3, 0.0f, 4.0f}, 0.00001f, 0, "-oo"},
        {{3, 0.0f, 4.0f}, 0.0f, 0, "-oo"},
        {{3, 0.0f, 4.0f}, 2.0f, 4, "+ 6"}, // "+%2.0f"
        {{3, 0.0f, 4.0f}, 2.0f, 1, "+6.02dB"},
        {{1, 0.0f, 1.0f}, 0.5f, 0, "50.00"},
        {{1, 0.0f, 1.0f}, 0.5f, 1, "50.00%"},
        {{1, -1.0f, 1.0f}, 0.5f, 0, "+50.00"},
        {{1, -1.0f, 1.0f}, -0.5f, 0, "-50.00"},
        {{1, 0.0f, 100.0f}, 25.0f, 4, "25"},
        {{14, 1.0f, 20.0f}, 4.0f, 0, " 1 : 4.00"},
        {{14, 1.0f, 20.0f}, 10.0f, 0, " 1 : inf"},
        {{14, 1.0f, 20.0f}, 20.0f, 0, " 1 : inf"},
        {{8, 0.0f, 1.0f}, 0.5f, 0, "On"},
        {{8, 0.0f, 1.0f}, 0.49f, 0, "Off"},
        {{9, -1.0f, 1.0f}, 0.0f, 0, "Center"},
        {{9, -1.0f, 1.0f}, 0.5f, 0, "Right 50"},
        {{9, -1.0f, 1.0f}, -0.25f, 0, "Left 25"},
        {{13, -10.0f, 10.0f}, 2.99f, 0, "3"},
        {{13, -10.0f, 10.0f}, -2.99f, 0, "-3"},
        {{6, 0.0f, 1.0f}, 0.0f, 0, "0.00%"},
        {{6, -1.0f, 1.0f}, 0.5f, 0, "+50.00%"},
        {{6, -1.0f, 1.0f}, -0.5f, 0, "-50.00%"},
        {{7, -12.0f, 12.0f}, 1.5f, 0, "+1 +50 cent"},
        {{7, -12.0f, 12.0f}, -1.5f, 0, "-1 -50 cent"},
        {{7, -12.0f, 12.0f}, 0.0f, 0, "0 0 cent"},
        {{7, -12.0f, 12.0f}, 1.3f, 0, "+1 +30 cent"},
        {{12, 0.0f, 127.0f}, 60.0f, 0, "C 3"},
        {{12, 0.0f, 127.0f}, 61.0f, 0, "C#3"},
        {{12, 0.0f, 127.0f}, 66.0f, 0, "F#3"},
        {{12, 0.0f, 127.0f}, 69.0f, 0, "A 3"},
        {{12, 0.0f, 127.0f}, 72.0f, 0, "C 4"},
        {{12, 0.0f, 127.0f}, 0.0f, 0, "C -2"},
        {{0, 0.0f, 100.0f}, 12.34f, 0, "12.3"},
        {{0, 0.0f, 100.0f}, 12.34f, 5, "12ms"},
    };
    for (const TextCase& c : cases) {
        CProperty p;
        shape(p, c.shape);
        EXPECT_EQ(text(p, c.value, c.flags), c.expected) << "type " << c.shape.type << " value " << c.value;
    }
}

TEST(PropertyValueText, EveryNoteNameReadsBackToItsNote)
{
    CProperty p;
    shape(p, {12, 0.0f, 127.0f});
    for (int note = 0; note <= 127; ++note) {
        const std::string name = text(p, static_cast<float>(note));
        // The cast is needed because a parsed note name lands 0.02 above its note: C#3 reads as
        // 61.02 and truncates to 61. Note 127 would land above the range and is clamped back to
        // 127.
        EXPECT_EQ(static_cast<int>(readBack(p, name.c_str())), note) << name;
    }
}

TEST(PropertyValueText, NamePrefixAndReadout)
{
    CProperty gain;
    shape(gain, {3, 0.0f, 4.0f});
    gain.setName("Gain");
    EXPECT_EQ(text(gain, 2.0f, 3), "Gain: +6.02dB");

    CProperty mix;
    shape(mix, {1, 0.0f, 1.0f});
    mix.setName("Mix");
    mix.setValue(0.5f);
    // The readout takes stored values, and the text() call above left the gain's value alone, so
    // it has to be set here.
    gain.setValue(2.0f);
    char out[256];
    Norix::formatPropertyReadout(&gain, &mix, out, sizeof out);
    EXPECT_STREQ(out, "Gain: +6.02dB / Mix: 50.00%");
    Norix::formatPropertyReadout(nullptr, &mix, out, sizeof out);
    EXPECT_STREQ(out, "Mix: 50.00%");
    Norix::formatPropertyReadout(nullptr, nullptr, out, sizeof out);
    EXPECT_STREQ(out, "");

    // A null property leaves the buffer as it was, unlike the readout of two null properties,
    // which writes an empty text.
    std::strcpy(out, "untouched");
    Norix::formatPropertyValue(nullptr, 1.0f, out, sizeof out, true, true, true);
    Norix::formatPropertyDisplay(nullptr, out, sizeof out, true, true, true);
    EXPECT_STREQ(out, "untouched");
    Norix::formatPropertyDisplay(&gain, out, sizeof out, false, true, false);
    EXPECT_STREQ(out, "Gain: + 6dB");
}

// Every writer is bounded by the capacity it is given and leaves a terminated text.
TEST(PropertyValueText, TextsAreBoundedAndTerminated)
{
    CProperty p;
    shape(p, {3, 0.0f, 4.0f});
    // 127 characters is the longest name a property keeps. With ": " and "+6.02dB" the full text
    // is 136 characters, so only the capacity of 140 holds it whole; the others cut it, and a
    // capacity of 1 leaves room for the terminator alone.
    p.setName(std::string(127, 'n').c_str());
    for (size_t capacity : {1u, 2u, 5u, 64u, 100u, 128u, 140u}) {
        std::string buffer(capacity + 8, '#');
        p.formatValue(2.0f, buffer.data(), capacity, 3);
        EXPECT_LT(std::strlen(buffer.c_str()), capacity) << capacity;
        EXPECT_EQ(buffer[capacity], '#') << capacity; // nothing past the capacity
    }
    char readout[20];
    std::memset(readout, '#', sizeof readout);
    // The capacity passed is smaller than the array, so index 11 holds the terminator and index 12
    // is the first byte that must stay untouched.
    Norix::formatPropertyReadout(&p, &p, readout, 12);
    EXPECT_EQ(std::strlen(readout), 11u);
    EXPECT_EQ(readout[12], '#');
    p.formatValue(1.0f, nullptr, 10, 0); // harmless
}

TEST(PropertyValueText, FormatterHooksGetTheCapacityAndReplaceTheUnit)
{
    struct Hooks {
        static void plain(float value, char* text, size_t capacity, bool withUnit)
        {
            std::snprintf(text, capacity, "v%.0f%s", static_cast<double>(value), withUnit ? "u" : "");
        }
        static void overflowing(float, char* text, size_t capacity, bool)
        {
            std::memset(text, 'z', capacity); // fills its room without a terminator
        }
        static void context(CProperty* p, float, char* text, size_t capacity, int withUnit, void* data)
        {
            std::snprintf(text, capacity, "%s/%s/%d", p->getKey(), static_cast<const char*>(data), withUnit);
        }
    };
    struct Object : Norix::IValueFormatter {
        void formatValue(float, char* text, size_t capacity, int) override { std::snprintf(text, capacity, "obj"); }
    };
    CProperty p;
    p.setName("N");
    p.setFormatter(&Hooks::plain);
    EXPECT_EQ(text(p, 3.0f, 1), "v3u");
    // The hook replaces the number and the unit only; the property still writes the name prefix
    // itself.
    EXPECT_EQ(text(p, 3.0f, 2), "N: v3");
    p.setFormatter(&Hooks::overflowing);
    char small[6];
    p.formatValue(0.0f, small, sizeof small, 0);
    // The hook filled all six bytes, so the property has to put the terminator over the last one,
    // leaving five characters.
    EXPECT_STREQ(small, "zzzzz");

    p.setFormatter(nullptr);
    char data[] = "ud";
    p.setKey("k");
    p.setUserData(data);
    p.setContextFormatter(&Hooks::context);
    EXPECT_EQ(text(p, 0.0f, 1), "k/ud/1");
    p.setContextFormatter(nullptr);
    Object object;
    p.setFormatterObject(&object);
    EXPECT_EQ(text(p, 0.0f, 1), "obj");

    Core::CFixedStringSink<8> sink;
    p.valueToString(0.0f, &sink);
    EXPECT_STREQ(sink.get(), "obj");
}

struct ReadCase {
    Shape shape;
    const char* typed;
    float expected;
};

TEST(PropertyValueText, TypedTextsReadBack)
{
    // Type 3 inverts the decibel formula: "-6" gives 10^(-6 / 20) = 0.501187. For type 12, C#3 is
    // (3 + 2) * 12 + 1 plus 0.02, while a bare number such as "7" is taken as it is. Type 14 reads
    // "inf" as the maximum, so a value of 10, displayed as "inf", comes back as 20 in this range.
    const ReadCase cases[] = {
        {{3, 0.0f, 4.0f}, "-6", 0.501187f},
        {{3, 0.0f, 4.0f}, "+6.02", 1.999862f},
        {{3, 0.0f, 4.0f}, "-oo", 0.0f},   // minus infinity dB is the lowest gain, not 0 dB
        {{3, 0.0f, 4.0f}, " -inf", 0.0f},
        {{3, 0.001f, 4.0f}, "-oo", 0.001f},
        {{3, 0.0f, 4.0f}, "abc", 1.0f},   // no number: 0 dB
        {{1, 0.0f, 1.0f}, "50", 0.5f},
        {{1, 0.0f, 100.0f}, "50", 50.0f}, // the same scale as displayed
        {{1, -20.0f, 20.0f}, "-50", -10.0f},
        {{1, -20.0f, 20.0f}, "+25.00", 5.0f},
        {{6, -4.0f, 4.0f}, "-50.00%", -2.0f},
        {{6, 0.0f, 4.0f}, "+25%", 1.0f},
        {{9, -1.0f, 1.0f}, "-25", -0.25f},
        {{9, -1.0f, 1.0f}, "Right 50", 0.5f},
        {{9, -1.0f, 1.0f}, "Left 25", -0.25f},
        {{9, -1.0f, 1.0f}, "Center", 0.0f},
        {{12, 0.0f, 127.0f}, "C#3", 61.02f},
        {{12, 0.0f, 127.0f}, "A 3", 69.02f},
        {{12, 0.0f, 127.0f}, "7", 7.0f},
        {{12, 0.0f, 127.0f}, "H3", 60.02f}, // unknown note: only the octave
        {{12, 0.0f, 127.0f}, "C#x", 25.02f}, // no octave number: octave 0
        {{14, 1.0f, 20.0f}, " 1 : 4.00", 4.0f},
        {{14, 1.0f, 20.0f}, " 1 : inf", 20.0f},
        {{14, 1.0f, 20.0f}, " 1 : -inf", 1.0f},
        {{14, 1.0f, 20.0f}, "1:3", 3.0f},
        {{14, 1.0f, 20.0f}, "5", 5.0f},
        {{0, 0.0f, 100.0f}, "  12.5ms", 12.5f},
        {{0, 0.0f, 100.0f}, "500", 100.0f}, // clamped
    };
    for (const ReadCase& c : cases) {
        CProperty p;
        shape(p, c.shape);
        // Several rows expect 0, which is also a fresh property's value; starting from the maximum
        // shows that the text really set it.
        p.setValue(c.shape.max); // something else first
        EXPECT_NEAR(readBack(p, c.typed), c.expected, 1e-4) << "type " << c.shape.type << " '" << c.typed << "'";
    }
}

// A displayed text typed back gives the value again.
TEST(PropertyValueText, DisplayedPercentagesRoundTrip)
{
    for (Shape s : {Shape{1, 0.0f, 100.0f}, Shape{1, -20.0f, 20.0f}, Shape{6, -4.0f, 4.0f}, Shape{9, -2.0f, 2.0f}}) {
        CProperty p;
        shape(p, s);
        for (float fraction : {-0.5f, 0.0f, 0.25f, 1.0f}) {
            // Negative fractions scale by the minimum: -0.5 with a minimum of -20 gives -10. Where
            // the minimum is 0 the result is 0, so the value never leaves the range.
            const float value = fraction >= 0.0f ? fraction * s.max : -fraction * s.min;
            const std::string shown = text(p, value);
            EXPECT_NEAR(readBack(p, shown.c_str()), value, 1e-4) << s.type << " '" << shown << "'";
        }
    }
}

TEST(PropertyValueText, TextPropertyCopyIsBounded)
{
    CProperty p;
    p.setType(CProperty::kTypeText);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A capacity of 6 inside an 8-byte array allows five characters and the terminator, which
    // leaves index 6 as a guard byte. The typed text goes into this buffer, and the numeric value
    // stays at 0.
    p.setUserData(buffer, 6);
    p.setValueFromText("a long preset name");
    EXPECT_STREQ(buffer, "a lon");
    EXPECT_EQ(buffer[6], '#');
    EXPECT_EQ(p.getValue(), 0.0f);
    p.setUserData(buffer); // no capacity: read-only to the property
    p.setValueFromText("xyz");
    EXPECT_STREQ(buffer, "a lon");
    // A null text has no result to compare; the call only has to return.
    p.setValueFromText(nullptr);
}

} // namespace
