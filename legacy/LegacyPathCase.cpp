#include <QDir>
#include <QFileInfo>

#include "legacy/LegacyLayers.h"
#include "platform/com/AsciiChars.h"

namespace kv::legacy {

QString matchLegacyPathCase(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || QFileInfo::exists(path)) return path;
    // The old program's file system ignored case: each name missing as
    // spelled takes the one entry of its folder that differs only in case.
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString found = QStringLiteral("/");
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString next = found + names[i];
        if (!QFileInfo::exists(next)) {
            const QStringList entries = QDir(found).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const std::string wanted = names[i].toStdString();
            QString match;
            for (const QString& entry : entries)
                if (kv::com::asciiEqualsNoCase(entry.toStdString(), wanted)) {
                    if (!match.isEmpty()) return path;  // two spellings: neither is chosen
                    match = entry;
                }
            if (match.isEmpty()) return path;
            next = found + match;
        }
        found = i + 1 < names.size() ? next + QLatin1Char('/') : next;
    }
    return found;
}

}  // namespace kv::legacy
