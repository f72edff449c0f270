#pragma once
// The text an in-place editor starts with for a real value: the text the
// cell shows when typing it back gives the same value, else the shortest
// text that does (never the 17 digits of the value's binary form).
#include <QString>

QString EditTextOfReal(double value, const QString& shown);
