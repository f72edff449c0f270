#pragma once
// Number texts as the program shows and checks them. These work on texts with
// a point as decimal sign (the stored number format), whatever the user locale.
#include <QString>
#include <cstdint>

// "1.500" -> "1.5", "2.000" -> "2", "0.0" -> "0"; trailing white space goes;
// a text without "." keeps its zeros ("100").
void TrimTrailingZeros(QString& text);
// "1234567" -> "1,234,567", "-1234.5678" -> "-1,234.5678".
void AddThousandsSeparators(QString& text);
// Whether a text that a user typed passes as a whole number ("12", "-12",
// "1e+5") or as a number (also "1.5", "-.5"). Exponents must be written "e+".
bool IsIntegerText(const QString& text);
bool IsNumberText(const QString& text);
// Puts "0" in front until the text has `width` characters.
void PadLeftWithZeros(int width, QString& text);
// Upper-case hexadecimal digits without leading zeros; 0 gives an empty text.
QString FormatHexDigits(uint64_t value);
