/*
 * Puts a GdbWorkspace behind the program's COM interfaces and translates between the two:
 * interface objects become plain structures on the way in, results become objects or errors on the
 * way out. Failures travel in three ways. Opening and creating return false and leave the reason
 * in error_, the class methods check that a geodatabase is open and raise ComError, and the
 * dataset methods pass on result codes or an empty pointer. Only the folder is persisted as
 * content, and loading opens it again.
 */
#include "filegdb/component/GdbWorkspaceObject.h"

#include "filegdb/component/GdbStoredObjects.h"
#include "platform/com/Activation.h"

#include <cpl_error.h>

#include <filesystem>
#include <ogr_spatialref.h>

#include "engine/data/FieldTypes.h"
#include "engine/geometry/SpatialReferences.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "filegdb/component/NameRules.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::filegdb {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// A spatial reference as the library takes it: its text, and its code when an EPSG one.
GdbSpatialReference librarySpatialReference(ISpatialReference* sr)
{
    // A null reference gives an empty one. EPSG 4326 fills both text and id; a code from another
    // authority is left out, since id is later read as an EPSG code.
    GdbSpatialReference given;
    if (sr) {
        given.wkt = sr->wkt();
        if (kv::com::asciiEqualsNoCase(sr->authority(), "EPSG") && sr->code() > 0) given.id = sr->code();
    }
    return given;
}

}  // namespace

GdbWorkspaceObject::GdbWorkspaceObject() : persistence_(kGdbFormatVersion, kv::engine::CLSID_GDBWorkspace) {}

HRESULT GdbWorkspaceObject::GetClassID(CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    *clsid = persistence_.classId();
    return S_OK;
}

void GdbWorkspaceObject::writeConnection(pugi::xml_node element, const std::string& folder)
{
    // "Connection" is the part that readConnection reads back, so its name must stay the same in
    // both.
    element.append_child("Connection").text().set(folder.c_str());
    element.append_child("GDB").text().set("FileGDB");
}

std::string GdbWorkspaceObject::readConnection(pugi::xml_node element)
{
    // A missing element gives an empty string, on which open() then fails.
    return element.child("Connection").text().as_string();
}

void GdbWorkspaceObject::Save(pugi::xml_node element)
{
    persistence_.save(element, [this](uint32_t, pugi::xml_node e, bool) { writeConnection(e, workspace_.path()); });
}

void GdbWorkspaceObject::Load(pugi::xml_node element)
{
    persistence_.load(element, [this](uint32_t, pugi::xml_node e, bool) {
        const std::string folder = readConnection(e);
        // open() has just put the reason into error_, so the exception carries it to whoever loads
        // the document.
        if (!open(folder)) throw ComError(E_FAIL, IPersistXML::iid, error_);
    });
}

bool GdbWorkspaceObject::open(const std::string& folder)
{
    error_.clear();
    // Clears GDAL's last error, so that the message read below belongs to this attempt and not to
    // an earlier one.
    CPLErrorReset();
    if (workspace_.open(folder)) return true;
    std::error_code ec;
    // The same conditions as in GdbWorkspace::open, checked again only to choose the message. The
    // error_code keeps is_directory from throwing.
    if (!std::filesystem::is_directory(folder, ec) || !kv::com::asciiEndsWithNoCase(folder, ".gdb")) {
        error_ = folder + ": not a file geodatabase folder";
    } else {
        // The folder looks like one but cannot be read: the driver says why.
        const std::string why = CPLGetLastErrorMsg();
        error_ = "Cannot open " + folder + (why.empty() ? std::string() : ": " + why);
    }
    return false;
}

bool GdbWorkspaceObject::create(const std::string& folder)
{
    error_.clear();
    if (workspace_.create(folder)) return true;
    error_ = folder + ": a new file geodatabase cannot be made there";
    return false;
}

// Called first by the methods that raise errors. The dataset methods do without it, because
// GdbWorkspace answers them with a code when it is closed.
void GdbWorkspaceObject::requireOpen() const
{
    if (!workspace_.isOpen()) throw ComError(E_FAIL, IDBWorkspace::iid, "No file geodatabase is open");
}

std::vector<std::string> GdbWorkspaceObject::names()
{
    requireOpen();
    std::vector<std::string> out;
    for (const auto& entry : workspace_.rootListing()) {
        if (entry == "\\") {
            for (const auto& n : workspace_.listing("\\")) out.push_back(n);
        } else {
            for (const auto& n : workspace_.listing("\\" + entry)) {
                // Only the last part of the listed name is kept and the dataset put before it, so
                // "Main" and "Roads\Main" both come out as "Roads\Main", the form openClass takes.
                const size_t cut = n.rfind('\\');
                out.push_back(entry + "\\" + (cut == std::string::npos ? n : n.substr(cut + 1)));
            }
        }
    }
    return out;
}

std::string GdbWorkspaceObject::domainDefinition(const std::string& name)
{
    std::string xml;
    // isOpen() has to be tested first, because geodatabase() is null while closed. An unknown
    // domain gives an empty string.
    if (!workspace_.isOpen() || workspace_.geodatabase()->getDomainDefinition(name, xml) != kGdbOk) return {};
    return xml;
}

ComPtr<IUnknown> GdbWorkspaceObject::createGroupLayer()
{
    requireOpen();
    auto layer = kv::com::createInstance<IGDBGroupLayer>(kv::engine::CLSID_GDBGroupLayer);
    // The layer shares this workspace rather than opening the folder again.
    layer->bindWorkspace(workspace_.path(), static_cast<IGDBWorkspace*>(this));
    return layer.query<IUnknown>();
}

void GdbWorkspaceObject::useStoredObjectCreator(kv::engine::GdbStoredObjectCreator create)
{
    // The qualified name is needed: a plain call would find this method itself and never end.
    kv::filegdb::useStoredObjectCreator(create);
}

ComPtr<IUnknown> GdbWorkspaceObject::openClass(const std::string& name)
{
    requireOpen();
    std::unique_ptr<GdbTable> probe;
    // An absent class gives none; one that is there and cannot be read says why.
    if (workspace_.openTable(name, probe) == kGdbTableNotFound) return {};
    // The probe only answered whether the table is there; it is closed before the feature class
    // opens.
    probe.reset();
    auto fc = kv::com::make<GdbFeatureClass>();
    fc->open(workspace_.path(), name);
    return fc.query<IUnknown>();
}

ComPtr<IFields> GdbWorkspaceObject::fieldsOf(const std::string& name)
{
    auto fc = kv::com::query<IFeatureClass>(openClass(name).get());
    return fc ? fc->fields() : ComPtr<IFields>();
}

int32_t GdbWorkspaceObject::kindOf(const std::string& name)
{
    requireOpen();
    const int code = workspace_.geometryType(name);
    // The Z and M thousands are dropped, so 3003 gives 3. A table that does not open gives 0, the
    // same as one without geometry.
    return code < 0 ? 0 : code % 1000;
}

ComPtr<IUnknown> GdbWorkspaceObject::createClass(const std::string& name, const std::string& geometryField,
                                                 int32_t kind, IFields* fields)
{
    // Without a reference the class gets an empty one, unless it goes into a dataset that has its
    // own.
    return createClassWithReference(name, geometryField, kind, fields, nullptr);
}

// Copies the field descriptions into plain structures, lets GdbWorkspace make the table, then
// opens the result by the name it really got. The kind is passed on as the geometry code, so it
// may carry the Z and M thousands.
ComPtr<IUnknown> GdbWorkspaceObject::createClassWithReference(const std::string& name, const std::string& geometryField,
                                                              int32_t kind, IFields* fields, ISpatialReference* sr)
{
    requireOpen();
    std::vector<SourceField> source;
    if (fields)
        for (int32_t i = 0; i < fields->count(); ++i) {
            auto f = fields->field(i);
            if (!f) continue;
            SourceField s;
            s.name = f->name();
            s.vt = kv::engine::baseFieldType(f->type());
            s.length = f->length();
            // A field without this interface keeps 0 decimals.
            if (auto p = f.query<IFieldPrecision>()) s.decimals = p->precision();
            source.push_back(s);
        }
    const GdbSpatialReference given = librarySpatialReference(sr);
    std::unique_ptr<GdbTable> table;
    const GdbResult r = workspace_.createClass(name, geometryField, kind, source, given, &table);
    // S_FALSE and kGdbOk without a table are not failure codes, so E_FAIL is raised in their
    // place; the text still describes the original result.
    if (r != kGdbOk || !table)
        throw ComError(r == S_FALSE || r == kGdbOk ? E_FAIL : r, IDBWorkspace::iid,
                       workspace_.path() + ": " + name + " cannot be made (" + GdbWorkspace::errorMessage(r) + ")");
    // The class as made: the name rules and the driver may have changed its
    // name (spaces become underscores).
    const std::string wanted = table->path().substr(1);
    // The new table is closed before openClass opens it again by name.
    table.reset();
    return openClass(wanted);
}

void GdbWorkspaceObject::deleteTable(const std::string& name)
{
    requireOpen();
    const std::string bare = !name.empty() && name[0] == '\\' ? name.substr(1) : name;
    // Feature datasets are looked for before anything is deleted, in any case of letters. The "\"
    // entry stands for the root and is no dataset.
    for (const auto& entry : workspace_.rootListing())
        if (entry != "\\" && kv::com::asciiEqualsNoCase(entry, bare))
            throw ComError(E_NOTIMPL, IDBWorkspace::iid,
                           workspace_.path() + ": " + bare +
                               " is a feature dataset; deleting feature datasets is not supported here");
    const GdbResult r = workspace_.deleteTable(bare);
    if (r == kGdbSchemaLockConflict || r == kGdbLockConflict)
        throw ComError(r, IDBWorkspace::iid,
                       workspace_.path() + ": " + bare +
                           (r == kGdbLockConflict ? " is being edited; it cannot be deleted now"
                                                  : " is open in a layer or table; remove it first to delete it"));
    // A table that is already gone counts as deleted, so these results end quietly.
    if (r != kGdbOk && r != kGdbTableNotFound && r != code(0x80040952))
        throw ComError(r, IDBWorkspace::iid,
                       workspace_.path() + ": " + bare + " cannot be deleted (" + GdbWorkspace::errorMessage(r) + ")");
}

int32_t GdbWorkspaceObject::createDataset(const std::string& name, ISpatialReference* sr)
{
    // Returns the code and raises nothing; a closed workspace gives kGdbInvalidArg.
    return workspace_.createDataset(name, librarySpatialReference(sr));
}

int32_t GdbWorkspaceObject::deleteDataset(const std::string& name, bool includeChildren)
{
    return workspace_.deleteDataset(name, includeChildren);
}

ComPtr<ISpatialReference> GdbWorkspaceObject::datasetSpatialReference(const std::string& name)
{
    GdbSpatialReference kept;
    if (workspace_.datasetSpatialReference(name, kept) != kGdbOk || kept.empty()) return {};
    // By its code when it has one: the stored text may be in a dialect that
    // names no authority.
    OGRSpatialReference srs;
    // The text is read only when there is no code or the EPSG lookup fails. If neither can be
    // read, the caller gets an empty pointer.
    const bool read = (kept.id > 0 && srs.importFromEPSG(kept.id) == OGRERR_NONE) ||
                      (!kept.wkt.empty() && srs.importFromWkt(kept.wkt.c_str()) == OGRERR_NONE);
    if (!read) return {};
    // Keeps x before y, that is longitude before latitude. By default GDAL follows the authority's
    // order, which for EPSG 4326 is latitude first, and coordinates would come out swapped.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return kv::engine::makeSpatialReference(srs);
}

}  // namespace kv::filegdb
