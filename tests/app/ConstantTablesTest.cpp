/*
 * Pins the wording, order and numeric meaning of the constant tables for prime meridians, angular
 * units and paper names. The first two are flat arrays in which a name is followed by its value,
 * and the row functions hand out such a pair through two pointers; the paper table has one name
 * per row. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <numbers>
#include <string>

#include "app/ConstantTables.h"
#include "platform/com/NumberChars.h"

// The tables are laid out by hand, a row per line of the source they come from.
// clang-format off

namespace {

// Row r takes entries 2r and 2r + 1: Greenwich is row 5, so its name is entry 10 and its value
// entry 11. Inserting a row shifts the number of every later one.
TEST(ConstantTables, PrimeMeridianRowsStandInFixedOrder)
{
    const wchar_t* expected[] = {
        L"Athens", L"23.71633747222222", L"Bern", L"7.439583305555556", L"Bogota", L"-74.0809166666667",
        L"Brussels", L"4.367974997222222", L"Ferro", L"-17.6678509027778", L"Greenwich", L"0.0",
        L"Jakarta", L"106.8077194444444", L"Lisbon", L"-9.13190611111111", L"Madrid", L"-3.68793888888889",
        L"Oslo", L"10.72291663888889", L"Paris", L"2.337229166666667", L"Reference_Meridian", L"0.0",
        L"Rome", L"12.45233333055556", L"Stockholm", L"18.05827777777778",
    };
    static_assert(std::size(expected) == std::size(g_PrimeMeridianTable));
    // Wrapping the entry in std::wstring makes this compare characters; two bare pointers would be
    // compared by address. "0" would therefore not pass for "0.0".
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(std::wstring(g_PrimeMeridianTable[i]), expected[i]) << "entry " << i;
}

// Each value is checked twice, as text and as a number. The numeric check is exact, without a
// tolerance: the text for Minute must parse to the very double that pi / 10800 gives, 10800 being
// 180 * 60.
TEST(ConstantTables, AngularUnitValuesDenoteTheirQuantities)
{
    constexpr double pi = std::numbers::pi;
    struct Row { const wchar_t* name; const wchar_t* text; double denotes; };
    const Row rows[] = {
        {L"Degree", L"0.017453292519943295", pi / 180},
        {L"Gon", L"0.015707963267948967", pi / 200},
        {L"Grad", L"0.015707963267948967", pi / 200},
        {L"Microradian", L"0.00000099999999999999995", 1e-6},
        {L"Mil_6400", L"0.00098174770424681044", 2 * pi / 6400},
        {L"Minute", L"0.00029088820866572158", pi / 10800},
        {L"Minute_Centesimal", L"0.00015707963267948965", pi / 20000},
        {L"Radian", L"1", 1.0},
        {L"Second", L"0.0000048481368110953598", pi / 648000},
        {L"Second_Centesimal", L"0.0000015707963267948967", pi / 2000000},
    };
    static_assert(std::size(rows) * 2 == std::size(g_AngularUnitTable));
    for (int r = 0; r < kAngularUnitRows; ++r) {
        const wchar_t* name = nullptr;
        const wchar_t* value = nullptr;
        // Stops the test on a failed lookup, before a null pointer could reach std::wstring.
        ASSERT_TRUE(AngularUnitRow(r, &name, &value));
        EXPECT_EQ(std::wstring(name), rows[r].name) << r;
        EXPECT_EQ(std::wstring(value), rows[r].text) << r;
        const std::wstring text(value);
        EXPECT_EQ(kv::com::doubleFromChars(std::string(text.begin(), text.end())), rows[r].denotes) << r;
    }
}

TEST(ConstantTables, OlderFormatDefaultsAndOutOfRangeRows)
{
    const wchar_t* name = nullptr;
    const wchar_t* value = nullptr;
    ASSERT_TRUE(PrimeMeridianRow(kDefaultPrimeMeridianRow, &name, &value));
    EXPECT_EQ(std::wstring(name), L"Greenwich");
    EXPECT_EQ(std::wstring(value), L"0.0");
    ASSERT_TRUE(AngularUnitRow(kDefaultAngularUnitRow, &name, &value));
    EXPECT_EQ(std::wstring(name), L"Degree");
    EXPECT_EQ(std::wstring(value), L"0.017453292519943295");

    // Cleared so that the last two checks can show that a refused row leaves both pointers
    // untouched.
    name = value = nullptr;
    // The row count itself is the first row past the end. 1 << 30 is a row whose doubled index no
    // longer fits a 32-bit int.
    for (int row : {-1, kPrimeMeridianRows, 1 << 30}) EXPECT_FALSE(PrimeMeridianRow(row, &name, &value)) << row;
    for (int row : {-1, kAngularUnitRows}) EXPECT_FALSE(AngularUnitRow(row, &name, &value)) << row;
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(value, nullptr);
}

TEST(ConstantTables, PaperNames)
{
    const wchar_t* expected[] = {L"A0", L"A1", L"A2", L"A3", L"A4", L"A5", L"Legal", L"Letter", L"Tabloid"};
    static_assert(std::size(expected) == kPaperNameRows);
    for (int i = 0; i < kPaperNameRows; ++i) EXPECT_EQ(std::wstring(g_PaperNameTable[i]), expected[i]) << i;
}

}  // namespace
// clang-format on
