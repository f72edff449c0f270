/*
 * Looks up icon files on disk by walking theme folders, then context folders, then numeric size
 * folders, and stops at the first file that exists. The caller gets the theme's folders once and
 * passes them to each lookup; nothing is cached between calls.
 */
#include "common/images/IconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

QStringList IconThemeFolders(const QString& theme)
{
    QStringList folders;
    // Locations come in priority order, so dropping later repeats keeps a folder's highest rank.
    for (const QString& f :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons/") + theme,
                                   QStandardPaths::LocateDirectory))
        if (!folders.contains(f)) folders << f;
    return folders;
}

namespace {

// The size folders of a context ("16", "22", ...), ordered as the search goes.
std::vector<int> searchOrder(const QDir& context, int size)
{
    std::vector<int> sizes;
    for (const QString& entry : context.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int n = entry.toInt(&ok);
        // Folder names that are not plain positive numbers, such as "scalable", are left out of
        // the search.
        if (ok && n > 0) sizes.push_back(n);
    }
    std::sort(sizes.begin(), sizes.end());
    // With folders 16, 24 and 32, size 22 gives the order 24, 32, 16.
    std::vector<int> order;
    if (std::find(sizes.begin(), sizes.end(), size) != sizes.end()) order.push_back(size);
    for (int n : sizes)
        if (n > size) order.push_back(n);
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
        if (*it < size) order.push_back(*it);
    return order;
}

}  // namespace

QString FindThemeIconFile(const QStringList& folders, const QString& name, int size)
{
    if (name.isEmpty()) return {};
    for (const QString& folder : folders) {
        const QDir root(folder);
        QStringList contexts = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (contexts.removeAll(QStringLiteral("actions"))) contexts.prepend(QStringLiteral("actions"));
        for (const QString& context : contexts) {
            const QDir dir(root.filePath(context));
            // All sizes of one context are tried before the next context, so another size in
            // "actions" beats an exact size elsewhere.
            for (int n : searchOrder(dir, size))
                for (const char* suffix : {".svg", ".png"}) {
                    const QString file = dir.filePath(QString::number(n) + QLatin1Char('/') + name + QLatin1String(suffix));
                    if (QFileInfo(file).isFile()) return file;
                }
        }
    }
    return {};
}
