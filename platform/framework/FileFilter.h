#pragma once
// Filters written "Description|*.ext;*.ext2|Description2|*.x||" become the
// name filters a QFileDialog takes: "Description (*.ext *.ext2)".
#include <QString>
#include <QStringList>

namespace kv::framework {

struct FileFilterEntry {
    QString description;
    QStringList patterns;
};

// Pairs in order; the first empty description or pattern ends the list.
QList<FileFilterEntry> parseFileFilter(const QString& filter);
QStringList toQtNameFilters(const QString& filter);
// The entry's Qt name filter; the patterns are appended in brackets unless
// the description already lists them.
QString toQtNameFilter(const FileFilterEntry& entry);
// Adds the extension of the chosen filter (or defaultExt) to a name without one.
QString applyDefaultExtension(const QString& fileName, const FileFilterEntry* chosen, const QString& defaultExt);

}  // namespace kv::framework
