#pragma once
// Fixed texts that old project files and the print setup address by row number:
// prime meridians and angular units (name and value alternating, row r at 2r and
// 2r + 1) and the standard paper names. The rows never move; values are copied
// into well-known text character for character.
#include <cstddef>

inline constexpr int kPrimeMeridianRows = 14;
inline constexpr int kAngularUnitRows = 10;
inline constexpr int kPaperNameRows = 9;

// The row an old file without coordinate-system rows means.
inline constexpr int kDefaultPrimeMeridianRow = 5;  // "Greenwich"
inline constexpr int kDefaultAngularUnitRow = 0;    // "Degree"

extern const wchar_t* const g_PrimeMeridianTable[2 * kPrimeMeridianRows];
extern const wchar_t* const g_AngularUnitTable[2 * kAngularUnitRows];
extern const wchar_t* const g_PaperNameTable[kPaperNameRows];

// Name and value of a row; false (nothing read) for a row outside the table,
// which old project files may carry.
bool PrimeMeridianRow(int row, const wchar_t** name, const wchar_t** value);
bool AngularUnitRow(int row, const wchar_t** name, const wchar_t** value);
