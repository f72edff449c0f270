/*
 * Copies the format to the result in one pass, replacing each printf-style field with the next
 * ready-made value.
 */
#include "common/strings/PrintfFields.h"

QString FillPrintfFields(const QString& format, const QStringList& values)
{
    QString out;
    out.reserve(format.size() + 16 * values.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // Flags, width, precision and length modifiers up to the conversion letter.
        qsizetype j = i + 1;
        while (j < format.size() && QStringLiteral("-+ #0123456789.hlLqjzt").contains(format[j])) ++j;
        // No conversion letter follows, so the text stays: in "50% (" the "% " is copied and the
        // scan resumes at "(".
        if (j >= format.size() || !format[j].isLetter()) {
            out += format.mid(i, j - i);
            i = j - 1;
            continue;
        }
        // The field's width and precision are dropped, since the values are already formatted.
        if (next < values.size()) out += values[next];
        ++next;
        i = j;
    }
    return out;
}
