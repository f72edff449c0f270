#include "common/values/NumberText.h"

void TrimTrailingZeros(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    if (!text.contains(u'.')) return;
    while (end > 0 && text.at(end - 1) == u'0') --end;
    // A point left bare goes too, unless it is all that stands before the zeros.
    if (end < text.size() && end > 1 && text.at(end - 1) == u'.') --end;
    text.truncate(end);
}

void AddThousandsSeparators(QString& text)
{
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    qsizetype length = text.indexOf(u'.');
    if (length < 0) length = text.size();
    for (qsizetype pos = length - 3; pos >= 1; pos -= 3) text.insert(pos, u',');
    if (negative) text.prepend(u'-');
}

namespace {

// What is left of a number text once its digits, outer blanks and one leading
// "-" are gone; false when the text is empty.
bool numberSkeleton(const QString& text, QString& rest)
{
    if (text.isEmpty()) return false;
    rest.clear();
    rest.reserve(text.size());
    for (QChar c : text)
        if (c < u'0' || c > u'9') rest.append(c);
    rest = rest.trimmed();
    if (rest.startsWith(u'-')) rest.remove(0, 1);
    return true;
}

bool isExponentSkeleton(QString rest)
{
    rest.remove(u'.');
    return rest == u"e+" || rest == u"E+";
}

}  // namespace

bool IsIntegerText(const QString& text)
{
    QString rest;
    if (!numberSkeleton(text, rest)) return false;
    return rest.isEmpty() || isExponentSkeleton(rest);
}

bool IsNumberText(const QString& text)
{
    QString rest;
    if (!numberSkeleton(text, rest)) return false;
    return rest.isEmpty() || rest == u"." || isExponentSkeleton(rest);
}

void PadLeftWithZeros(int width, QString& text)
{
    if (text.size() < width) text.prepend(QString(width - text.size(), u'0'));
}

QString FormatHexDigits(uint64_t value)
{
    if (value == 0) return {};
    return QString::number(value, 16).toUpper();
}
