/*
 * Presents one OGR layer of an open geodatabase as a table: its field list, row reads and writes,
 * locking and field changes. readSchema builds the field list from the driver's layer, helped by
 * the stored XML definition, and runs again after each successful change of fields. Reading state
 * (the claim, the filter mark, the ignored fields, the generation) is kept in the Geodatabase's
 * LayerUse for the layer, not in the handle. Row and field writes first pass prepareWrite, which
 * turns away a read-only or damaged table and takes the lock if it is not yet held.
 */
#include "filegdb/api/GdbTable.h"

#include <algorithm>

#include <cpl_error.h>
#include <cpl_minixml.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/geometry/GdalText.h"
#include "filegdb/api/GdbEnumRows.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/api/Geodatabase.h"
#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

using kv::com::asciiEqualsNoCase;

namespace {

// wkbFlatten drops the Z and M variants, so a point with Z still matches wkbPoint; readSchema
// reads the two dimensions separately. An unknown kind ends as None, which makes readSchema look
// for a multipatch in the definition.
GdbGeometryType geometryTypeOf(OGRwkbGeometryType t)
{
    switch (wkbFlatten(t)) {
    case wkbPoint: return GdbGeometryType::Point;
    case wkbMultiPoint: return GdbGeometryType::Multipoint;
    case wkbLineString: case wkbMultiLineString: case wkbCircularString: case wkbCompoundCurve:
    case wkbMultiCurve: return GdbGeometryType::Polyline;
    case wkbPolygon: case wkbMultiPolygon: case wkbCurvePolygon: case wkbMultiSurface:
        return GdbGeometryType::Polygon;
    case wkbTIN: case wkbPolyhedralSurface: case wkbGeometryCollection: return GdbGeometryType::Multipatch;
    default: return GdbGeometryType::None;
    }
}

// The scale of the grid of x and y a class's definition names (0: none).
double definedXYScale(const std::string& xml)
{
    CPLXMLNode* root = CPLParseXMLString(xml.c_str());
    if (!root) return 0;
    double scale = 0;
    // The parser returns a chain of top-level nodes, and an XML declaration comes before the real
    // root, so the siblings are tried until one gives a scale.
    for (const CPLXMLNode* n = root; n && scale <= 0; n = n->psNext) {
        if (n->eType != CXT_Element) continue;
        const std::string text = CPLGetXMLValue(n, "SpatialReference.XYScale", "");
        double v = 0;
        // from_chars takes a dot as the decimal point whatever the locale. A missing or unreadable
        // value gives an error and leaves the scale at 0.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec == std::errc() && std::isfinite(v) && v > 0) scale = v;
    }
    CPLDestroyXMLNode(root);
    return scale;
}

// Whether a class's definition declares multipatch shapes: the driver tells
// such a class only as one of shapes of any kind.
bool definesMultipatch(const std::string& xml)
{
    CPLXMLNode* root = CPLParseXMLString(xml.c_str());
    if (!root) return false;
    bool found = false;
    for (const CPLXMLNode* n = root; n && !found; n = n->psNext)
        if (n->eType == CXT_Element)
            found = asciiEqualsNoCase(CPLGetXMLValue(n, "ShapeType", ""), "esriGeometryMultiPatch");
    CPLDestroyXMLNode(root);
    return found;
}

// Field types the driver reads back as strings, as the table's definition keeps them.
void storedStringTypes(const std::string& xml, std::vector<std::pair<std::string, GdbFieldType>>& out)
{
    CPLXMLNode* root = CPLParseXMLString(xml.c_str());
    if (!root) return;
    // The stack holds the heads of sibling lists: each popped head is followed along psNext and
    // the child lists met on the way are pushed, so deep nesting costs no recursion. The limit
    // counts lists, not nodes; when it is reached, the types found so far are kept.
    std::vector<const CPLXMLNode*> stack{root};
    int visited = 0;
    while (!stack.empty() && ++visited < 100000) {
        const CPLXMLNode* n = stack.back();
        stack.pop_back();
        for (; n; n = n->psNext) {
            if (n->eType != CXT_Element) continue;
            if (kv::com::asciiEqualsNoCase(n->pszValue, "GPFieldInfoEx") || kv::com::asciiEqualsNoCase(n->pszValue, "Field")) {
                const char* name = CPLGetXMLValue(n, "Name", nullptr);
                // FieldType wins when both elements are present; Type is only the fallback handed
                // in as the default.
                const char* type = CPLGetXMLValue(n, "FieldType", CPLGetXMLValue(n, "Type", ""));
                if (name && type) {
                    if (kv::com::asciiEqualsNoCase(type, "esriFieldTypeGUID")) out.emplace_back(name, GdbFieldType::Guid);
                    else if (kv::com::asciiEqualsNoCase(type, "esriFieldTypeGlobalID")) out.emplace_back(name, GdbFieldType::GlobalId);
                    else if (kv::com::asciiEqualsNoCase(type, "esriFieldTypeXML")) out.emplace_back(name, GdbFieldType::Xml);
                }
            }
            if (n->psChild) stack.push_back(n->psChild);
        }
    }
    // The names were copied into strings in `out`, so nothing there points into the tree once it
    // is freed.
    CPLDestroyXMLNode(root);
}

}  // namespace

// The layer is borrowed and is never freed here. tableOpened is matched by tableClosed in the
// destructor, unless geodatabaseClosed has come in between.
GdbTable::GdbTable(Geodatabase& gdb, OGRLayer* layer, std::string path)
    : gdb_(gdb), layer_(layer), path_(std::move(path))
{
    gdb_.tableOpened(this);
    readSchema();
}

GdbTable::~GdbTable()
{
    // An orphaned handle must touch neither the layer nor the geodatabase, as both may be gone by
    // now.
    if (orphaned_) return;
    if (lock_.held()) layer_->SyncToDisk();
    gdb_.tableClosed(this);
}

void GdbTable::geodatabaseClosed()
{
    // The layer goes with the dataset; what was written reaches the files as
    // the dataset closes.
    if (lock_.held()) layer_->SyncToDisk();
    // Only the destructor looks at this mark, so after this call the handle is fit for nothing but
    // being destroyed.
    orphaned_ = true;
}

// fields_, ogrIndex_ and wide_ grow together, one entry per field, and a field number is a
// position in all three. ogrIndex_ holds the driver's field number, or -1 for the object
// identifier and -2 for the geometry. A class with a shape and two attributes gets {-1, -2, 0, 1};
// a plain table with two gets {-1, 0, 1}. An entry pushed to one vector but not the others would
// shift every later field.
void GdbTable::readSchema()
{
    fields_.clear();
    ogrIndex_.clear();
    wide_.clear();
    geometryField_ = -1;
    GdbFieldDef oid;
    oid.name = layer_->GetFIDColumn() && *layer_->GetFIDColumn() ? layer_->GetFIDColumn() : "OBJECTID";
    oid.alias = oid.name;
    oid.type = GdbFieldType::OID;
    oid.length = 4;
    oid.nullable = false;
    fields_.push_back(oid);
    ogrIndex_.push_back(-1);
    wide_.push_back(0);
    OGRFeatureDefn* defn = layer_->GetLayerDefn();
    if (layer_->GetGeomType() != wkbNone && defn->GetGeomFieldCount() > 0) {
        const OGRGeomFieldDefn* g = defn->GetGeomFieldDefn(0);
        GdbFieldDef shape;
        shape.name = *g->GetNameRef() ? g->GetNameRef() : "SHAPE";
        shape.alias = shape.name;
        shape.type = GdbFieldType::Geometry;
        shape.nullable = g->IsNullable() != 0;
        shape.geometry.type = geometryTypeOf(g->GetType());
        std::string xml;
        // The definition is fetched only when the driver's type says nothing, thanks to the order
        // of the tests. If it names no multipatch, the type stays None.
        if (shape.geometry.type == GdbGeometryType::None && gdb_.getDatasetDefinition(path_, "", xml) == kGdbOk &&
            definesMultipatch(xml))
            shape.geometry.type = GdbGeometryType::Multipatch;
        shape.geometry.hasZ = OGR_GT_HasZ(g->GetType()) != 0;
        shape.geometry.hasM = OGR_GT_HasM(g->GetType()) != 0;
        if (const OGRSpatialReference* srs = g->GetSpatialRef()) {
            const char* auth = srs->GetAuthorityName(nullptr);
            const char* codeText = srs->GetAuthorityCode(nullptr);
            if (auth && codeText && kv::com::asciiEqualsNoCase(auth, "EPSG")) {
                int code = 0;
                const char* end = codeText + std::strlen(codeText);
                // The code counts only when the number runs to the end of the text: "4326" sets
                // the id to 4326, "4326x" leaves it alone.
                if (std::from_chars(codeText, end, code).ptr == end) shape.geometry.spatialReference.id = code;
            }
            char* raw = nullptr;
            const OGRErr err = srs->exportToWkt(&raw);
            if (const kv::engine::GdalTextPtr wkt(raw); err == OGRERR_NONE && wkt)
                shape.geometry.spatialReference.wkt = wkt.get();
        }
        geometryField_ = static_cast<int>(fields_.size());
        fields_.push_back(shape);
        ogrIndex_.push_back(-2);
        wide_.push_back(0);
    }
    bool anyString = false;
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const OGRFieldDefn* f = defn->GetFieldDefn(i);
        GdbFieldDef d;
        d.name = f->GetNameRef();
        d.alias = *f->GetAlternativeNameRef() ? f->GetAlternativeNameRef() : d.name;
        d.nullable = f->IsNullable() != 0;
        switch (f->GetType()) {
        case OFTInteger:
            d.type = f->GetSubType() == OFSTInt16 ? GdbFieldType::SmallInteger : GdbFieldType::Integer;
            d.length = d.type == GdbFieldType::SmallInteger ? 2 : 4;
            break;
        // A 64-bit driver field is shown as a 4-byte Integer; wide_ below records the difference,
        // which the type alone no longer tells.
        case OFTInteger64: d.type = GdbFieldType::Integer; d.length = 4; break;
        case OFTReal:
            d.type = f->GetSubType() == OFSTFloat32 ? GdbFieldType::Single : GdbFieldType::Double;
            d.length = d.type == GdbFieldType::Single ? 4 : 8;
            break;
        case OFTDate: case OFTDateTime: case OFTTime: d.type = GdbFieldType::Date; d.length = 8; break;
        case OFTBinary: d.type = GdbFieldType::Blob; break;
        // GUID, global identifier and XML fields arrive here as strings too, and get their real
        // type further down.
        default:
            d.type = GdbFieldType::String;
            d.length = f->GetWidth();
            anyString = true;
            break;
        }
        fields_.push_back(d);
        ogrIndex_.push_back(i);
        wide_.push_back(f->GetType() == OFTInteger64 ? 1 : 0);
    }
    if (anyString) {
        std::string xml;
        std::vector<std::pair<std::string, GdbFieldType>> stored;
        if (gdb_.getDatasetDefinition(path_, "", xml) == kGdbOk) storedStringTypes(xml, stored);
        // Types declared through this handle go after the stored ones. The loop below does not
        // stop at a match, so for a name in both lists the declared type wins. Names are compared
        // exactly here, unlike in fieldIndex.
        stored.insert(stored.end(), declared_.begin(), declared_.end());
        for (auto& f : fields_) {
            if (f.type != GdbFieldType::String) continue;
            for (const auto& [name, type] : stored)
                if (name == f.name) f.type = type;
        }
    }
}

// Ignores ASCII case. The result is a position in fields_, object identifier and geometry
// included, not a driver field number; ogrIndex_ translates it.
int GdbTable::fieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (asciiEqualsNoCase(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool GdbTable::hasZ() const { return geometryField_ >= 0 && fields_[size_t(geometryField_)].geometry.hasZ; }
bool GdbTable::hasM() const { return geometryField_ >= 0 && fields_[size_t(geometryField_)].geometry.hasM; }

// A table without geometry, or a layer that gives no extent, is not an error: the caller gets
// kGdbOk with the default envelope.
GdbResult GdbTable::getExtent(GdbEnvelope& extent) const
{
    extent = {};
    if (geometryField_ < 0) return kGdbOk;
    OGREnvelope e;
    if (layer_->GetExtent(&e, TRUE) != OGRERR_NONE) return kGdbOk;
    extent = {e.MinX, e.MinY, e.MaxX, e.MaxY, false};
    return kGdbOk;
}

// With no damage every row is readable; with damage whose rows could not be placed, none is.
// Otherwise the id is looked up by binary search, so unreadableIds must be sorted ascending: with
// {3, 7}, row 7 is refused and row 5 is read.
bool GdbTable::unreadable(int64_t oid) const
{
    if (damage_.reason.empty()) return false;
    if (!damage_.rowsPlaced) return true;
    return damage_.unreadableIds && std::binary_search(damage_.unreadableIds->begin(), damage_.unreadableIds->end(), oid);
}

GdbResult GdbTable::getRowCount(int64_t& count) const
{
    const Geodatabase::LayerUse& use = gdb_.layerUse(layer_);
    // The header of a damaged table counts rows that are not read: the rows
    // are counted as a cursor gives them, once (the table is never written).
    const bool damaged = !damage_.reason.empty();
    // A negative damagedRows_ means the rows were not counted yet. Keeping the count is sound
    // because prepareWrite refuses every write to a damaged table.
    if (damaged && damagedRows_ >= 0) {
        count = damagedRows_;
        return kGdbOk;
    }
    if ((use.reading && use.filtered) || damaged) {
        // Setting the clause aside would send the cursor back to its first
        // row: the rows are counted through a handle of their own.
        GdbEnumRows rows;
        count = 0;
        // Only the object identifier is asked for, since the rows are just counted. fields_[0]
        // always exists, because readSchema puts that field first.
        if (const GdbResult r = rows.start(const_cast<GdbTable&>(*this), fields_[0].name, ""); r != kGdbOk) return r;
        GdbRow row;
        while (rows.next(row) == kGdbOk) ++count;
        if (damaged) damagedRows_ = count;
        return kGdbOk;
    }
    // Without a clause the driver counts from the table's header and leaves
    // a cursor where it stands; clearing one resets the reading.
    if (!use.reading) layer_->SetAttributeFilter(nullptr);
    count = layer_->GetFeatureCount(TRUE);
    return count < 0 ? kGdbFail : kGdbOk;
}

// Goes up by one for each insert, update or delete that reaches the driver, even if the driver
// then refuses it. A reader that noted the number can tell that rows may have changed since.
uint64_t GdbTable::generation() const { return gdb_.layerUse(layer_).generation; }

// A layer has one reading position, so one reader at a time may hold it. On false the caller must
// not move the layer's cursor; on true it owes a releaseReader.
bool GdbTable::claimReader()
{
    Geodatabase::LayerUse& use = gdb_.layerUse(layer_);
    if (use.reading) return false;
    use.reading = true;
    return true;
}

void GdbTable::releaseReader()
{
    Geodatabase::LayerUse& use = gdb_.layerUse(layer_);
    // Both marks are cleared together: a leftover `filtered` would make getRowCount take the next
    // reader for one with a clause.
    use.reading = use.filtered = false;
}

// Replaces the ignored set, does not add to it; an empty list lifts it. The names are also kept in
// LayerUse, so that getRow can lift them for one read and put them back.
void GdbTable::ignoreFields(std::vector<std::string> names)
{
    std::vector<std::string>& ignored = gdb_.layerUse(layer_).ignored;
    ignored = std::move(names);
    CPLStringList list;
    for (const auto& n : ignored) list.AddString(n.c_str());
    layer_->SetIgnoredFields(ignored.empty() ? nullptr : const_cast<const char**>(list.List()));
}

GdbResult GdbTable::search(const std::string& subfields, const std::string& where, GdbEnumRows& rows)
{
    rows.close();
    return rows.start(*this, subfields, where);
}

GdbResult GdbTable::getRow(int64_t oid, GdbRow& row)
{
    if (unreadable(oid)) return kGdbTableNotFound;
    // A cursor reading some fields only (through any handle of the table)
    // must not thin out this row.
    const std::vector<std::string> ignored = gdb_.layerUse(layer_).ignored;
    if (!ignored.empty()) layer_->SetIgnoredFields(nullptr);
    std::unique_ptr<OGRFeature> f(layer_->GetFeature(oid));
    // Restored before the result is tested, so a missing row leaves the cursor's choice of fields
    // intact as well.
    if (!ignored.empty()) ignoreFields(ignored);
    if (!f) return kGdbTableNotFound;
    row.feature_ = std::move(f);
    row.table_ = this;
    return kGdbOk;
}

GdbResult GdbTable::createRowObject(GdbRow& row) const
{
    // The old feature is reused only if it was built on the layer's present definition; otherwise
    // its field numbers might not fit the layer.
    if (row.feature_ && row.table_ == this && row.feature_->GetDefnRef() == layer_->GetLayerDefn()) {
        // A row used before is emptied, not made anew, for inserts in a loop.
        row.feature_->SetFID(OGRNullFID);
        for (int i = 0; i < row.feature_->GetFieldCount(); ++i) row.feature_->UnsetField(i);
        row.feature_->SetGeometryDirectly(nullptr);
    } else {
        row.feature_.reset(new OGRFeature(layer_->GetLayerDefn()));
    }
    // The row keeps a plain pointer to this table, which insert and update compare, so the table
    // must outlive its rows.
    row.table_ = this;
    return kGdbOk;
}

// Keeps the values and shape of the previous row for inserts that repeat most of them, clearing
// only the row id and the global identifiers, which must not be repeated. Whatever the caller does
// not overwrite is written again with the next row.
GdbResult GdbTable::refillRowObject(GdbRow& row) const
{
    if (!row.feature_ || row.table_ != this || row.feature_->GetDefnRef() != layer_->GetLayerDefn())
        return createRowObject(row);
    row.feature_->SetFID(OGRNullFID);
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].type == GdbFieldType::GlobalId && ogrIndex_[i] >= 0) row.feature_->UnsetField(ogrIndex_[i]);
    return kGdbOk;
}

GdbResult GdbTable::prepareWrite()
{
    if (!gdb_.writable() || !damage_.reason.empty()) return kGdbWorkspaceReadOnly;
    // The lock is taken at the first write and stays held for later ones. Its name must match the
    // one in setWriteLock, or the two would lock different things.
    return lock_.held() ? kGdbOk : lock_.acquire(gdb_.folder(), std::string("\\") + layer_->GetName());
}

GdbResult GdbTable::prepareSchemaChange()
{
    // Other handles of the table keep its fields as they read them.
    if (gdb_.handlesOf(layer_) > 1) return kGdbSchemaLockConflict;
    return prepareWrite();
}

GdbResult GdbTable::insert(GdbRow& row)
{
    if (!row.feature_ || row.table_ != this) return kGdbInvalidArg;
    if (const GdbResult r = prepareWrite(); r != kGdbOk) return r;
    // Clearing the id makes the driver assign a new one, so a row that was read can be inserted as
    // a copy without touching the original.
    row.feature_->SetFID(OGRNullFID);
    ++gdb_.layerUse(layer_).generation;
    return layer_->CreateFeature(row.feature_.get()) == OGRERR_NONE ? kGdbOk : kGdbFail;
}

GdbResult GdbTable::update(GdbRow& row)
{
    // An update finds its row by id, so a row object fresh from createRowObject is refused until
    // it has been inserted.
    if (!row.feature_ || row.table_ != this || row.feature_->GetFID() == OGRNullFID) return kGdbInvalidArg;
    if (const GdbResult r = prepareWrite(); r != kGdbOk) return r;
    ++gdb_.layerUse(layer_).generation;
    const OGRErr e = layer_->SetFeature(row.feature_.get());
    return e == OGRERR_NONE ? kGdbOk : e == OGRERR_NON_EXISTING_FEATURE ? kGdbTableNotFound : kGdbFail;
}

GdbResult GdbTable::deleteRow(int64_t oid)
{
    // No test for unreadable rows is needed: prepareWrite has already turned away a damaged table.
    if (const GdbResult r = prepareWrite(); r != kGdbOk) return r;
    ++gdb_.layerUse(layer_).generation;
    const OGRErr e = layer_->DeleteFeature(oid);
    return e == OGRERR_NONE ? kGdbOk : e == OGRERR_NON_EXISTING_FEATURE ? kGdbTableNotFound : kGdbFail;
}

// Takes no lock, so true does not promise that a write will get one.
bool GdbTable::isEditable() const
{
    return gdb_.writable() && damage_.reason.empty() && layer_->TestCapability(OLCRandomWrite);
}

// Unlike prepareWrite, it calls acquire even when the lock is already held, and passes on whatever
// that answers.
GdbResult GdbTable::setWriteLock()
{
    if (!gdb_.writable() || !damage_.reason.empty()) return kGdbWorkspaceReadOnly;
    // Named by the table alone: a class is one table whether it is reached
    // through its feature dataset or not.
    return lock_.acquire(gdb_.folder(), std::string("\\") + layer_->GetName());
}

void GdbTable::flush() { layer_->SyncToDisk(); }

GdbResult GdbTable::freeWriteLock()
{
    // Synced while the lock is still held, so that whoever takes it next finds the rows in the
    // files.
    if (lock_.held()) layer_->SyncToDisk();
    return lock_.release();
}

GdbResult GdbTable::addField(const GdbFieldDef& field)
{
    if (field.name.empty()) return kGdbFieldInvalidName;
    if (fieldIndex(field.name) >= 0) return kGdbFieldAlreadyExists;
    OGRFieldDefn d(field.name.c_str(), OFTString);
    switch (field.type) {
    case GdbFieldType::SmallInteger: d.SetType(OFTInteger); d.SetSubType(OFSTInt16); break;
    case GdbFieldType::Integer: d.SetType(OFTInteger); break;
    case GdbFieldType::Single: d.SetType(OFTReal); d.SetSubType(OFSTFloat32); break;
    case GdbFieldType::Double: d.SetType(OFTReal); break;
    case GdbFieldType::Date: d.SetType(OFTDateTime); break;
    case GdbFieldType::Blob: d.SetType(OFTBinary); break;
    // A string with no length given gets 255; a length of 50 is used as it is.
    case GdbFieldType::String: d.SetWidth(field.length > 0 ? field.length : 255); break;
    case GdbFieldType::Guid: case GdbFieldType::GlobalId: case GdbFieldType::Xml: break;
    default: return kGdbFieldInvalidType;
    }
    if (!field.alias.empty() && field.alias != field.name) d.SetAlternativeName(field.alias.c_str());
    d.SetNullable(field.nullable);
    // The name and type were checked first, so a request refused for either takes no lock.
    if (const GdbResult r = prepareSchemaChange(); r != kGdbOk) return r;
    if (layer_->CreateField(&d) != OGRERR_NONE) return kGdbFieldInvalidName;
    // The driver keeps these as strings; the definition we were given says what they are.
    if (field.type == GdbFieldType::Guid || field.type == GdbFieldType::GlobalId || field.type == GdbFieldType::Xml)
        declared_.emplace_back(layer_->GetLayerDefn()->GetFieldDefn(layer_->GetLayerDefn()->GetFieldCount() - 1)->GetNameRef(),
                               field.type);
    // Must follow the push into declared_, which it merges. The declared name was read back from
    // the layer's last field, as the driver may have changed the one asked for.
    readSchema();
    return kGdbOk;
}

GdbResult GdbTable::deleteField(const std::string& name)
{
    const int i = fieldIndex(name);
    if (i < 0) return kGdbFieldNotFound;
    // Negative numbers mark the object identifier and the geometry, which are not driver fields.
    if (ogrIndex_[size_t(i)] < 0) return code(0x8004065B);  // a required field
    if (const GdbResult r = prepareSchemaChange(); r != kGdbOk) return r;
    if (layer_->DeleteField(ogrIndex_[size_t(i)]) != OGRERR_NONE) return kGdbFail;
    // Later fields move up: with position 3 deleted, the field at 4 becomes 3. Field numbers and
    // row slots taken earlier no longer hold.
    readSchema();
    return kGdbOk;
}

// Changes the name, and the width of a string field. Another type is refused, while a differing
// alias or nullability is ignored without an error.
GdbResult GdbTable::alterField(const std::string& name, const GdbFieldDef& field)
{
    const int i = fieldIndex(name);
    if (i < 0) return kGdbFieldNotFound;
    if (ogrIndex_[size_t(i)] < 0) return kGdbFieldNotEditable;
    const GdbFieldDef& old = fields_[size_t(i)];
    if (field.type != old.type) return kGdbFieldInvalidType;
    if (const GdbResult r = prepareSchemaChange(); r != kGdbOk) return r;
    // Starts from a copy of the driver's definition, so what is not changed carries over; the
    // flags tell the driver which parts to take.
    OGRFieldDefn d(layer_->GetLayerDefn()->GetFieldDefn(ogrIndex_[size_t(i)]));
    int flags = 0;
    if (!field.name.empty() && field.name != old.name) {
        d.SetName(field.name.c_str());
        flags |= ALTER_NAME_FLAG;
    }
    if (field.type == GdbFieldType::String && field.length > 0 && field.length != old.length) {
        d.SetWidth(field.length);
        flags |= ALTER_WIDTH_PRECISION_FLAG;
    }
    if (flags == 0) return kGdbOk;
    // `old` refers into fields_, which readSchema clears, so the type is copied out first.
    const GdbFieldType keep = old.type;
    if (layer_->AlterFieldDefn(ogrIndex_[size_t(i)], &d, flags) != OGRERR_NONE) return kGdbFieldInvalidName;
    readSchema();
    // readSchema finds special types by name, and after a renaming the name it knows may be the
    // old one, which would turn a GUID into a plain string. Altering moves no field, so position i
    // still fits.
    fields_[size_t(i)].type = keep;
    return kGdbOk;
}

// The grid step is the inverse of the scale: a scale of 10000 gives 0.0001. 0 means no step is
// known, the value firstDifference takes for shapes kept as written.
double GdbTable::xyResolution() const
{
    std::string xml;
    if (gdb_.getDatasetDefinition(path_, "", xml) != kGdbOk) return 0;
    const double scale = definedXYScale(xml);
    return scale > 0 ? 1 / scale : 0;
}

}  // namespace kv::filegdb
