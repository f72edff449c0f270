#include "common/data/OutputFeatureClass.h"

#include <QDir>
#include <QFileInfo>

#include "engine/data/CodePages.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/IStyleGallery.h"
#include "engine/data/IWorkspace.h"
#include "engine/data/KvgFeatureClass.h"
#include "engine/data/OgrFeatureClass.h"
#include "engine/data/StyleGallery.h"
#include "engine/data/Workspace.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace {

int32_t kvgToShapefile(int32_t code)
{
    switch (code) {
    case 5: return 3;
    case 15: return 13;
    case 7: return 5;
    case 17: return 15;
    default: return code;
    }
}

bool sourceHasZ(IFeatureClass* source)
{
    if (auto kvg = kv::com::query<IKvgFeatureClass>(source)) return kvg->shapeCode() > 10;
    if (auto shp = kv::com::query<IShapefileFeatureClass>(source)) {
        const int32_t c = shp->shapeCode();
        return c >= 11 && c <= 18;
    }
    return false;
}

int lastSeparator(const QString& path)
{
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
        code = kvgToShapefile(kvg->shapeCode());
    } else if (auto shp = kv::com::query<IShapefileFeatureClass>(fc)) {
        code = shp->shapeCode();
    } else if (fc) {
        switch (fc->geometryKind()) {
        case 1: code = 1; break;
        case 2: code = 3; break;
        case 3: code = 5; break;
        default: code = 0; break;
        }
    }
    if (flavour) *flavour = code / 10;
    return code;
}

ComPtr<IFeatureClass> CreateOutputFeatureClass(bool multipoint, IFeatureClass* source, const QString& pathIn,
                                               int32_t kind, IFields* fieldsIn, ISpatialReference* srIn,
                                               int32_t codePage, int32_t zFlag)
{
    ComPtr<IFields> fields(fieldsIn);
    if (!fields && source) fields = source->fields();
    if (!fields) return {};
    auto kvgSource = kv::com::query<IKvgFeatureClass>(source);
    auto shpSource = kv::com::query<IShapefileFeatureClass>(source);

    int32_t code = 0;
    switch (kind) {
    case 1: code = multipoint ? 8 : 1; break;
    case 2: code = 3; break;
    case 3: code = 5; break;
    case 0:
        // Without a source there is nothing to take the kind from.
        if (!source) return {};
        code = GetShapefileShapeType(source);
        kind = (code == 3 || code == 13 || code == 23) ? 2 : ((code == 5 || code == 15 || code == 25) ? 3 : 1);
        break;
    default: return {};
    }
    if (codePage == 0) {
        if (kvgSource) codePage = kvgSource->codePage();
        else if (shpSource) codePage = shpSource->codePage();
    }
    const bool withZ = zFlag == 1 || (zFlag == 0 && source && sourceHasZ(source));
    if (codePage < 0) codePage = kv::engine::systemAnsiCodePage();
    ComPtr<ISpatialReference> sr(srIn);
    if (!sr)
        if (auto ds = kv::com::query<IVovDataset>(source)) sr = ds->spatialReference();

    QString path = pathIn;
    const int sep = lastSeparator(path);
    if (sep < 0) return {};
    QString folder = path.left(sep);
    QString name = path.mid(sep + 1);
    if (folder.endsWith(QLatin1Char(':'))) {
        // A drive letter: no such root on this system unless a folder of that name exists.
        if (!QFileInfo(folder).isDir()) return {};
    }
    if (QFileInfo(folder).isDir()) {
        if (!name.contains(QLatin1Char('.'))) name += QStringLiteral(".kvg");
        path = folder + QLatin1Char('/') + name;
    }

    const QString ending = path.right(4).toLower();
    if (ending == QLatin1String(".kvg")) {
        int32_t kvgCode = kind == 1 ? 1 : (kind == 2 ? 5 : (kind == 3 ? 7 : 0));
        if (!kvgCode) return {};
        if (withZ) kvgCode += 10;
        auto fc = kv::com::make<kv::engine::KvgFeatureClass>();
        if (!fc->create(path.toStdString(), fields.get(), codePage, kvgCode, sr.get())) return {};
        return fc.query<IFeatureClass>();
    }
    if (ending == QLatin1String(".shp")) {
        int32_t shpCode = code;
        const int32_t base = code % 10;
        if ((base == 1 || base == 3 || base == 5 || base == 8) && code < 30) shpCode = base + (withZ ? 10 : 0);
        auto fc = kv::com::make<kv::engine::ShapefileFeatureClass>();
        if (!fc->create(path.toStdString(), fields.get(), codePage, shpCode, sr.get())) return {};
        return fc.query<IFeatureClass>();
    }
    // A class inside a database workspace.
    QString workspacePath = path;
    QString className;
    if (sep > 3) {
        workspacePath = path.left(sep);
        className = path.mid(sep + 1);
    }
    auto factory = kv::com::make<kv::engine::WorkspaceFactory>();
    auto ws = factory->openWorkspace(workspacePath.toStdString());
    if (!ws) return {};
    if (className.isEmpty())
        if (auto src = kv::com::query<ILayerDataSource>(source))
            className = QFileInfo(QString::fromStdString(src->path())).completeBaseName();
    if (className.isEmpty()) return {};
    ComPtr<IUnknown> created;
    try {
        if (auto ws4 = ws.query<IDBWorkspace4>())
            created = ws4->createClassWithReference(className.toStdString(), "GEOMETRY", kind, fields.get(), sr.get());
        else if (auto wsb = ws.query<IDBWorkspace>())
            created = wsb->createClass(className.toStdString(), "GEOMETRY", kind, fields.get());
    } catch (const kv::com::ComError&) {
        return {};
    }
    return kv::com::query<IFeatureClass>(created);
}

namespace {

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
    static ComPtr<IStyleGallery> gallery;
    if (!gallery) {
        gallery = kv::com::make<kv::engine::StyleGallery>();
        gallery->open("");
    }
    return searchGallery(gallery.get(), className.toStdString(), itemName.toStdString());
}
