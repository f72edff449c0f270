#pragma once
// A computed number as the program shows it to the user (figures of the
// statistics, say), in the user's locale: a whole number without decimals
// ("100,102,249"), any other with ten significant digits at most and no
// trailing zeros ("2.5", "1.118033989"); a very large or very small number
// in exponent form. Never for stored text: that keeps the C locale.
#include <QLocale>
#include <QString>

QString ShownNumberText(double value, const QLocale& locale = QLocale());
