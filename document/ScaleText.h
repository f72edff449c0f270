#pragma once
// Scale texts "1:" + denominator, as the scale boxes show and read them.
#include <QString>
#include <QStringList>
#include <cstdint>

// A denominator as "%f" without trailing zeros, separators when asked, "1:"
// in front; 0 gives "<None>".
QString FormatScaleText(double denominator, bool separators);
// The denominator in a text ("1:25,000", "25 000", "25000", "2500.5"); a text
// not in that written form is read in the user's locale ("2500,5" under a
// German one); 0 for text that is not a number.
double ParseScaleText(const QString& text);
// The map scale box: a display ratio shown as a whole denominator (at least 1).
QString ScaleBoxText(double ratio, bool separators);
// The map scale box's reading: leading digits after "1:", spaces and commas
// are dropped; 0 when there are none. A text not in the written form
// ("25,000") is read in the user's locale first ("25.000" under a German one).
int64_t ParseScaleBoxText(const QString& text);
// The longest line of "scalelist.txt" in bytes that is read as a scale
// (without its line end); longer lines hold no scale and are passed over.
inline constexpr qsizetype kMaxScaleListLine = 64;
// The lines of "scalelist.txt" as "1:" items: the user data folder's copy
// when there is one, else the one in the program folder. Empty lines and
// lines longer than kMaxScaleListLine are passed over.
QStringList ReadScaleList(bool separators);
