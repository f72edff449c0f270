/*
 * Joins file names onto one process-wide folder that is looked up afresh on each call, so a newly
 * set folder counts from the next call on.
 */
#include "app/ProgramFolder.h"

#include <QCoreApplication>

namespace kv::app {

namespace {
QString& namedFolder()
{
    static QString folder;
    return folder;
}
}  // namespace

QString programFolder()
{
    QString dir = namedFolder().isEmpty() ? QCoreApplication::applicationDirPath() : namedFolder();
    // A folder named without a final slash gets one, so a file name can be appended directly.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString programFile() { return QCoreApplication::applicationFilePath(); }

void setProgramFolder(const QString& folder) { namedFolder() = folder; }

QString iconListPath(int kind)
{
    return programFolder() + (kind == 1 ? QStringLiteral("KvDDlgIcons.xml") : QStringLiteral("KvDIcons.xml"));
}

}  // namespace kv::app
