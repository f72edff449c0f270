#pragma once
// Numbers typed into the feature commands' dialogs: always with a point as
// the decimal sign, whatever the user's locale, and finite.
#include <QString>

// The number of the text (blanks around it allowed); false for anything else.
bool ReadDialogNumber(const QString& text, double& value);
bool ReadDialogInteger(const QString& text, int& value);
// The value as an edit shows it ("%f", a point as decimal sign).
QString DialogNumberText(double value, int decimals = 6);
