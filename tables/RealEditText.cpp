/*
 * Keeps the shown text when it reads back as exactly the value, otherwise writes the shortest
 * digits that do: 2.5 shown as "3" gives "2.5".
 */
#include "tables/RealEditText.h"

#include <QLocale>

#include "platform/framework/TypedNumber.h"

QString EditTextOfReal(double value, const QString& shown)
{
    double typed = 0;
    if (kv::framework::ReadTypedNumber(shown.trimmed(), typed) && typed == value) return shown.trimmed();
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
