#include "engine/data/Workspace.h"

#include <algorithm>
#include <filesystem>
#include <ogrsf_frmts.h>
#include <strings.h>

#include "engine/data/GdalSupport.h"
#include "engine/data/KvgFeatureClass.h"
#include "engine/data/OgrFeatureClass.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

GDALDataset* openDataset(const std::string& path, bool update)
{
    ensureGdal();
    CPLErrorReset();
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpenEx(
        path.c_str(), GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY), nullptr, nullptr, nullptr));
    // A database without any class yet opens only for writing.
    if (!ds && !update)
        ds = static_cast<GDALDataset*>(
            GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr));
    return ds;
}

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
    try {
        return kv::com::make<DBWorkspace>(path).query<IUnknown>();
    } catch (const ComError&) {
        return {};
    }
}

DBWorkspace::DBWorkspace(const std::string& path) : path_(path)
{
    std::error_code ec;
    folder_ = fs::is_directory(path, ec) && fileExtension(path) != ".gdb";
    if (folder_) return;
    if (!fs::exists(path, ec)) throw ComError(STG_E_FILENOTFOUND, IDBWorkspace::iid, path + " does not exist");
    GDALDataset* ds = openDataset(path, false);
    if (!ds) throw ComError(E_FAIL, IDBWorkspace::iid, lastGdalError(path + " is not a workspace"));
    GDALClose(ds);
}

DBWorkspace::~DBWorkspace() = default;

std::vector<std::string> DBWorkspace::names()
{
    std::vector<std::string> out;
    if (folder_) {
        std::error_code ec;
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
        std::sort(out.begin(), out.end());
        return out;
    }
    GDALDataset* ds = openDataset(path_, false);
    if (!ds) throw ComError(E_FAIL, IDBWorkspace::iid, lastGdalError("Cannot open " + path_));
    for (int i = 0; i < ds->GetLayerCount(); ++i) out.emplace_back(ds->GetLayer(i)->GetName());
    GDALClose(ds);
    return out;
}

ComPtr<IUnknown> DBWorkspace::openClass(const std::string& name)
{
    try {
        if (folder_) {
            const fs::path p = fs::path(path_) / name;
            std::error_code ec;
            if (!fs::exists(p, ec)) return {};
            return openFeatureClass(p.string()).query<IUnknown>();
        }
        GDALDataset* ds = openDataset(path_, false);
        if (!ds) return {};
        OGRLayer* layer = ds->GetLayerByName(name.c_str());
        if (!layer) {
            GDALClose(ds);
            return {};
        }
        auto c = kv::com::make<OgrFeatureClass>();
        c->adopt(ds, layer, path_, false);
        return c.query<IUnknown>();
    } catch (const ComError&) {
        return {};
    }
}

ComPtr<IFields> DBWorkspace::fieldsOf(const std::string& name)
{
    auto c = openClass(name);
    if (auto fc = c.query<IFeatureClass>()) return fc->fields();
    if (auto t = c.query<ITable>()) return t->tableFields();
    return {};
}

int32_t DBWorkspace::kindOf(const std::string& name)
{
    auto c = openClass(name);
    if (auto fc = c.query<IFeatureClass>()) return fc->geometryKind();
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
        const int32_t code = kind == 1 ? 1 : (kind == 2 ? 5 : 7);
        if (fileExtension(p) == ".shp") {
            auto c = kv::com::make<ShapefileFeatureClass>();
            if (!c->create(p, fields, 0, kind == 1 ? 1 : (kind == 2 ? 3 : 5), sr)) return {};
            return c.query<IUnknown>();
        }
        auto c = kv::com::make<KvgFeatureClass>();
        if (!c->create(fileExtension(p).empty() ? p + ".kvg" : p, fields, 0, code, sr)) return {};
        return c.query<IUnknown>();
    }
    GDALDataset* ds = openDataset(path_, true);
    if (!ds) throw ComError(E_ACCESSDENIED, IDBWorkspace4::iid, lastGdalError(path_ + " cannot be written"));
    CPLStringList opts;
    if (!geometryField.empty() && kind != 0) opts.SetNameValue("GEOMETRY_NAME", geometryField.c_str());
    OGRSpatialReference* srs = nullptr;
    if (sr)
        if (const OGRSpatialReference* o = ogrSpatialReference(sr)) srs = o->Clone();
    OGRLayer* layer = ds->CreateLayer(name.c_str(), srs, ogrTypeForKind(kind), opts.List());
    if (srs) srs->Release();
    if (!layer) {
        const std::string msg = lastGdalError("Cannot create " + name + " in " + path_);
        GDALClose(ds);
        throw ComError(E_FAIL, IDBWorkspace4::iid, msg);
    }
    const int32_t n = fields ? fields->count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        OGRFieldDefn fd("", OFTString);
        if (ogrFieldFromEngine(fields->field(i).get(), fd) && layer->CreateField(&fd, TRUE) != OGRERR_NONE) {
            GDALClose(ds);
            throw ComError(E_FAIL, IDBWorkspace4::iid, lastGdalError(std::string("Cannot create the field ") + fd.GetNameRef()));
        }
    }
    auto c = kv::com::make<OgrFeatureClass>();
    c->adopt(ds, layer, path_, true);
    return c.query<IUnknown>();
}

void DBWorkspace::deleteTable(const std::string& name)
{
    if (folder_) {
        const fs::path p = fs::path(path_) / name;
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        if (fileExtension(p.string()) == ".shp" && drv && drv->Delete(p.string().c_str()) == CE_None) return;
        std::error_code ec;
        for (const char* ext : {".kvg", ".dbf", ".prj", ".cpg"}) {
            fs::path q = p;
            fs::remove(q.replace_extension(ext), ec);
        }
        return;
    }
    GDALDataset* ds = openDataset(path_, true);
    if (!ds) throw ComError(E_ACCESSDENIED, IDBWorkspace::iid, lastGdalError(path_ + " cannot be written"));
    for (int i = 0; i < ds->GetLayerCount(); ++i)
        if (strcasecmp(ds->GetLayer(i)->GetName(), name.c_str()) == 0) {
            const OGRErr err = ds->DeleteLayer(i);
            GDALClose(ds);
            if (err != OGRERR_NONE) throw ComError(E_FAIL, IDBWorkspace::iid, "Cannot delete " + name);
            return;
        }
    GDALClose(ds);
}

ComPtr<IFeatureClass> openFeatureClass(const std::string& path, const std::string& layerName)
{
    if (fileExtension(path) == ".kvg") {
        auto c = kv::com::make<KvgFeatureClass>();
        c->openPath(path);
        return c;
    }
    return openOgrClass(path, layerName);
}

}  // namespace kv::engine
