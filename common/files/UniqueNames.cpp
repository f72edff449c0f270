/*
 * Finds free names by trial: a candidate is looked up on disk or in a list, and a counter is
 * raised until one is not taken. The path functions share one test for a taken name and create
 * nothing, so their answer holds as of the check.
 */
#include "common/files/UniqueNames.h"

#include <QFileInfo>
#include <climits>

namespace {

bool pathTaken(const QString& path)
{
    // A dangling link still blocks the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Length of the extension with its "." at the end of the file-name part; 0 when
// the name has none.
qsizetype extensionLength(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // In "/a/.kvg" the slash is at 2 and the dot at 3, so 3 <= 3 gives 0. Without any dot,
    // lastIndexOf gives -1, which also ends here.
    if (dot <= slash + 1) return 0;  // none, or a leading dot of a hidden name
    return path.size() - dot;
}

}  // namespace

QString MakeUniqueFileName(const QString& path, const QString& suffix, int startNumber)
{
    const qsizetype extLen = extensionLength(path);
    const QString extension = path.right(extLen);
    const QString base = path.left(path.size() - extLen) + suffix;
    QString candidate = base + extension;
    // The number is raised before use, so a startNumber of 1 makes 2 the first one tried. The
    // INT_MAX bound keeps ++n from overflowing.
    for (int n = startNumber; pathTaken(candidate) && n < INT_MAX;) {
        ++n;
        candidate = base + QString::number(n) + extension;
    }
    return candidate;
}

QString MakeUniqueNameInList(const QString& name, const QStringList& names, const QString& suffix, int startNumber)
{
    if (!names.contains(name, Qt::CaseSensitive)) return name;
    QString candidate;
    for (int n = startNumber;; ++n) {
        candidate = name + suffix + QString::number(n);
        // Here startNumber itself is tried first, and the INT_MAX test comes before the increment.
        if (!names.contains(candidate, Qt::CaseSensitive) || n == INT_MAX) return candidate;
    }
}

void MakeUniquePath(const QString& extension, QString& path)
{
    if (!pathTaken(path)) return;
    const qsizetype cut = extension.size() + 1;
    // Cutting once, before the loop, makes each number replace the last: a_3.emf, not a_2_3.emf.
    const QString base = path.size() > cut ? path.left(path.size() - cut) : QString();
    for (int n = 2; pathTaken(path) && n < INT_MAX; ++n)
        path = base + u'_' + QString::number(n) + u'.' + extension;
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty()) return false;
    return QFileInfo(path).isDir();
}
