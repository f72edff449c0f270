/*
 * Proposes an output path beside a layer's data and lets the user choose the path of an output
 * feature file. MakeDefaultOutputPath reads the source and name from the layer and passes them on
 * as plain text to defaultOutputPath. The exported Ask functions all end in askOutputFeatureFile,
 * where one list of formats both builds the dialog's filter and is indexed by the filter the user
 * picked. The dialog's result is only a path; the file itself is left to the caller.
 */
#include "common/files/OutputPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "common/files/UniqueNames.h"
#include "common/layers/LayerFunctions.h"
#include "engine/formats/DataFormats.h"
#include "platform/framework/UiSeam.h"

namespace kv::files {

namespace {

// Separators left in the name would be taken as folders: "/Roads/Main" becomes "Roads_Main".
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
    // Either kind of separator may come last. Without one, or with one only at position 0 as in
    // "/roads.shp", the folder stays empty and the home folder is used; "C:\data\roads.shp" gives
    // "C:/data".
    const qsizetype cut = std::max(dataSourcePath.lastIndexOf(u'/'), dataSourcePath.lastIndexOf(u'\\'));
    QString folder = cut > 0 ? dataSourcePath.left(cut) : QString();
    if (folder.isEmpty()) folder = QDir::homePath();
    folder.replace(u'\\', u'/');
    const QString path = folder + u'/' + outputName(hasLayer, layerName) + extension;
    return MakeUniqueFileName(path, suffix, 1);
}

QString askOutputFeatureFile(const QString& proposedPath, bool withDatabase)
{
    using namespace kv::framework;
    const auto& formats = kv::engine::dataFormats();
    // A list of its own, so the formats added below do not change the registered ones.
    std::vector<const kv::engine::DataFormat*> outputs = formats.toolOutputs();
    // Export Features also writes databases and comma-separated files.
    if (withDatabase)
        for (const char* id : {"gpkg", "csv"})
            if (const kv::engine::DataFormat* more = formats.byId(id)) outputs.push_back(more);
    // The proposed path's format is preselected; the first one otherwise.
    const kv::engine::DataFormat* proposedFormat = formats.forEnding(proposedPath.toStdString());
    // Also covers a path whose format is known but not offered here. The list must not be empty,
    // since its first entry is the fallback.
    if (std::find(outputs.begin(), outputs.end(), proposedFormat) == outputs.end()) proposedFormat = outputs.front();
    const QFileInfo proposed(proposedPath);
    FileDialogRequest request;
    request.open = false;
    QString filter;
    for (const kv::engine::DataFormat* f : outputs) {
        QStringList patterns;
        for (const std::string& p : f->dialogPatterns()) patterns << QString::fromStdString(p);
        // Each format adds "name|patterns|", for example "A|*.a;*.b|", and one more bar closes the
        // whole filter.
        filter += QString::fromStdString(f->displayName()) + u'|' + patterns.join(u';') + u'|';
    }
    request.filter = filter + u'|';
    request.defaultExt = QString::fromStdString(proposedFormat->endings().front().substr(1));
    request.fileName = proposedPath;
    request.directory = proposed.absolutePath();
    const FileDialogResult result = UiSeam::fileDialog(request);
    if (!result.accepted || result.files.isEmpty()) return {};
    // The extension follows the chosen type, whatever the user typed; the
    // dialog opens showing the proposed path's type, so Save as proposed
    // keeps its format.
    const QFileInfo chosen(result.files.first());
    // The dialog counts filters from 1: with three formats, 2 means outputs[1], while 0 or 4 falls
    // back to the last one, outputs[2].
    const size_t index = result.filterIndex >= 1 && size_t(result.filterIndex) <= outputs.size()
                             ? size_t(result.filterIndex) - 1
                             : outputs.size() - 1;
    const QString extension = QString::fromStdString(outputs[index]->endings().front());
    // Only the part after the last dot is replaced: "roads.north.shp" saved as ".kvg" becomes
    // "roads.north.kvg".
    return QDir(chosen.absolutePath()).filePath(chosen.completeBaseName() + extension);
}

}  // namespace kv::files

QString MakeDefaultOutputPath(IUnknown* layer, const QString& extension, const QString& suffix)
{
    // Both stay empty without a layer, which leads to "tmp" in the home folder.
    std::string source;
    std::string name;
    if (layer) {
        if (auto ds = kv::com::query<ILayerDataSource>(layer)) source = ds->path();
        // Layers of the engine name their data through their class or raster.
        if (source.empty()) GetLayerDataSource(layer, source);
        if (auto l = kv::com::query<IMapLayer>(layer)) name = l->name();
    }
    return kv::files::defaultOutputPath(layer != nullptr, QString::fromStdString(source), QString::fromStdString(name),
                                        extension, suffix);
}

QString AskOutputFeatureFile(const QString& proposedPath) { return kv::files::askOutputFeatureFile(proposedPath); }

QString AskOutputFeatureFileFor(QString proposedPath) { return kv::files::askOutputFeatureFile(proposedPath); }

QString AskOutputFeatureFileOrDatabase(const QString& proposedPath)
{
    return kv::files::askOutputFeatureFile(proposedPath, true);
}
