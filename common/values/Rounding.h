#pragma once
// Rounding half away from zero, the program's one rounding rule for display
// and stored numbers.
#include <cstdint>

// 2.5 -> 3, -2.5 -> -3. Values beyond the 32-bit range saturate.
int32_t RoundToInt(double value);
// The same on 64 bits; values beyond the range saturate.
int64_t RoundToInt64(double value);
// Rounds value in place to `decimals` decimals; a negative count rounds to tens,
// hundreds, ... Values too large to scale exactly stay as they are.
void RoundToDecimals(int decimals, double& value);
