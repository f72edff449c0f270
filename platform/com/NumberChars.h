#pragma once
// Numbers in stored text (files, settings, registry values, XML): a point as
// decimal sign and no grouping, whatever locale the process runs in. The
// program switches to the user's locale at start, and the C library's
// strtod/atof/printf then read and write a comma instead.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::com {

// The whole text as a finite number; blanks around it and one leading "+" are
// allowed. Nothing for anything else ("1,5", "1.5x", "nan", "inf", ""), except
// that "nan" and "inf" pass when `acceptNonFinite` (values that were stored so).
std::optional<double> doubleFromChars(std::string_view text, bool acceptNonFinite = false);
// The number at the start of the text, as the C library reads it in the C
// locale: leading blanks skipped, an optional sign, digits, point, exponent;
// reading stops at the first character that does not belong. `used` gets the
// number of characters read, 0 when no finite number starts the text (the
// result is then 0).
double leadingDoubleFromChars(std::string_view text, size_t* used = nullptr);
// The whole number at the start of the text, as the C library's atoi reads it
// (leading blanks, a sign, digits), but never undefined: a number out of range
// gives INT32_MIN or INT32_MAX, no digits give 0.
int32_t leadingIntFromChars(std::string_view text);
// The shortest text that reads back to the same double ("0.575", "1e+21").
std::string doubleToChars(double value);
// As printf would write it in the C locale: chars_format::general with
// `precision` significant digits is "%.<precision>g", chars_format::fixed
// with `precision` decimals is "%.<precision>f".
std::string doubleToChars(double value, std::chars_format format, int precision);

}  // namespace kv::com
