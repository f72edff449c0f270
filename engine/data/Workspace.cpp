/*
 * Serves one path as a set of named classes, in a mode fixed at construction: a directory whose
 * files are the classes, or a data set that GDAL opens and whose layers are the classes. The
 * workspace keeps no data set open between calls; a method that needs one opens it afresh and
 * either drops it on return or hands it over to the class it returns. Field and geometry queries
 * go through openClass, so they see what a caller opening the class would see. Opening a class
 * reports failure as null, while creating and deleting throw when a database cannot be opened for
 * writing.
 */
#include "engine/data/Workspace.h"

#include <algorithm>
#include <filesystem>
#include <ogrsf_frmts.h>
#include <strings.h>

#include "engine/data/GdalSupport.h"
#include "engine/data/KvgFeatureClass.h"
#include "engine/data/OgrFeatureClass.h"
#include "engine/data/OgrLayerCreation.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

// Returns null on failure, for the caller to turn into an error or an empty result. A read-only
// request may come back with a data set opened for writing.
GdalDatasetPtr openDataset(const std::string& path, bool update)
{
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY));
    // A database without any class yet opens only for writing.
    if (!ds && !update) ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    return ds;
}

// Lines and polygons get the multi types, so that features of several parts fit the layer; a kind
// outside 0 to 3 leaves the layer open to any geometry.
OGRwkbGeometryType ogrTypeForKind(int32_t kind)
{
    switch (kind) {
    case 1: return wkbPoint;
    case 2: return wkbMultiLineString;
    case 3: return wkbMultiPolygon;
    case 0: return wkbNone;
    default: return wkbUnknown;
    }
}

}  // namespace

ComPtr<IUnknown> WorkspaceFactory::openWorkspace(const std::string& path)
{
    // A ComError from the constructor, such as for a missing path, becomes a null pointer and its
    // reason is not passed on; other exceptions go through.
    try {
        return kv::com::make<DBWorkspace>(path).query<IUnknown>();
    } catch (const ComError&) {
        return {};
    }
}

DBWorkspace::DBWorkspace(const std::string& path) : path_(path)
{
    std::error_code ec;
    // A file geodatabase is a directory too, but GDAL reads it as one data set: data/ is listed
    // file by file, data/city.gdb is opened for its layers.
    folder_ = fs::is_directory(path, ec) && fileExtension(path) != ".gdb";
    if (folder_) return;
    if (!fs::exists(path, ec)) throw ComError(STG_E_FILENOTFOUND, IDBWorkspace::iid, path + " does not exist");
    // A trial opening, closed again at once: it makes a bad file fail here and not at the first
    // use of the workspace.
    if (!openDataset(path, false)) throw ComError(E_FAIL, IDBWorkspace::iid, lastGdalError(path + " is not a workspace"));
}

DBWorkspace::~DBWorkspace() = default;

std::vector<std::string> DBWorkspace::names()
{
    std::vector<std::string> out;
    if (folder_) {
        std::error_code ec;
        // With ec given, a folder that cannot be opened yields an empty list instead of an
        // exception.
        for (const auto& e : fs::directory_iterator(path_, ec)) {
            const std::string p = e.path().string();
            const std::string ext = fileExtension(p);
            if (e.is_directory() && ext == ".gdb") out.push_back(e.path().filename().string());
            else if (e.is_regular_file() && (ext == ".shp" || ext == ".kvg" || ext == ".gpkg" || ext == ".sqlite" ||
                                             ext == ".geojson" || ext == ".csv"))
                out.push_back(e.path().filename().string());
            else if (e.is_regular_file() && ext == ".dbf") {
                // A dBase file beside a shapefile or KVG file is not a table of its own.
                fs::path shp = e.path(), kvg = e.path();
                shp.replace_extension(".shp");
                kvg.replace_extension(".kvg");
                if (!fs::exists(shp) && !fs::exists(kvg)) out.push_back(e.path().filename().string());
            }
        }
        // Directory order is unspecified, so sorting makes the list repeatable; layers of a
        // database keep the order of the data set.
        std::sort(out.begin(), out.end());
        return out;
    }
    GdalDatasetPtr ds = openDataset(path_, false);
    if (!ds) throw ComError(E_FAIL, IDBWorkspace::iid, lastGdalError("Cannot open " + path_));
    for (int i = 0; i < ds->GetLayerCount(); ++i) out.emplace_back(ds->GetLayer(i)->GetName());
    return out;
}

ComPtr<IUnknown> DBWorkspace::openClass(const std::string& name)
{
    try {
        if (folder_) {
            // The name is a file name with its ending, as names() returns it.
            const fs::path p = fs::path(path_) / name;
            std::error_code ec;
            if (!fs::exists(p, ec)) return {};
            return openFeatureClass(p.string()).query<IUnknown>();
        }
        GdalDatasetPtr ds = openDataset(path_, false);
        OGRLayer* layer = ds ? ds->GetLayerByName(name.c_str()) : nullptr;
        if (!layer) return {};
        auto c = kv::com::make<OgrFeatureClass>();
        // The layer belongs to its data set, so the class takes over both; if ds were closed on
        // return, the layer pointer would dangle.
        c->adopt(std::move(ds), layer, path_, false);
        return c.query<IUnknown>();
    } catch (const ComError&) {
        return {};
    }
}

ComPtr<IFields> DBWorkspace::fieldsOf(const std::string& name)
{
    auto c = openClass(name);
    // The feature class interface is tried first; ITable serves a class that offers only the table
    // side.
    if (auto fc = c.query<IFeatureClass>()) return fc->fields();
    if (auto t = c.query<ITable>()) return t->tableFields();
    return {};
}

int32_t DBWorkspace::kindOf(const std::string& name)
{
    auto c = openClass(name);
    if (auto fc = c.query<IFeatureClass>()) return fc->geometryKind();
    // Matches ogrTypeForKind, where 0 means no geometry.
    return 0;
}

ComPtr<IUnknown> DBWorkspace::createClass(const std::string& name, const std::string& geometryField, int32_t kind,
                                          IFields* fields)
{
    return createClassWithReference(name, geometryField, kind, fields, nullptr);
}

ComPtr<IUnknown> DBWorkspace::createClassWithReference(const std::string& name, const std::string& geometryField,
                                                       int32_t kind, IFields* fields, ISpatialReference* sr)
{
    if (name.empty()) throw ComError(E_INVALIDARG, IDBWorkspace4::iid, "A class needs a name");
    if (folder_) {
        // In a folder a class is a file; the ending chooses the format.
        const std::string p = (fs::path(path_) / name).string();
        // Only the KVG branch uses this code; shapefiles number their types differently. Kind 2
        // becomes 5 here but 3 for a shapefile, and kind 3 becomes 7 here but 5 there.
        const int32_t code = kind == 1 ? 1 : (kind == 2 ? 5 : 7);
        if (fileExtension(p) == ".shp") {
            auto c = kv::com::make<ShapefileFeatureClass>();
            if (!c->create(p, fields, 0, kind == 1 ? 1 : (kind == 2 ? 3 : 5), sr)) return {};
            return c.query<IUnknown>();
        }
        auto c = kv::com::make<KvgFeatureClass>();
        // A name without an ending gets one: "roads" is created as roads.kvg.
        if (!c->create(fileExtension(p).empty() ? p + ".kvg" : p, fields, 0, code, sr)) return {};
        return c.query<IUnknown>();
    }
    GdalDatasetPtr ds = openDataset(path_, true);
    if (!ds) throw ComError(E_ACCESSDENIED, IDBWorkspace4::iid, lastGdalError(path_ + " cannot be written"));
    CPLStringList opts;
    // GEOMETRY_NAME names the geometry column of the new layer, so it is left out for a table
    // without geometry.
    if (!geometryField.empty() && kind != kGeometryNone) opts.SetNameValue("GEOMETRY_NAME", geometryField.c_str());
    OGRLayer* layer = createOgrLayer(*ds, name, ogrTypeForKind(kind), sr, fields, opts.List(), IDBWorkspace4::iid);
    auto c = kv::com::make<OgrFeatureClass>();
    c->adopt(std::move(ds), layer, path_, true);
    return c.query<IUnknown>();
}

void DBWorkspace::deleteTable(const std::string& name)
{
    if (folder_) {
        const fs::path p = fs::path(path_) / name;
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        // The driver's Delete also removes the files that belong to the shapefile, so nothing
        // remains to be done once it succeeds.
        if (fileExtension(p.string()) == ".shp" && drv && drv->Delete(p.string().c_str()) == CE_None) return;
        std::error_code ec;
        for (const char* ext : {".kvg", ".dbf", ".prj", ".cpg"}) {
            fs::path q = p;
            // q is a fresh copy of p on each pass, because replace_extension changes the path in
            // place. A file that does not exist is no error for fs::remove.
            fs::remove(q.replace_extension(ext), ec);
        }
        return;
    }
    GdalDatasetPtr ds = openDataset(path_, true);
    if (!ds) throw ComError(E_ACCESSDENIED, IDBWorkspace::iid, lastGdalError(path_ + " cannot be written"));
    // DeleteLayer takes an index, hence the search by name, which ignores ASCII case. The loop
    // ends at the first match, since deleting shifts the indexes of the layers after it.
    for (int i = 0; i < ds->GetLayerCount(); ++i)
        if (strcasecmp(ds->GetLayer(i)->GetName(), name.c_str()) == 0) {
            if (ds->DeleteLayer(i) != OGRERR_NONE) throw ComError(E_FAIL, IDBWorkspace::iid, "Cannot delete " + name);
            return;
        }
}

ComPtr<IFeatureClass> openFeatureClass(const std::string& path, const std::string& layerName)
{
    // layerName plays no part for a .kvg file; it matters only to the GDAL route.
    if (fileExtension(path) == ".kvg") {
        auto c = kv::com::make<KvgFeatureClass>();
        c->openPath(path);
        return c;
    }
    return openOgrClass(path, layerName);
}

}  // namespace kv::engine
