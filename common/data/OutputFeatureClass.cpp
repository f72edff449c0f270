/*
 * Creates a feature class at a given path, as a file of a tool output format or as a class in a
 * database workspace, and finds style objects in the style gallery. CreateOutputFeatureClass first
 * settles fields, shape code, code page, Z and spatial reference, falling back on the source where
 * an argument leaves them open. Then it completes the path, whose ending chooses between file and
 * workspace. Each refusal goes through one lambda that stores the reason and returns none.
 * FindGalleryStyle is independent of this and keeps one gallery across calls.
 */
#include "common/data/OutputFeatureClass.h"

#include <QDir>
#include <QFileInfo>

#include "engine/data/CodePages.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/IStyleGallery.h"
#include "engine/data/IWorkspace.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/SharedSetFiles.h"
#include "engine/data/ShapeCodes.h"
#include "engine/data/StyleGallery.h"
#include "engine/sources/Workspace.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

using kv::com::ComPtr;
namespace shapecode = kv::engine::shapecode;

namespace {

// Z is read from the shape code, which is asked of KVG and shapefile classes here; another source
// counts as having none.
bool sourceHasZ(IFeatureClass* source)
{
    if (auto kvg = kv::com::query<IKvgFeatureClass>(source)) return shapecode::kvgHasZ(kvg->shapeCode());
    if (auto shp = kv::com::query<IShapefileFeatureClass>(source)) return shapecode::shapefileHasZ(shp->shapeCode());
    return false;
}

int lastSeparator(const QString& path)
{
    // Both kinds of separator count, even mixed in one path, and the later one wins. The result is
    // -1 when there is neither.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

}  // namespace

int32_t GetShapefileShapeType(IUnknown* layerOrClass, int32_t* flavour)
{
    ComPtr<IFeatureClass> fc = kv::com::query<IFeatureClass>(layerOrClass);
    if (!fc)
        if (auto layer = kv::com::query<IFeatureLayer>(layerOrClass)) fc = layer->featureClass();
    int32_t code = 0;
    if (auto kvg = kv::com::query<IKvgFeatureClass>(fc)) {
        code = shapecode::shapefileOfKvg(kvg->shapeCode());
    } else if (auto shp = kv::com::query<IShapefileFeatureClass>(fc)) {
        code = shp->shapeCode();
    } else if (fc) {
        code = shapecode::shapefileOfKind(fc->geometryKind());
    }
    // Integer division groups the shapefile codes by tens: polygon 5 gives 0, polygon with Z 15
    // gives 1, polygon with M 25 gives 2.
    if (flavour) *flavour = code / 10;
    return code;
}

ComPtr<IFeatureClass> CreateOutputFeatureClass(bool multipoint, IFeatureClass* source, const QString& pathIn,
                                               int32_t kind, IFields* fieldsIn, ISpatialReference* srIn,
                                               int32_t codePage, int32_t zFlag, QString* reason)
{
    auto fail = [reason](const QString& why) -> ComPtr<IFeatureClass> {
        if (reason) *reason = why;
        return {};
    };
    auto failWith = [&fail](const std::exception& e) { return fail(QString::fromStdString(kv::com::errorText(e))); };
    // Emptied first, so that text left by an earlier call cannot pass for a failure of this one.
    if (reason) reason->clear();
    ComPtr<IFields> fields(fieldsIn);
    if (!fields && source) fields = source->fields();
    if (!fields) return fail(QStringLiteral("There are no fields for the new feature class."));
    auto kvgSource = kv::com::query<IKvgFeatureClass>(source);
    auto shpSource = kv::com::query<IShapefileFeatureClass>(source);

    int32_t code = 0;
    switch (kind) {
    case kGeometryPoint:
    case kGeometryLine:
    case kGeometryPolygon: code = shapecode::shapefileOfKind(kind, multipoint); break;
    case kGeometryNone:
        // Without a source there is nothing to take the kind from.
        if (!source) return fail(QStringLiteral("Without a source the new feature class has no geometry kind."));
        // The code comes from the source and the kind is derived back from it, so the two agree in
        // both branches below.
        code = GetShapefileShapeType(source);
        kind = shapecode::kindOfShapefile(code);
        break;
    default: return fail(QStringLiteral("Geometry kind %1 is not a point, line or polygon kind.").arg(kind));
    }
    if (codePage == 0) {
        if (kvgSource) codePage = kvgSource->codePage();
        else if (shpSource)
            codePage = shpSource->codePage();
        else
            // A source of another format (a GeoPackage, GeoJSON) holds its
            // text as Unicode: an output without a code page would keep only
            // what Latin-1 has and write '?' for the rest.
            codePage = kv::engine::systemAnsiCodePage();
    }
    // A zFlag of 1 forces Z, 0 follows the source, and any other value means no Z.
    const bool withZ = zFlag == 1 || (zFlag == 0 && source && sourceHasZ(source));
    // Stands after the source was asked, so a negative page from there becomes the system's page
    // just like a negative argument.
    if (codePage < 0) codePage = kv::engine::systemAnsiCodePage();
    ComPtr<ISpatialReference> sr(srIn);
    if (!sr)
        if (auto ds = kv::com::query<IVovDataset>(source)) sr = ds->spatialReference();

    QString path = pathIn;
    const int sep = lastSeparator(path);
    if (sep < 0) return fail(QStringLiteral("\"%1\" names no folder for the new feature class.").arg(path));
    QString folder = path.left(sep);
    QString name = path.mid(sep + 1);
    if (folder.endsWith(QLatin1Char(':'))) {
        // A drive letter: no such root on this system unless a folder of that name exists.
        if (!QFileInfo(folder).isDir()) return fail(QStringLiteral("The drive %1 does not exist.").arg(folder));
    }
    // Only a path whose folder exists is completed. In "/data/city.gpkg/roads" the part before the
    // last separator is a file, so the path stays as given and can name a class inside it.
    if (QFileInfo(folder).isDir()) {
        // Any dot counts as an ending: "roads.v2" is left as it is.
        if (!name.contains(QLatin1Char('.')))
            name += QString::fromStdString(kv::engine::dataFormats().byId("kvg")->endings().front());
        path = folder + QLatin1Char('/') + name;
    }

    // A file of one of the tools' output formats, chosen by its ending.
    const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(path.toStdString());
    // An unknown ending, or a format that is no tool output, goes on to the workspace branch
    // below.
    if (format && format->isToolOutput()) {
        kv::engine::NewClass spec;
        spec.path = path.toStdString();
        spec.kind = kind;
        spec.multipoint = multipoint;
        spec.withZ = withZ;
        // The shapefile code of a source (M and multipatch types) is kept.
        const int32_t base = code % shapecode::kZ;
        // The upper bound is needed besides the base: in the shapefile standard multipatch is 31,
        // which leaves 1 like a point and would otherwise be taken for one.
        const bool plain = code <= shapecode::kShpMultiPoint + shapecode::kM &&
                           (base == shapecode::kShpPoint || base == shapecode::kShpPolyline ||
                            base == shapecode::kShpPolygon || base == shapecode::kShpMultiPoint);
        // A plain code is rebuilt from its base, so withZ decides over the source: polygon 5 with
        // Z becomes 15, and 15 without Z becomes 5.
        spec.shapefileCode = plain ? base + (withZ ? shapecode::kZ : 0) : code;
        spec.codePage = codePage;
        // The spec borrows raw pointers; the local fields and sr keep the objects alive until
        // create has returned.
        spec.fields = fields.get();
        spec.sr = sr.get();
        // The new set is written in place: a file of it that other data of
        // its name keeps as well (the .prj of a raster "roads.tif" beside
        // "roads.shp", the .dbf of a KVG) would be taken from that data, and
        // a .prj made beside a raster that has none would become its system.
        for (const std::string& ending : kv::engine::sharedSetEndings(spec.path)) {
            const QFileInfo output(path);
            // completeBaseName cuts only the last ending, so "roads.v2.shp" is compared with other
            // files named "roads.v2".
            const QString taken = output.dir().filePath(output.completeBaseName() + QLatin1Char('.') + QString::fromStdString(ending));
            if (QFileInfo::exists(taken) || (sr && ending == "prj"))
                return fail(QStringLiteral("%1 would overwrite %2, which belongs to other data of that name; choose another name.")
                                .arg(output.fileName(), QFileInfo(taken).fileName()));
        }
        try {
            return format->create(spec);
        } catch (const std::exception& e) {
            return failWith(e);
        }
    }
    // A class inside a database workspace.
    QString workspacePath = path;
    QString className;
    // sep still fits, because completing the path kept the folder's length.
    // "/data/city.gpkg/roads" splits into the workspace "/data/city.gpkg" and the class "roads".
    // With a separator at index 3 or less, as in "C:\x", the whole path is the workspace and the
    // class name comes from the source.
    if (sep > 3) {
        workspacePath = path.left(sep);
        className = path.mid(sep + 1);
    }
    auto factory = kv::com::make<kv::engine::WorkspaceFactory>();
    auto ws = factory->openWorkspace(workspacePath.toStdString());
    if (!ws) {
        // A stored error tells more about the failed opening than the general text, so it is
        // reported first.
        if (auto why = kv::com::takeErrorInfo()) return failWith(*why);
        return fail(QStringLiteral("%1 is not a workspace.").arg(workspacePath));
    }
    if (className.isEmpty())
        if (auto src = kv::com::query<ILayerDataSource>(source))
            className = QFileInfo(QString::fromStdString(src->path())).completeBaseName();
    if (className.isEmpty()) return fail(QStringLiteral("\"%1\" names no feature class.").arg(path));
    ComPtr<IUnknown> created;
    try {
        // IDBWorkspace4 is asked first because its call takes the spatial reference, which
        // createClass does not.
        if (auto ws4 = ws.query<IDBWorkspace4>())
            created = ws4->createClassWithReference(className.toStdString(), "GEOMETRY", kind, fields.get(), sr.get());
        else if (auto wsb = ws.query<IDBWorkspace>())
            created = wsb->createClass(className.toStdString(), "GEOMETRY", kind, fields.get());
    } catch (const std::exception& e) {
        return failWith(e);
    }
    if (auto fc = kv::com::query<IFeatureClass>(created)) return fc;
    // Reached when the workspace offers neither interface, or when what it made is no feature
    // class.
    return fail(QStringLiteral("%1 cannot hold a feature class.").arg(workspacePath));
}

namespace {

// Searches depth first and stops at the first hit. Only entries named "Style Gallery", in any
// case, are looked into: a nested gallery is searched in the same way, and a library is asked for
// the class and then the item.
ComPtr<IUnknown> searchGallery(IStyleGallery* gallery, const std::string& cls, const std::string& item)
{
    const int32_t n = gallery->itemCount();
    for (int32_t i = 0; i < n; ++i) {
        auto entry = gallery->item(i);
        auto named = kv::com::query<IStyleGalleryItem>(entry);
        if (!named || QString::fromStdString(named->name()).compare(QLatin1String("Style Gallery"), Qt::CaseInsensitive) != 0)
            continue;
        if (auto nested = kv::com::query<IStyleGallery>(entry)) {
            if (auto found = searchGallery(nested.get(), cls, item)) return found;
        } else if (auto lib = kv::com::query<IStyleLibrary>(entry)) {
            if (auto sc = lib->styleClass(cls))
                if (auto si = sc->styleItem(item)) return si->object();
        }
    }
    return {};
}

}  // namespace

ComPtr<IUnknown> FindGalleryStyle(const QString& className, const QString& itemName)
{
    // Made and opened on the first call and kept from then on, so later lookups skip the opening.
    static ComPtr<IStyleGallery> gallery;
    if (!gallery) {
        gallery = kv::com::make<kv::engine::StyleGallery>();
        gallery->open("");
    }
    return searchGallery(gallery.get(), className.toStdString(), itemName.toStdString());
}
