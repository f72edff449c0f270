/*
 * Checks the conversions between numbers and text against tables of input and expected result.
 * Reading comes in a strict form that needs the whole text to be a number, and in leading forms
 * that take what they can from the front. Writing is checked against fixed texts and then by
 * reading the result back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/com/NumberChars.h"

using kv::com::doubleFromChars;
using kv::com::doubleToChars;
using kv::com::leadingDoubleFromChars;

namespace {

// Blanks around the number and one plus sign are accepted; an empty optional means refused, which
// keeps a failure apart from a real 0.
TEST(NumberChars, WholeTextReadsOnlyAFiniteNumberWithAPoint)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"0.575", 0.575},
        {" 2.5\t", 2.5},
        {"+3", 3.0},
        {"-1e-3", -0.001},
        {".5", 0.5},
        {"1,5", {}},
        {"1.5x", {}},
        {"", {}},
        {"  ", {}},
        {"nan", {}},
        {"inf", {}},
        {"1e400", {}},
        {"++1", {}},
        {"0x10", {}},
        {"-", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(doubleFromChars(c.text), c.value) << c.text;
    // NaN never equals itself, hence isnan; value_or(0) makes a refused text fail the check.
    EXPECT_TRUE(std::isnan(doubleFromChars("nan", true).value_or(0)));
    EXPECT_EQ(doubleFromChars("-inf", true), -std::numeric_limits<double>::infinity());
}

// The count includes skipped blanks and the sign: "  7abc" uses 3. An exponent without digits is
// left out, so "1e" uses 1.
TEST(NumberChars, LeadingNumberStopsWhereTheNumberEnds)
{
    struct Case {
        const char* text;
        double value;
        size_t used;
    } cases[] = {
        {"3.2", 3.2, 3},
        {"3.2.1", 3.2, 3},
        {"  7abc", 7, 3},
        {"+2.5", 2.5, 4},
        {"2,5", 2, 1},
        {"1e", 1, 1},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"1e999", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a count that is never written shows up.
        size_t used = 99;
        EXPECT_EQ(leadingDoubleFromChars(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
}

// Reading stops at the point, so "2.9" gives 2 without rounding.
TEST(NumberChars, LeadingWholeNumberSaturatesInsteadOfOverflowing)
{
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"2.9", 2},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::com::leadingIntFromChars(c.text), c.value) << c.text;
}

TEST(NumberChars, WritesWhatPrintfWritesInTheCLocale)
{
    EXPECT_EQ(doubleToChars(0.575), "0.575");
    EXPECT_EQ(doubleToChars(1e21), "1e+21");
    EXPECT_EQ(doubleToChars(-0.0), "-0");
    EXPECT_EQ(doubleToChars(2.5, std::chars_format::fixed, 6), "2.500000");
    EXPECT_EQ(doubleToChars(6378137.0, std::chars_format::fixed, 6), "6378137.000000");
    EXPECT_EQ(doubleToChars(0.1, std::chars_format::general, 17), "0.10000000000000001");
    EXPECT_EQ(doubleToChars(5.1, std::chars_format::general, 15), "5.1");
    // 309 digits, the point and two decimals make 312 characters.
    EXPECT_EQ(doubleToChars(1e308, std::chars_format::fixed, 2).size(), 312u);
    // Without a format, the text must hold enough digits to give back exactly the same double, up
    // to the largest finite one.
    for (double v : {1.0 / 3.0, 6378137.123456789, -2.2250738585072014e-308, 1.7976931348623157e308})
        EXPECT_EQ(doubleFromChars(doubleToChars(v)), v);
}

}  // namespace
