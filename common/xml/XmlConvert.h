#pragma once
// Texts of stored values. Numbers always use a point as decimal sign and no
// grouping, whatever the user's locale; colours are "#RRGGBB" (red in the low
// byte of the value, a non-zero top byte written first); booleans "True"/"False".
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

// "#..." hexadecimal as red, green, blue with an optional top byte; else an
// unsigned number ("0x" hexadecimal, leading "0" octal, else decimal).
uint32_t TextToColor(std::string_view text, uint32_t defaultValue);
// "0x"/"#" hexadecimal (the bits of an unsigned 32-bit value), leading "0"
// octal, else signed decimal; stops at the first character that does not belong.
int32_t TextToInt(std::string_view text, int32_t defaultValue);
// The default for an empty text or one that is not entirely a finite number.
double TextToDouble(std::string_view text, double defaultValue);
// "TRUE"/"FALSE" in any letter case, else a number through TextToInt.
bool TextToBool(std::string_view text, bool defaultValue);
// "{8-4-4-4-12}"; the default when empty or malformed.
GUID TextToGuid(std::string_view text, const GUID& defaultValue);

std::string ColorToText(uint32_t color);
// "0x%X" for base 16, else "%d".
std::string IntToText(int32_t value, int base = 10);
// The shortest text that reads back to the same double.
std::string DoubleToText(double value);
// DoubleToText of a number a document stores, where TextToDouble reads it
// back: one that is not finite (which it would read as its default) throws a
// ComError naming what it is, so that a save fails before it replaces the file.
std::string StoredDoubleToText(double value, std::string_view what);
std::string BoolToText(bool value);
// Any value as stored text (point as decimal sign, "True"/"False"); empty
// when it has no text form (objects, arrays).
std::string VariantToText(const kv::com::Variant& value);
// Upper-case registry form in braces.
std::string GuidToText(const GUID& guid);
