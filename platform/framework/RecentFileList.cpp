/*
 * Holds recent documents as cleaned absolute paths, newest first, so different spellings of one
 * path such as "a/../b" and "b" make one entry. Add and SetFiles both keep the list within size_,
 * and MenuTexts derives the display form without changing what is stored.
 */
#include "platform/framework/RecentFileList.h"

#include <QDir>
#include <QFileInfo>

namespace kv::framework {

namespace {

constexpr qsizetype kMaxFolderLength = 40;

QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString shown(const QString& path)
{
    const QFileInfo info(path);
    QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QString home = QDir::homePath();
    // The slash in the test keeps "/home/ab" from being shortened when the home folder is
    // "/home/a".
    if (folder == home || folder.startsWith(home + QLatin1Char('/'))) folder = QLatin1Char('~') + folder.mid(home.size());
    if (folder.size() > kMaxFolderLength) {
        // Keeps (40 - 1) / 2 = 19 characters from either end, 39 with the ellipsis.
        const qsizetype keep = (kMaxFolderLength - 1) / 2;
        folder = folder.left(keep) + QChar(0x2026) + folder.right(keep);
    }
    return folder + QLatin1Char('/') + info.fileName();
}

}  // namespace

void RecentFileList::Add(const QString& path)
{
    if (path.isEmpty()) return;
    const QString full = absolute(path);
    files_.removeAll(full);
    files_.prepend(full);
    while (files_.size() > size_) files_.removeLast();
}

void RecentFileList::Remove(int index)
{
    if (index >= 0 && index < files_.size()) files_.removeAt(index);
}

void RecentFileList::SetFiles(const QStringList& files)
{
    files_.clear();
    for (const QString& f : files) {
        if (f.isEmpty() || files_.size() >= size_) continue;
        const QString full = absolute(f);
        if (!files_.contains(full)) files_ << full;
    }
}

QStringList RecentFileList::MenuTexts() const
{
    QStringList texts;
    // The path is filled in last, so a "%1" in a file name is not taken for the number's place.
    for (qsizetype i = 0; i < files_.size(); ++i)
        texts << QStringLiteral("&%1 %2").arg(i + 1).arg(shown(files_[i]).replace(QLatin1Char('&'), QLatin1String("&&")));
    return texts;
}

}  // namespace kv::framework
