/*
 * Checks the conversion between typed coordinate text and numbers in both directions. A table
 * feeds ParseCoordinate with text, a notation and an axis, and expects either a value or a
 * refusal. The next test formats numbers with PlaceMenuText and CoordinateEditText, then parses
 * the edit text again to show that what a box displays can be read back. The last test covers
 * SplitPlaceText, which cuts one text holding a whole place into the two texts that
 * ParseCoordinate takes. The tests use plain functions and share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestLocales.h"
#include "windows/CoordinateParsing.h"

using kv::windows::Axis;
using kv::windows::CoordinateEditText;
using kv::windows::kNotationDecimalDegrees;
using kv::windows::kNotationDegreesMinutes;
using kv::windows::kNotationDegreesMinutesSeconds;
using kv::windows::kNotationMapUnits;
using kv::windows::ParseCoordinate;
using kv::windows::PlaceMenuText;
using kv::windows::SplitPlaceText;

namespace {
// NaN compares unequal to everything, itself included, so the loop must ask std::isnan and cannot
// use ==.
constexpr double kNone = NAN;
}

// The axis sets both the range and the letters allowed: 180 and E or W for X, 90 and N or S for Y.
// The limits themselves are accepted, and map units have none, so 181 passes there. The range
// applies to the finished value: 180 degrees and 1 minute is refused although 180 and 1 are each
// in range.
TEST(CoordinateParsing, ReadsEachNotationWithItsSignsAndLimits)
{
    const struct {
        const char* text;
        int notation;
        Axis axis;
        // Worked example: 121 30 36 is 121 + 30/60 + 36/3600 = 121.51. A minus belongs to the
        // whole value, so -0 30 is -0.5 even though its degrees are zero, and a minus together
        // with a letter is refused.
        double expected;  // NaN: refused
    } cases[] = {
        // Decimal degrees and map units.
        {"121.5", kNotationDecimalDegrees, Axis::X, 121.5},
        {"  -25.25 ", kNotationDecimalDegrees, Axis::Y, -25.25},
        {"+3", kNotationDecimalDegrees, Axis::X, 3},
        {"180", kNotationDecimalDegrees, Axis::X, 180},
        {"-180", kNotationDecimalDegrees, Axis::X, -180},
        {"181", kNotationDecimalDegrees, Axis::X, kNone},
        {"90", kNotationDecimalDegrees, Axis::Y, 90},
        {"90.0000001", kNotationDecimalDegrees, Axis::Y, kNone},
        {"181", kNotationMapUnits, Axis::X, 181},
        {"-4500000.25", kNotationMapUnits, Axis::Y, -4500000.25},
        {"1.0000000004", kNotationDecimalDegrees, Axis::X, 1},           // 9 decimals
        {"1.0000000005", kNotationDecimalDegrees, Axis::X, 1.000000001},  // half away from zero
        {"-1.0000000005", kNotationDecimalDegrees, Axis::X, -1.000000001},
        {"2.5 E", kNotationDecimalDegrees, Axis::X, 2.5},
        {"2.5W", kNotationDecimalDegrees, Axis::X, -2.5},
        {"10 S", kNotationDecimalDegrees, Axis::Y, -10},
        {"10 E", kNotationDecimalDegrees, Axis::Y, kNone},  // not a latitude's letter
        {"-2.5 W", kNotationDecimalDegrees, Axis::X, kNone},
        {"", kNotationDecimalDegrees, Axis::X, kNone},
        {"abc", kNotationDecimalDegrees, Axis::X, kNone},
        {"12abc", kNotationMapUnits, Axis::X, kNone},
        {"1,5", kNotationDecimalDegrees, Axis::X, kNone},
        {"1 30", kNotationDecimalDegrees, Axis::X, kNone},
        {"nan", kNotationMapUnits, Axis::X, kNone},
        {"inf", kNotationMapUnits, Axis::X, kNone},
        // Degrees and decimal minutes.
        {"121 30", kNotationDegreesMinutes, Axis::X, 121.5},
        {"121", kNotationDegreesMinutes, Axis::X, 121},
        {"25 15", kNotationDegreesMinutes, Axis::Y, 25.25},
        {"-121 30", kNotationDegreesMinutes, Axis::X, -121.5},  // the minus covers the minutes
        {"-0 30", kNotationDegreesMinutes, Axis::X, -0.5},
        {"0 30 S", kNotationDegreesMinutes, Axis::Y, -0.5},
        {"121 30.6", kNotationDegreesMinutes, Axis::X, 121.51},
        {"121 60", kNotationDegreesMinutes, Axis::X, kNone},
        {"121 -30", kNotationDegreesMinutes, Axis::X, kNone},
        {"121.5 30", kNotationDegreesMinutes, Axis::X, kNone},
        {"121 30 36", kNotationDegreesMinutes, Axis::X, kNone},
        {"180 1", kNotationDegreesMinutes, Axis::X, kNone},
        // Degrees, minutes and seconds.
        {"121 30 36", kNotationDegreesMinutesSeconds, Axis::X, 121.51},
        {"121 30", kNotationDegreesMinutesSeconds, Axis::X, 121.5},
        {"-121 30 36", kNotationDegreesMinutesSeconds, Axis::X, -121.51},
        {"-0 0 36", kNotationDegreesMinutesSeconds, Axis::Y, -0.01},
        {"2 20 30 E", kNotationDegreesMinutesSeconds, Axis::X, 2.341666667},
        {"48 51 24 N", kNotationDegreesMinutesSeconds, Axis::Y, 48.856666667},
        {"48 51 24 S", kNotationDegreesMinutesSeconds, Axis::Y, -48.856666667},
        {"121\u00B030'36\"E", kNotationDegreesMinutesSeconds, Axis::X, 121.51},
        {"121 30'36.5\"W", kNotationDegreesMinutesSeconds, Axis::X, -121.510138889},
        {"121 30 60", kNotationDegreesMinutesSeconds, Axis::X, kNone},
        {"121 30.5 36", kNotationDegreesMinutesSeconds, Axis::X, kNone},
        {"121 30 36 1", kNotationDegreesMinutesSeconds, Axis::X, kNone},
        {"90 0 1", kNotationDegreesMinutesSeconds, Axis::Y, kNone},
        {"-90 0 0", kNotationDegreesMinutesSeconds, Axis::Y, -90},
    };
    for (const auto& c : cases) {
        // Read as UTF-8 because one row holds a degree sign, which is outside ASCII.
        const auto got = ParseCoordinate(QString::fromUtf8(c.text), c.notation, c.axis);
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(got.has_value()) << c.text << " read as " << got.value_or(0);
        } else {
            // Must be ASSERT: the next line dereferences the optional, which is undefined when it
            // is empty. A failure here ends the test, so later rows do not run.
            ASSERT_TRUE(got.has_value()) << c.text;
            // Tight enough to prove the rounding to 9 decimals. 48 51 24 is 48.8566666666...,
            // about 3e-10 away from the expected 48.856666667, so an unrounded result would fail.
            EXPECT_NEAR(*got, c.expected, 1e-12) << c.text;
        }
    }
}

TEST(CoordinateParsing, TextsShownReadBackToTheSamePlace)
{
    // Stays in force to the end of the test, round trips included. The texts must still use a
    // decimal point, because the comma separates X from Y.
    kv::test::DecimalCommaLocale comma;
    EXPECT_EQ(PlaceMenuText(121.51, 25.25, kNotationDegreesMinutesSeconds), QStringLiteral("121 30'36\"E, 25 15'0\"N"));
    // 33.9999999 is 33 59'59.99964", whose seconds round to 60.000. They have to carry into the
    // minutes and then the degrees, as the parser refuses 60 seconds.
    EXPECT_EQ(PlaceMenuText(-0.5, -33.9999999, kNotationDegreesMinutesSeconds), QStringLiteral("0 30'0\"W, 34 0'0\"S"));
    EXPECT_EQ(PlaceMenuText(121.5, 25.25, kNotationDecimalDegrees), QStringLiteral("121.5, 25.25"));
    // With zero degrees the minus has no number to sit on, yet it must be written or -0.5 would
    // read back as 0.5.
    EXPECT_EQ(PlaceMenuText(-0.5, 25.25, kNotationDegreesMinutes), QStringLiteral("-0 30, 25 15"));
    EXPECT_EQ(PlaceMenuText(500000, -12.125, kNotationMapUnits), QStringLiteral("500000, -12.125"));
    // The edit text differs from the menu text: spaces in place of the marks, and a sign in place
    // of the letter.
    EXPECT_EQ(CoordinateEditText(-0.51, kNotationDegreesMinutesSeconds), QStringLiteral("-0 30 36"));

    // The tolerances follow from the decimals kept. Half of 0.001 second is about 1.4e-7 degrees,
    // hence 1e-6; half of 0.000001 minute is about 8e-9 degrees, hence 1e-7. The values include
    // both signs, zero and a number close to the limit of 180.
    for (int notation : {kNotationDecimalDegrees, kNotationDegreesMinutes, kNotationDegreesMinutesSeconds})
        for (double v : {-179.999, -0.51, -0.0001, 0.0, 2.3416666667, 48.85666667, 121.51}) {
            const auto back = ParseCoordinate(CoordinateEditText(v, notation), notation, Axis::X);
            ASSERT_TRUE(back.has_value()) << CoordinateEditText(v, notation).toStdString();
            // The minutes keep 6 decimals, the seconds 3.
            EXPECT_NEAR(*back, v, notation == kNotationDecimalDegrees ? 1e-9 : notation == kNotationDegreesMinutes ? 1e-7 : 1e-6) << notation << " " << v;
        }
}

TEST(CoordinateParsing, AWholePlaceInOneBoxSplitsIntoItsTwoTexts)
{
    // Without a comma, the letter E marks where the first coordinate ends; six bare numbers follow
    // the same pattern on both sides.
    auto split = SplitPlaceText(QStringLiteral("2 20 30 E 48 51 24 N"));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->first, QStringLiteral("2 20 30 E"));
    EXPECT_EQ(split->second, QStringLiteral("48 51 24 N"));
    split = SplitPlaceText(QStringLiteral("121.5, 25.25"));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->second, QStringLiteral("25.25"));
    // One number is not a place, and neither is a number followed by a comma with nothing after
    // it.
    EXPECT_FALSE(SplitPlaceText(QStringLiteral("121.5")).has_value());
    EXPECT_FALSE(SplitPlaceText(QStringLiteral("121.5,")).has_value());
}
