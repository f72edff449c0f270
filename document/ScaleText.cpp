#include "document/ScaleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

#include "common/files/UserFolders.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "common/values/Rounding.h"
#include "document/MapViewSettings.h"
#include "platform/com/NumberChars.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

QString FormatScaleText(double denominator, bool separators)
{
    if (denominator == 0) return LoadLocalizedString(IDS_NONE);
    QString text = QString::asprintf("%f", denominator);
    TrimTrailingZeros(text);
    if (separators) AddThousandsSeparators(text);
    return QStringLiteral("1:") + text;
}

namespace {

// The number part of a scale text: every blank (a locale may group digits
// with a no-break space) and a leading "1:" removed.
QString scaleNumber(const QString& text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace()) t += c;
    if (t.startsWith(QLatin1String("1:"))) t.remove(0, 2);
    return t;
}

// Whether the text is a number in the form the scale boxes write: digits with
// "," between groups of three, an optional point and decimals ("25,000",
// "2,500.5", "2500.5").
bool isWrittenForm(const QString& t, bool whole)
{
    static const QRegularExpression number(QStringLiteral("^([0-9]{1,3}(,[0-9]{3})+|[0-9]+)(\\.[0-9]*)?$"));
    static const QRegularExpression integer(QStringLiteral("^([0-9]{1,3}(,[0-9]{3})+|[0-9]+)$"));
    return (whole ? integer : number).match(t).hasMatch();
}

QByteArray withoutCommas(QString t) { return t.remove(QLatin1Char(',')).toLatin1(); }

}  // namespace

// The written form comes first: the boxes show it, so a shown text reads back
// unchanged ("1:25,000" is 25000 in every locale). A text that is not in that
// form is read in the user's locale ("2500,5" and "2.500,5" under a German
// one). Anything else is read as the C library would after dropping commas:
// the leading number, 0 when there is none.
double ParseScaleText(const QString& text)
{
    const QString t = scaleNumber(text);
    if (isWrittenForm(t, false)) return kv::com::leadingDoubleFromChars(withoutCommas(t).toStdString());
    bool ok = false;
    const double local = QLocale().toDouble(t, &ok);
    if (ok && std::isfinite(local)) return local;
    return kv::com::leadingDoubleFromChars(withoutCommas(t).toStdString());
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
    const QString t = scaleNumber(text);
    if (!isWrittenForm(t, true)) {
        const QLocale locale;
        bool ok = false;
        const qlonglong whole = locale.toLongLong(t, &ok);
        if (ok) return whole;
        const double local = locale.toDouble(t, &ok);
        if (ok && std::fabs(local) < 9.0e18) return static_cast<int64_t>(local);
    }
    const QByteArray bytes = withoutCommas(t);
    return std::strtoll(bytes.constData(), nullptr, 10);
}

QStringList ReadScaleList(bool separators)
{
    // The user's own list first, then the one beside the program.
    QString folder = mapViewSettings().programFolder;
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    QFile file(QDir(UserDataFolder()).filePath(QStringLiteral("scalelist.txt")));
    if (!file.exists()) file.setFileName(QDir(folder).filePath(QStringLiteral("scalelist.txt")));
    QStringList items;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return items;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
        if (bytes.isEmpty() || bytes.size() > kMaxScaleListLine) continue;
        QString line = QString::fromLocal8Bit(bytes);
        if (separators) AddThousandsSeparators(line);
        items << QStringLiteral("1:") + line;
    }
    return items;
}
