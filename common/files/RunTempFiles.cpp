#include "common/files/RunTempFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

#include "common/files/UserFolders.h"

namespace {

constexpr const char* kLockPrefix = "_KvRun-";
constexpr const char* kLockEnding = ".lock";

QString lockName(const QString& mark) { return QLatin1String(kLockPrefix) + mark + QLatin1String(kLockEnding); }

// This run's mark, with its lock taken (empty when it cannot be). The lock
// file gets its name only once it is locked: a lock file seen under its
// name that can be locked belongs to a run that ended.
QString runMark()
{
    static std::once_flag once;
    static QString mark;
    std::call_once(once, [] {
        const QDir folder(UserTempFolder());
        for (int attempt = 0; attempt < 20 && mark.isEmpty(); ++attempt) {
            const QString candidate = QString::number(QRandomGenerator::global()->generate64() % 2176782336ULL, 36);
            const QByteArray making = QFile::encodeName(folder.filePath(QLatin1Char('.') + lockName(candidate)));
            const QByteArray final = QFile::encodeName(folder.filePath(lockName(candidate)));
            const int fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            // Held until the program ends: the descriptor is never closed.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::renameat2(AT_FDCWD, making.constData(), AT_FDCWD, final.constData(), RENAME_NOREPLACE) == 0) {
                mark = candidate;
                return;
            }
            ::unlink(making.constData());
            ::close(fd);
        }
    });
    return mark;
}

// Whether the run of that mark still holds its lock.
bool runIsAlive(const QDir& folder, const QString& mark)
{
    if (mark == runMark()) return true;
    const int fd = ::open(QFile::encodeName(folder.filePath(lockName(mark))).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// The mark in name: "<prefix><mark>-..." or a half-written copy of such a
// file, ".<prefix><mark>-...". Empty for any other name.
QString markOf(QString name, const QString& prefix)
{
    if (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (!name.startsWith(prefix)) return {};
    const qsizetype dash = name.indexOf(QLatin1Char('-'), prefix.size());
    const QString mark = dash > prefix.size() ? name.mid(prefix.size(), dash - prefix.size()) : QString();
    for (const QChar c : mark)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z'))) return {};
    return mark;
}

}  // namespace

QString RunTempFileTemplate(const QString& prefix, const QString& extension)
{
    const QString mark = runMark();
    if (mark.isEmpty()) return {};
    return QDir(UserTempFolder()).filePath(prefix + mark + QStringLiteral("-XXXXXX.") + extension);
}

int RemoveTempFilesOfEndedRuns(const QString& prefix)
{
    const QDir folder(UserTempFolder());
    int removed = 0;
    QStringList endedLocks;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String(kLockPrefix)) && name.endsWith(QLatin1String(kLockEnding))) {
            const QString mark = name.mid(int(qstrlen(kLockPrefix)), name.size() - int(qstrlen(kLockPrefix)) - int(qstrlen(kLockEnding)));
            if (!runIsAlive(folder, mark)) endedLocks << name;
            continue;
        }
        const QString mark = markOf(name, prefix);
        if (mark.isEmpty() || runIsAlive(folder, mark)) continue;
        removed += QFile::remove(folder.filePath(name)) ? 1 : 0;
    }
    // The locks last: until its files are gone, a lock tells whose they were.
    for (const QString& name : endedLocks) removed += QFile::remove(folder.filePath(name)) ? 1 : 0;
    return removed;
}
