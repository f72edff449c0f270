// Adding data to the map: the Add Data dialog, single paths from the frame,
// the contents panes and the tools, and file geodatabase folders.
#include <QDebug>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

#include "common/data/GeometryKindText.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CDlgChooseDataLayers.h"
#include "document/CKestrava3View.h"
#include "document/IFrameEditing.h"
#include "document/IDocumentFrame.h"
#include "document/ITableContents.h"
#include "document/SourceOpenedOnWorker.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/LayerFile.h"
#include "engine/formats/DataFormats.h"
#include "engine/saving/SaveRecovery.h"
#include "engine/data/IFeature.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/data/ITableSource.h"
#include "engine/data/IWorkspace.h"
#include "engine/data/NotesForUser.h"
#include "engine/sources/TableSource.h"
#include "engine/sources/Workspace.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/DroppedFiles.h"
#include "platform/com/ErrorInfo.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

// Words for the user; the result code and interface go to the log.
QString reasonText(const std::exception& e)
{
    const QString words = QString::fromStdString(kv::com::errorText(e));
    // The details are logged only when the error carries some, so a plain failure leaves no line
    // in the log from here; callers still get the words to show.
    if (const std::string details = kv::com::errorDetails(e); !details.empty())
        qInfo().noquote() << "Add data:" << words << "-" << QString::fromStdString(details);
    return words;
}

// A feature layer over a class, named for the user.
ComPtr<IMapLayer> featureLayerOf(IFeatureClass* fc, const QString& name)
{
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(fc);
    auto m = layer.query<IMapLayer>();
    m->setName(name.toStdString());
    return m;
}

// A class without shapes is a stand-alone table, listed with the document's tables.
ComPtr<IUnknown> tableSourceOf(IFeatureClass* fc, const QString& name)
{
    auto source = kv::com::make<kv::engine::TableSource>();
    source->setName(name.toStdString());
    source->setDataset(ComPtr<IFeatureClass>(fc).query<IUnknown>().get());
    return source.query<IUnknown>();
}

}  // namespace

// Splits path into the geodatabase folder and what follows it, going by the disk and not by the
// folder's ending. With only /data/city.gdb on disk, /data/city.gdb/Roads/Main gives the folder
// /data/city.gdb and the inner path /Roads/Main, leading separator included. innerPath is not
// written when path itself is an existing folder, so it has to come in empty. folder may be filled
// even when the answer is false; use it only after true.
bool FindFileGeodatabaseFolder(const QString& path, QString& folder, QString& innerPath)
{
    folder.clear();
    // Trailing separators go first, or the first cut below would take off an empty name instead of
    // a real one. The size check keeps the root "/" whole.
    QString p = QDir::fromNativeSeparators(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    QFileInfo info(p);
    if (info.exists()) {
        // A path that exists but is a file is no geodatabase folder. AddLayersFromDialog therefore
        // asks about the file's parent folder when a file inside one is picked.
        if (!info.isDir()) return false;
        folder = p;
    } else {
        QString cut = p;
        // At most three trailing parts are cut. For /data/city.gdb/Roads/Main the first cut gives
        // /data/city.gdb/Roads, which is not on disk, and the second gives /data/city.gdb, which
        // is, so the search stops there.
        for (int level = 0; level < 3 && folder.isEmpty(); ++level) {
            const int sep = cut.lastIndexOf(QLatin1Char('/'));
            // Nothing is left to cut: either there is no separator, or the only one is the root's.
            if (sep <= 0) return false;
            cut = cut.left(sep);
            QFileInfo up(cut);
            if (!up.exists()) continue;
            if (!up.isDir()) return false;
            folder = cut;
            innerPath = p.mid(folder.size());
        }
        if (folder.isEmpty()) return false;
    }
    // Either sign is enough: a plain file named gdb, or at least one .gdbtable file directly in
    // the folder.
    const QFileInfo marker(folder + QStringLiteral("/gdb"));
    if (marker.exists() && !marker.isDir()) return true;
    return !QDir(folder).entryList({QStringLiteral("*.gdbtable")}, QDir::Files).isEmpty();
}

// Makes a layer that is in no map yet; placing it and setting its visibility are the caller's
// work. The order matters: an interrupted save is settled before the file is looked for, a
// geodatabase folder is taken before the file formats are tried, and a source for the worker is
// never read on this thread. A null result comes with a reason where one is known, and cancelled
// is written only on the worker's route.
ComPtr<IMapLayer> CKestrava3View::openDataSource(const QString& path, QString* reason, bool* cancelled)
{
    // A save of the data cut short between its renames may have its file
    // aside: settled first, it is there (old or new) before it is looked for.
    try {
        kv::engine::settleBeforeOpen(QFile::encodeName(path).toStdString(), kv::engine::dataFormats());
    } catch (const kv::com::ComError& e) {
        if (reason) *reason = QString::fromStdString(e.text());
        return {};
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        if (reason) *reason = QStringLiteral("%1: the file does not exist.").arg(path);
        return {};
    }
    // A file geodatabase is one data set: its group layer with its classes,
    // as Add Data makes it, in no map yet.
    if (QString folder, inner; info.isDir() && FindFileGeodatabaseFolder(path, folder, inner) && inner.isEmpty()) {
        // addGeodatabasePath adds to a group, so it gets a temporary one here. An empty inner path
        // asks for the whole geodatabase, which must arrive as exactly one child.
        ComPtr<ILayerGroup> scratch = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer).query<ILayerGroup>();
        if (!scratch || addGeodatabasePath(scratch.get(), folder, QString(), reason) != AddResult::Added ||
            scratch->count() != 1)
            return {};
        // The reference is taken before the temporary group is emptied, so the geodatabase's group
        // stays alive and leaves without its temporary parent.
        ComPtr<IMapLayer> group = scratch->layer(0);
        scratch->removeAll();
        return group;
    }
    if (OpensOnWorker(path)) {
        const SourceOpenedOnWorker opened = OpenSourceOnWorker(path, this);
        if (opened.featureClass) return featureLayerOf(opened.featureClass.get(), info.completeBaseName());
        // A cancel is told apart from a failure only to callers that pass cancelled.
        // openChosenData does, and reports no failure; AddDataFileToMap does not, so there a
        // cancel comes back as a failure with the text below.
        if (cancelled) *cancelled = opened.cancelled;
        if (reason)
            *reason = opened.cancelled ? QStringLiteral("%1: the reading was cancelled.").arg(info.fileName())
                                       : QStringLiteral("%1: %2").arg(info.fileName(), opened.error);
        return {};
    }
    const std::string file = path.toStdString();
    QString firstError, rasterError;
    // Gives null when the format opens the file but yields no feature class, which sends the loop
    // below on to the next format. An exception is left to the loop, which keeps its text.
    auto tryVector = [&](const kv::engine::DataFormat& format) -> ComPtr<IMapLayer> {
        auto fc = kv::com::query<IFeatureClass>(format.open(file, {}));
        return fc ? featureLayerOf(fc.get(), info.completeBaseName()) : ComPtr<IMapLayer>();
    };
    auto tryRaster = [&]() -> ComPtr<IMapLayer> {
        auto raster = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
        raster->open(file);
        auto ds = raster.query<IVovDataset>();
        // Without a coordinate system the raster cannot be placed on the map.
        if (!ds || !ds->spatialReference()) {
            // Refusing the raster throws nothing, so the reason is kept here by hand. It is
            // preferred to firstError at the end, since the raster itself did open.
            rasterError = QStringLiteral("the raster has no coordinate system");
            return {};
        }
        return raster.query<IMapLayer>();
    };
    // The formats that recognise the file, most specific first; the first
    // that opens it makes the layer.
    auto formats = kv::engine::dataFormats().identify(file);
    // With no format recognising the file, the general GDAL vector format still gets a try, so the
    // loop has at least one candidate.
    if (formats.empty()) formats.push_back(kv::engine::dataFormats().byId("gdal-vector"));
    for (const kv::engine::DataFormat* format : formats) {
        try {
            if (ComPtr<IMapLayer> layer = format->isRaster() ? tryRaster() : tryVector(*format)) {
                // A vector layer already has this name from featureLayerOf; a raster layer gets it
                // here. Only the last ending is dropped: roads.2020.tif becomes roads.2020.
                layer->setName(info.completeBaseName().toStdString());
                return layer;
            }
        } catch (const std::exception& e) {
            // Only the first failure is kept. The formats run from the most specific down, so its
            // text says more about the file than that of a later, more general one.
            if (firstError.isEmpty()) firstError = reasonText(e);
        }
    }
    if (reason) {
        // The final fallback covers a file that every candidate turned down without an exception,
        // where neither text was set.
        const QString why = !rasterError.isEmpty() ? rasterError : firstError;
        *reason = QStringLiteral("%1: %2").arg(info.fileName(), why.isEmpty() ? QStringLiteral("not a data source") : why);
    }
    return {};
}

namespace {

// A path as the file system names it, so that two spellings of one folder
// compare equal.
QString canonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString c = info.canonicalFilePath();
    // Qt gives an empty canonical path for something that is not on disk. The cleaned absolute
    // path stands in then, so that two missing paths do not compare equal as empty strings.
    return c.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : c;
}

// The data path of a feature layer's class and, for a class of a database
// (a geodatabase folder, say), the class's name in it.
bool featureSource(IMapLayer* layer, QString& path, QString& className)
{
    auto fl = kv::com::query<IFeatureLayer>(layer);
    auto fc = fl ? fl->featureClass() : ComPtr<IFeatureClass>();
    auto source = fc.query<ILayerDataSource>();
    // Rasters, groups and classes that do not tell where their data lies end here. The outputs are
    // not written then, so callers must test the answer before reading them.
    if (!source) return false;
    path = canonicalPath(QString::fromStdString(source->path()));
    auto table = fc.query<IStandaloneTable>();
    className = table ? QString::fromStdString(table->name()) : QString();
    return true;
}

// The group of a feature dataset inside a geodatabase's group, made when missing.
ComPtr<ILayerGroup> datasetGroup(ILayerGroup* gdbGroup, const QString& dataset)
{
    // Only direct children are looked at, and they must be real group layers: a feature class that
    // shares the dataset's name is passed over. Case is ignored, so "roads" finds the group
    // "Roads".
    for (int i = 0; i < gdbGroup->count(); ++i) {
        auto child = gdbGroup->layer(i);
        if (child && child.query<IGroupLayer>() &&
            QString::fromStdString(child->name()).compare(dataset, Qt::CaseInsensitive) == 0)
            return child.query<ILayerGroup>();
    }
    auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    group->setName(dataset.toStdString());
    group->setTitle(dataset.toStdString());
    AddLayerToMap(group.get(), gdbGroup);
    return group.query<ILayerGroup>();
}

}  // namespace

// Works in two modes. An empty inner path adds the geodatabase's group with all its readable
// classes; otherwise the last part of inner names one class, which goes into that group, made
// first when target does not have it. The steps run in order: look for what is shown, open the
// workspace, make the group, add the class. Failed comes with a reason; AlreadyShown is given only
// for a single class.
CKestrava3View::AddResult CKestrava3View::addGeodatabasePath(ILayerGroup* target, const QString& folder,
                                                             const QString& inner, QString* reason)
{
    const QString folderName = QFileInfo(folder).fileName();
    const QString gdb = canonicalPath(folder);
    // Both separators are accepted and empty parts dropped, so "/Roads/Main" gives "Roads" and
    // "Main". The last part is the class and, when there are several, the first is the feature
    // dataset.
    const QStringList parts = inner.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    const QString wantedClass = parts.isEmpty() ? QString() : parts.back();
    // The geodatabase's group and the class are found by where their data
    // lies, not by their names: two geodatabases may share a name.
    LayerArray layers;
    CollectLayers(target, layers, true, true, false);
    ComPtr<ILayerGroup> gdbGroup;
    for (const auto& l : layers) {
        if (!l) continue;
        auto group = l.query<ILayerGroup>();
        QString path, className;
        if (group && l.query<IGroupLayer>()) {
            // The geodatabase's own group layer, bound to its folder.
            auto gdbLayer = l.query<IGDBGroupLayer>();
            // The first matching group wins. With a whole geodatabase wanted the search can stop
            // there; for a single class it goes on, since the class itself may still turn up among
            // the remaining layers.
            if (!gdbGroup && gdbLayer && canonicalPath(QString::fromStdString(gdbLayer->filePath())) == gdb) {
                gdbGroup = group;
                if (inner.isEmpty()) break;
            }
        } else if (!wantedClass.isEmpty() && featureSource(l.get(), path, className) && path == gdb &&
                   className == wantedClass) {
            return AddResult::AlreadyShown;
        }
    }
    // Read access through the engine's workspace of the folder.
    ComPtr<IDBWorkspace> workspace;
    std::optional<kv::com::ComError> unopened;
    try {
        ComPtr<IWorkspaceFactory> factory = kv::com::make<kv::engine::WorkspaceFactory>();
        workspace = kv::com::query<IDBWorkspace>(factory->openWorkspace(folder.toStdString()).get());
        // A null workspace may come with error information instead of an exception. It is taken
        // straight after the call and kept for the message below.
        if (!workspace) unopened = kv::com::takeErrorInfo();
    } catch (const std::exception& e) {
        if (reason) *reason = QStringLiteral("%1: %2").arg(folderName, reasonText(e));
        return AddResult::Failed;
    }
    // An opened workspace is not enough: the folder must also be recognised as a file geodatabase,
    // so a folder of another kind that opens is still refused. The opener's own reason, when there
    // is one, goes before the general text.
    if (!kv::engine::dataFormats().is(folder.toStdString(), "filegdb") || !workspace) {
        if (reason)
            *reason = unopened ? QStringLiteral("%1: %2").arg(folderName, reasonText(*unopened))
                               : QStringLiteral("%1: not a file geodatabase.").arg(folderName);
        return AddResult::Failed;
    }
    // Three outcomes: a layer, null for a class that is absent, and an exception for one that is
    // there but unreadable. Both uses below need the difference, and both catch the exception: the
    // listing logs it and goes on, the single class reports it and fails. The layer comes back
    // without a name; the caller sets it.
    auto newLayer = [&](const std::string& name) -> ComPtr<IMapLayer> {
        auto fc = kv::com::query<IFeatureClass>(workspace->openClass(name).get());
        if (!fc) {
            // A class that is there but cannot be read says why; an absent one gives none.
            if (auto why = kv::com::takeErrorInfo()) throw *why;
            return {};
        }
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        layer->setFeatureClass(fc.get());
        auto m = layer.query<IMapLayer>();
        m->setVisible(mapViewSettings().newlyvisible != 0);
        return m;
    };
    if (!gdbGroup) {
        ComPtr<IMapLayer> group;
        try {
            group = kv::com::query<IMapLayer>(kv::engine::newFileGeodatabaseGroupLayer(folder.toStdString()).get());
        } catch (const std::exception& e) {
            if (reason) *reason = QStringLiteral("%1: %2").arg(folderName, reasonText(e));
            return AddResult::Failed;
        }
        if (!group) {
            if (reason) *reason = QStringLiteral("%1: the geodatabase's layer cannot be made.").arg(folderName);
            return AddResult::Failed;
        }
        group->setVisible(mapViewSettings().newlyvisible != 0);
        gdbGroup = group.query<ILayerGroup>();
        // The new group is filled before it joins target. A failure to list the classes therefore
        // returns with target unchanged.
        if (inner.isEmpty()) {
            std::vector<std::string> names;
            try {
                names = workspace->names();
            } catch (const std::exception& e) {
                if (reason) *reason = QStringLiteral("%1: %2").arg(folderName, reasonText(e));
                return AddResult::Failed;
            }
            // Adding puts a layer at the top: the last first keeps the listing's order.
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                const std::string& name = *it;
                try {
                    // A null layer, for a listed class that does not open and gives no reason, is
                    // passed over without a log line.
                    if (auto m = newLayer(name)) {
                        m->setName(name);
                        // A class of a feature dataset goes into the dataset's group.
                        const size_t cut = name.find('\\');
                        if (cut == std::string::npos) {
                            gdbGroup->add(m.get());
                            continue;
                        }
                        // The name keeps the dataset and the title drops it: "Roads\Main" has its
                        // cut at 5, so the layer is titled "Main" and goes into the group "Roads".
                        // The next class of that dataset finds the same group again.
                        m->setTitle(name.substr(cut + 1));
                        datasetGroup(gdbGroup.get(), QString::fromStdString(name.substr(0, cut)))->add(m.get());
                    }
                } catch (const std::exception& e) {
                    // A class that cannot be read is left out of the group.
                    qInfo().noquote() << "Add data:" << QString::fromStdString(name) << "left out:" << reasonText(e);
                }
            }
        }
        // Only a group made just now is added; one found in target is already in its place.
        AddLayerToMap(group.get(), target);
    }
    // For a whole geodatabase the work is done: its group was either filled and added above or
    // already in target, and both count as Added.
    if (inner.isEmpty()) return AddResult::Added;
    // Used only in messages: "/Roads/Main" is shown as "Roads/Main".
    QString rest = inner;
    while (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
    // An inner path of nothing but separators names no class, and so ends like the whole
    // geodatabase.
    if (parts.isEmpty()) return AddResult::Added;
    ComPtr<IMapLayer> layer;
    try {
        // The class is opened by its last part alone. The dataset part only decides which group
        // the layer goes into.
        layer = newLayer(parts.back().toStdString());
    } catch (const std::exception& e) {
        if (reason) *reason = QStringLiteral("%1: %2").arg(rest, reasonText(e));
        return AddResult::Failed;
    }
    if (!layer) {
        if (reason) *reason = QStringLiteral("%1: no such feature class.").arg(rest);
        return AddResult::Failed;
    }
    layer->setName(inner.toStdString());
    layer->setTitle(parts.back().toStdString());
    ComPtr<ILayerGroup> into = gdbGroup;
    if (parts.size() > 1) {
        into = datasetGroup(gdbGroup.get(), parts.front());
    }
    AddLayerToMap(layer.get(), into.get());
    return AddResult::Added;
}

// Adds one path without asking the user to choose among classes; a null mapOrGroup stands for the
// active map. Layer files and geodatabases put their own layers into the target, and any other
// source becomes a single layer from openDataSource. True also covers a class that was shown
// already, in which case the document is not marked as modified.
bool CKestrava3View::AddDataFileToMap(IUnknown* mapOrGroup, const QString& path, bool refresh, QString* reason)
{
    ComPtr<IMap> map = mapOrGroup ? kv::com::query<IMap>(mapOrGroup) : GetActiveMap();
    ComPtr<ILayerGroup> target = mapOrGroup ? kv::com::query<ILayerGroup>(mapOrGroup) : map.query<ILayerGroup>();
    if (!target) {
        if (reason) *reason = QStringLiteral("There is no map to add the data to.");
        return false;
    }
    QString folder, inner;
    // Decided by the ending alone, before the file is opened. Layer files have to be caught here,
    // since they fill the target themselves and yield no single data source.
    const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(path.toStdString());
    if (format && format->holdsLayers()) {
        try {
            kv::engine::loadLayerFile(path.toStdString(), target.get());
        } catch (const std::exception& e) {
            if (reason) *reason = reasonText(e);
            return false;
        }
    } else if (FindFileGeodatabaseFolder(path, folder, inner)) {
        const AddResult result = addGeodatabasePath(target.get(), folder, inner, reason);
        if (result == AddResult::Failed) return false;
        // Shown already: nothing changes, nothing to draw.
        if (result == AddResult::AlreadyShown) return true;
    } else {
        ComPtr<IMapLayer> layer = openDataSource(path, reason);
        if (!layer) return false;
        // The waiting renderer is meant for one raster: the first one added on this route takes
        // it, and clearing it keeps later rasters from getting it too.
        if (auto raster = layer.query<IRasterLayer>(); raster && pendingRasterRenderer_) {
            raster->setRenderer(pendingRasterRenderer_.get());
            pendingRasterRenderer_ = nullptr;
        }
        layer->setVisible(mapViewSettings().newlyvisible != 0);
        AddLayerToMap(layer.get(), target.get());
    }
    // Redraws only when the change can be on screen: the active map was meant by a null argument,
    // or the object passed is itself the active map. A target that is not a map leaves map null
    // and is not redrawn from here.
    if (refresh && (!mapOrGroup || (map && IsActiveMap(map.get())))) RefreshActiveView(0);
    SetDocumentModified();
    showNotesForUser();
    return true;
}

void CKestrava3View::showNotesForUser()
{
    // All waiting notes go into one box, set apart by blank lines, so the user closes a single
    // window however many there are.
    if (const auto notes = kv::engine::takeNotesForUser(); !notes.empty()) {
        QStringList text;
        for (const std::string& note : notes) text << QString::fromStdString(note);
        UiSeam::messageBox(text.join(QStringLiteral("\n\n")), QString(), MB_OK | MB_ICONWARNING, this);
    }
}

// Reads one source and sorts what the user picks into layers and tables, without touching the map;
// the caller adds them once every file is read. Three routes lead here: all classes from the
// worker, all classes read on this thread, or a single layer from openDataSource. True with
// nothing in out means the user cancelled; false means a failure.
bool CKestrava3View::openChosenData(const QString& path, ChosenData& out, QString* reason)
{
    const std::string file = path.toStdString();
    const QFileInfo info(path);
    auto formats = kv::engine::dataFormats().identify(file);
    // The fallback also keeps the list from being empty, which formats.front() below relies on.
    if (formats.empty()) formats.push_back(kv::engine::dataFormats().byId("gdal-vector"));
    // The classes of the file and the names shown for them; those not read.
    std::vector<ComPtr<IFeatureClass>> classes;
    std::vector<CDlgChooseDataLayers::Entry> entries;
    QStringList unread;
    // Both lists grow together, so one index names the same class in each. The dialog's answer is
    // used as such an index.
    auto take = [&](const ComPtr<IFeatureClass>& fc, const QString& name) {
        entries.push_back({name, GeometryKindText(fc.get())});
        classes.push_back(fc);
    };
    // A large file that GDAL reads whole is read on a worker, once for all
    // of its classes.
    const bool onWorker = OpensOnWorker(path);
    // A large file whose format holds a single class passes by both this block and the loop below,
    // and reaches the worker through openDataSource.
    if (onWorker && formats.front()->holdsManyClasses()) {
        const ClassesOpenedOnWorker opened = OpenClassesOnWorker(path, this);
        // Stopped by the user: nothing taken, and nothing failed.
        if (opened.cancelled) return true;
        for (const auto& c : opened.classes) {
            if (c.featureClass) take(c.featureClass, c.name);
            else unread << QStringLiteral("%1 (%2)").arg(c.name, c.error);
        }
        if (classes.empty()) {
            if (reason)
                *reason = opened.error.isEmpty() ? QStringLiteral("%1: no layer of it can be read: %2").arg(info.fileName(), unread.join(QStringLiteral(", ")))
                                                 : QStringLiteral("%1: %2").arg(info.fileName(), opened.error);
            return false;
        }
        // A file of one class is added as any file of one class is: named after the file.
        if (classes.size() == 1 && unread.isEmpty()) entries.front().name = info.completeBaseName();
    }
    // Else the first vector format that reads the file tells how many layers
    // it holds. A large file of one class that GDAL reads whole is not read
    // here: the worker reads it.
    for (const kv::engine::DataFormat* format : formats) {
        if (onWorker) break;
        // Only the formats ahead of the first raster or layer format are asked for class names.
        // What follows is left to openDataSource, which tries the candidates again in the same
        // order.
        if (format->isRaster() || format->holdsLayers()) break;
        std::vector<std::string> names;
        try {
            names = format->classNames(file);
        } catch (const std::exception& e) {
            qInfo().noquote() << "Add data:" << path << "not read as" << QString::fromStdString(format->displayName())
                              << "-" << reasonText(e);
            // A format that cannot even list the file gives way to the next one.
            continue;
        }
        // With fewer than two classes there is nothing to choose, so the file is opened as a
        // single source.
        if (names.size() < 2) break;
        for (const std::string& name : names) {
            try {
                if (auto fc = kv::com::query<IFeatureClass>(format->open(file, name))) {
                    take(fc, QString::fromStdString(name));
                    continue;
                }
                // No class and no exception: the name is listed as unread without a reason.
                unread << QString::fromStdString(name);
            } catch (const std::exception& e) {
                unread << QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), reasonText(e));
            }
        }
        if (classes.empty()) {
            if (reason) *reason = QStringLiteral("%1: no layer of it can be read: %2").arg(info.fileName(), unread.join(QStringLiteral(", ")));
            return false;
        }
        // The first format that lists several classes settles the matter; later ones would offer
        // the same file again.
        break;
    }
    if (!classes.empty()) {
        if (!unread.isEmpty()) qInfo().noquote() << "Add data:" << path << "left out:" << unread.join(QStringLiteral(", "));
        // Index 0 stands when the dialog is skipped, which takes exactly one class and none
        // unread. One readable class beside unread ones still brings up the dialog, so the user
        // sees what can be had before anything is added.
        std::vector<int> chosen{0};
        // With several, the user chooses among them.
        if (classes.size() > 1 || !unread.isEmpty()) {
            CDlgChooseDataLayers dialog(path, entries, this);
            // Closing the dialog without OK is a choice and not a failure: out stays empty and the
            // caller has nothing to report.
            if (UiSeam::runModal(dialog) != IDOK) return true;
            chosen = dialog.chosen();
        }
        for (int i : chosen) {
            IFeatureClass* fc = classes[size_t(i)].get();
            if (fc->geometryKind() == kGeometryNone) out.tables.push_back(tableSourceOf(fc, entries[size_t(i)].name));
            else
                out.layers.push_back(featureLayerOf(fc, entries[size_t(i)].name));
        }
        return true;
    }
    bool cancelled = false;
    ComPtr<IMapLayer> layer = openDataSource(path, reason, &cancelled);
    // Stopped by the user: nothing taken, and nothing failed.
    if (!layer) return cancelled;
    auto fl = layer.query<IFeatureLayer>();
    auto fc = fl ? fl->featureClass() : ComPtr<IFeatureClass>();
    // A raster layer has no feature class and so goes to the layers. For a class without shapes
    // the layer made by openDataSource is dropped, and only its class and name go on into the
    // table.
    if (fc && fc->geometryKind() == kGeometryNone) out.tables.push_back(tableSourceOf(fc.get(), QString::fromStdString(layer->name())));
    else
        out.layers.push_back(layer);
    return true;
}

void CKestrava3View::dragEnterEvent(QDragEnterEvent* e)
{
    if (!DroppedFilePaths(e->mimeData()).isEmpty() && documentFrame().frameShown()) e->acceptProposedAction();
}

void CKestrava3View::dragMoveEvent(QDragMoveEvent* e)
{
    if (!DroppedFilePaths(e->mimeData()).isEmpty() && documentFrame().frameShown()) e->acceptProposedAction();
}

void CKestrava3View::dropEvent(QDropEvent* e)
{
    const QStringList paths = DroppedFilePaths(e->mimeData());
    // Tested again at the drop, since the frame may have changed since the drag came in.
    if (paths.isEmpty() || !documentFrame().frameShown()) return;
    e->acceptProposedAction();
    // The frame decides what each dropped file is, so a drop does not go straight into the map
    // from here.
    documentFrame().openDroppedFiles(paths);
}

int CKestrava3View::SaveEditsPrompt(IMap* map, IMapLayer* layer, int a, int b, int)
{
    return frameEditing().saveLayerEditsPrompt(map, layer, a != 0, b != 0) ? 1 : 0;
}

// Runs in stages: pick the files, read each one, then add the tables and layers together and bring
// the view up to date once. One file's failure does not stop the others; the reasons are gathered
// into one message. False means that the dialog was dismissed or there is no target, while true is
// also given when nothing could be added.
bool CKestrava3View::AddLayersFromDialog(ILayerGroup* group)
{
    FileDialogRequest request;
    request.open = true;
    request.multiple = true;
    request.title = QStringLiteral("Add Data");
    request.directory = lastAddDataFolder_;
    request.filter = QString::fromStdString(kv::engine::dataFormats().openFilter());
    // Lets the dialog accept a folder as the choice itself only when it is a geodatabase.
    request.choosesFolder = [](const QString& folder) {
        QString gdb, inner;
        return FindFileGeodatabaseFolder(folder, gdb, inner) && inner.isEmpty();
    };
    const FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted) return false;
    // The next Add Data opens where this one was left.
    if (!chosen.files.isEmpty()) lastAddDataFolder_ = QFileInfo(chosen.files.front()).absolutePath();
    ComPtr<IMap> active = GetActiveMap();
    ComPtr<ILayerGroup> target = group ? ComPtr<ILayerGroup>(group) : active.query<ILayerGroup>();
    if (!target) return false;
    LayerArray before;
    CollectLayers(active.query<ILayerGroup>().get(), before, true, false, true);
    // Taken before anything is added, and from the active map even when a group is the target. It
    // decides at the end between zooming to the data and a plain redraw.
    const bool wasEmpty = before.empty();
    QStringList failures;
    int added = 0;
    std::vector<ComPtr<IMapLayer>> newLayers;
    std::vector<ComPtr<IUnknown>> tables;
    for (const QString& file : chosen.files) {
        QString reason;
        // A file inside a geodatabase folder stands for the folder.
        QString folder, inner, path = file;
        // Picking any file directly inside /data/city.gdb turns the path into /data/city.gdb, so
        // the whole geodatabase is added instead of one of its inner files being opened.
        if (FindFileGeodatabaseFolder(QFileInfo(file).absolutePath(), folder, inner) && inner.isEmpty() &&
            QFileInfo(file).isFile())
            path = folder;
        const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(path.toStdString());
        // Layer files and geodatabases bring their own layers and groups.
        if ((format && format->holdsLayers()) || FindFileGeodatabaseFolder(path, folder, inner)) {
            // Asked not to refresh, because the view is redrawn or zoomed once after all files are
            // in.
            if (AddDataFileToMap(target.get(), path, false, &reason)) ++added;
            else
                failures << reason;
            continue;
        }
        ChosenData data;
        if (!openChosenData(path, data, &reason)) {
            failures << reason;
            continue;
        }
        newLayers.insert(newLayers.end(), data.layers.begin(), data.layers.end());
        tables.insert(tables.end(), data.tables.begin(), data.tables.end());
    }
    // Stand-alone tables go to the table contents, not into the map.
    ITableContents& tableList = tableContents();
    const bool listed = tableList.available();
    for (const auto& table : tables) {
        if (!listed) {
            // Without the pane a table has nowhere to go, so each one is reported by name while
            // the layers are still added.
            failures << QStringLiteral("%1: stand-alone tables are listed in the Table Source pane, which is not there.")
                            .arg(QString::fromStdString(kv::com::query<ITableSource>(table.get())->name()));
            continue;
        }
        tableList.insertTableSource(table.get());
    }
    if (!tables.empty() && listed) SetDocumentModified();
    for (const auto& layer : newLayers) {
        layer->setVisible(mapViewSettings().newlyvisible != 0);
        AddLayerToMap(layer.get(), target.get());
        ++added;
    }
    if (!newLayers.empty()) SetDocumentModified();
    showNotesForUser();
    if (!failures.isEmpty())
        UiSeam::messageBox(LoadLocalizedString(IDS_FILE_OPEN_FAILED) + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')),
                           QString(), MB_OK | MB_ICONERROR, this);
    // Tables are not counted in added. A choice of tables alone therefore leaves the view where it
    // was.
    if (added == 0) return true;
    CMapFrameData* f = GetMapFrame(-99);
    // The first data in an empty map would probably lie outside the current extent, so the view
    // moves to it. A frame with a usable fixed envelope goes there; otherwise the frame's full
    // extent command is tried, with the view's own FullExtent when that command is not carried
    // out.
    if (wasEmpty) {
        if (f && f->FixedScale == -1 && f->FixedEnvelope && !f->FixedEnvelope->isEmpty())
            ZoomToExtent(f->FixedEnvelope->extent2D(), true);
        else if (!documentFrame().zoomExtentCommand(ID_FULL_EXTENT))
            FullExtent();
    } else {
        RefreshActiveView(0);
    }
    return true;
}
