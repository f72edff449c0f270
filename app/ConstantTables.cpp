/*
 * Holds the fixed tables of prime meridians, angular units and paper names, and reads the first
 * two by row. Both row functions pass their table to tableRow, which checks the row and hands out
 * pointers into the table without copying the text.
 */
#include "app/ConstantTables.h"

// The tables are laid out by hand, a row per line of the source they come from.
// clang-format off

// Constant-initialised: the tables exist before any code runs and never change.
const wchar_t* const g_PrimeMeridianTable[2 * kPrimeMeridianRows] = {
    L"Athens", L"23.71633747222222",
    L"Bern", L"7.439583305555556",
    L"Bogota", L"-74.0809166666667",
    L"Brussels", L"4.367974997222222",
    L"Ferro", L"-17.6678509027778",
    L"Greenwich", L"0.0",
    L"Jakarta", L"106.8077194444444",
    L"Lisbon", L"-9.13190611111111",
    L"Madrid", L"-3.68793888888889",
    L"Oslo", L"10.72291663888889",
    L"Paris", L"2.337229166666667",
    L"Reference_Meridian", L"0.0",
    L"Rome", L"12.45233333055556",
    L"Stockholm", L"18.05827777777778",
};

// The values are radians per unit, kept as text. Gon and Grad carry the same value, so a value
// alone does not lead back to its row.
const wchar_t* const g_AngularUnitTable[2 * kAngularUnitRows] = {
    L"Degree", L"0.017453292519943295",
    L"Gon", L"0.015707963267948967",
    L"Grad", L"0.015707963267948967",
    L"Microradian", L"0.00000099999999999999995",
    L"Mil_6400", L"0.00098174770424681044",
    L"Minute", L"0.00029088820866572158",
    L"Minute_Centesimal", L"0.00015707963267948965",
    L"Radian", L"1",
    L"Second", L"0.0000048481368110953598",
    L"Second_Centesimal", L"0.0000015707963267948967",
};

// Names only, so row r is at r here and not at 2r.
const wchar_t* const g_PaperNameTable[kPaperNameRows] = {
    L"A0", L"A1", L"A2", L"A3", L"A4", L"A5", L"Legal", L"Letter", L"Tabloid",
};

namespace {

bool tableRow(const wchar_t* const* table, int rows, int row, const wchar_t** name, const wchar_t** value)
{
    // For a row outside the table both outputs keep what they held.
    if (row < 0 || row >= rows) return false;
    // Either output may be null when the caller does not want it. Row 5 of the meridians reads
    // entries 10 and 11, "Greenwich" and "0.0".
    if (name) *name = table[2 * row];
    if (value) *value = table[2 * row + 1];
    return true;
}

}  // namespace

bool PrimeMeridianRow(int row, const wchar_t** name, const wchar_t** value)
{
    return tableRow(g_PrimeMeridianTable, kPrimeMeridianRows, row, name, value);
}

bool AngularUnitRow(int row, const wchar_t** name, const wchar_t** value)
{
    return tableRow(g_AngularUnitTable, kAngularUnitRows, row, name, value);
}
// clang-format on
