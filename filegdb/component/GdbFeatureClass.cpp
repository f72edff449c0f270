/*
 * Serves one table of a file geodatabase as a class of features, converting its fields, values and
 * shapes both ways. During an edit session changes stay in memory: those to file rows in pending_
 * by identifier, new rows in inserted_ by their distance from firstSessionId_. Changes also gather
 * in open_, which stopOperation moves to history_ for undo and redo. saveEdits writes the kept
 * rows into a staged copy, checks it and swaps it in; without a session a change goes to the table
 * at once. fileIndexed_ and positioned_ guard cached identifier lists and must be cleared when the
 * rows beneath them change.
 */
#include "filegdb/component/GdbFeatureClass.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/statvfs.h>

#include "engine/data/FieldTypes.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/data/NotesForUser.h"
#include "engine/saving/SaveJournal.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/geometry/WkbCodec.h"
#include "filegdb/api/GdbEnumRows.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/api/ShapeBuffer.h"
#include "filegdb/component/GdbCursor.h"
#include "filegdb/component/GdbSaveSteps.h"
#include "filegdb/component/GdbStagedSave.h"
#include "filegdb/component/GdbFeature.h"
#include "filegdb/component/GdbWorkspaceObject.h"
#include "filegdb/component/NameRules.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "filegdb/api/ShownTablePath.h"

namespace kv::filegdb {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::engine::FieldValue;

namespace {

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (a "T" between them too).
bool parseDateText(const std::string& s, GdbCalendarTime& t)
{
    // Succeeds only if the number takes up the whole stretch: from_chars stops at the first
    // character that is no digit, so "1a" for a month ends one short and is refused.
    auto number = [&](size_t at, size_t len, int& out) {
        if (at + len > s.size()) return false;
        const char* b = s.data() + at;
        return std::from_chars(b, b + len, out).ptr == b + len;
    };
    // The length alone separates a plain date from one with a time, and it makes the fixed
    // positions read below valid. Fractions of a second or a time zone make the text too long and
    // are refused.
    if (s.size() != 10 && s.size() != 19) return false;
    if (!number(0, 4, t.year) || s[4] != '-' || !number(5, 2, t.month) || s[7] != '-' || !number(8, 2, t.day))
        return false;
    t.hour = t.minute = 0;
    t.second = 0;
    if (s.size() == 19) {
        int sec = 0;
        if ((s[10] != ' ' && s[10] != 'T') || !number(11, 2, t.hour) || s[13] != ':' || !number(14, 2, t.minute) ||
            s[16] != ':' || !number(17, 2, sec))
            return false;
        t.second = sec;
    }
    // A second of 60 passes, which leaves room for a leap second.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 && t.minute < 60 && t.second < 61;
}

std::string dateText(const GdbCalendarTime& t)
{
    // Written digit by digit: a formatted print per value costs more than the row's write.
    char buf[24];
    // Fills the digits from the right, with leading zeros: put(5, 7, 2) writes '7' at 6 and then
    // '0' at 5.
    const auto put = [&buf](size_t at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) buf[at + size_t(i)] = char('0' + value % 10);
    };
    // Fractions of a second are cut off, not rounded: 59.9 gives 59.
    const int sec = static_cast<int>(t.second);
    // Numbers that put cannot show go through snprintf instead. put has no sign and would cut the
    // year 12345 down to 2345.
    if (t.year < 0 || t.year > 9999 || t.month < 0 || t.day < 0 || t.hour < 0 || t.minute < 0 || sec < 0 ||
        t.month > 99 || t.day > 99 || t.hour > 99 || t.minute > 99 || sec > 99) {
        char wide[80];
        if (t.hour == 0 && t.minute == 0 && sec == 0)
            std::snprintf(wide, sizeof wide, "%04d-%02d-%02d", t.year, t.month, t.day);
        else
            std::snprintf(wide, sizeof wide, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                          sec);
        return wide;
    }
    put(0, t.year, 4);
    buf[4] = '-';
    put(5, t.month, 2);
    buf[7] = '-';
    put(8, t.day, 2);
    // Midnight is written as the date alone, so a value with the time 00:00:00 and one without a
    // time have the same text. storedValue keeps to the same form.
    if (t.hour == 0 && t.minute == 0 && sec == 0) return std::string(buf, 10);
    buf[10] = ' ';
    put(11, t.hour, 2);
    buf[13] = ':';
    put(14, t.minute, 2);
    buf[16] = ':';
    put(17, sec, 2);
    return std::string(buf, 19);
}

// Field types without a case of their own, such as GUIDs and XML, count as text, which matches the
// strings readValue returns for them.
int32_t engineFieldType(GdbFieldType t)
{
    switch (t) {
    case GdbFieldType::SmallInteger: return kv::engine::kFieldTypeInt16;
    case GdbFieldType::Integer: return kv::engine::kFieldTypeInt32;
    case GdbFieldType::Single: return kv::engine::kFieldTypeSingle;
    case GdbFieldType::Double: return kv::engine::kFieldTypeDouble;
    case GdbFieldType::Date: return kv::engine::kFieldTypeDate;
    case GdbFieldType::Blob: case GdbFieldType::Raster: return kv::engine::kFieldTypeBinary;
    default: return kv::engine::kFieldTypeText;
    }
}

// The kind of a shape as a message names it.
std::string kindName(kv::engine::GeometryType t)
{
    switch (t) {
    case kv::engine::GeometryType::Point: return "a point";
    case kv::engine::GeometryType::MultiPoint: return "a multipoint";
    case kv::engine::GeometryType::LineString: case kv::engine::GeometryType::MultiLineString: return "a line";
    case kv::engine::GeometryType::Polygon: case kv::engine::GeometryType::MultiPolygon: return "a polygon";
    case kv::engine::GeometryType::GeometryCollection: return "a collection of shapes";
    default: return "a shape of unknown kind";
    }
}

bool isInteger(GdbFieldType t) { return t == GdbFieldType::SmallInteger || t == GdbFieldType::Integer; }
bool isReal(GdbFieldType t) { return t == GdbFieldType::Single || t == GdbFieldType::Double; }

}  // namespace

GdbFeatureClass::GdbFeatureClass() : persistence_(kGdbFormatVersion, kv::engine::CLSID_GDBFeatureClass) {}

GdbFeatureClass::~GdbFeatureClass()
{
    // Unsaved edits go with the class; the lock is let go with the table.
    table_.reset();
}

// Throws in every case, so callers use it to end a branch and rely on nothing after it being run.
void GdbFeatureClass::fail(HRESULT hr, const std::string& what) const
{
    throw ComError(hr, IFeatureClass::iid, shownTablePath(folder_, name_) + ": " + what);
}

void GdbFeatureClass::open(const std::string& folder, const std::string& name)
{
    if (table_) {
        // Opened again (a document loaded into it): the old table goes before
        // its geodatabase may close, and with it what its session kept.
        for (GdbFeature* f : live_) f->releaseRow();
        dropEdits();
        editing_ = heldOutside_ = false;
        outsideWrites_ = 0;
        table_.reset();
        fileIndexed_ = positioned_ = false;
    }
    folder_ = folder;
    // One leading backslash is dropped, so "\Roads" and "Roads" give the same name.
    name_ = !name.empty() && name[0] == '\\' ? name.substr(1) : name;
    if (!workspace_.open(folder)) fail(E_FAIL, "not a file geodatabase that can be read");
    // Holds the full path inside the geodatabase for opening, while name_ is cut to its last part
    // further down.
    std::string wanted = name_;
    if (wanted.empty()) {
        // Without a name the first table listed at the root is opened, and its name is taken on as
        // if it had been given.
        const auto names = workspace_.listing("\\");
        if (names.empty()) fail(E_FAIL, "the geodatabase holds no table at its root");
        wanted = name_ = names.front();
    }
    const GdbResult r = workspace_.openTable(wanted, table_);
    // A good result without a table is a failure as well; it is reported as E_FAIL, since r itself
    // would say success.
    if (r != kGdbOk || !table_)
        fail(r == kGdbOk ? E_FAIL : r, "cannot be opened (" + GdbWorkspace::errorMessage(r) + ")");
    // A class inside a feature dataset is named by its own name.
    if (const size_t cut = name_.rfind('\\'); cut != std::string::npos) name_ = name_.substr(cut + 1);
    readSchema();
    // Files that disagree are read as far as they go and never written; the user hears which.
    if (!table_->damaged().empty()) kv::engine::noteForUser(table_->damaged());
}

// Builds fields_ and tableIndex_ in step, so that position i of the field list is table field
// tableIndex_[i]. The geometry and identifier fields take no position: table fields OBJECTID,
// Shape, Name, Height give Name position 0 and Height position 1, with tableIndex_ holding 2 and
// 3. It runs again after a field is added or deleted, so it must reset whatever it fills.
void GdbFeatureClass::readSchema()
{
    fields_ = kv::com::make<kv::engine::FieldsEdit>();
    tableIndex_.clear();
    geometryIndex_ = table_->geometryField();
    const auto& defs = table_->fields();
    for (size_t i = 0; i < defs.size(); ++i) {
        const GdbFieldDef& d = defs[i];
        if (d.type == GdbFieldType::Geometry) continue;
        if (d.type == GdbFieldType::OID) {
            fields_->setKeyField(kv::com::make<kv::engine::FieldDefinition>(d.name, kv::engine::kObjectIdFieldType, 10));
            continue;
        }
        int32_t length = d.length, decimals = 0;
        // Numbers and dates get a fixed display width whatever the table states. Text and GUID
        // fields keep their own length if it is at least 1 and otherwise get a default.
        switch (d.type) {
        case GdbFieldType::SmallInteger: length = 5; break;
        case GdbFieldType::Integer: length = 9; break;
        case GdbFieldType::Single: length = 15; decimals = 6; break;
        case GdbFieldType::Double: length = 19; decimals = 10; break;
        case GdbFieldType::Date: length = 20; break;
        case GdbFieldType::Guid: case GdbFieldType::GlobalId: length = length >= 1 ? length : 36; break;
        case GdbFieldType::Blob: case GdbFieldType::Raster: break;
        default: length = length >= 1 ? length : 50; break;
        }
        auto f = kv::com::make<kv::engine::FieldDefinition>(d.name, engineFieldType(d.type), length, decimals);
        if (!d.alias.empty() && d.alias != d.name) f->setAlias(d.alias);
        fields_->add(f);
        tableIndex_.push_back(static_cast<int>(i));
    }
    // Reset before the geometry field is looked at, because a table without one sets none of these
    // below.
    kind_ = kGeometryNone;
    hasZ_ = hasM_ = multipoint_ = multipatch_ = false;
    sr_ = nullptr;
    if (geometryIndex_ >= 0) {
        const GdbGeometryDef& g = defs[size_t(geometryIndex_)].geometry;
        switch (g.type) {
        // kind_ joins related types, and the flags keep them apart: a multipoint class counts as
        // points but takes several per shape, and a multipatch class counts as polygons but
        // refuses to have its shapes written.
        case GdbGeometryType::Point: kind_ = kGeometryPoint; break;
        case GdbGeometryType::Multipoint: kind_ = kGeometryPoint; multipoint_ = true; break;
        case GdbGeometryType::Polyline: kind_ = kGeometryLine; break;
        case GdbGeometryType::Polygon: kind_ = kGeometryPolygon; break;
        case GdbGeometryType::Multipatch: kind_ = kGeometryPolygon; multipatch_ = true; break;
        default: break;
        }
        hasZ_ = g.hasZ;
        hasM_ = g.hasM;
        OGRSpatialReference srs;
        // The WKT decides if there is one, and the numeric identifier is tried as an EPSG code
        // only without it. If nothing can be read, sr_ stays null and shapes are neither labelled
        // nor projected by it.
        const bool read = !g.spatialReference.wkt.empty()
                              ? srs.importFromWkt(g.spatialReference.wkt.c_str()) == OGRERR_NONE
                              : g.spatialReference.id > 0 && srs.importFromEPSG(g.spatialReference.id) == OGRERR_NONE;
        if (read) {
            // GDAL otherwise follows the authority's axis order, which for EPSG:4326 puts latitude
            // first, while coordinates are handled here as x, then y.
            srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            sr_ = kv::engine::makeSpatialReference(srs);
        }
    }
}

ComPtr<IFields> GdbFeatureClass::fields() { return fields_ ? fields_.query<IFields>() : ComPtr<IFields>(); }

// Gives an empty value when the position has no table field and when the driver's getter returns
// anything but kGdbOk, so callers cannot tell a failed read from an absent value.
FieldValue GdbFeatureClass::readValue(const GdbRow& row, int32_t position) const
{
    const int f = tableField(position);
    if (f < 0) return {};
    switch (table_->fields()[size_t(f)].type) {
    case GdbFieldType::SmallInteger: {
        int16_t v;
        // Both integer types are widened to int64_t, the one whole-number kind that storedValue
        // and writeValues look for.
        return row.getShort(f, v) == kGdbOk ? FieldValue(int64_t(v)) : FieldValue();
    }
    case GdbFieldType::Integer: {
        int32_t v;
        return row.getInteger(f, v) == kGdbOk ? FieldValue(int64_t(v)) : FieldValue();
    }
    case GdbFieldType::Single: {
        float v;
        return row.getFloat(f, v) == kGdbOk ? FieldValue(double(v)) : FieldValue();
    }
    case GdbFieldType::Double: {
        double v;
        return row.getDouble(f, v) == kGdbOk ? FieldValue(v) : FieldValue();
    }
    case GdbFieldType::Date: {
        GdbCalendarTime t;
        // Dates travel through the data model as text in the form of dateText; writeValues parses
        // them back.
        return row.getDate(f, t) == kGdbOk ? FieldValue(dateText(t)) : FieldValue();
    }
    case GdbFieldType::String: case GdbFieldType::Guid: case GdbFieldType::GlobalId: case GdbFieldType::Xml: {
        std::string s;
        return row.getString(f, s) == kGdbOk ? FieldValue(std::move(s)) : FieldValue();
    }
    default: return {};  // blobs have no value of the data model
    }
}

void GdbFeatureClass::readShape(const GdbRow& row, std::vector<uint8_t>& wkb) const
{
    wkb.clear();
    if (geometryIndex_ < 0) return;
    // Straight from the row, without a shape buffer between, for the simple
    // kinds; multipatches (and any curve the driver hands out) go through the
    // shape buffer, which turns them into polygons.
    if (!multipatch_ && row.getWkb(wkb) == kGdbOk) {
        uint32_t type = 0;
        if (wkb.size() >= 5) std::memcpy(&type, wkb.data() + 1, 4);
        // WKB holds its type code after the byte-order byte. The remainder by 1000 removes the ISO
        // offsets for Z and M, so 1001, 2001 and 3001 all count as 1, a point. Codes 1 to 7 run
        // from point to geometry collection; curves lie above them and go on to the shape buffer.
        // An empty WKB is accepted as a row without a shape.
        if (wkb.empty() || (type % 1000 >= 1 && type % 1000 <= 7)) return;
    }
    // Kept per thread so that its memory is used again from row to row.
    thread_local std::vector<uint8_t> shape;
    // A failed conversion leaves the WKB empty, which callers take as no shape, and not half
    // filled.
    if (row.getGeometry(shape) != kGdbOk || !shapeBufferToWkb(shape.data(), shape.size(), wkb)) wkb.clear();
}

// Turns a value into the one form the class keeps for that field, or throws before anything has
// changed. writeValues depends on this form: int64_t for whole numbers, text in dateText's form
// for dates and strings for text.
FieldValue GdbFeatureClass::storedValue(int32_t position, const FieldValue& value) const
{
    const int f = tableField(position);
    if (f < 0)
        throw ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(position) + " cannot be set");
    const GdbFieldDef& def = table_->fields()[size_t(f)];
    if (kv::engine::isNull(value)) {
        // Refused as soon as it is set, so that a required field left empty does not first show
        // when the session is saved.
        if (!def.nullable) throw ComError(E_INVALIDARG, IFeature::iid, "Field " + def.name + " must have a value");
        return {};
    }
    if (isInteger(def.type) || isReal(def.type)) {
        // A value already of the field's kind is taken as it is.
        if (const auto* whole = std::get_if<int64_t>(&value); whole && isInteger(def.type)) {
            const int64_t lo = def.type == GdbFieldType::SmallInteger ? -32768 : -2147483648LL;
            const int64_t hi = def.type == GdbFieldType::SmallInteger ? 32767 : 2147483647LL;
            // A number out of range is not refused here but falls through to the general check,
            // which words the message: 40000 for a SmallInteger fails there against 32767.
            if (*whole >= lo && *whole <= hi) return value;
        } else if (const auto* real = std::get_if<double>(&value); real && isReal(def.type) && std::isfinite(*real)) {
            return value;
        }
        const auto n = kv::engine::toNumber(value);
        // NaN and the infinities are turned away together with text that is no number.
        if (!n || !std::isfinite(*n))
            throw ComError(E_INVALIDARG, IFeature::iid, "\"" + kv::engine::toText(value) + "\" is not a number");
        // Kept as a double for Single fields too; writeValues narrows it when the row is written.
        if (isReal(def.type)) return *n;
        const double lo = def.type == GdbFieldType::SmallInteger ? -32768.0 : -2147483648.0;
        const double hi = def.type == GdbFieldType::SmallInteger ? 32767.0 : 2147483647.0;
        // Only whole numbers in range go into an integer field: 3.0 is taken as 3, while 3.5 is
        // refused because its floor is 3. This also makes the cast below exact.
        if (*n != std::floor(*n) || *n < lo || *n > hi)
            throw ComError(E_INVALIDARG, IFeature::iid,
                           "\"" + kv::engine::toText(value) + "\" does not fit field " + def.name);
        return static_cast<int64_t>(*n);
    }
    if (def.type == GdbFieldType::Date) {
        GdbCalendarTime t;
        const std::string* text = std::get_if<std::string>(&value);
        std::string converted;
        if (!text) text = &(converted = kv::engine::toText(value));
        if (!parseDateText(*text, t))
            throw ComError(E_INVALIDARG, IFeature::iid, "\"" + *text + "\" is not a date");
        // A text already in the kept form is kept as given, not formatted anew.
        const bool midnight = t.hour == 0 && t.minute == 0 && t.second == 0;
        // Any other accepted spelling is rewritten: "2024-05-01T08:30:00" gets a space for its T,
        // and "2024-05-01 00:00:00" shrinks to "2024-05-01".
        if (t.year >= 0 && (midnight ? text->size() == 10 : text->size() == 19 && (*text)[10] == ' ')) return *text;
        return dateText(t);
    }
    if (def.type == GdbFieldType::Blob || def.type == GdbFieldType::Raster || def.type == GdbFieldType::GlobalId)
        throw ComError(E_INVALIDARG, IFeature::iid, "Field " + def.name + " cannot be set");
    const std::string* given = std::get_if<std::string>(&value);
    std::string converted;
    if (!given) given = &(converted = kv::engine::toText(value));
    // A width counts characters, as the driver measures them, not UTF-8 bytes.
    if (def.type == GdbFieldType::String && def.length > 0 && given->size() > size_t(def.length) &&
        CPLStrlenUTF8(given->c_str()) > def.length)
        throw ComError(E_INVALIDARG, IFeature::iid,
                       "The text is longer than field " + def.name + " takes (" + std::to_string(def.length) + ")");
    // Text that had to be converted is moved out; a value that was text already is returned as it
    // came.
    return given == &converted ? FieldValue(std::move(converted)) : value;
}

bool GdbFeatureClass::fitsKind(const kv::engine::GeometryBuffer& shape) const
{
    using kv::engine::GeometryType;
    if (kind_ == kGeometryNone) return true;  // a class of any shapes
    const GeometryType one = kind_ == kGeometryPoint  ? GeometryType::Point
                             : kind_ == kGeometryLine ? GeometryType::LineString
                                                      : GeometryType::Polygon;
    const GeometryType many = kind_ == kGeometryPoint  ? GeometryType::MultiPoint
                              : kind_ == kGeometryLine ? GeometryType::MultiLineString
                                                       : GeometryType::MultiPolygon;
    if (shape.type == one) return true;
    if (shape.type != many && shape.type != GeometryType::GeometryCollection) return false;
    // A multipart shape or a collection passes only if its parts are all of the class's single
    // kind: a line class takes a collection of two lines, but not one of a line and a point.
    if (!std::all_of(shape.partType.begin(), shape.partType.end(), [one](GeometryType t) { return t == one; }))
        return false;
    // A class of single points takes a multipoint of one point as that point.
    return kind_ != kGeometryPoint || multipoint_ || shape.partCount() == 1;
}

// Fills wkb with the shape in the class's own spatial reference, or throws. A null shape gives an
// empty WKB, the mark for no shape, and is therefore accepted even by a table without a geometry
// field.
void GdbFeatureClass::storedShape(IGeometry* shape, std::vector<uint8_t>& wkb) const
{
    wkb.clear();
    if (!shape) return;
    if (geometryIndex_ < 0) throw ComError(E_INVALIDARG, IFeature::iid, name_ + " is a table without shapes");
    if (multipatch_)
        throw ComError(E_NOTIMPL, IFeature::iid,
                       shownTablePath(folder_, name_) + ": multipatch shapes cannot be written to file geodatabases here");
    ComPtr<IGeometry> g(shape);
    auto own = shape->spatialReference();
    // Projected only if both references are known and differ. A shape without a reference is taken
    // to be in the class's coordinates already.
    if (sr_ && own && !own->isSame(sr_.get())) g = shape->project(sr_.get());
    // The shape's own buffer straight to WKB, without a copy between.
    auto access = g.query<IGeometryBuffer>();
    if (!access) throw ComError(E_INVALIDARG, IFeature::iid, "The shape cannot be stored in " + name_);
    // A shape of another kind is refused here, not at save, where it would
    // take the session's other edits down with it.
    if (!fitsKind(access->buffer()))
        throw ComError(E_INVALIDARG, IFeature::iid,
                       shownTablePath(folder_, name_) + ": " + kindName(access->buffer().type) +
                           " cannot be stored in a class of " + (kind_ == kGeometryPoint ? "points"
                                                                 : kind_ == kGeometryLine ? "lines"
                                                                                          : "polygons"));
    kv::engine::appendWkb(access->buffer(), wkb);
    // A point fits a point class as it is; other shapes are tried in the class's form.
    uint32_t type = 0;
    if (wkb.size() >= 5) std::memcpy(&type, wkb.data() + 1, 4);
    // The first byte is 1 for little-endian WKB, the order in which the type was copied out above.
    // Points of a plain point class skip the trial conversion.
    if (wkb[0] == 1 && type % 1000 == 1 && kind_ == kGeometryPoint && !multipoint_) return;
    thread_local std::vector<uint8_t> check;
    // The converted form is thrown away; only success counts. writeValues makes the same
    // conversion, so a shape that cannot be converted is turned down now and not in the middle of
    // a save.
    if (wkbToShapeBuffer(wkb.data(), wkb.size(), check, hasZ_, hasM_) < 0)
        throw ComError(E_INVALIDARG, IFeature::iid, "The shape does not fit the shapes of " + name_);
}

const SessionRow* GdbFeatureClass::sessionRow(int64_t oid) const { return keptRow(oid).get(); }

// Returns what the session holds for an identifier. Null means it holds nothing: for a file row
// the file's version then counts, and for a session row the insert was undone or never made.
SessionRowPtr GdbFeatureClass::keptRow(int64_t oid) const
{
    if (isSessionId(oid)) {
        // With a first session identifier of 101, row 103 sits at index 2.
        const size_t at = size_t(oid - firstSessionId_);
        return at < inserted_.size() ? inserted_[at] : nullptr;
    }
    auto it = pending_.find(oid);
    return it == pending_.end() ? nullptr : it->second;
}

std::vector<int64_t> GdbFeatureClass::sessionInserts() const
{
    std::vector<int64_t> out;
    // Undone inserts leave a null slot behind, so later rows keep their place and with it their
    // identifier.
    for (size_t i = 0; i < inserted_.size(); ++i)
        if (inserted_[i] && !inserted_[i]->deleted) out.push_back(firstSessionId_ + int64_t(i));
    return out;
}

// Zero means that no new row has been numbered yet, and then no identifier belongs to the session.
bool GdbFeatureClass::isSessionId(int64_t oid) const { return firstSessionId_ > 0 && oid >= firstSessionId_; }

// The size of inserted_ would mislead, as undone inserts leave empty slots in it; keptInserts_
// counts the filled ones.
bool GdbFeatureClass::hasEdits() const { return !pending_.empty() || keptInserts_ > 0; }

// Puts a kept row in place, or takes it away when kept is null. Storing, deleting, undo and redo
// all change the session's rows through here, which keeps keptInserts_ right.
void GdbFeatureClass::setKept(int64_t oid, const SessionRowPtr& kept)
{
    if (isSessionId(oid)) {
        // The session's rows by their identifier: they are handed out in order.
        const size_t at = size_t(oid - firstSessionId_);
        if (at >= inserted_.size()) inserted_.resize(at + 1);
        // Filling an empty slot adds one, emptying a filled one takes one away, and replacing a
        // row changes nothing.
        keptInserts_ += (kept ? 1 : 0) - (inserted_[at] ? 1 : 0);
        inserted_[at] = kept;
    } else if (kept) {
        pending_[oid] = kept;
    } else {
        // With no entry left, the row in the file shows through again.
        pending_.erase(oid);
    }
}

// Clears the session's rows, numbering and history together, since each refers to the others:
// history entries hold identifiers that lose their meaning once numbering starts anew. editing_ is
// left alone, because the session goes on after a save.
void GdbFeatureClass::dropEdits()
{
    pending_.clear();
    inserted_.clear();
    keptInserts_ = 0;
    // The next session numbers its new rows after the file's rows as they are then.
    nextSessionId_ = firstSessionId_ = 0;
    history_.clear();
    open_.clear();
    applied_ = depth_ = 0;
    insertsOpen_ = false;
    run_.reset();
}

bool GdbFeatureClass::fetchRow(int64_t oid, GdbRow& row) { return table_->getRow(oid, row) == kGdbOk; }

// Builds the list of identifiers in two layers. fileOids_ is what the file holds and is read again
// only when the file changes; positions_ adds the session's edits and is rebuilt after each change
// to the kept rows. With file rows 1, 2 and 3, row 2 deleted and row 4 inserted in the session,
// the result is 1, 3, 4.
const std::vector<int64_t>& GdbFeatureClass::positions()
{
    if (!fileIndexed_ || indexedGeneration_ != table_->generation()) {
        // One pass over the identifiers alone; kept until the file changes.
        indexedGeneration_ = table_->generation();
        fileOids_.clear();
        fileMaxOid_ = 0;
        GdbEnumRows rows;
        if (table_->search(table_->fields()[0].name, "", rows) != kGdbOk) fail(E_FAIL, "the rows cannot be read");
        GdbRow r;
        int64_t oid;
        while (rows.next(r) == kGdbOk)
            if (r.getOID(oid) == kGdbOk) {
                fileOids_.push_back(oid);
                // newSessionId numbers new rows from this maximum, so it must cover the whole
                // file.
                fileMaxOid_ = std::max(fileMaxOid_, oid);
            }
        fileIndexed_ = true;
        // The second layer was built from the old list and has to follow.
        positioned_ = false;
    }
    if (!positioned_) {
        positions_.clear();
        positions_.reserve(fileOids_.size());
        for (int64_t id : fileOids_) {
            const SessionRow* s = sessionRow(id);
            // Only deleted rows drop out. A row changed in the session keeps its place in the
            // order.
            if (!s || !s->deleted) positions_.push_back(id);
        }
        for (int64_t id : sessionInserts()) positions_.push_back(id);
        positioned_ = true;
    }
    return positions_;
}

void GdbFeatureClass::wroteOutside()
{
    ++outsideWrites_;
    // The test is zero only for powers of two, so the lock is let go after writes 1, 2, 4, 8 and
    // so on. A single write frees it at once, while a long run seldom pays for freeing and taking
    // it. In between it stays held until releaseOutside.
    if ((outsideWrites_ & (outsideWrites_ - 1)) != 0) return;
    heldOutside_ = false;
    table_->freeWriteLock();
}

void GdbFeatureClass::releaseOutside()
{
    // Starting the count again means that the next single write frees its lock at once.
    outsideWrites_ = 0;
    if (!heldOutside_) return;
    heldOutside_ = false;
    // During a session the lock belongs to the session and must last until stopEditing.
    if (!editing_) table_->freeWriteLock();
}

// Ends a run of inserts, which makes it one undo step and tells observers, and lets go of a lock
// that writes outside a session still hold.
void GdbFeatureClass::flush()
{
    closeInserts();
    releaseOutside();
}

ComPtr<IFeatureCursor> GdbFeatureClass::search(IFeatureFilter* filter)
{
    // Reading marks the end of a run of direct writes, so a lock they left behind is freed first.
    releaseOutside();
    return kv::com::make<GdbCursor>(this, filter).query<IFeatureCursor>();
}

ComPtr<ITableCursor> GdbFeatureClass::rows(IFeatureFilter* filter)
{
    releaseOutside();
    return kv::com::make<GdbCursor>(this, filter).query<ITableCursor>();
}

int32_t GdbFeatureClass::featureCount(IFeatureFilter* filter)
{
    if (!filter) {
        // Without edits the table's own count is enough and spares the pass over the identifiers
        // that positions() may need.
        if (!hasEdits()) {
            int64_t n = 0;
            if (table_->getRowCount(n) != kGdbOk) fail(E_FAIL, "the rows cannot be counted");
            return static_cast<int32_t>(n);
        }
        return static_cast<int32_t>(positions().size());
    }
    // With a filter the rows are walked and counted; the shapes read on the way are not used.
    auto cursor = kv::com::make<GdbCursor>(this, filter);
    int32_t n = 0;
    kv::engine::GeometryBuffer ignored;
    while (cursor->nextShape(ignored)) ++n;
    return n;
}

ComPtr<ITableRow> GdbFeatureClass::row(int32_t position)
{
    const auto& ids = positions();
    if (position < 0 || size_t(position) >= ids.size()) return {};
    auto f = kv::com::make<GdbFeature>(this);
    // The identifier list may be older than the row's state, so a row that cannot be loaded gives
    // an empty result just like a position out of range.
    if (!f->loadOid(ids[size_t(position)])) return {};
    return f.query<ITableRow>();
}

ComPtr<IFeature> GdbFeatureClass::newFeature()
{
    auto f = kv::com::make<GdbFeature>(this);
    f->makeNew();
    return f.query<IFeature>();
}

// The extent comes from the table, so shapes added or moved in an unsaved session do not show in
// it. It is projected only if both the target and the class's own reference are known and differ.
ComPtr<IEnvelope> GdbFeatureClass::extent(ISpatialReference* target)
{
    if (geometryIndex_ < 0) return {};
    GdbEnvelope e;
    if (table_->getExtent(e) != kGdbOk || e.empty) return {};
    auto sr = workingSpatialReference();
    auto env = kv::engine::makeEnvelope(e.xmin, e.ymin, e.xmax, e.ymax, sr.get());
    if (target && sr && !target->isSame(sr.get())) {
        auto projected = env->project(target);
        return kv::com::query<IEnvelope>(projected.get());
    }
    return env;
}

// The flag is tested and not the pointer, because a null alternate is a setting of its own: it
// means that no reference applies.
ComPtr<ISpatialReference> GdbFeatureClass::workingSpatialReference() { return alternateSet_ ? alternate_ : sr_; }

std::string GdbFeatureClass::typeText()
{
    if (geometryIndex_ < 0) return "FileGDB Table";
    std::string dims = std::string(hasZ_ ? "Z" : "") + (hasM_ ? "M" : "");
    switch (kind_) {
    case kGeometryPoint: return "FileGDB Feature Class (Point" + dims + ")";
    case kGeometryLine: return "FileGDB Feature Class (Line" + dims + ")";
    case kGeometryPolygon: return "FileGDB Feature Class (Polygon" + dims + ")";
    default: return "FileGDB Feature Class (Unknown)";
    }
}

// Multipatch classes too: their values can be edited, their shapes not.
bool GdbFeatureClass::supportsEditing()
{
    // Whoever asks before a session (Start Editing naming the layers it
    // leaves out) can tell the user why a damaged table is not written.
    if (table_ && !table_->damaged().empty()) {
        kv::com::setErrorInfo(ComError(E_ACCESSDENIED, IEditOperation::iid, table_->damaged()));
        return false;
    }
    return table_ && table_->isEditable();
}

// A refusal is told through started and the error info, not through the result: S_OK with started
// false means that no session began. Calling it again during a session changes nothing and reports
// it as started.
HRESULT GdbFeatureClass::startEditing(bool& started)
{
    started = false;
    if (editing_) {
        started = true;
        return S_OK;
    }
    if (table_ && !table_->damaged().empty()) {
        kv::com::setErrorInfo(ComError(E_ACCESSDENIED, IEditOperation::iid, table_->damaged()));
        return S_OK;
    }
    if (!supportsEditing()) return S_OK;
    // The lock keeps other handles (this program's or another's) from
    // writing the table while the session lasts.
    if (const GdbResult locked = table_->setWriteLock(); locked != kGdbOk) {
        // Not started; the reason goes to whoever asked, who names the layer.
        kv::com::setErrorInfo(ComError(E_ACCESSDENIED, IEditOperation::iid,
                                       locked == kGdbLockConflict
                                           ? shownTablePath(folder_, name_) + " is being edited in another window or program"
                                           : folder_ + ": the geodatabase folder cannot be written"));
        return S_OK;
    }
    editing_ = true;
    heldOutside_ = false;  // the session holds it now
    outsideWrites_ = 0;
    started = true;
    return S_OK;
}

HRESULT GdbFeatureClass::stopEditing()
{
    if (!editing_) return S_OK;
    // Read before dropEdits, after which there would be nothing left to tell.
    const bool had = hasEdits();
    // Unsaved edits are thrown away without asking; a caller who wants them must have called
    // saveEdits before.
    dropEdits();
    editing_ = false;
    positioned_ = false;
    table_->freeWriteLock();
    // Observers are called last, so one that reads the class in response already gets the file's
    // rows.
    if (had) notify(false, {});
    return S_OK;
}

// Looks up each field's slot once, so that writing many rows does not repeat it. Entry i belongs
// to field position i, the order in which kept values are stored.
std::vector<GdbRow::Slot> GdbFeatureClass::savePlan() const
{
    std::vector<GdbRow::Slot> plan(tableIndex_.size());
    for (size_t i = 0; i < plan.size(); ++i) {
        GdbRow::prepare(*table_, tableIndex_[i], plan[i]);
        // Global identifiers are given by the driver; blobs have no value in
        // the data model, so a row keeps the one the file has.
        const GdbFieldType t = plan[i].type;
        // A slot of -1 is passed over by writeValues and left out of the comparison after a save.
        if (t == GdbFieldType::GlobalId || t == GdbFieldType::Blob || t == GdbFieldType::Raster) plan[i].ogrField = -1;
    }
    return plan;
}

// Puts a kept row into a driver's row object, throwing at the first field that does not take its
// value. withShape false leaves the shape in the row as it is, which is how an update keeps a
// shape the session did not touch.
void GdbFeatureClass::writeValues(GdbRow& row, const SessionRow& kept, const std::vector<GdbRow::Slot>& plan,
                                  bool withShape)
{
    const std::span<const FieldValue> values = kept.valueSpan();
    const std::span<const uint8_t> wkb = kept.wkbSpan();
    // Every field is written, those the row has no value for as null: a row
    // object may be refilled from the row before. The kept form of each
    // field's values is known, so each is put straight as the field takes it.
    for (size_t i = 0; i < plan.size(); ++i) {
        const GdbRow::Slot& slot = plan[i];
        if (slot.ogrField < 0) continue;
        // A kept row may carry fewer values than there are fields; those missing are written as
        // null.
        const FieldValue* v = i < values.size() ? &values[i] : nullptr;
        bool put = true;
        if (!v || std::holds_alternative<std::monostate>(*v)) {
            if (slot.nullable) {
                row.putNull(slot);
            } else if (const GdbResult r = row.setNull(tableIndex_[i]); r != kGdbOk) {
                fail(r, "field " + table_->fields()[size_t(tableIndex_[i])].name + " cannot take its value");
            }
        } else {
            switch (slot.type) {
            case GdbFieldType::SmallInteger:
            case GdbFieldType::Integer:
                if (const auto* n = std::get_if<int64_t>(v)) row.putInteger(slot, static_cast<int32_t>(*n));
                else put = false;
                break;
            case GdbFieldType::Single:
            case GdbFieldType::Double: {
                const auto* d = std::get_if<double>(v);
                const std::optional<double> n = d ? std::optional<double>(*d) : kv::engine::toNumber(*v);
                // A Single is rounded to a float now, so the row holds what the file can hold: 0.1
                // becomes about 0.1000000015. saveEdits builds its comparison rows the same way,
                // so this rounding does not count as a difference.
                if (n) row.putReal(slot, slot.type == GdbFieldType::Single ? double(float(*n)) : *n);
                else put = false;
                break;
            }
            case GdbFieldType::Date: {
                GdbCalendarTime c;
                const auto* text = std::get_if<std::string>(v);
                put = text && parseDateText(*text, c) && row.putDate(slot, c) == kGdbOk;
                break;
            }
            default:
                if (const auto* text = std::get_if<std::string>(v)) row.putText(slot, text->c_str());
                else put = false;
                break;
            }
        }
        if (!put) fail(E_INVALIDARG, "field " + table_->fields()[size_t(tableIndex_[i])].name + " cannot take its value");
    }
    if (geometryIndex_ >= 0 && withShape) {
        if (wkb.empty()) {
            if (row.setNull(geometryIndex_) != kGdbOk) fail(E_FAIL, "a feature without a shape cannot be stored");
            return;
        }
        // A two-dimensional point goes in as its coordinates.
        uint32_t type = 0;
        // A plain 2D point is 21 bytes long: 1 for the byte order, 4 for the type and 8 for each
        // of x and y. Other shapes leave type at 0 and take the way through the shape buffer.
        if (wkb.size() == 21 && wkb[0] == 1) std::memcpy(&type, wkb.data() + 1, 4);
        // Classes with Z or M are left out, since the conversion below is what takes those
        // dimensions into account.
        if (type == 1 && kind_ == kGeometryPoint && !multipoint_ && !hasZ_ && !hasM_) {
            double xy[2];
            std::memcpy(xy, wkb.data() + 5, sizeof xy);
            if (row.setPoint(xy[0], xy[1]) != kGdbOk) fail(E_FAIL, "a shape cannot be stored");
            return;
        }
        thread_local std::vector<uint8_t> shape;
        // The result is the number of bytes to hand on, or negative if the shape could not be
        // converted.
        const int used = wkbToShapeBuffer(wkb.data(), wkb.size(), shape, hasZ_, hasM_);
        if (used < 0 || row.setGeometry(shape.data(), size_t(used)) != kGdbOk) fail(E_FAIL, "a shape cannot be stored");
    }
}

namespace {

// How much a save may add to the table: each written row anew at its end.
uint64_t bytesOfRow(const SessionRow& row)
{
    // An estimate: a row with a 21-byte point, a text of five characters and an integer counts 64
    // + 21 + 13 + 16 = 114 bytes.
    uint64_t n = 64 + row.wkbSpan().size();
    for (const auto& v : row.valueSpan())
        n += std::holds_alternative<std::string>(v) ? std::get<std::string>(v).size() + 8 : 16;
    return n;
}

// Why a write to the staged copy failed: a full disk by its name; else the driver's words.
std::string writeFailure(const std::string& folder, const std::string& driverText)
{
    struct statvfs fsInfo {};
    // Less than 1 MiB left for ordinary users counts as a full disk, as a write can fail for want
    // of space before the last byte is used.
    if (::statvfs(folder.c_str(), &fsInfo) == 0 && uint64_t(fsInfo.f_bavail) * fsInfo.f_frsize < (1u << 20))
        return kv::engine::savejournal::errorWords(ENOSPC);
    return driverText.empty() ? std::string("the driver gave no reason") : driverText;
}

}  // namespace

// Writes the session's rows in one step and keeps the session open. S_FALSE means something went
// wrong, with the reason in the error info. If the save itself failed, the edits are still in
// memory and can be saved again.
HRESULT GdbFeatureClass::saveEdits()
{
    if (!editing_) return S_OK;
    // Closes an open run of inserts first, so that observers hear of its rows before they are told
    // of new identifiers.
    closeInserts();
    if (!hasEdits()) return S_OK;
    kv::engine::RenumberedIds newIds;
    // All or nothing: the edits are written into a copy of the table's
    // files, read back from it and compared, and only then does the copy
    // take the table's place through the save journal. The write lock is
    // held throughout.
    Geodatabase& gdb = table_->geodatabase();
    try {
        uint64_t growth = 0;
        // Deleted rows need no new space and count as nothing.
        for (const auto& [oid, kept] : pending_) growth += kept->deleted ? 0 : bytesOfRow(*kept);
        for (const auto& kept : inserted_) growth += kept && !kept->deleted ? bytesOfRow(*kept) : 0;
        GdbStagedSave staged(gdb, table_->path(), growth);
        GdbTable& copy = staged.table();
        const std::vector<GdbRow::Slot> plan = savePlan();
        // Prefers the message of the copy's own geodatabase and falls back on the general text for
        // the result code.
        auto cannotWrite = [&](GdbResult r, const std::string& what) {
            const std::string driver = copy.geodatabase().lastMessage();
            fail(r, what + " (" + writeFailure(folder_, driver.empty() ? GdbWorkspace::errorMessage(r) : driver) + ")");
        };
        struct Written {
            int64_t oid;
            // Points into pending_ and inserted_, which must therefore stay unchanged until the
            // check below is done.
            const SessionRow* kept;
            bool shape;
        };
        std::vector<Written> written;
        std::vector<int64_t> deleted;
        int rows = 0;
        auto counted = [&] {
            if (++rows % gdbsavesteps::kRowsPerStep == 0) gdbsavesteps::reach(gdbsavesteps::Step::Rows, rows);
        };
        // Updates and deletes first, then the inserts in the order they were made.
        for (const auto& [oid, kept] : pending_) {
            if (kept->deleted) {
                const GdbResult r = copy.deleteRow(oid);
                // A row that is already missing is let pass, since that is the state wanted; the
                // check after writing looks for it again.
                if (r != kGdbOk && r != kGdbTableNotFound) cannotWrite(r, "row " + std::to_string(oid) + " cannot be deleted");
                deleted.push_back(oid);
                counted();
                continue;
            }
            GdbRow row;
            // The update starts from the row as the copy holds it, so fields left out of the plan,
            // blobs among them, keep their content.
            if (copy.getRow(oid, row) != kGdbOk) fail(kGdbTableNotFound, "row " + std::to_string(oid) + " is gone");
            // A shape not set in the session stays as the file has it.
            writeValues(row, *kept, plan, kept->shapeChanged);
            if (const GdbResult r = copy.update(row); r != kGdbOk)
                cannotWrite(r, "row " + std::to_string(oid) + " cannot be written");
            written.push_back({oid, kept.get(), kept->shapeChanged});
            counted();
        }
        GdbRow row;
        for (size_t i = 0; i < inserted_.size(); ++i) {
            const SessionRow* kept = inserted_[i].get();
            // Inserts that were undone or deleted again in the same session never reach the file.
            if (!kept || kept->deleted) continue;
            const int64_t id = firstSessionId_ + int64_t(i);
            // Every attribute and the shape are written again for each row.
            copy.refillRowObject(row);
            writeValues(row, *kept, plan, true);
            if (const GdbResult r = copy.insert(row); r != kGdbOk) cannotWrite(r, "a new row cannot be written");
            // Told to observers after the save: a run of inserts is one entry.
            int64_t stored = -1;
            row.getOID(stored);
            // The file gives the row its own identifier, which can differ from the session's, for
            // instance when an undone insert left a gap. The pair lets observers follow the row.
            newIds.add(id, stored);
            written.push_back({stored, kept, true});
            counted();
        }

        // Every row as the files now hold it, against what was meant.
        GdbTable& back = staged.reread();
        std::vector<int> fields;
        // Only fields that were written are compared; the others are not set in the row built for
        // comparison.
        for (const GdbRow::Slot& slot : plan)
            if (slot.ogrField >= 0) fields.push_back(slot.ogrField);
        GdbRow meant, read;
        // The driver keeps x and y on the class's grid: a vertex comes back
        // moved onto it, by half a step at most.
        const double grid = back.xyResolution();
        for (const Written& w : written) {
            if (back.getRow(w.oid, read) != kGdbOk) fail(STG_E_WRITEFAULT, "row " + std::to_string(w.oid) + " was written but cannot be read back; the table was left as it was");
            back.createRowObject(meant);
            // The expected row is made with the same conversions as the written one, so a
            // difference means that the files hold something else than was put in.
            writeValues(meant, *w.kept, plan, w.shape);
            if (const std::string differs = meant.firstDifference(read, fields, w.shape, grid); !differs.empty())
                fail(STG_E_WRITEFAULT, "row " + std::to_string(w.oid) + " was not stored as it was written (" + differs +
                                           "); the table was left as it was");
        }
        // Deletes are checked the other way round: finding the row is the failure.
        for (const int64_t oid : deleted)
            if (back.getRow(oid, read) == kGdbOk)
                fail(STG_E_WRITEFAULT, "row " + std::to_string(oid) + " was deleted but is still there; the table was left as it was");
        gdbsavesteps::reach(gdbsavesteps::Step::Checked, 0);
        // Reached only if the checks above have passed; a failure before this point throws past
        // it.
        staged.replace();
    } catch (const ComError& e) {
        // The table is read as its files are now (another program may have
        // written it meanwhile, which is what failed the save).
        gdb.reopen();
        fileIndexed_ = positioned_ = false;
        // Every failure but a swap that could go neither on nor back (which
        // says so) leaves the table's files untouched.
        const std::string left = "the table was left as it was";
        // Whether the message already tells the table's state is recognised by its wording, so
        // that it is not said twice. The messages above must keep the words in left for this to
        // work.
        const bool said = e.text().find(left) != std::string::npos || e.text().find("the next time it is opened") != std::string::npos;
        kv::com::setErrorInfo(said ? e : ComError(e.result(), IEditOperation::iid, e.text() + "; " + left));
        return S_FALSE;
    }
    // The driver still holds the old files: the geodatabase is opened
    // again, and every table of it reads the new ones.
    if (gdb.reopen() != kGdbOk) {
        // The rows are in the files by now, so the edits go even though reading failed; kept, they
        // would be written a second time by the next save.
        dropEdits();
        fileIndexed_ = positioned_ = false;
        notify(!newIds.empty(), newIds);
        kv::com::setErrorInfo(ComError(STG_E_READFAULT, IEditOperation::iid,
                                       shownTablePath(folder_, name_) + ": the changes were saved, but the geodatabase cannot be "
                                                                "read again (" + gdb.lastMessage() + "); open it again"));
        return S_FALSE;
    }
    // Dropped before observers are told, so that whatever they read comes from the new files.
    // newIds is a separate list and outlives the session's rows.
    dropEdits();
    fileIndexed_ = positioned_ = false;
    notify(!newIds.empty(), newIds);
    return S_OK;
}

// Operations nest: only the stop that brings depth_ back to 0 closes one, so a caller can wrap
// calls that start operations of their own.
void GdbFeatureClass::startOperation() { ++depth_; }

void GdbFeatureClass::stopOperation()
{
    if (depth_ == 0) return;
    if (--depth_ > 0) return;
    // An operation without changes leaves the history alone, including operations that could still
    // be redone.
    if (open_.empty()) return;
    // A new operation cuts off those that were undone: with five in the history and two undone,
    // applied_ is 3, the last two go, and the new one becomes the fourth.
    history_.resize(size_t(applied_));
    history_.push_back(std::move(open_));
    open_.clear();
    ++applied_;
    announce(history_.back(), true, true);
}

void GdbFeatureClass::keep(int64_t oid, std::optional<SessionRow> after)
{
    keepRow(oid, after ? std::make_shared<const SessionRow>(std::move(*after)) : nullptr);
}

// Records a change and puts it into effect. The earlier row is looked up before setKept replaces
// it, as undo needs it later; a null pointer there means that the session held nothing for the
// row.
void GdbFeatureClass::keepRow(int64_t oid, SessionRowPtr after)
{
    Change c{oid, keptRow(oid), std::move(after), nullptr};
    setKept(oid, c.after);
    positioned_ = false;
    open_.push_back(std::move(c));
    closeOperationIfOutside();
}

void GdbFeatureClass::closeInserts()
{
    if (!insertsOpen_) return;
    // Cleared before stopOperation, which calls observers; one that calls flush in return finds
    // the run already closed.
    insertsOpen_ = false;
    // The rows stay alive, because the history and inserted_ hold their own shares of the run.
    run_.reset();
    stopOperation();
}

int64_t GdbFeatureClass::newSessionId()
{
    if (nextSessionId_ == 0) {
        // Called for fileMaxOid_: with 100 as the highest identifier in the file, new rows become
        // 101, 102 and so on. An empty table starts at 1, so the first identifier is never the 0
        // that stands for none.
        positions();
        nextSessionId_ = firstSessionId_ = fileMaxOid_ + 1;
    }
    // A number is not used again after an undo, since a later redo puts the row back under it.
    return nextSessionId_++;
}

void GdbFeatureClass::closeOperationIfOutside()
{
    if (depth_ > 0) return;
    // Raised to 1 so that stopOperation brings it back to 0 and closes: a change made outside an
    // operation becomes one by itself.
    ++depth_;
    stopOperation();
}

void GdbFeatureClass::apply(const Change& c, bool forward)
{
    if (!c.run) {
        setKept(c.oid, forward ? c.after : c.before);
        return;
    }
    // Rows of a run have consecutive identifiers from c.oid on. The pointer built here leads to a
    // single row but shares ownership of the run, so the run lives as long as any of its rows is
    // kept.
    for (size_t k = 0; k < c.run->size(); ++k)
        setKept(c.oid + int64_t(k), forward ? SessionRowPtr(c.run, &c.run->row(k)) : nullptr);
}

void GdbFeatureClass::undo(int32_t count)
{
    // An open run of inserts must become an operation first, so that it is the one undone.
    closeInserts();
    while (count-- > 0 && applied_ > 0) {
        const Operation& op = history_[size_t(--applied_)];
        // Taken back from the last change to the first: for a row changed twice in the operation,
        // the state before the first change has to be the one that remains.
        for (auto it = op.rbegin(); it != op.rend(); ++it) apply(*it, false);
        positioned_ = false;
        announce(op, false, false);
    }
}

void GdbFeatureClass::redo(int32_t count)
{
    closeInserts();
    while (count-- > 0 && size_t(applied_) < history_.size()) {
        for (const Change& c : history_[size_t(applied_)]) apply(c, true);
        positioned_ = false;
        // applied_ has moved on by the time observers run, so the history already counts this
        // operation as done.
        announce(history_[size_t(applied_++)], true, false);
    }
}

// Keeps the row in the session or, without one, writes it to the table, and returns the identifier
// the feature has from then on. In a session a new row gets a provisional identifier that the save
// may replace.
int64_t GdbFeatureClass::storeRow(int64_t oid, bool isNew, const std::vector<FieldValue>& values,
                                  const std::vector<uint8_t>& wkb, bool shapeChanged)
{
    SessionRow kept;
    kept.values = values;
    kept.wkb = wkb;
    // A new row has no shape in the file to fall back on, so its shape is written even if it is
    // empty.
    kept.shapeChanged = isNew || shapeChanged;
    if (editing_) {
        // A change of its own ends a run of inserts: it is an operation apart.
        closeInserts();
        if (isNew) {
            oid = newSessionId();
            kept.inserted = true;
        } else if (const SessionRow* was = sessionRow(oid)) {
            if (was->deleted) throw ComError(E_FAIL, IFeature::iid, "The feature was deleted in this edit session");
            // A row made in this session remains marked as such after it is changed.
            kept.inserted = was->inserted;
        } else if (!present(nullptr, oid)) {
            // Its insert was taken back: it cannot come back unseen.
            throw ComError(E_FAIL, IFeature::iid, "The feature's insert was taken back in this edit session");
        }
        keep(oid, std::move(kept));
        return oid;
    }
    // Outside a session the row is written at once.
    if (!supportsEditing()) fail(kGdbWorkspaceReadOnly, "the table cannot be written");
    heldOutside_ = true;  // whatever the write takes, flush lets go
    GdbRow row;
    if (isNew) {
        table_->createRowObject(row);
    } else if (!fetchRow(oid, row)) {
        fail(kGdbTableNotFound, "row " + std::to_string(oid) + " is gone");
    }
    writeValues(row, kept, savePlan(), kept.shapeChanged);
    const GdbResult r = isNew ? table_->insert(row) : table_->update(row);
    if (r != kGdbOk) fail(r, "the row cannot be written (" + GdbWorkspace::errorMessage(r) + ")");
    // The table has chosen the identifier; the feature takes it over through the return value.
    if (isNew) row.getOID(oid);
    fileIndexed_ = positioned_ = false;
    wroteOutside();
    return oid;
}

// In a session the row is replaced by a mark without values, since the file still holds it and
// would otherwise supply it again. Deleting a row that is already gone does nothing there, while
// outside a session it throws.
void GdbFeatureClass::deleteRow(int64_t oid)
{
    if (editing_) {
        closeInserts();
        const SessionRow* was = sessionRow(oid);
        // A feature the session took away already (deleted, or its insert undone).
        if ((was && was->deleted) || (!was && !present(nullptr, oid))) return;
        SessionRow gone;
        gone.deleted = true;
        if (was) gone.inserted = was->inserted;
        keep(oid, std::move(gone));
        return;
    }
    if (!supportsEditing()) fail(kGdbWorkspaceReadOnly, "the table cannot be written");
    heldOutside_ = true;
    const GdbResult r = table_->deleteRow(oid);
    if (r != kGdbOk) fail(r, "row " + std::to_string(oid) + " cannot be deleted");
    fileIndexed_ = positioned_ = false;
    wroteOutside();
}

void GdbFeatureClass::addEditObserver(IFeatureEditObserver* observer)
{
    // An observer added twice is listed once, so it hears of each change once and a single removal
    // is enough.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void GdbFeatureClass::removeEditObserver(IFeatureEditObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void GdbFeatureClass::notify(bool renumbered, const kv::engine::RenumberedIds& newIds)
{
    std::vector<int32_t> removed;
    for (const auto& [oid, kept] : pending_)
        if (kept->deleted) removed.push_back(static_cast<int32_t>(oid));
    FeatureChanges all;
    all.all = true;
    // A copy is walked, because an observer may add or remove observers while it is being called.
    const auto listeners = observers_;
    for (IFeatureEditObserver* o : listeners) {
        o->featuresChanged(all);
        o->featuresEdited(removed);
        if (renumbered) o->featuresRenumbered(newIds, false);
    }
}

HRESULT GdbFeatureClass::GetClassID(CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    *clsid = persistence_.classId();
    return S_OK;
}

void GdbFeatureClass::Save(pugi::xml_node element)
{
    persistence_.save(element, [this](uint32_t v, pugi::xml_node e, bool l) { exchangeSettings(v, e, l); });
}

void GdbFeatureClass::Load(pugi::xml_node element)
{
    persistence_.load(element, [this](uint32_t v, pugi::xml_node e, bool l) { exchangeSettings(v, e, l); });
}

// Serves both directions. Loading reads back only the folder, the table name and the alternate
// reference; the geometry field and type are written too, but open takes them from the table
// itself.
void GdbFeatureClass::exchangeSettings(uint32_t, pugi::xml_node element, bool loading)
{
    if (!loading) {
        if (!folder_.empty()) GdbWorkspaceObject::writeConnection(element.append_child("Workspace"), folder_);
        element.append_child("TableName").text().set(name_.c_str());
        const auto& defs = table_ ? table_->fields() : std::vector<GdbFieldDef>();
        element.append_child("GeometryField")
            .text()
            .set(geometryIndex_ >= 0 ? defs[size_t(geometryIndex_)].name.c_str() : "");
        element.append_child("GeometryType").text().set(std::to_string(kind_).c_str());
        // Written only if an alternate was set. An empty text stands for a null one, so that
        // loading can tell it from no setting at all.
        if (alternateSet_)
            element.append_child("AlternateSpatialReference").text().set(alternate_ ? alternate_->wkt().c_str() : "");
        return;
    }
    const std::string folder = GdbWorkspaceObject::readConnection(element.child("Workspace"));
    const std::string table = element.child("TableName").text().as_string();
    // A document whose geodatabase is missing says so, naming the folder.
    open(folder, table);
    if (pugi::xml_node alt = element.child("AlternateSpatialReference")) {
        OGRSpatialReference srs;
        const std::string wkt = alt.text().as_string();
        ComPtr<ISpatialReference> sr;
        // Empty or unreadable text leaves sr null, and null is then set as the alternate.
        if (!wkt.empty() && srs.importFromWkt(wkt.c_str()) == OGRERR_NONE) {
            srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            sr = kv::engine::makeSpatialReference(srs);
        }
        setAlternateSpatialReference(sr.get());
    }
}

// Tells whether a row exists in a given state of the session. Null stands for no kept row, and the
// answer then rests on the identifier alone: one from the file's range counts as present without a
// look into the file.
bool GdbFeatureClass::present(const SessionRow* kept, int64_t oid) const
{
    if (kept) return !kept->deleted;
    // Rows the session made are there only while it keeps them.
    return !isSessionId(oid);
}

// Sums an operation up for observers as features that appeared, were removed or changed. forward
// is false for an undo, which turns the states around; made is true only for an operation just
// carried out, not for undo or redo.
void GdbFeatureClass::announce(const std::vector<Change>& op, bool forward, bool made)
{
    // Each feature once: there before the first change, there after the last.
    // Sorted, not mapped: a run of inserts is one operation of many rows.
    struct Touch {
        int64_t oid;
        bool was, is;
    };
    std::vector<Touch> touched;
    size_t rows = 0;
    for (const Change& c : op) rows += c.run ? c.run->size() : 1;
    touched.reserve(rows);
    for (const Change& c : op) {
        if (c.run) {
            // The rows of a run of inserts were not there before it.
            for (size_t k = 0; k < c.run->size(); ++k) touched.push_back({c.oid + int64_t(k), false, true});
            continue;
        }
        touched.push_back({c.oid, present(c.before.get(), c.oid), present(c.after.get(), c.oid)});
    }
    const auto byId = [](const Touch& a, const Touch& b) { return a.oid < b.oid; };
    // The sort must be stable: the first and last entries for a feature are taken as its states
    // before and after, so its changes have to stay in the order they were made. A lone run of
    // inserts is sorted already and skips this.
    if (!std::is_sorted(touched.begin(), touched.end(), byId)) std::stable_sort(touched.begin(), touched.end(), byId);
    FeatureChanges changes;
    for (size_t i = 0; i < touched.size();) {
        size_t last = i;
        while (last + 1 < touched.size() && touched[last + 1].oid == touched[i].oid) ++last;
        const bool before = touched[i].was, after = touched[last].is;
        // A feature inserted and deleted within one operation was absent before and after, so it
        // lands in none of the lists.
        const bool was = forward ? before : after, is = forward ? after : before;
        const int32_t id = static_cast<int32_t>(touched[i].oid);
        if (!was && is) changes.appeared.push_back(id);
        else if (was && !is) changes.removed.push_back(id);
        else if (was && is) changes.changed.push_back(id);
        i = last + 1;
    }
    const auto listeners = observers_;
    for (IFeatureEditObserver* o : listeners) {
        o->featuresChanged(changes);
        o->featuresEdited(changes.removed);
        if (made) o->editOperationMade();
    }
}

void* GdbFeatureClass::queryExtra(REFIID riid)
{
    // Offered whether or not the table can be written; the interfaces below are refused for a
    // table that cannot be edited.
    if (riid == IEditOperationAbort::iid) return static_cast<IEditOperationAbort*>(this);
    if (!supportsEditing()) return nullptr;
    if (riid == IEditableDataset::iid) return static_cast<IEditableDataset*>(this);
    if (riid == IFieldsAlter::iid) return static_cast<IFieldsAlter*>(this);
    return nullptr;
}

ComPtr<ITableRow> GdbFeatureClass::createTableRow() { return newFeature().query<ITableRow>(); }

// Adds a copy of a feature's values as a new row, converting them first if the feature belongs to
// another class. In a session the rows gather in a run that stays open until flush or another edit
// closes it; otherwise the row is written at once.
void GdbFeatureClass::insert(IFeature* feature)
{
    if (!feature) return;
    auto* own = dynamic_cast<GdbFeature*>(feature);
    std::span<const FieldValue> values;
    std::span<const uint8_t> wkb;
    // A GdbFeature of another table fails this test and is converted like any foreign feature,
    // since its fields may differ.
    if (own && own->owner() == this) {
        // A feature of this class holds its values as the class keeps them.
        std::tie(values, wkb) = own->keptView();
    } else {
        auto from = feature->fields();
        // Comparing addresses is enough because insertSource_ holds on to the list, so no other
        // list can take its place in memory.
        if (from.get() != insertSource_.get()) {
            // The fields are matched by name once per field list, not per feature.
            insertSource_ = from;
            // -1 marks a source field without a counterpart here, whose values are left out.
            insertMap_.assign(size_t(from ? from->count() : 0), -1);
            for (size_t i = 0; i < insertMap_.size(); ++i)
                if (auto f = from->field(int32_t(i))) {
                    // A class made from these fields may hold them renamed.
                    insertMap_[i] = fields_->find(f->name());
                    if (insertMap_[i] < 0) insertMap_[i] = fields_->find(storedFieldName(f->name()));
                }
        }
        // Converted into one row kept for the purpose, refilled each time.
        insertScratch_.values.assign(size_t(fieldCount()), FieldValue());
        for (size_t i = 0; i < insertMap_.size(); ++i)
            if (insertMap_[i] >= 0)
                insertScratch_.values[size_t(insertMap_[i])] = storedValue(insertMap_[i], feature->value(int32_t(i)));
        insertScratch_.wkb.clear();
        if (auto g = feature->geometry()) storedShape(g.get(), insertScratch_.wkb);
        values = insertScratch_.values;
        wkb = insertScratch_.wkb;
    }
    if (!editing_) {
        storeRow(-1, true, std::vector<FieldValue>(values.begin(), values.end()),
                 std::vector<uint8_t>(wkb.begin(), wkb.end()), true);
        return;
    }
    // The inserts up to flush are one operation: one step to undo, one
    // announcement; their rows go into the run's blocks, and the history
    // holds the run as one change.
    if (!run_) run_ = std::make_shared<GdbInsertRun>(size_t(fieldCount()));
    // The address of this row goes into inserted_ below, so the run must not move rows it already
    // holds when it grows.
    const SessionRow& kept = run_->add(values, wkb);
    if (!insertsOpen_) {
        // The raised depth keeps the operation open between calls; closeInserts lowers it again
        // through stopOperation.
        ++depth_;
        insertsOpen_ = true;
    }
    const int64_t oid = newSessionId();
    // Only the first row adds a change; the others are covered by the run it points to. Three
    // inserts from 101 on leave one change with identifier 101 and a run of size 3, which undo
    // takes as 101 to 103.
    if (run_->size() == 1) open_.push_back(Change{oid, nullptr, nullptr, run_});
    setKept(oid, SessionRowPtr(run_, &kept));
    positioned_ = false;
}

// Unlike fail it does not throw: the methods that alter fields answer by result, so the reason
// goes into the error info and the code back to the caller.
HRESULT GdbFeatureClass::refuse(HRESULT hr, const std::string& why)
{
    kv::com::setErrorInfo(ComError(hr, IFieldsAlter::iid, shownTablePath(folder_, name_) + ": " + why));
    return hr;
}

void GdbFeatureClass::detach(GdbFeature* feature)
{
    live_.erase(std::remove(live_.begin(), live_.end(), feature), live_.end());
}

HRESULT GdbFeatureClass::addField(IField* field)
{
    if (!field) return E_POINTER;
    // Kept rows hold one value for each field in the present order and would no longer match after
    // the change. deleteField refuses for the same reason.
    if (hasEdits()) return refuse(E_FAIL, "fields cannot be added while edits wait to be saved");
    GdbFieldDef def;
    int32_t decimals = 0;
    if (auto p = kv::com::query<IFieldPrecision>(field)) decimals = p->precision();
    def.type = storedFieldType(kv::engine::baseFieldType(field->type()), decimals, field->length());
    def.length = storedFieldLength(def.type, field->length());
    std::vector<std::string> taken;
    for (const auto& d : table_->fields()) taken.push_back(d.name);
    // The name is first made valid and then unique among all fields of the table, including the
    // geometry and identifier fields that fields() does not list.
    def.name = def.alias = makeUniqueName(makeValidFieldName(field->name(), false), taken, 0);
    // Rows read with the old fields go before the fields change.
    for (GdbFeature* f : live_) f->releaseRow();
    const GdbResult r = table_->addField(def);
    if (r == kGdbSchemaLockConflict) return refuse(r, "fields cannot be added while the table is open elsewhere");
    if (r != kGdbOk) return refuse(r, "field " + def.name + " cannot be added (" + GdbWorkspace::errorMessage(r) + ")");
    // Outside a session no one else would let go of a lock the change has taken.
    if (!editing_) table_->freeWriteLock();
    heldOutside_ = false;
    readSchema();
    // With no edits left, the history can only hold undone operations, and their rows have the old
    // set of fields.
    history_.clear();
    applied_ = 0;
    return S_OK;
}

HRESULT GdbFeatureClass::deleteField(const FieldValue& which)
{
    if (hasEdits()) return refuse(E_FAIL, "fields cannot be deleted while edits wait to be saved");
    int32_t at = -1;
    // A field is named by position or by name. Any other kind of value leaves -1 and is refused
    // below.
    if (const auto* n = std::get_if<int64_t>(&which)) at = static_cast<int32_t>(*n);
    else if (const auto* t = std::get_if<std::string>(&which)) at = fields_->find(*t);
    const int f = tableField(at);
    if (f < 0) return refuse(E_INVALIDARG, "there is no such field");
    // A copy, because the definition it comes from goes away with the field while the name is
    // still needed for the message.
    const std::string name = table_->fields()[size_t(f)].name;
    // Rows read with the old fields go before the fields change.
    for (GdbFeature* f : live_) f->releaseRow();
    const GdbResult r = table_->deleteField(name);
    if (r == kGdbSchemaLockConflict) return refuse(r, "fields cannot be deleted while the table is open elsewhere");
    if (r != kGdbOk) return refuse(r, "field " + name + " cannot be deleted (" + GdbWorkspace::errorMessage(r) + ")");
    if (!editing_) table_->freeWriteLock();
    heldOutside_ = false;
    readSchema();
    // Operations taken back hold rows of the old fields: they cannot come back.
    history_.clear();
    applied_ = 0;
    return S_OK;
}

}  // namespace kv::filegdb
