/*
 * Opens or creates a file geodatabase through GDAL's OpenFileGDB driver, and lists, describes,
 * makes and deletes what it holds. One GDAL dataset is kept for the object's life or until a
 * reopen, and the table handles work on its layers, so a layer pointer is valid only as long as
 * that dataset. Catalogue questions go to a second, read-only handle made for the call, after this
 * handle's unwritten changes are flushed. The open handles and the reading state of each layer are
 * tracked by layer pointer, which is why a reopen must carry both over to the new layers. Opening
 * a table normally also checks its files and hands the table what was found.
 */
#include "filegdb/api/Geodatabase.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <sys/stat.h>

#include <cstdio>

#include "engine/geometry/GdalErrorScope.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/GdbTableFiles.h"
#include "filegdb/api/GdbWriteLock.h"
#include "platform/com/AsciiChars.h"
#include "filegdb/api/ShownTablePath.h"

namespace kv::filegdb {

using kv::com::asciiEqualsNoCase;
using kv::engine::GdalDatasetPtr;
using kv::engine::GdalErrorScope;

namespace {

// GDAL's messages of a failed call become our result texts, never stderr:
// each operation begins with no message of an earlier one left to report.
constexpr GdalErrorScope::LastError kFromClean = GdalErrorScope::LastError::Clear;

GDALDriver* fileGdbDriver() { return kv::engine::gdalDriverNamed("OpenFileGDB"); }

// Follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// gives false.
bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A coordinate system is reference counted by GDAL: ours goes with Release.
struct SrsRelease {
    void operator()(OGRSpatialReference* srs) const { srs->Release(); }
};
using SrsPtr = std::unique_ptr<OGRSpatialReference, SrsRelease>;

// Null has two meanings: no coordinate system was asked for, or the one asked for could not be
// read. Callers tell them apart with sr.empty().
SrsPtr makeSrs(const GdbSpatialReference& sr)
{
    if (sr.empty()) return nullptr;
    SrsPtr srs(new OGRSpatialReference);
    // Keeps x before y (longitude before latitude) even where the authority defines the axes the
    // other way round.
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const bool ok = sr.id > 0 ? srs->importFromEPSG(sr.id) == OGRERR_NONE
                              : srs->SetFromUserInput(sr.wkt.c_str()) == OGRERR_NONE;
    // An identifier GDAL does not know is no failure yet when the definition also carries text:
    // the text is tried before giving up.
    if (!ok && sr.id > 0 && !sr.wkt.empty() && srs->SetFromUserInput(sr.wkt.c_str()) == OGRERR_NONE) return srs;
    if (!ok) return nullptr;
    return srs;
}

// "\a\b" -> {"a", "b"}; the leading backslash is optional.
std::vector<std::string> splitPath(const std::string& path)
{
    // Empty parts are dropped, so "\\a//b\" also gives {"a", "b"}, and "\" alone gives an empty
    // list, which callers take as the root.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Item types of the catalogue table GDB_Items.
constexpr const char* kFeatureDatasetItem = "{74737149-DCB5-4257-8904-B9724E32A530}";
constexpr const char* kFeatureClassItem = "{70737809-852C-4A03-9E22-2CECEA5B9BFA}";
constexpr const char* kTableItem = "{CD06BC3B-789D-4C51-AAFA-A467912B8965}";
constexpr const char* kCodedValueDomainItem = "{8C368B12-A12E-4C7E-9638-C9C64E69E98F}";
constexpr const char* kRangeDomainItem = "{C29DA988-8C3E-45F7-8B5C-18E51EE7BEB4}";

// Null for a type that needs no COLUMN_TYPES entry when the layer is created. The three named here
// are strings to the driver, so without the entry their real column type would be lost.
const char* columnType(GdbFieldType t)
{
    switch (t) {
    case GdbFieldType::Guid: return "esriFieldTypeGUID";
    case GdbFieldType::GlobalId: return "esriFieldTypeGlobalID";
    case GdbFieldType::Xml: return "esriFieldTypeXML";
    default: return nullptr;
    }
}

// A read-only handle of the folder that lists the system tables too (the
// catalogue, the items), after what `own` changed reached them.
GdalDatasetPtr openSystemTables(GDALDataset* own, const std::string& folder)
{
    // The second handle sees only what is in the files, so a table just made here would be missing
    // from its catalogue without this flush.
    own->FlushCache(false);
    const char* drivers[] = {"OpenFileGDB", nullptr};
    const char* options[] = {"LIST_ALL_TABLES=YES", nullptr};
    // May be null when the folder cannot be opened, so callers test it. Layers taken from the
    // result end with it.
    return GdalDatasetPtr(
        GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr));
}

}  // namespace

Geodatabase::Geodatabase(GdalDatasetPtr ds, std::string folder, bool writable)
    : ds_(std::move(ds)), folder_(std::move(folder)), writable_(writable)
{
}

// The body runs before the members are destroyed, so the dataset and its layers still exist while
// the tables are told.
Geodatabase::~Geodatabase()
{
    // Tables still open lose their layers with the dataset: they are told,
    // so that their own end touches neither.
    for (GdbTable* t : open_) t->geodatabaseClosed();
}

// Call it straight after the GDAL call that failed: a later GDAL error would replace the text.
void Geodatabase::note() { message_ = CPLGetLastErrorMsg(); }

// The layer belongs to the dataset held here and must not be kept across a reopen or a deletion of
// that layer. Null when no name matches.
OGRLayer* Geodatabase::layerNamed(const std::string& name) const
{
    // Compared in plain ASCII: the driver's look-up folds case in the
    // character locale, where 'I' and 'i' differ in Turkish.
    for (int i = 0; i < ds_->GetLayerCount(); ++i)
        if (OGRLayer* l = ds_->GetLayer(i); asciiEqualsNoCase(l->GetName(), name)) return l;
    return nullptr;
}

// The listed paths have a single part here, such as "\transport", so cutting the first character
// leaves the bare name.
bool Geodatabase::datasetNamed(const std::string& name)
{
    std::vector<std::string> existing;
    getChildDatasets("\\", "Feature Dataset", existing);
    for (const auto& e : existing)
        if (asciiEqualsNoCase(e.substr(1), name)) return true;
    return false;
}

// The handle must leave the list before the count is taken, or the count could not reach zero.
// With two handles on one layer, the first to close leaves 1 and the layer's reading state stays;
// the second leaves 0 and the state goes, so no entry outlives its last user.
void Geodatabase::tableClosed(const GdbTable* table)
{
    for (auto it = open_.begin(); it != open_.end(); ++it)
        if (*it == table) {
            open_.erase(it);
            break;
        }
    if (handlesOf(table->layer()) == 0) uses_.erase(table->layer());
}

// Counts handles of this geodatabase object only; handles elsewhere show themselves through the
// write lock.
int Geodatabase::handlesOf(const OGRLayer* layer) const
{
    int n = 0;
    for (const GdbTable* t : open_) n += t->layer() == layer ? 1 : 0;
    return n;
}

// "\transport\roads" gives "roads". The dataset part can be dropped because names are unique in a
// geodatabase. The root gives an empty string.
std::string Geodatabase::layerName(const std::string& path)
{
    const auto parts = splitPath(path);
    return parts.empty() ? std::string() : parts.back();
}

// An empty result means that the name, the catalogue or its Name column was not found, not that
// the table is damaged.
std::string Geodatabase::tableFileStem(const std::string& path)
{
    const std::string name = layerName(path);
    if (name.empty()) return {};
    const GdalErrorScope quiet(kFromClean);
    GdalDatasetPtr ds = openSystemTables(ds_.get(), folder_);
    OGRLayer* catalog = ds ? ds->GetLayerByName("GDB_SystemCatalog") : nullptr;
    if (!catalog) return {};
    const int field = catalog->GetLayerDefn()->GetFieldIndex("Name");
    if (field < 0) return {};
    // A table's files are numbered by its row in the catalogue.
    for (auto& f : *catalog)
        if (f->IsFieldSetAndNotNull(field) && asciiEqualsNoCase(f->GetFieldAsString(field), name) && f->GetFID() > 0) {
            // The row number is written as eight hexadecimal digits: row 9 gives "a00000009" and
            // row 26 gives "a0000001a". That is nine characters and the end mark, within the 16
            // bytes.
            char stem[16];
            std::snprintf(stem, sizeof stem, "a%08x", unsigned(f->GetFID()));
            return stem;
        }
    return {};
}

// Works in two passes so that a failure changes no table: first each open table must find its
// layer in the new dataset, and only then are tables, reading state and dataset switched over.
// Until the switch the old dataset stays in place and the handles keep working on it.
GdbResult Geodatabase::reopen()
{
    fileGdbDriver();
    const char* drivers[] = {"OpenFileGDB", nullptr};
    const GdalErrorScope quiet(kFromClean);
    // What this handle still holds unwritten reaches the files first.
    ds_->FlushCache(false);
    // Opened in the same mode as before. Unlike the first opening there is no falling back to
    // reading, so a writable geodatabase does not turn read-only unnoticed.
    GdalDatasetPtr ds(GDALDataset::FromHandle(
        GDALOpenEx(folder_.c_str(), GDAL_OF_VECTOR | (writable_ ? GDAL_OF_UPDATE : 0), drivers, nullptr, nullptr)));
    if (!ds) {
        note();
        return kGdbFail;
    }
    std::map<OGRLayer*, LayerUse> uses;
    for (GdbTable* t : open_) {
        OGRLayer* layer = nullptr;
        for (int i = 0; i < ds->GetLayerCount() && !layer; ++i)
            if (OGRLayer* l = ds->GetLayer(i); asciiEqualsNoCase(l->GetName(), t->layer()->GetName())) layer = l;
        // Returning here drops the new dataset; no table has been bound to it yet.
        if (!layer) return kGdbFail;
        // Starts from the old layer's entry, so two handles of one layer both go from generation 4
        // to 5, not to 6. The higher number tells readers that earlier rows may be stale. The
        // reading marks and the ignored fields are cleared because they described the old layer,
        // and the new one starts without them.
        LayerUse use = uses_[t->layer()];
        use.reading = use.filtered = false;
        use.ignored.clear();
        ++use.generation;
        uses[layer] = use;
    }
    // The table's name is still read from its old layer, so this has to come before the old
    // dataset is let go.
    for (GdbTable* t : open_)
        for (int i = 0; i < ds->GetLayerCount(); ++i)
            if (OGRLayer* l = ds->GetLayer(i); asciiEqualsNoCase(l->GetName(), t->layer()->GetName())) {
                t->rebind(l);
                break;
            }
    uses_ = std::move(uses);
    // This closes the old dataset and destroys its layers. It must stay after the rebinding, or
    // the tables would point at destroyed layers.
    ds_ = std::move(ds);
    ++epoch_;
    return kGdbOk;
}

// Anything already at the path, a plain file included, is refused, so nothing is overwritten.
GdbResult Geodatabase::create(const std::string& folder, std::unique_ptr<Geodatabase>& out)
{
    out.reset();
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return kGdbFileExists;
    GDALDriver* driver = fileGdbDriver();
    if (!driver) return kGdbNotImplemented;
    const GdalErrorScope quiet(kFromClean);
    // The dataset just made is a temporary that is closed at the end of this condition, so the new
    // geodatabase is written out before it is opened again below.
    if (!GdalDatasetPtr(driver->Create(folder.c_str(), 0, 0, 0, GDT_Unknown, nullptr))) return kGdbPathNotFound;
    return open(folder, out);
}

// On failure `out` is left null. A folder that exists but that the driver cannot open gives the
// same result as a missing one.
GdbResult Geodatabase::open(const std::string& folder, std::unique_ptr<Geodatabase>& out)
{
    out.reset();
    if (!isFolder(folder)) return kGdbFileNotFound;
    fileGdbDriver();
    const char* drivers[] = {"OpenFileGDB", nullptr};
    const GdalErrorScope quiet(kFromClean);
    // Stays true only when opening for update succeeds. The operations that create or delete test
    // it before they touch the dataset.
    bool writable = true;
    GdalDatasetPtr ds(
        GDALDataset::FromHandle(GDALOpenEx(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers, nullptr, nullptr)));
    if (!ds) {
        // A read-only folder still opens for reading.
        writable = false;
        ds.reset(GDALDataset::FromHandle(GDALOpenEx(folder.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr)));
    }
    if (!ds) return kGdbFileNotFound;
    out.reset(new Geodatabase(std::move(ds), folder, writable));
    return kGdbOk;
}

// Lists the direct children of one type. The root lists paths of one part; the parent "\transport"
// lists paths of two parts that begin with it, so "\transport\roads" is kept and "\roads" is not.
GdbResult Geodatabase::getChildDatasets(const std::string& parent, const std::string& type,
                                        std::vector<std::string>& paths)
{
    paths.clear();
    const auto parts = splitPath(parent);
    if (parts.size() > 1) return kGdbOk;  // feature datasets do not nest
    // Picks one of the constants themselves, which is why the loop below may compare `uuid` with
    // kFeatureDatasetItem by pointer.
    const char* uuid = type == "Table"             ? kTableItem
                       : type == "Feature Class"   ? kFeatureClassItem
                       : type == "Feature Dataset" ? kFeatureDatasetItem
                                                   : nullptr;
    if (!uuid) return kGdbInvalidArg;
    // The catalogue says which dataset holds what; the driver's groups are
    // built once when the folder is opened and miss what was made since.
    std::vector<std::pair<std::string, std::string>> items;
    if (const GdbResult r = readCatalogue(items); r != kGdbOk) return r;
    // Tells a dataset that does not exist from one that is merely empty, which gives kGdbOk and no
    // paths.
    if (!parts.empty()) {
        bool found = false;
        for (const auto& [path, t] : items)
            found = found || (asciiEqualsNoCase(t, kFeatureDatasetItem) && asciiEqualsNoCase(path, "\\" + parts[0]));
        if (!found) return kGdbTableNotFound;
    }
    for (const auto& [path, t] : items) {
        if (!asciiEqualsNoCase(t, uuid)) continue;
        const auto p = splitPath(path);
        if (p.size() != parts.size() + 1 || (!parts.empty() && !asciiEqualsNoCase(p[0], parts[0]))) continue;
        // A class deleted from a feature dataset can leave its catalogue row behind.
        if (uuid != kFeatureDatasetItem && !ds_->GetLayerByName(p.back().c_str())) continue;
        paths.push_back(path);
    }
    return kGdbOk;
}

// Gives the path and type of each item as copied strings, since the handle they are read from
// closes on return. An item lacking either value is left out.
GdbResult Geodatabase::readCatalogue(std::vector<std::pair<std::string, std::string>>& items)
{
    items.clear();
    const GdalErrorScope quiet(kFromClean);
    GdalDatasetPtr ds = openSystemTables(ds_.get(), folder_);
    OGRLayer* table = ds ? ds->GetLayerByName("GDB_Items") : nullptr;
    if (!table) return kGdbFail;
    const int path = table->GetLayerDefn()->GetFieldIndex("Path");
    const int type = table->GetLayerDefn()->GetFieldIndex("Type");
    if (path < 0 || type < 0) return kGdbFail;
    // Only Path and Type are needed here, so the driver is told to skip the long texts and the
    // shape, which would make each listing slower.
    const char* ignored[] = {"Definition", "Documentation", "ItemInfo", "Shape", "OGR_GEOMETRY", nullptr};
    table->SetIgnoredFields(ignored);
    for (auto& f : *table)
        if (f->IsFieldSetAndNotNull(path) && f->IsFieldSetAndNotNull(type))
            items.emplace_back(f->GetFieldAsString(path), f->GetFieldAsString(type));
    return kGdbOk;
}

// Reads the item whose `field` ("Path" or "Name") equals `value` without
// regard to case from the catalogue table GDB_Items; with `types`, only an
// item of one of those types.
GdbResult Geodatabase::readItems(const std::string& field, const std::string& value, std::string& definition,
                                 std::initializer_list<const char*> types)
{
    definition.clear();
    const GdalErrorScope quiet(kFromClean);
    GdalDatasetPtr ds = openSystemTables(ds_.get(), folder_);
    if (!ds) return kGdbFail;
    OGRLayer* items = ds->GetLayerByName("GDB_Items");
    if (!items) return kGdbFail;
    const int key = items->GetLayerDefn()->GetFieldIndex(field.c_str());
    const int def = items->GetLayerDefn()->GetFieldIndex("Definition");
    const int type = items->GetLayerDefn()->GetFieldIndex("Type");
    // The Type column is required only when the caller restricts the types.
    if (key < 0 || def < 0 || (types.size() && type < 0)) return kGdbFail;
    auto typeFits = [&](const OGRFeature& f) {
        if (types.size() == 0) return true;
        for (const char* t : types)
            if (asciiEqualsNoCase(f.GetFieldAsString(type), t)) return true;
        return false;
    };
    items->ResetReading();
    for (auto& f : *items) {
        // The first match ends the search, so where items of different types may share a name the
        // caller has to pass the types it wants.
        if (f->IsFieldSetAndNotNull(key) && asciiEqualsNoCase(f->GetFieldAsString(key), value) && typeFits(*f)) {
            // An item without a definition is still found: the result is kGdbOk with an empty
            // text.
            if (f->IsFieldSetAndNotNull(def)) definition = f->GetFieldAsString(def);
            return kGdbOk;
        }
    }
    return kGdbTableNotFound;
}

// The text given is the catalogue's own definition, unchanged. The result is kGdbTableNotFound
// when neither the path nor, for a path of one part, the name is known.
GdbResult Geodatabase::getDatasetDefinition(const std::string& path, const std::string& type, std::string& xml)
{
    (void)type;  // paths are unique across types
    const auto parts = splitPath(path);
    if (parts.empty()) return kGdbTableNotFound;
    // Rebuilt in the catalogue's form, so that "transport/roads" is looked up as
    // "\transport\roads".
    std::string normal;
    for (const auto& p : parts) normal += "\\" + p;
    const GdbResult r = readItems("Path", normal, xml);
    // A class inside a feature dataset may be named without its dataset
    // (names are unique in a geodatabase): found by its name then.
    if (r == kGdbTableNotFound && parts.size() == 1)
        return readItems("Name", parts[0], xml, {kFeatureClassItem, kTableItem});
    return r;
}

// The name must be a single part, because datasets do not nest. A coordinate system is optional,
// but one that is given and cannot be read is an error.
GdbResult Geodatabase::createFeatureDataset(const std::string& name, const GdbSpatialReference& sr)
{
    const auto parts = splitPath(name);
    if (parts.size() != 1) return kGdbDatasetInvalidName;
    if (!writable_) return kGdbWorkspaceReadOnly;
    // Tables, classes and feature datasets share one name space.
    if (datasetNamed(parts[0]) || layerNamed(parts[0])) return kGdbDatasetAlreadyExists;
    // The driver makes a feature dataset only together with a class inside it:
    // a class is made there and deleted again, which leaves the dataset empty.
    const GdalErrorScope quiet(kFromClean);
    const SrsPtr srs = makeSrs(sr);
    if (!srs && !sr.empty()) return kGdbSpatialRefInvalid;
    const std::string option = "FEATURE_DATASET=" + parts[0];
    const char* options[] = {option.c_str(), nullptr};
    const std::string temp = "kv_dataset_" + parts[0];
    OGRLayer* layer = ds_->CreateLayer(temp.c_str(), srs.get(), wkbPoint, const_cast<char**>(options));
    if (!layer) {
        note();
        return kGdbDatasetInvalidName;
    }
    // DeleteLayer takes a position, not a pointer, so the layer's place in the dataset is looked
    // up first.
    for (int i = 0; i < ds_->GetLayerCount(); ++i) {
        if (ds_->GetLayer(i) == layer) {
            if (ds_->DeleteLayer(i) != OGRERR_NONE) {
                note();
                return kGdbFail;
            }
            break;
        }
    }
    return kGdbOk;
}

// Checks names and fields before anything is created, then makes the layer with its identifier and
// geometry and adds the other fields one by one. A null `table` means the caller wants no handle;
// the new one is then closed on return.
GdbResult Geodatabase::createTable(const std::string& path, const std::vector<GdbFieldDef>& fields,
                                   std::unique_ptr<GdbTable>* table)
{
    if (table) table->reset();
    const auto parts = splitPath(path);
    if (parts.empty() || parts.size() > 2) return kGdbTableInvalidName;
    if (!writable_) return kGdbWorkspaceReadOnly;
    if (fields.empty()) return kGdbInvalidArg;
    const GdalErrorScope quiet(kFromClean);
    if (layerNamed(parts.back()) || datasetNamed(parts.back())) return kGdbTableAlreadyExists;
    const GdbFieldDef* oid = nullptr;
    const GdbFieldDef* geometry = nullptr;
    std::string columnTypes;
    for (const auto& f : fields) {
        if (f.type == GdbFieldType::OID) oid = &f;
        if (f.type == GdbFieldType::Geometry) {
            if (geometry) return code(0x80040706);  // two geometry fields
            geometry = &f;
        }
        if (f.type == GdbFieldType::Raster) return kGdbFieldInvalidType;
        // Collects the types the driver must be told, for example
        // "Key=esriFieldTypeGUID,Notes=esriFieldTypeXML". The list is complete before the layer is
        // created, since it is passed as a creation option.
        if (const char* t = columnType(f.type)) {
            if (!columnTypes.empty()) columnTypes += ",";
            columnTypes += f.name + "=" + t;
        }
    }
    OGRwkbGeometryType gtype = wkbNone;
    SrsPtr srs;
    if (geometry) {
        const auto& g = geometry->geometry;
        // Lines and polygons use the multi types because one shape may have several parts.
        switch (g.type) {
        case GdbGeometryType::Point: gtype = wkbPoint; break;
        case GdbGeometryType::Multipoint: gtype = wkbMultiPoint; break;
        case GdbGeometryType::Polyline: gtype = wkbMultiLineString; break;
        case GdbGeometryType::Polygon: gtype = wkbMultiPolygon; break;
        default: return kGdbNotImplemented;  // the driver writes no multipatches
        }
        if (g.hasZ) gtype = OGR_GT_SetZ(gtype);
        if (g.hasM) gtype = OGR_GT_SetM(gtype);
        srs = makeSrs(g.spatialReference);
        // Without this test a coordinate system that cannot be read would silently give a class
        // with none.
        if (!srs && !g.spatialReference.empty()) return kGdbSpatialRefInvalid;
    }
    CPLStringList options;
    if (parts.size() == 2) options.SetNameValue("FEATURE_DATASET", parts[0].c_str());
    // The identifier and geometry columns come into being with the layer, through these options.
    // That is why the loop over the fields below passes over both.
    if (oid) options.SetNameValue("FID", oid->name.c_str());
    if (geometry) options.SetNameValue("GEOMETRY_NAME", geometry->name.c_str());
    if (geometry && !geometry->nullable) options.SetNameValue("GEOMETRY_NULLABLE", "NO");
    if (!columnTypes.empty()) options.SetNameValue("COLUMN_TYPES", columnTypes.c_str());
    // Flattening drops Z and M from the type, so the option also reaches lines and polygons that
    // carry them.
    if (gtype == wkbMultiLineString || gtype == wkbMultiPolygon || OGR_GT_Flatten(gtype) == wkbMultiLineString ||
        OGR_GT_Flatten(gtype) == wkbMultiPolygon)
        options.SetNameValue("CREATE_MULTIPATCH", "NO");
    OGRLayer* layer = ds_->CreateLayer(parts.back().c_str(), srs.get(), gtype, options.List());
    if (!layer) {
        note();
        return kGdbTableInvalidName;
    }
    // Named as the driver made it, which may differ from the name asked for.
    auto named = parts;
    named.back() = layer->GetName();
    std::string full;
    for (const auto& p : named) full += "\\" + p;
    auto made = std::make_unique<GdbTable>(*this, layer, full);
    for (const auto& f : fields) {
        if (f.type == GdbFieldType::OID || f.type == GdbFieldType::Geometry) continue;
        const GdbResult r = made->addField(f);
        if (r != kGdbOk) {
            // The text is taken now and kept in `why`, so that nothing in the clean-up below can
            // replace the reason the caller should see.
            note();
            // A table without the fields asked for is not left behind.
            const std::string why = message_;
            // The handle ends before its layer is deleted; the other way round it would hold a
            // destroyed layer while it closes.
            made.reset();
            for (int i = 0; i < ds_->GetLayerCount(); ++i)
                if (ds_->GetLayer(i) == layer) {
                    ds_->DeleteLayer(i);
                    break;
                }
            message_ = why;
            return r;
        }
    }
    // Adding fields may have taken the table's write lock. It is given back here, so the caller
    // receives a table that other handles can still edit.
    made->freeWriteLock();
    layer->SyncToDisk();
    if (table) *table = std::move(made);
    return kGdbOk;
}

// Tables and classes are found by the last part of the path alone; `type` matters only for
// refusing feature datasets.
GdbResult Geodatabase::deleteDataset(const std::string& path, const std::string& type)
{
    if (type == "Feature Dataset") {
        message_ = "Deleting a feature dataset is not supported for file geodatabases.";
        return kGdbNotImplemented;
    }
    if (!writable_) return kGdbWorkspaceReadOnly;
    const std::string name = layerName(path);
    const GdalErrorScope quiet(kFromClean);
    for (int i = 0; i < ds_->GetLayerCount(); ++i) {
        OGRLayer* layer = ds_->GetLayer(i);
        if (asciiEqualsNoCase(layer->GetName(), name)) {
            // A table still open here would be left with a destroyed layer;
            // one another handle edits would lose that handle's changes.
            if (handlesOf(layer) > 0) {
                message_ = name + " is open; close its layers and tables first.";
                return kGdbSchemaLockConflict;
            }
            // Catches an editor that handlesOf cannot see, in another Geodatabase object or
            // another process. The lock is held across the deletion and goes when this scope is
            // left, whether the deletion worked or not.
            GdbWriteLock lock;
            if (const GdbResult r = lock.acquire(folder_, std::string("\\") + layer->GetName()); r != kGdbOk) {
                message_ = name + " is being edited.";
                return r;
            }
            if (ds_->DeleteLayer(i) != OGRERR_NONE) {
                note();
                return kGdbFail;
            }
            return kGdbOk;
        }
    }
    return kGdbTableNotFound;
}

GdbResult Geodatabase::getDomains(std::vector<std::string>& names)
{
    names = ds_->GetFieldDomainNames();
    return kGdbOk;
}

// The driver's list decides first whether the domain exists; the catalogue is read only for a name
// it knows.
GdbResult Geodatabase::getDomainDefinition(const std::string& name, std::string& xml)
{
    xml.clear();
    bool known = false;
    for (const auto& n : ds_->GetFieldDomainNames()) known = known || asciiEqualsNoCase(n, name);
    if (!known) return kGdbTableNotFound;
    // The definition as the catalogue keeps it (coded value or range domain);
    // a table may bear the same name.
    return readItems("Name", name, xml, {kCodedValueDomainItem, kRangeDomainItem});
}

// A path of one part also opens a class that lies in a feature dataset. With two parts, the class
// must be listed under that dataset, so naming the wrong dataset gives kGdbTableNotFound although
// the layer exists.
GdbResult Geodatabase::openTable(const std::string& path, std::unique_ptr<GdbTable>& table)
{
    table.reset();
    const auto parts = splitPath(path);
    if (parts.empty() || parts.size() > 2) return kGdbTableNotFound;
    OGRLayer* layer = layerNamed(parts.back());
    if (!layer) return kGdbTableNotFound;
    if (parts.size() == 2) {
        // The class must lie in the named dataset.
        std::vector<std::string> inside, more;
        getChildDatasets("\\" + parts[0], "Feature Class", inside);
        getChildDatasets("\\" + parts[0], "Table", more);
        inside.insert(inside.end(), more.begin(), more.end());
        bool found = false;
        for (const auto& p : inside) found = found || asciiEqualsNoCase(layerName(p), parts.back());
        if (!found) return kGdbTableNotFound;
    }
    std::string full;
    for (const auto& p : parts) full += "\\" + p;
    table.reset(new GdbTable(*this, layer, full));
    // The damage is set before the caller gets the handle, so no row is read or written without
    // it. With the flag set, the files are not checked.
    if (!trusted_) table->setDamaged(damageOf(full));
    return kGdbOk;
}

// Finding the stem first also flushes this handle's changes, so the file states read below include
// them. An empty reason means that no damage is reported, which is also the answer when the stem
// or one of the files is not found.
GdbTableDamage Geodatabase::damageOf(const std::string& path)
{
    const std::string stem = tableFileStem(path);
    if (stem.empty()) return {};
    // Checked again only when the files changed since.
    struct stat a {}, b {};
    if (::stat((folder_ + "/" + stem + ".gdbtable").c_str(), &a) != 0 ||
        ::stat((folder_ + "/" + stem + ".gdbtablx").c_str(), &b) != 0)
        return {};
    // Inode, size and modification time of both files: a file swapped for another, resized or
    // rewritten changes the stamp and leads to a new check.
    const std::string stamp = std::to_string(a.st_ino) + " " + std::to_string(a.st_size) + " " +
                              std::to_string(a.st_mtim.tv_sec) + "." + std::to_string(a.st_mtim.tv_nsec) + " " +
                              std::to_string(b.st_ino) + " " + std::to_string(b.st_size) + " " +
                              std::to_string(b.st_mtim.tv_sec) + "." + std::to_string(b.st_mtim.tv_nsec);
    if (const auto known = checked_.find(stem); known != checked_.end() && known->second.first == stamp)
        return known->second.second;
    GdbTableFilesCheck check = checkTableFiles(folder_, stem);
    GdbTableDamage damage;
    // The caller learns how much is left, for example "12 of 15 rows can be read". The identifiers
    // are shared, not copied, so the remembered result and the tables opened from it use one list
    // that nobody can change.
    if (!check.sound) {
        damage.reason = shownTablePath(folder_, path) + " is damaged: " + check.problem + ". " + std::to_string(check.readableRows) +
                        " of " + std::to_string(check.headerRows) + " rows can be read; the table is opened read-only.";
        damage.unreadableIds = std::make_shared<const std::vector<int64_t>>(std::move(check.unreadableIds));
        damage.rowsPlaced = check.rowsPlaced;
    }
    // Sound results are remembered too, so opening an unchanged table again does not read its
    // index a second time. A new stamp overwrites the old entry, which keeps one entry for each
    // stem.
    checked_[stem] = {stamp, damage};
    return damage;
}

}  // namespace kv::filegdb
