/*
 * Checks the small numeric helpers that produce or read text: rounding, splitting degrees,
 * trimming and grouping digits, recognizing numbers, and writing GUIDs and timestamps. Several
 * helpers change their argument in place, so those loops copy the input first and keep the
 * original for the failure message. The tests share no state, and most are tables in which each
 * row fixes one rule or edge case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "common/values/DegreesDms.h"
#include "common/values/GuidText.h"
#include "common/values/NumberText.h"
#include "common/values/Rounding.h"
#include "common/values/TimeText.h"

namespace {

TEST(Rounding, HalfAwayFromZeroAndSaturation)
{
    struct Case {
        double in;
        int32_t out32;
        int64_t out64;
    };
    // Values beyond the target type stop at its limit instead of wrapping: 1e12 becomes INT32_MAX
    // but still fits 64 bits, while 1e30 exceeds both. NaN gives 0.
    const Case cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, -3},
        {0.0, 0, 0},
        {2.4999, 2, 2},
        {-0.5, -1, -1},
        {1e12, INT32_MAX, 1000000000000LL},
        {-1e12, INT32_MIN, -1000000000000LL},
        {1e30, INT32_MAX, INT64_MAX},
        {NAN, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.in), c.out32) << c.in;
        EXPECT_EQ(RoundToInt64(c.in), c.out64) << c.in;
    }
}

TEST(Rounding, ToDecimals)
{
    struct Case {
        int decimals;
        double in;
        double out;
    };
    // Negative decimals round to the left of the point: -1250 with -2 is scaled to -12.5, rounds
    // to -13 and returns as -1300. 0.125 is exact in binary, so it is a true tie and shows the
    // rounding away from zero.
    const Case cases[] = {
        {2, 0.125, 0.13}, {2, -0.125, -0.13}, {-2, 1234.0, 1200.0}, {-2, -1250.0, -1300.0}, {0, 2.5, 3.0}, {3, 1.23449, 1.234}, {2, 1e300, 1e300},  // too large to scale: unchanged, not wrapped through int64
    };
    for (const auto& c : cases) {
        double v = c.in;
        RoundToDecimals(c.decimals, v);
        EXPECT_DOUBLE_EQ(v, c.out) << c.decimals << " " << c.in;
    }
}

// Each part carries the sign, so the parts simply add up again. This matters for -0.25, whose
// degrees are 0 and whose sign survives only in the minutes.
TEST(DegreesDms, SplitsWithSignOnEveryPartAndRoundTrips)
{
    auto dms = DegreesToDmsRounded(10.5);
    EXPECT_EQ(dms.degrees, 10);
    EXPECT_EQ(dms.minutes, 30);
    EXPECT_DOUBLE_EQ(dms.seconds, 0.0);
    dms = DegreesToDmsRounded(-10.5);
    EXPECT_EQ(dms.degrees, -10);
    EXPECT_EQ(dms.minutes, -30);
    EXPECT_DOUBLE_EQ(dms.seconds, 0.0);

    for (double deg : {0.0, 1.0 / 3600.0, 45.123456, -73.9857, 179.999999, -0.25}) {
        const auto exact = DegreesToDms(deg);
        EXPECT_NEAR(exact.degrees + exact.minutes / 60.0 + exact.seconds / 3600.0, deg, 1e-12) << deg;
        const auto r = DegreesToDmsRounded(deg);
        // The tolerance is half a thousandth of a second, the largest error that rounding seconds
        // to three decimals can make.
        EXPECT_NEAR(r.degrees + r.minutes / 60.0 + r.seconds / 3600.0, deg, 0.0005 / 3600.0) << deg;
    }
}

// 59.9999 seconds round to 60 and stay there: the result is 10, 59, 60 and not 11, 0, 0. Code that
// shows these parts must be ready for 60 seconds.
TEST(DegreesDms, RoundedSecondsDoNotCarry)
{
    const double deg = 10.0 + 59.0 / 60.0 + 59.9999 / 3600.0;
    const auto r = DegreesToDmsRounded(deg);
    EXPECT_EQ(r.degrees, 10);
    EXPECT_EQ(r.minutes, 59);
    EXPECT_DOUBLE_EQ(r.seconds, 60.0);
}

TEST(NumberText, TrimTrailingZeros)
{
    // Zeros go only after a decimal point, so "100" keeps its own. White space at the end is
    // removed first, otherwise the zeros in "1.50 \t" would not be at the end.
    const std::pair<QString, QString> cases[] = {
        {"1.500", "1.5"},
        {"2.000", "2"},
        {"0.0", "0"},
        {"100", "100"},
        {"100 ", "100"},
        {"1.50 \t", "1.5"},
        {"-3.1400", "-3.14"},
        {".000", "."},
        {"12.", "12."},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        QString t = in;
        TrimTrailingZeros(t);
        EXPECT_EQ(t, out) << in.toStdString();
    }
}

TEST(NumberText, AddThousandsSeparators)
{
    // Only digits before the point are grouped, and the sign is not counted as one: "-100" must
    // not become "-,100".
    const std::pair<QString, QString> cases[] = {
        {"1234567", "1,234,567"},
        {"-1234.5678", "-1,234.5678"},
        {"123", "123"},
        {"1000", "1,000"},
        {"-100", "-100"},
        {"123456.123456", "123,456.123456"},
        {"", ""},
        {"-", "-"},
    };
    for (const auto& [in, out] : cases) {
        QString t = in;
        AddThousandsSeparators(t);
        EXPECT_EQ(t, out) << in.toStdString();
    }
}

TEST(NumberText, IntegerAndNumberTests)
{
    struct Case {
        const char* text;
        bool integer;
        bool number;
    };
    // A positive exponent keeps a text an integer even with a point, so "1.5e+3" passes both tests
    // while "1.5" passes only the second. A comma is not accepted as a decimal mark.
    const Case cases[] = {
        {"12", true, true},
        {"-12", true, true},
        {"1e+5", true, true},
        {"1.5e+3", true, true},
        {"1.5", false, true},
        {"-.5", false, true},
        {" 42 ", true, true},
        {"1e-5", false, false},
        {"abc", false, false},
        {"1.2.3", false, false},
        {"", false, false},
        {"1-", true, true},
        {"   ", true, true},
        {"--1", false, false},
        {"1,5", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
        EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
    }
}

TEST(GuidText, FormsAndPadding)
{
    EXPECT_EQ(FormatGuid(GUID{}), "00000000-0000-0000-0000-000000000000");
    // Several groups begin with zeros, so a group written without padding would come out too
    // short.
    constexpr GUID g = kv::com::guid("{0A1B2C3D-000E-0F00-0102-A0B0C0D0E0F0}");
    EXPECT_EQ(FormatGuid(g), "0A1B2C3D-000E-0F00-0102-A0B0C0D0E0F0");
    EXPECT_EQ(GuidToString(g), "{0A1B2C3D-000E-0F00-0102-A0B0C0D0E0F0}");

    // No leading zeros are written, which leaves nothing for 0; fixed widths need
    // PadLeftWithZeros, which fills up short texts and does not cut long ones.
    EXPECT_EQ(FormatHexDigits(0), "");
    EXPECT_EQ(FormatHexDigits(255), "FF");
    EXPECT_EQ(FormatHexDigits(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
    QString t = "7";
    PadLeftWithZeros(3, t);
    EXPECT_EQ(t, "007");
    t = "12345";
    PadLeftWithZeros(3, t);
    EXPECT_EQ(t, "12345");
}

TEST(TimeText, LocalTimeAsMonthDayHourMinuteSecond)
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December and gives the leading "12" of
    // "1213103705". The year does not appear in the text.
    local.tm_year = 2023 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 13;
    local.tm_hour = 10;
    local.tm_min = 37;
    local.tm_sec = 5;
    // -1 lets mktime work out daylight saving itself. As it reads the fields as local time, the
    // expected text holds in whatever time zone the test runs.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    EXPECT_EQ(FormatTimestamp(t), "1213103705");
    // The year of this time does not fit struct tm, so the conversion fails and the text is empty.
    EXPECT_EQ(FormatTimestamp(INT64_MAX), "");
}

}  // namespace
