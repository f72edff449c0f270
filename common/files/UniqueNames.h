#pragma once
// Names for new files and list entries that never collide with what exists, so
// tools propose outputs without overwriting anything.
#include <QString>
#include <QStringList>

// A path no file has yet: base + suffix + extension, then base + suffix + n +
// extension for n = startNumber + 1, ... The extension is the file name's last
// "." part ("river.kvg" with "_Buffer" gives river_Buffer.kvg, river_Buffer2.kvg).
QString MakeUniqueFileName(const QString& path, const QString& suffix, int startNumber);
// A name the list does not hold (exact, case-sensitive): the name itself, then
// name + suffix + startNumber, name + suffix + (startNumber + 1), ...
QString MakeUniqueNameInList(const QString& name, const QStringList& names, const QString& suffix, int startNumber);
// Makes `path` unique by a number before its extension (given without "."):
// a.emf -> a_2.emf -> a_3.emf while those exist.
void MakeUniquePath(const QString& extension, QString& path);
// Whether the path names an existing folder.
bool FolderExists(const QString& path);
