/*
 * Both readers and the formatter go through one C-locale setup, so finite numbers written by
 * DialogNumberText read back under any user locale. A failed read returns false and leaves the
 * caller's value as it was.
 */
#include "editing/DialogNumbers.h"

#include <QLocale>
#include <cmath>

namespace {
// The C locale, with "1,5" refused rather than read as fifteen.
QLocale dialogLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return c;
}
}  // namespace

bool ReadDialogNumber(const QString& text, double& value)
{
    bool ok = false;
    const double v = dialogLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ReadDialogInteger(const QString& text, int& value)
{
    bool ok = false;
    const int v = dialogLocale().toInt(text.trimmed(), &ok);
    if (!ok) return false;
    value = v;
    return true;
}

QString DialogNumberText(double value, int decimals)
{
    return dialogLocale().toString(value, 'f', decimals);
}
