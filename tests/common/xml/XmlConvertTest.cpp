/*
 * Pins the text forms in which numbers, colours, booleans and GUIDs are stored, in both
 * directions. The number and variant tests run on a fixture that switches to a decimal-comma
 * locale; the others need no fixture. Most readers take a default, and the tables separate the
 * input that yields it from input that yields zero or false instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/xml/XmlConvert.h"
#include "tests/support/TestLocales.h"

namespace {

// Stored numbers must not follow the user's locale: run under one whose
// decimal sign is a comma.
class CommaLocale : public ::testing::Test {
protected:
    // Being a member of the fixture, the locale is set before each test body and ends after it.
    kv::test::DecimalCommaLocale locale_;
};

using DoubleText = CommaLocale;
using IntText = CommaLocale;

TEST_F(DoubleText, WritesAPointAndReadsItBack)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.5"}, {-1234.25, "-1234.25"}, {0.1, "0.1"}, {1e21, "1e+21"}, {0, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleToText(c.value), c.text);
        // The default 99 is no value of the table, so a failed read cannot pass as a good one.
        EXPECT_EQ(TextToDouble(c.text, 99), c.value) << c.text;
    }
    // Every double survives the trip exactly.
    for (double v : {1.0 / 3.0, 6378137.123456789, -2.2250738585072014e-308, 1.7976931348623157e308})
        EXPECT_EQ(TextToDouble(DoubleToText(v), 0), v);
}

TEST_F(DoubleText, TextThatIsNotANumberGivesTheDefault)
{
    // "1,5" is a number under the locale in force here, so its refusal shows that reading does not
    // follow that locale. Trailing characters refuse the whole text, unlike in TextToInt.
    for (const char* text : {"", "abc", "1,5", "1.5x", "nan", "inf", "--1", "."})
        EXPECT_EQ(TextToDouble(text, -7.5), -7.5) << text;
    EXPECT_EQ(TextToDouble(" 2.5 ", 0), 2.5);
    EXPECT_EQ(TextToDouble("+3", 0), 3);
    EXPECT_EQ(TextToDouble("1E3", 0), 1000);
}

TEST_F(IntText, ReadsHexOctalAndSignedDecimal)
{
    // The prefix picks the base: "0x" or "#" means hexadecimal, a leading 0 octal. Reading stops
    // at the first character that does not fit, so "09" gives 0, and so does "0X10" with its
    // capital X. Only the empty text gives the default 42. Decimals beyond the range stop at its
    // ends.
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"0xFF", 255},
        {"#FF", 255},
        {"010", 8},
        {"10", 10},
        {"-5", -5},
        {"", 42},
        {"abc", 0},
        {"12abc", 12},
        {"0", 0},
        {"0xFFFFFFFF", -1},
        {"0X10", 0},
        {"09", 0},
        {"  7", 7},
        {"+8", 8},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"0x1FFFFFFFF", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text, 42), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(IntToText(255, 16), "0xFF");
    EXPECT_EQ(IntToText(-1, 16), "0xFFFFFFFF");
    EXPECT_EQ(IntToText(-5), "-5");
}

TEST_F(DoubleText, VariantsUseTheStoredForms)
{
    EXPECT_EQ(VariantToText(kv::com::Variant(2.5)), "2.5");
    EXPECT_EQ(VariantToText(kv::com::Variant(-7)), "-7");
    EXPECT_EQ(VariantToText(kv::com::Variant(true)), "True");
    EXPECT_EQ(VariantToText(kv::com::Variant("text")), "text");
    EXPECT_EQ(VariantToText(kv::com::Variant()), "");
}

TEST(ColorText, WritesRedFirstAndReadsBackWithTopByte)
{
    // Red sits in the lowest byte but is written first, so 0x00563412 becomes "#123456". A top
    // byte that is not zero goes in front without padding, so the reader must also accept seven
    // digits.
    struct Case {
        uint32_t color;
        const char* text;
    } cases[] = {
        {0x00563412u, "#123456"},   // red 0x12, green 0x34, blue 0x56
        {0x01563412u, "#1123456"},  // top byte first, no leading zero
        {0xFF000000u, "#FF000000"},
        {0x00000000u, "#000000"},
        {0x00FFFFFFu, "#FFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToText(c.color), c.text);
        EXPECT_EQ(TextToColor(c.text, 7), c.color) << c.text;
    }
    EXPECT_EQ(TextToColor("", 7), 7u);
    EXPECT_EQ(TextToColor("255", 7), 255u);
    EXPECT_EQ(TextToColor("0x10", 7), 16u);
    EXPECT_EQ(TextToColor("010", 7), 8u);
    // Text that is present but unreadable gives 0, not the default 7.
    EXPECT_EQ(TextToColor("#zz", 7), 0u);
}

TEST(BoolText, ReadsWordsInAnyCaseAndNumbers)
{
    struct Case {
        const char* text;
        bool defaultValue;
        bool expected;
    } cases[] = {
        {"TRUE", false, true},
        {"true", false, true},
        {"tRuE", false, true},
        {"FALSE", true, false},
        {"false", true, false},
        {"1", false, true},
        {"0", true, false},
        {"", true, true},
        {"", false, false},
        {"yes", true, false},
        {"-1", false, true},
        {"0x0", true, false},
    };
    // "yes" gives false even with the default true: the default counts for empty text only, and
    // other text is judged as a number.
    for (const auto& c : cases) EXPECT_EQ(TextToBool(c.text, c.defaultValue), c.expected) << c.text;
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
    EXPECT_TRUE(TextToBool(BoolToText(true), false));
    EXPECT_FALSE(TextToBool(BoolToText(false), true));
}

TEST(GuidText, RegistryFormOnly)
{
    constexpr GUID g = kv::com::guid("{1A15E8E2-85F8-4F4B-B29E-22135A5B8832}");
    const GUID fallback = kv::com::guid("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(GuidToText(g), "{1A15E8E2-85F8-4F4B-B29E-22135A5B8832}");
    EXPECT_EQ(TextToGuid("{1a15e8e2-85f8-4f4b-b29e-22135a5b8832}", fallback), g);
    // In turn: empty, without braces, one digit short, a letter in place of a hyphen, and a digit
    // that is not hexadecimal.
    for (const char* bad : {"", "1A15E8E2-85F8-4F4B-B29E-22135A5B8832", "{1A15E8E2-85F8-4F4B-B29E-22135A5B883}",
                            "{1A15E8E2X85F8-4F4B-B29E-22135A5B8832}", "{ZA15E8E2-85F8-4F4B-B29E-22135A5B8832}"})
        EXPECT_EQ(TextToGuid(bad, fallback), fallback) << bad;
}

}  // namespace
