/*
 * Resolves the per-user data and temporary folders from environment variables with system
 * defaults, creating them on demand, and maps stored drive-letter paths into the data folder. The
 * variables are read again on each call, so the folders follow the environment as it is then.
 */
#include "common/files/UserFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString homeOverride() { return qEnvironmentVariable("KESTRAVA_HOME"); }

// True when `path` is a real folder (not a link) owned by us with mode 0700,
// creating it when missing.
bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is let through here because the checks below decide whether it can be
    // used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test.
    if (::lstat(native.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
    return true;
}

}  // namespace

QString UserDataFolder()
{
    const QString home = homeOverride();
    QString folder;
    if (!home.isEmpty()) {
        folder = QDir(home).filePath(QStringLiteral("data"));
    } else {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored, since it would depend on the current directory.
        if (base.isEmpty() || QDir::isRelativePath(base))
            base = QDir::home().filePath(QStringLiteral(".local/share"));
        folder = QDir(base).filePath(QStringLiteral("Kestrava"));
    }
    QDir().mkpath(folder);
    return folder;
}

QString UserTempFolder()
{
    const QString home = homeOverride();
    QString wanted = home.isEmpty()
                         ? QDir(QDir::tempPath()).filePath(QStringLiteral("kestrava-%1").arg(::geteuid()))
                         : QDir(home).filePath(QStringLiteral("tmp"));
    // mkdir makes only the last level, so the parent must exist before ensurePrivateFolder runs.
    if (!home.isEmpty()) QDir().mkpath(home);
    if (ensurePrivateFolder(wanted)) return wanted;
    // Someone else holds the name: use a folder of our own for this run.
    static QTemporaryDir fallback(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrava-XXXXXX")));
    // The static object is made on first need and reused by later calls; QTemporaryDir removes the
    // folder when it is destroyed at exit.
    return fallback.path();
}

QString LocalPathFromStored(const QString& storedPath)
{
    QString path = storedPath;
    path.replace(u'\\', u'/');
    const bool driveRoot = path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter() &&
                           (path.size() == 2 || path.at(2) == u'/');
    if (!driveRoot) return path;
    // "D:/y" leaves "y" after three characters, while "c:" and "c:/" leave nothing and give the
    // data folder itself. "c:x" never gets here, as its third character is not a slash.
    const QString rest = path.mid(3);
    const QString data = UserDataFolder();
    return rest.isEmpty() ? data : QDir(data).filePath(rest);
}
