/*
 * Holds one share of a cached geodatabase and turns plain dataset names into catalogue paths with
 * a leading backslash. Opening takes the share from GeodatabaseCache and closing gives it back;
 * while gdb_ is null, the methods that read or change datasets answer with an empty list, -1 or a
 * result other than kGdbOk. Names of new classes and datasets pass through the name rules first,
 * so what is stored can differ from what was asked. Creating a class builds its field definitions,
 * then its feature dataset if it needs one, then the table.
 */
#include "filegdb/component/GdbWorkspace.h"

#include <cpl_minixml.h>

#include <sys/stat.h>

#include <cstdio>

#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GeodatabaseCache.h"
#include "filegdb/component/NameCollection.h"
#include "filegdb/component/NameRules.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/NumberChars.h"

namespace kv::filegdb {

using kv::com::asciiEqualsNoCase;

namespace {

// "roads" becomes "\roads", "\roads" stays as it is, and an empty name becomes "\", which is the
// root.
std::string withBackslash(const std::string& name)
{
    return !name.empty() && name[0] == '\\' ? name : "\\" + name;
}

// Takes off one leading backslash only: "\a\b" gives "a\b". The root "\" gives an empty string,
// which the callers below refuse as no name.
std::string withoutBackslash(const std::string& name)
{
    return !name.empty() && name[0] == '\\' ? name.substr(1) : name;
}

}  // namespace

// Gives the share back. Copying is deleted in the class because two objects with the same gdb_
// would release one share twice.
GdbWorkspace::~GdbWorkspace() { close(); }

// A second call does nothing, since gdb_ is null by then. path_ is kept, so path() still answers
// the last folder.
void GdbWorkspace::close()
{
    if (gdb_) GeodatabaseCache::release(gdb_);
    gdb_ = nullptr;
}

bool GdbWorkspace::open(const std::string& folder)
{
    struct stat st {};
    // The tests run left to right, so the file system is asked only when the name fits. stat
    // follows links, so a link to a folder passes too.
    const bool fits = folder.size() >= 4 && kv::com::asciiEndsWithNoCase(folder, ".gdb") &&
                      ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // The new one is taken before the old one goes: reopening the same
    // folder never closes it in between.
    Geodatabase* next = fits ? GeodatabaseCache::acquire(folder) : nullptr;
    // When the same folder is reopened, its count of holders goes from 1 to 2 above and back to 1
    // here, so the entry is not erased. This also runs when nothing could be acquired: a failed
    // open leaves the workspace closed.
    close();
    if (!next) return false;
    gdb_ = next;
    path_ = folder;
    return true;
}

bool GdbWorkspace::create(const std::string& folder)
{
    close();
    // Set before the checks, so path() names the requested folder even when creation fails.
    path_ = folder;
    struct stat st {};
    // Whatever already stands at this path, file or folder, refuses the creation.
    if (::stat(folder.c_str(), &st) == 0) return false;
    std::unique_ptr<Geodatabase> made;
    if (Geodatabase::create(folder, made) != kGdbOk) return false;
    // The new geodatabase is let go before open() acquires it, so that the cache holds the only
    // instance and later workspaces of the folder share that one.
    made.reset();
    return open(folder);
}

std::vector<std::string> GdbWorkspace::rootListing()
{
    std::vector<std::string> out, tables, classes, datasets;
    if (!gdb_) return out;
    gdb_->getChildDatasets("\\", "Table", tables);
    gdb_->getChildDatasets("\\", "Feature Class", classes);
    gdb_->getChildDatasets("\\", "Feature Dataset", datasets);
    NameCollection names;
    // One "\" entry stands for all tables and classes at the root; listing("\\") gives their
    // names. A root with a table and the dataset "\Roads" is listed as "\" and "Roads".
    if (!tables.empty() || !classes.empty()) names.add("\\");
    for (const auto& d : datasets) names.add(withoutBackslash(d));
    return names.names();
}

std::vector<std::string> GdbWorkspace::listing(const std::string& path)
{
    std::vector<std::string> out, more;
    if (!gdb_) return out;
    // An empty path means the root, the same as "\".
    const std::string p = path.empty() ? "\\" : withBackslash(path);
    gdb_->getChildDatasets(p, "Table", out);
    gdb_->getChildDatasets(p, "Feature Class", more);
    out.insert(out.end(), more.begin(), more.end());
    NameCollection names;
    for (const auto& n : out) names.add(withoutBackslash(n));
    return names.names();
}

// Opens the table just for this call. A polygon class with Z and M gives 3 + 1000 + 2000 = 3003, a
// point class with M gives 2001. A closed workspace or an empty name gives -1, like a table that
// does not open.
int GdbWorkspace::geometryType(const std::string& table)
{
    std::unique_ptr<GdbTable> t;
    if (!gdb_ || table.empty() || gdb_->openTable(withBackslash(table), t) != kGdbOk) return -1;
    // A negative index means that the table has no geometry field.
    if (t->geometryField() < 0) return 0;
    const GdbGeometryDef& g = t->fields()[size_t(t->geometryField())].geometry;
    int c = 0;
    switch (g.type) {
    case GdbGeometryType::Point: case GdbGeometryType::Multipoint: c = 1; break;
    case GdbGeometryType::Polyline: c = 2; break;
    case GdbGeometryType::Polygon: case GdbGeometryType::Multipatch: c = 3; break;
    // Other geometry types keep 0 here, but the Z and M parts are still added below.
    default: break;
    }
    return c + (g.hasZ ? 1000 : 0) + (g.hasM ? 2000 : 0);
}

GdbResult GdbWorkspace::datasetSpatialReference(const std::string& name, GdbSpatialReference& sr)
{
    // Cleared first, so that nothing from an earlier call is left in it. kGdbOk can come with an
    // empty reference, when the definition does not parse or names none; callers must test
    // empty().
    sr = {};
    if (!gdb_ || withoutBackslash(name).empty()) return kGdbInvalidArg;
    std::string xml;
    const GdbResult r = gdb_->getDatasetDefinition(withBackslash(name), "Feature Dataset", xml);
    if (r != kGdbOk) return r;
    CPLXMLNode* root = CPLParseXMLString(xml.c_str());
    if (!root) return kGdbOk;
    // The parser can return several top-level nodes, for example the XML declaration before the
    // root element, so the siblings are walked. The paths are looked up below each node, whatever
    // its own name is.
    for (const CPLXMLNode* n = root; n; n = n->psNext) {
        if (n->eType != CXT_Element) continue;
        const char* wkid = CPLGetXMLValue(n, "SpatialReference.WKID", nullptr);
        const char* wkt = CPLGetXMLValue(n, "SpatialReference.WKT", nullptr);
        if (wkid) sr.id = kv::com::leadingIntFromChars(wkid);
        if (wkt) sr.wkt = wkt;
    }
    // The values read above point into this tree; sr has its own copies by now.
    CPLDestroyXMLNode(root);
    return kGdbOk;
}

std::vector<std::string> GdbWorkspace::domainNames()
{
    std::vector<std::string> all;
    // A failed read gives an empty list, which a caller cannot tell from a geodatabase without
    // domains.
    if (!gdb_ || gdb_->getDomains(all) != kGdbOk) return {};
    NameCollection names;
    for (const auto& n : all) names.add(n);
    return names.names();
}

GdbResult GdbWorkspace::createDataset(const std::string& name, const GdbSpatialReference& sr)
{
    if (!gdb_) return kGdbInvalidArg;
    const std::string bare = withoutBackslash(name);
    if (bare.empty()) return kCreateNoName;
    // The digit rule runs before the general name rule. The result carries only a code, so a
    // caller does not learn here whether the name was changed.
    return gdb_->createFeatureDataset(makeValidFieldName(applyDigitRule(bare), true), sr);
}

GdbResult GdbWorkspace::deleteDataset(const std::string& name, bool includeChildren)
{
    if (!gdb_) return kGdbInvalidArg;
    const std::string bare = withoutBackslash(name);
    if (bare.empty()) return kCreateNoName;
    // The caller gets -2 before anything is deleted. errorMessage has no text for it and answers
    // "Error code=-2".
    if (!includeChildren && !listing(bare).empty()) return GdbResult(-2);
    return gdb_->deleteDataset(withBackslash(bare), "Feature Dataset");
}

GdbResult GdbWorkspace::deleteTable(const std::string& name)
{
    if (!gdb_) return kGdbInvalidArg;
    return gdb_->deleteDataset(withBackslash(name), "Table");
}

GdbResult GdbWorkspace::openTable(const std::string& name, std::unique_ptr<GdbTable>& table)
{
    // Emptied first, so that a closed workspace never leaves the caller with a table from an
    // earlier call.
    table.reset();
    if (!gdb_) return kGdbInvalidArg;
    return gdb_->openTable(withBackslash(name), table);
}

GdbResult GdbWorkspace::createClass(const std::string& name, const std::string& geometryField, int geometryCode,
                                    const std::vector<SourceField>& fields, const GdbSpatialReference& given,
                                    std::unique_ptr<GdbTable>* table)
{
    if (table) table->reset();
    // S_FALSE is not a failure code by itself; GdbWorkspaceObject turns it into E_FAIL when it
    // raises the error.
    if (!gdb_) return S_FALSE;
    std::string bare = withoutBackslash(name);
    if (bare.empty()) return kCreateNoName;
    if (fields.empty()) return kCreateNoFields;
    std::string dataset;
    // "Roads\Main" splits into the dataset "Roads" and the class "Main", each put through the name
    // rules on its own. Only the first backslash splits. Without one the class goes to the root.
    if (const size_t cut = bare.find('\\'); cut != std::string::npos && cut > 0) {
        dataset = makeValidFieldName(applyDigitRule(bare.substr(0, cut)), true);
        bare = bare.substr(cut + 1);
    }
    const std::string cls = makeValidFieldName(applyDigitRule(bare), true);
    const std::string path = dataset.empty() ? "\\" + cls : "\\" + dataset + "\\" + cls;
    // Only names at the root are compared here, in any case. For a class inside a dataset the
    // result of createTable decides.
    if (dataset.empty())
        for (const auto& n : listing("\\"))
            if (asciiEqualsNoCase(n, cls)) return kCreateNameTaken;

    std::vector<GdbFieldDef> defs;
    GdbFieldDef oid;
    oid.name = oid.alias = "OBJECTID";
    oid.type = GdbFieldType::OID;
    oid.length = 4;
    oid.nullable = false;
    defs.push_back(oid);
    // The geometry field is called SHAPE unless the caller gives a name other than "geometry".
    const std::string shapeName =
        geometryField.empty() || asciiEqualsNoCase(geometryField, "geometry") ? "SHAPE" : geometryField;
    // Names added so far (OBJECTID and the geometry field included): the
    // format takes names that differ only in case for one, so a clash in any
    // case gets a number.
    std::vector<std::string> taken{"OBJECTID"};
    // The remainder drops the Z and M thousands: 3003 leaves 3, a table's 0 leaves 0. A table does
    // not reserve the name, so a source field may use it.
    if (geometryCode % 1000 != 0) taken.push_back(shapeName);
    for (const auto& f : fields) {
        const GdbFieldType type = storedFieldType(f.vt, f.decimals, f.length);
        // A blob with the geometry field's name is the source's shape column and is not copied as
        // data. This holds for tables too.
        if (type == GdbFieldType::Blob &&
            (asciiEqualsNoCase(f.name, shapeName) || asciiEqualsNoCase(f.name, "geometry")))
            continue;
        GdbFieldDef d;
        d.name = makeUniqueName(makeValidFieldName(f.name, false), taken, 0);
        d.alias = d.name;
        d.type = type;
        d.length = storedFieldLength(type, f.length);
        // Added at once, so that the next source field with the same name is seen as a clash.
        taken.push_back(d.name);
        defs.push_back(d);
    }
    if (geometryCode % 1000 != 0) {
        GdbFieldDef g;
        g.name = g.alias = shapeName;
        g.type = GdbFieldType::Geometry;
        // Nullable, so that a feature stored before it has a shape keeps its row.
        g.nullable = true;
        // 1002 splits into kind 2 and dims 1, a polyline with Z; 3003 into kind 3 and dims 3, a
        // polygon with both. Dims 2 means M alone. A kind other than 2 or 3 becomes a point.
        const int kind = geometryCode % 1000, dims = geometryCode / 1000;
        g.geometry.type = kind == 2 ? GdbGeometryType::Polyline : kind == 3 ? GdbGeometryType::Polygon
                                                                           : GdbGeometryType::Point;
        g.geometry.hasZ = dims == 1 || dims == 3;
        g.geometry.hasM = dims >= 2;
        g.geometry.spatialReference = given;
        if (!dataset.empty()) {
            GdbSpatialReference own;
            // The reference of an existing dataset wins over the given one, because the classes in
            // a feature dataset share its reference.
            if (datasetSpatialReference(dataset, own) == kGdbOk && !own.empty()) {
                g.geometry.spatialReference = own;
            } else {
                // Reached when the dataset is absent or has no reference. "Already exists" is
                // therefore no failure here.
                const GdbResult r = gdb_->createFeatureDataset(dataset, given);
                if (r != kGdbOk && r != kGdbDatasetAlreadyExists) return kCreateNoDataset;
            }
        }
        defs.push_back(g);
    } else if (!dataset.empty()) {
        // A table has no reference to settle, so the dataset only has to exist before createTable
        // uses its path.
        const GdbResult r = gdb_->createFeatureDataset(dataset, given);
        if (r != kGdbOk && r != kGdbDatasetAlreadyExists) return kCreateNoDataset;
    }
    // The definitions are in their final order: OBJECTID, the source fields, then the geometry
    // field.
    return gdb_->createTable(path, defs, table);
}

std::string GdbWorkspace::errorMessage(GdbResult c)
{
    struct Text {
        GdbResult code;
        const char* text;
    };
    // Searched in order: the first text of a code is the one answered (0x80070005
    // reads "Access Denied", never the later "ACCESS_DENIED").
    static const Text texts[] = {
        {code(0x00000000), "OK"},
        {code(0x00000001), "False"},
        {code(0x80004005), "Fail"},
        {code(0x80070057), "Invalid arguments"},
        {code(0x80004001), "Not implement"},
        {code(0x8007000E), "Out of memory"},
        {code(0x80004003), "Pointer error"},
        {code(0x80004002), "No interface"},
        {code(0x8000FFFF), "Unexpected"},
        {code(0x80070005), "Access Denied"},
        {code(0x80070002), "FILE_NOT_FOUND"},
        {code(0x80070003), "PATH_NOT_FOUND"},
        {code(0x80070005), "ACCESS_DENIED"},
        {code(0x80070052), "CANNOT_MAKE"},
        {code(0x80070019), "SEEK"},
        {code(0x80070006), "INVALID_HANDLE"},
        {code(0x80070050), "FILE_EXISTS"},
        {code(0x80070027), "HANDLE_DISK_FULL"},
        {code(0x80040205), "NO_PERMISSION"},
        {code(0x80040203), "NOT_SUPPORTED"},
        {code(0x80040211), "FILE_IO"},
        {code(0x80040653), "FIELD_NOT_FOUND"},
        {code(0x80040652), "FIELD_INVALID_NAME"},
        {code(0x80040659), "FIELD_NOT_NULLABLE"},
        {code(0x80040658), "FIELD_NOT_EDITABLE"},
        {code(0x80040655), "FIELD_INVALID_TYPE"},
        {code(0x80040654), "FIELD_ALREADY_EXISTS"},
        {code(0x80040705), "FIELDS_MULTIPLE_OIDS"},
        {code(0x80040706), "FIELDS_MULTIPLE_GEOMETRIES"},
        {code(0x80040708), "FIELDS_MULTIPLE_RASTERS"},
        {code(0x80040709), "FIELDS_MULTIPLE_GLOBALIDS"},
        {code(0x8004070A), "FIELDS_EMPTY"},
        {code(0x8004065B), "FIELD_CANNOT_DELETE_REQUIRED_FIELD"},
        {code(0x80040352), "TABLE_INVALID_NAME"},
        {code(0x80040351), "TABLE_NOT_FOUND"},
        {code(0x80040353), "TABLE_ALREADY_EXISTS"},
        {code(0x80040354), "TABLE_NO_OID_FIELD"},
        {code(0x80040302), "DATASET_INVALID_NAME"},
        {code(0x80040303), "DATASET_ALREADY_EXISTS"},
        {code(0x80040753), "INDEX_NOT_FOUND"},
        {code(0x8004120F), "GRID_SIZE_TOO_SMALL"},
        {code(0x80041202), "INVALID_GRID_SIZE"},
        {code(0x80041207), "NO_SPATIALREF"},
        {code(0x80040207), "INVALID_SQL"},
        {code(0x80041901), "XML_PARSE_ERROR"},
        {code(0x80041252), "SPATIALFILTER_INVALID_GEOMETRY"},
        {code(0x80041204), "SPATIALREF_INVALID"},
        {code(0x8004025A), "WORKSPACE_ALREADY_EXISTS"},
        {code(0x8004021B), "INVALID_RELEASE"},
        {code(0x8004022D), "LOCK_CONFLICT"},
        {code(0x80040216), "SCHEMA_LOCK_CONFLICT"},
        {code(0x80040218), "OBJECT_NOT_LOCKED"},
        {code(0x80040263), "WORKSPACE_READONLY"},
        {code(0x8004056F), "CANNOT_EDIT_COMPRESSED_DATASET"},
        {code(0x80040570), "CANNOT_UPDATE_COMPRESSED_DATASET"},
        {code(0x80040573), "COMPRESSED_DATASET_NOT_INSTALLED"},
        {code(0x8004022F), "NEGATIVE_FID"},
        {code(0x8004100D), "FEATURE_VALUE_TYPE_MISMATCH"},
        {code(0x80040955), "ROW_BAD_VALUE"},
        {code(0x80040956), "ROW_ALREADY_EXISTS"},
        {code(0x80040952), "ROW_NOT_FOUND"},
        {code(0x80040229), "TABLE_SIZE_EXCEEDED"},
        {code(0x8004055A), "NOT_EDITING"},
        {code(0x80040223), "EDIT_OPERATION_REQUIRED"},
        {code(0x80042606), "CANNOT_CHANGE_ITEM_VISIBILITY"},
        {code(0x80042601), "ITEM_NOT_FOUND"},
        {code(0x8004260E), "ITEM_RELATIONSHIP_NOT_FOUND"},
        {code(0x80043001), "DOMAIN_NOT_FOUND"},
        {code(0x80043004), "DOMAIN_NAME_ALREADY_EXISTS"},
        {code(0x80043016), "DOMAIN_INVALID_NAME"},
    };
    // Codes without a text are shown as a signed number: kCreateNoName (0x80110003) reads "Error
    // code=-2146369533". The longest such text has 22 characters and fits the buffer.
    for (const auto& t : texts)
        if (t.code == c) return t.text;
    char buf[32];
    std::snprintf(buf, sizeof buf, "Error code=%d", static_cast<int>(c));
    return buf;
}

}  // namespace kv::filegdb
