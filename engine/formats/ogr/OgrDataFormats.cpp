// The vector formats read and written through OGR: shapefiles, dBase tables,
// CSV and delimited text, GeoPackage, GeoJSON, SpatiaLite, spreadsheets,
// and whatever else GDAL reads as vector data.
#include <filesystem>
#include <ogrsf_frmts.h>

#include "engine/formats/BuiltInFormats.h"
#include "engine/data/CodePages.h"
#include "engine/formats/DataFormats.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/gdal/SqliteJournal.h"
#include "engine/data/NotesForUser.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/formats/ogr/OgrLayerCreation.h"
#include "engine/saving/SaveRecovery.h"
#include "engine/data/ShapeCodes.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

struct OgrFormatInfo {
    const char* id;
    std::string name;
    // The GDAL driver that writes new files; none for formats only read.
    const char* driver = nullptr;
    std::vector<std::string> endings;
    std::vector<std::string> patterns;
    bool manyClasses = false;
    bool generic = false;
    // Whether its files are classes in a folder listing.
    bool listed = true;
    OgrFileCheck check = OgrFileCheck::None;
    // Options of a new file, and of a new class that has geometry.
    std::vector<std::string> fileOptions;
    std::vector<std::string> geometryOptions;
    bool tablesOnly = false;
    // Its attribute file is written in the code page a new class asks for.
    bool codePages = false;
    // Put before the path when GDAL is asked to open it.
    std::string openPrefix;
    // Endings of files the driver writes beside the file (after its base name).
    std::vector<std::string> sideEndings;
    // Endings of the files of data that has none of the entry's endings
    // (what GDAL reads with no entry of its own) and that a save through a
    // copy replaces together.
    std::vector<std::string> copiedSetEndings;
};

OGRwkbGeometryType ogrTypeOf(const NewClass& spec)
{
    OGRwkbGeometryType t;
    switch (spec.kind) {
    case kGeometryNone: return wkbNone;
    case kGeometryPoint: t = spec.multipoint ? wkbMultiPoint : wkbPoint; break;
    case kGeometryLine: t = wkbMultiLineString; break;
    case kGeometryPolygon: t = wkbMultiPolygon; break;
    default: return wkbUnknown;
    }
    return spec.withZ ? OGR_GT_SetZ(t) : t;
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// Opens path for reading, or for writing when that is the only way (a
// database without any class yet opens only for writing).
GdalDatasetPtr openForListing(const std::string& path)
{
    // A write cut short that cannot be undone here is told as such, not as
    // whatever the open for writing would then say.
    if (std::string why; !settleSqliteJournal(path, &why)) {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s", why.c_str());
        return {};
    }
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    if (!ds) ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    return ds;
}

class OgrDataFormat : public DataFormat {
public:
    explicit OgrDataFormat(OgrFormatInfo info) : info_(std::move(info)) {}

    const char* id() const override { return info_.id; }
    std::string displayName() const override { return info_.name; }
    std::vector<std::string> endings() const override { return info_.endings; }
    std::vector<std::string> dialogPatterns() const override
    {
        return info_.patterns.empty() ? DataFormat::dialogPatterns() : info_.patterns;
    }
    bool holdsManyClasses() const override { return info_.manyClasses; }
    std::vector<std::string> setEndings(const std::string& path) const override
    {
        std::vector<std::string> out = DataFormat::setEndings(path);
        if (!out.empty()) out.insert(out.end(), info_.sideEndings.begin(), info_.sideEndings.end());
        return out;
    }
    std::vector<std::string> savedSetEndings() const override
    {
        std::vector<std::string> out = DataFormat::savedSetEndings();
        out.insert(out.end(), info_.copiedSetEndings.begin(), info_.copiedSetEndings.end());
        return out;
    }
    bool isGeneric() const override { return info_.generic; }
    // What GDAL writes it can also update; generic data only where the
    // driver that reads it says so when the class opens.
    bool updatable() const override { return info_.driver != nullptr || info_.generic; }
    bool updatableBy(const std::string& driver) const override
    {
        return updatable() && gdalDriverUpdates(driver.c_str());
    }
    bool listedInFolder(const std::string& path) const override
    {
        return info_.listed && DataFormat::listedInFolder(path);
    }

    bool identify(const std::string& path) const override
    {
        if (!info_.generic) return hasEnding(path);
        ensureGdal();
        return GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr) != nullptr;
    }

    ComPtr<IUnknown> open(const std::string& path, const std::string& name) const override
    {
        auto c = newClassObject();
        c->openPath(path, name, info_.openPrefix.empty() ? std::string() : info_.openPrefix + path);
        return c.query<IUnknown>();
    }

    std::vector<std::string> classNames(const std::string& path) const override
    {
        GdalDatasetPtr ds = openForListing(info_.openPrefix + path);
        if (!ds) throw ComError(E_FAIL, IFeatureClass::iid, lastGdalError("Cannot open " + path));
        std::vector<std::string> out;
        for (int i = 0; i < ds->GetLayerCount(); ++i) out.emplace_back(ds->GetLayer(i)->GetName());
        return out;
    }

    ComPtr<IFeatureClass> create(const NewClass& spec) const override
    {
        if (info_.tablesOnly && spec.kind != kGeometryNone)
            throw ComError(E_INVALIDARG, IFeatureClass::iid, displayName() + " hold tables only: " + spec.path);
        const OGRwkbGeometryType type = ogrTypeOf(spec);
        if (type == wkbUnknown)
            throw ComError(E_INVALIDARG, IFeatureClass::iid, "Unknown geometry kind " + std::to_string(spec.kind));
        GdalDatasetPtr ds;
        std::string name = spec.name;
        // A file of one class is made in a staging folder beside an older
        // file of that name and takes its place whole when flushed.
        std::unique_ptr<FileSetSwap> swap;
        std::string where = spec.path;
        if (info_.manyClasses && exists(spec.path)) {
            if (name.empty()) throw ComError(E_INVALIDARG, IFeatureClass::iid, "A class needs a name");
            ds = openGdalDataset(spec.path, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
            if (!ds) throw ComError(E_ACCESSDENIED, IFeatureClass::iid, lastGdalError(spec.path + " cannot be written"));
        } else {
            if (!info_.driver) return DataFormat::create(spec);
            if (info_.manyClasses && name.empty())
                throw ComError(E_INVALIDARG, IFeatureClass::iid, "A class needs a name");
            if (!info_.manyClasses) {
                name = fs::path(spec.path).stem().string();
                settleBeforeOpen(spec.path, dataFormats());
                swap = std::make_unique<FileSetSwap>(spec.path);
                where = swap->staged(fs::path(spec.path).filename().string());
            }
            const CPLStringList fileOptions = optionList(info_.fileOptions);
            ds = createVectorDataset(info_.driver, where, dataFormats(), fileOptions.List());
            if (!ds) throw ComError(STG_E_WRITEFAULT, IFeatureClass::iid, lastGdalError(spec.path + " cannot be made"));
        }
        const bool inTransaction = spec.wholeOrAbsent && ds->TestCapability(ODsCTransactions);
        if (inTransaction && ds->StartTransaction(FALSE) != OGRERR_NONE)
            throw ComError(STG_E_WRITEFAULT, IFeatureClass::iid, lastGdalError(spec.path + " cannot be written"));
        CPLStringList options;
        if (type != wkbNone) {
            options = optionList(info_.geometryOptions);
            if (info_.manyClasses && !spec.geometryField.empty())
                options.SetNameValue("GEOMETRY_NAME", spec.geometryField.c_str());
        }
        if (info_.codePages && spec.codePage != 0) {
            const std::string encoding = encodingForCodePage(spec.codePage < 0 ? systemAnsiCodePage() : spec.codePage);
            if (!encoding.empty()) options.SetNameValue("ENCODING", encoding.c_str());
        }
        OGRLayer* layer = nullptr;
        try {
            layer = createOgrLayer(*ds, name, type, spec.sr, spec.fields, options.List(), IFeatureClass::iid);
        } catch (const ComError&) {
            if (inTransaction) ds->RollbackTransaction();
            throw;
        }
        auto c = newClassObject();
        c->adopt(std::move(ds), layer, where, true);
        if (swap) c->replaceWhenFlushed(spec.path, std::move(swap));
        if (inTransaction) c->commitWhenFlushed();
        return c.query<IFeatureClass>();
    }

    void remove(const std::string& path, const std::string& name) const override
    {
        ensureGdal();
        if (info_.manyClasses && !name.empty()) {
            GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
            if (!ds) throw ComError(E_ACCESSDENIED, IFeatureClass::iid, lastGdalError(path + " cannot be written"));
            for (int i = 0; i < ds->GetLayerCount(); ++i)
                if (kv::com::asciiEqualsNoCase(ds->GetLayer(i)->GetName(), name)) {
                    if (ds->DeleteLayer(i) != OGRERR_NONE)
                        throw ComError(E_FAIL, IFeatureClass::iid, lastGdalError("Cannot delete " + name));
                    return;
                }
            return;
        }
        GDALDriver* drv = info_.driver ? kv::engine::gdalDriverNamed(info_.driver)
                                       : GDALDriver::FromHandle(GDALIdentifyDriver(path.c_str(), nullptr));
        refuseWhileSaved(path, dataFormats());
        CPLErrorReset();
        if (!drv || drv->Delete(path.c_str()) != CE_None)
            throw ComError(STG_E_ACCESSDENIED, IFeatureClass::iid, lastGdalError(path + " cannot be deleted"));
        // Gone: a save of it that was cut short has nothing left to finish.
        discardInterruptedSaves(path, dataFormats());
    }

protected:
    virtual ComPtr<OgrFeatureClass> newClassObject() const
    {
        return kv::com::make<OgrFeatureClass>(info_.check);
    }

    static CPLStringList optionList(const std::vector<std::string>& items)
    {
        CPLStringList out;
        for (const std::string& s : items) out.AddString(s.c_str());
        return out;
    }

    OgrFormatInfo info_;
};

class ShapefileFormat : public OgrDataFormat {
public:
    ShapefileFormat()
        : OgrDataFormat({.id = "shapefile",
                         .name = "Shapefiles",
                         .driver = "ESRI Shapefile",
                         .endings = {".shp"},
                         .check = OgrFileCheck::ShapefileSet})
    {
    }
    bool sharesAttributeFile() const override { return true; }
    bool isToolOutput() const override { return true; }
    std::vector<std::string> setEndings(const std::string&) const override
    {
        return {"shp", "shx", "dbf", "prj", "cpg", "qix", "sbn", "sbx", "qpj", "shp.xml"};
    }
    // The attribute and spatial indexes other programs keep beside a
    // shapefile: a new set has none, but a save through a copy of an old
    // one may carry them.
    std::vector<std::string> savedSetEndings() const override
    {
        std::vector<std::string> out = OgrDataFormat::savedSetEndings();
        for (const char* index : {"atx", "ain", "aih", "fbn", "fbx", "ixs", "mxs"}) out.emplace_back(index);
        return out;
    }

    ComPtr<IFeatureClass> create(const NewClass& spec) const override
    {
        const int32_t code =
            spec.shapefileCode ? spec.shapefileCode : shapecode::shapefileOfKind(spec.kind, spec.multipoint, spec.withZ);
        auto c = kv::com::make<ShapefileFeatureClass>();
        c->createShapefile(spec.path, spec.fields, spec.codePage, code, spec.sr);
        return c.query<IFeatureClass>();
    }

protected:
    ComPtr<OgrFeatureClass> newClassObject() const override { return kv::com::make<ShapefileFeatureClass>(); }
};

class DbaseFormat : public OgrDataFormat {
public:
    DbaseFormat()
        : OgrDataFormat({.id = "dbase",
                         .name = "dBase tables",
                         .driver = "ESRI Shapefile",
                         .endings = {".dbf"},
                         .check = OgrFileCheck::DbaseFile,
                         .tablesOnly = true,
                         .codePages = true,
                         // The code page of a table written in one is named beside it.
                         .sideEndings = {"cpg"}})
    {
    }

    // The attribute file of a shapefile or KVG file is no class of its own.
    bool listedInFolder(const std::string& path) const override
    {
        for (const std::string& other : dataFormats().attributeSharers(path))
            if (exists(other)) return false;
        return true;
    }
};

class GeoJsonFormat : public OgrDataFormat {
public:
    GeoJsonFormat()
        : OgrDataFormat({.id = "geojson", .name = "GeoJSON", .driver = "GeoJSON", .endings = {".geojson", ".json"}})
    {
    }

    // Any JSON file may end in .json: only GeoJSON content is claimed.
    bool identify(const std::string& path) const override
    {
        const std::string ending = endingOf(path);
        if (ending.empty()) return false;
        if (fileExtension(ending) == endings().front()) return true;
        ensureGdal();
        const char* const only[] = {"GeoJSON", nullptr};
        return GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, only, nullptr) != nullptr;
    }
    bool listedInFolder(const std::string& path) const override { return identify(path); }
};

}  // namespace

bool driverReadsWholeFile(const std::string& driver)
{
    for (const char* whole : {"GeoJSON", "GeoJSONSeq", "ESRIJSON", "TopoJSON", "KML", "LIBKML", "GML", "GPX", "CSV"})
        if (kv::com::asciiEqualsNoCase(driver, whole)) return true;
    return false;
}

std::unique_ptr<DataFormat> makeShapefileFormat() { return std::make_unique<ShapefileFormat>(); }

std::unique_ptr<DataFormat> makeDbaseFormat() { return std::make_unique<DbaseFormat>(); }

std::unique_ptr<DataFormat> makeCsvFormat()
{
    return std::make_unique<OgrDataFormat>(OgrFormatInfo{.id = "csv",
                                                         .name = "Comma-separated values",
                                                         .driver = "CSV",
                                                         .endings = {".csv"},
                                                         .fileOptions = {},
                                                         .geometryOptions = {"GEOMETRY=AS_WKT", "CREATE_CSVT=YES"},
                                                         .sideEndings = {"csvt"}});
}

std::unique_ptr<DataFormat> makeDelimitedTextFormat()
{
    return std::make_unique<OgrDataFormat>(
        OgrFormatInfo{.id = "text", .name = "Delimited text", .endings = {".txt"}, .listed = false, .openPrefix = "CSV:"});
}

std::unique_ptr<DataFormat> makeGeoPackageFormat()
{
    return std::make_unique<OgrDataFormat>(
        OgrFormatInfo{.id = "gpkg", .name = "GeoPackage", .driver = "GPKG", .endings = {".gpkg"}, .manyClasses = true});
}

std::unique_ptr<DataFormat> makeGeoJsonFormat() { return std::make_unique<GeoJsonFormat>(); }

std::unique_ptr<DataFormat> makeSpatiaLiteFormat()
{
    return std::make_unique<OgrDataFormat>(OgrFormatInfo{.id = "spatialite",
                                                         .name = "SpatiaLite",
                                                         .driver = "SQLite",
                                                         .endings = {".sqlite"},
                                                         .manyClasses = true,
                                                         .fileOptions = {"SPATIALITE=YES"}});
}

std::unique_ptr<DataFormat> makeSpreadsheetFormat()
{
    return std::make_unique<OgrDataFormat>(OgrFormatInfo{
        .id = "spreadsheet", .name = "Spreadsheets", .endings = {".xlsx", ".xls", ".ods"}, .manyClasses = true, .listed = false});
}

std::unique_ptr<DataFormat> makeOtherVectorFormat()
{
    return std::make_unique<OgrDataFormat>(OgrFormatInfo{.id = "gdal-vector",
                                                         .name = "Other vector data",
                                                         .patterns = {"*.kml", "*.gml", "*.tab", "*.mif"},
                                                         .manyClasses = true,
                                                         .generic = true,
                                                         // MapInfo tables with their data, objects and
                                                         // indexes, GML with its schemas, KML, GPX and
                                                         // GeoJSON sequences.
                                                         .copiedSetEndings = {"tab", "dat", "map", "id", "ind", "mif", "mid",
                                                                              "gml", "gfs", "xsd", "kml", "gpx", "geojsonl"}});
}

}  // namespace kv::engine
