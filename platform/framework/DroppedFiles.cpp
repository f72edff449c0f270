/*
 * Collects the local paths among a drop's URLs; web addresses are skipped, and null data gives an
 * empty list.
 */
#include "platform/framework/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace kv::framework {

QStringList DroppedFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace kv::framework
