#include "common/files/OutputPaths.h"

#include <QDir>
#include <QFileInfo>

#include "common/files/UniqueNames.h"
#include "platform/framework/UiSeam.h"

namespace kv::files {

namespace {

const QString kOutputFeatureFilter = QStringLiteral("Morvanta KVG Format|*.kvg|Shapefiles|*.shp||");

QString outputName(bool hasLayer, const QString& layerName)
{
    if (!hasLayer) return QStringLiteral("tmp");
    QString name = layerName;
    qsizetype lead = 0;
    while (lead < name.size() && (name.at(lead) == u'\\' || name.at(lead) == u'/')) ++lead;
    name.remove(0, lead);
    name.replace(u'\\', u'_');
    name.replace(u'/', u'_');
    return name;
}

}  // namespace

QString defaultOutputPath(bool hasLayer, const QString& dataSourcePath, const QString& layerName,
                          const QString& extension, const QString& suffix)
{
    const qsizetype cut = std::max(dataSourcePath.lastIndexOf(u'/'), dataSourcePath.lastIndexOf(u'\\'));
    QString folder = cut > 0 ? dataSourcePath.left(cut) : QString();
    if (folder.isEmpty()) folder = QDir::homePath();
    folder.replace(u'\\', u'/');
    const QString path = folder + u'/' + outputName(hasLayer, layerName) + extension;
    return MakeUniqueFileName(path, suffix, 1);
}

QString askOutputFeatureFile(const QString& proposedPath)
{
    using namespace kv::framework;
    const bool shapefile = proposedPath.endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive);
    const QFileInfo proposed(proposedPath);
    FileDialogRequest request;
    request.open = false;
    request.filter = kOutputFeatureFilter;
    request.defaultExt = shapefile ? QStringLiteral("shp") : QStringLiteral("kvg");
    request.fileName = proposedPath;
    request.directory = proposed.absolutePath();
    const FileDialogResult result = UiSeam::fileDialog(request);
    if (!result.accepted || result.files.isEmpty()) return {};
    // The extension follows the chosen filter, whatever the user typed.
    const QFileInfo chosen(result.files.first());
    const QString extension = result.filterIndex == 1 ? QStringLiteral(".kvg") : QStringLiteral(".shp");
    return QDir(chosen.absolutePath()).filePath(chosen.completeBaseName() + extension);
}

}  // namespace kv::files

QString AskOutputFeatureFile(const QString& proposedPath) { return kv::files::askOutputFeatureFile(proposedPath); }

QString AskOutputFeatureFileFor(QString proposedPath) { return kv::files::askOutputFeatureFile(proposedPath); }
