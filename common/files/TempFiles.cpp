#include "common/files/TempFiles.h"

#include <QDir>
#include <QTemporaryFile>
#include <ctime>

#include "common/files/UniqueNames.h"
#include "common/files/UserFolders.h"
#include "common/values/TimeText.h"

namespace {

// A prefix is a name part: it must not lead out of the temporary folder.
QString safePrefix(QString prefix)
{
    prefix.replace(u'/', u'_');
    prefix.replace(u'\\', u'_');
    return prefix;
}

}  // namespace

QString MakeTempFilePath(const QString& extension, const QString& prefix)
{
    const QString name = safePrefix(prefix) + FormatTimestamp(static_cast<int64_t>(std::time(nullptr))) + u'.' +
                         safePrefix(extension);
    QString path = QDir(UserTempFolder()).filePath(name);
    MakeUniquePath(safePrefix(extension), path);
    return path;
}
