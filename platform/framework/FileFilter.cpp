#include "platform/framework/FileFilter.h"

#include <QFileInfo>

namespace kv::framework {

QList<FileFilterEntry> parseFileFilter(const QString& filter)
{
    QList<FileFilterEntry> out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        const QString pats = parts[i + 1].trimmed();
        // An empty field is the end of the list, as the double terminator was.
        if (desc.isEmpty() || pats.isEmpty()) break;
        FileFilterEntry e;
        e.description = desc;
        for (const QString& p : pats.split(QLatin1Char(';'), Qt::SkipEmptyParts)) e.patterns << p.trimmed();
        if (!e.patterns.isEmpty()) out << e;
    }
    return out;
}

QString toQtNameFilter(const FileFilterEntry& e)
{
    const QString pats = e.patterns.join(QLatin1Char(' '));
    QString desc = e.description;
    if (desc.isEmpty()) return pats;
    // Qt reads the patterns from the last bracket pair; drop the ones the text
    // carries so "(*.jpg;*.jpeg)" does not shadow the real list.
    const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
    if (open > 0 && desc.endsWith(QLatin1Char(')'))) desc = desc.left(open).trimmed();
    return desc + QStringLiteral(" (") + pats + QLatin1Char(')');
}

QStringList toQtNameFilters(const QString& filter)
{
    QStringList out;
    for (const auto& e : parseFileFilter(filter)) out << toQtNameFilter(e);
    return out;
}

QString applyDefaultExtension(const QString& fileName, const FileFilterEntry* chosen, const QString& defaultExt)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    QString ext = defaultExt;
    if (chosen) {
        for (const QString& p : chosen->patterns) {
            if (p.startsWith(QLatin1String("*.")) && p.lastIndexOf(QLatin1Char('*')) == 0 && p != QLatin1String("*.*")) {
                ext = p.mid(2);
                break;
            }
        }
    }
    if (ext.startsWith(QLatin1Char('.'))) ext = ext.mid(1);
    return ext.isEmpty() ? fileName : fileName + QLatin1Char('.') + ext;
}

}  // namespace kv::framework
