#include "document/ScaleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "common/values/Rounding.h"
#include "document/CKestrava3View.h"

QString FormatScaleText(double denominator, bool separators)
{
    if (denominator == 0) return LoadLocalizedString(30019);
    QString text = QString::asprintf("%f", denominator);
    TrimTrailingZeros(text);
    if (separators) AddThousandsSeparators(text);
    return QStringLiteral("1:") + text;
}

double ParseScaleText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char(','));
    if (t.startsWith(QLatin1String("1:"))) t.remove(0, 2);
    const QByteArray bytes = t.toLatin1();
    return std::strtod(bytes.constData(), nullptr);
}

QString ScaleBoxText(double ratio, bool separators)
{
    int64_t d = ratio > 0 ? RoundToInt64(1.0 / ratio) : 1;
    if (d < 1) d = 1;
    QString text = QString::number(d);
    if (separators) AddThousandsSeparators(text);
    return QStringLiteral("1:") + text;
}

int64_t ParseScaleBoxText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char(','));
    if (t.startsWith(QLatin1String("1:"))) t.remove(0, 2);
    const QByteArray bytes = t.toLatin1();
    return std::strtoll(bytes.constData(), nullptr, 10);
}

QStringList ReadScaleList(bool separators)
{
    QString folder = mapViewSettings().programFolder;
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    QFile file(QDir(folder).filePath(QStringLiteral("scalelist.txt")));
    QStringList items;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return items;
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty()) continue;
        if (separators) AddThousandsSeparators(line);
        items << QStringLiteral("1:") + line;
    }
    return items;
}
