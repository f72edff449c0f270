/*
 * Reads and writes the values of one row, held in memory as an OGR feature, by the field numbers
 * of its table. The getters and setters check the row and the field's declared type, turn the
 * number into the driver's index through ogrField and then touch the feature. The put functions
 * skip these checks and work from a Slot that prepare filled, which can serve row after row.
 * Shapes cross between OGR and the shape buffer as WKB, with a shorter way for points.
 * firstDifference compares a row written with the same row read back. The setters change only the
 * feature in memory.
 */
#include "filegdb/api/GdbRow.h"

#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/geometry/GdalErrorScope.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/ShapeBuffer.h"

namespace kv::filegdb {

GdbRow::GdbRow() = default;
GdbRow::~GdbRow() = default;
GdbRow::GdbRow(GdbRow&&) noexcept = default;
GdbRow& GdbRow::operator=(GdbRow&&) noexcept = default;

// Accepts a field of either type; callers wanting a single type pass it twice. A field without an
// attribute index in the driver, where ogrField is negative, is reported as a wrong type, so on
// kGdbOk the index can be used on the feature directly.
GdbResult GdbRow::ogrFieldOfType(int field, GdbFieldType a, GdbFieldType b, int& ogrField) const
{
    if (!feature_ || !table_) return kGdbInvalidArg;
    if (field < 0 || field >= static_cast<int>(table_->fields().size())) return kGdbFieldNotFound;
    const GdbFieldType t = table_->fields()[size_t(field)].type;
    if (t != a && t != b) return kGdbFieldInvalidType;
    ogrField = table_->ogrField(field);
    return ogrField >= 0 ? kGdbOk : kGdbFieldInvalidType;
}

// Needs only the table, no row. The slot is filled before the index is tested, so after
// kGdbFieldInvalidType it holds a negative index and must not go to a put function.
GdbResult GdbRow::prepare(const GdbTable& table, int field, Slot& s)
{
    if (field < 0 || field >= static_cast<int>(table.fields().size())) return kGdbFieldNotFound;
    const GdbFieldDef& def = table.fields()[size_t(field)];
    s.ogrField = table.ogrField(field);
    s.type = def.type;
    s.nullable = def.nullable;
    return s.ogrField >= 0 ? kGdbOk : kGdbFieldInvalidType;
}

namespace {

// A value as the message shows it: quoted text, or null.
std::string shown(const OGRFeature& f, int i)
{
    if (!f.IsFieldSetAndNotNull(i)) return "null";
    const OGRFieldType t = f.GetFieldDefnRef(i)->GetType();
    const std::string text = f.GetFieldAsString(i);
    // The quotes keep a text that reads null apart from a missing value.
    return t == OFTString ? "\"" + text + "\"" : text;
}

bool sameValue(const OGRFeature& a, const OGRFeature& b, int i)
{
    const bool hasA = a.IsFieldSetAndNotNull(i), hasB = b.IsFieldSetAndNotNull(i);
    // An unset field counts as null here; null equals only null, not an empty text or a zero.
    if (!hasA || !hasB) return hasA == hasB;
    const OGRFieldDefn* d = a.GetFieldDefnRef(i);
    switch (d->GetType()) {
    case OFTInteger:
    case OFTInteger64: return a.GetFieldAsInteger64(i) == b.GetFieldAsInteger64(i);
    case OFTReal: {
        const double x = a.GetFieldAsDouble(i), y = b.GetFieldAsDouble(i);
        // NaN is unequal to itself, so without this a NaN that came back intact would be reported
        // as a difference.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
        // A 32-bit field returns 0.1 as about 0.1000000015, unequal to the double written; both
        // are narrowed to float before they are compared.
        return d->GetSubType() == OFSTFloat32 ? float(x) == float(y) : x == y;
    }
    case OFTDate:
    case OFTDateTime:
    case OFTTime: {
        // Kept as a day count in a double: equal to the millisecond.
        int y[2], mo[2], dd[2], h[2], mi[2], tz[2];
        float sec[2];
        a.GetFieldAsDateTime(i, &y[0], &mo[0], &dd[0], &h[0], &mi[0], &sec[0], &tz[0]);
        b.GetFieldAsDateTime(i, &y[1], &mo[1], &dd[1], &h[1], &mi[1], &sec[1], &tz[1]);
        // The zone flags are fetched with the rest but left out of the comparison. Seconds 12.3456
        // and 12.346 differ by 0.0004 and so count as equal.
        return y[0] == y[1] && mo[0] == mo[1] && dd[0] == dd[1] && h[0] == h[1] && mi[0] == mi[1] &&
               std::fabs(sec[0] - sec[1]) < 0.002f;
    }
    case OFTBinary: {
        int n = 0, m = 0;
        const GByte* p = const_cast<OGRFeature&>(a).GetFieldAsBinary(i, &n);
        const GByte* q = const_cast<OGRFeature&>(b).GetFieldAsBinary(i, &m);
        // With no bytes the pointers may be null, so memcmp is not called then.
        return n == m && (n == 0 || std::memcmp(p, q, size_t(n)) == 0);
    }
    default: return std::strcmp(a.GetFieldAsString(i), b.GetFieldAsString(i)) == 0;
    }
}

// Every x and y of a shape, parts and rings one after another; false for
// a kind walked no further (its shape is then compared exactly).
bool vertexPoints(const OGRGeometry* g, std::vector<std::pair<double, double>>& out)
{
    // Flattening drops the Z and M marks, so a point with a height is walked like a plain one;
    // heights and measures are not collected. Curves, rings and parts are reached by recursion.
    // When the answer is false, out may already hold some vertices.
    const OGRwkbGeometryType t = wkbFlatten(g->getGeometryType());
    if (t == wkbPoint) {
        const OGRPoint* p = g->toPoint();
        if (!p->IsEmpty()) out.emplace_back(p->getX(), p->getY());
        return true;
    }
    if (t == wkbLineString || t == wkbCircularString || t == wkbLinearRing) {
        const OGRSimpleCurve* c = g->toSimpleCurve();
        for (int i = 0; i < c->getNumPoints(); ++i) out.emplace_back(c->getX(i), c->getY(i));
        return true;
    }
    if (t == wkbCompoundCurve) {
        for (const OGRCurve* c : *g->toCompoundCurve())
            if (!vertexPoints(c, out)) return false;
        return true;
    }
    if (OGR_GT_IsSubClassOf(t, wkbCurvePolygon)) {
        for (const OGRCurve* ring : *g->toCurvePolygon())
            if (!vertexPoints(ring, out)) return false;
        return true;
    }
    if (OGR_GT_IsSubClassOf(t, wkbGeometryCollection)) {
        for (const OGRGeometry* part : *g->toGeometryCollection())
            if (!vertexPoints(part, out)) return false;
        return true;
    }
    return false;
}

// The class keeps x and y on a grid of step `grid`: the shape read back is
// the one written when it is of the same dimension and each vertex written
// has one read back within half a step (rings may come back turned round
// or starting elsewhere, so vertices are matched wherever they are).
bool sameOnGrid(const OGRGeometry* a, const OGRGeometry* b, double grid)
{
    // Written as a negation so that a NaN grid is refused along with zero and negative ones. The
    // dimension test keeps a closed line from matching a polygon with the same vertices.
    if (!(grid > 0) || a->getDimension() != b->getDimension()) return false;
    std::vector<std::pair<double, double>> p, q;
    if (!vertexPoints(a, p) || !vertexPoints(b, q) || p.size() != q.size()) return false;
    // Half a step, and a little for the rounding of the division back.
    const double reach = grid * 0.5 * (1 + 1e-6);
    std::sort(p.begin(), p.end());
    // Ordered by x, the vertices read back can be searched from the first one within reach instead
    // of from the start.
    std::sort(q.begin(), q.end());
    std::vector<bool> used(q.size(), false);
    for (const auto& [x, y] : p) {
        // With grid 0.001 the reach is about 0.0005: x 10.0004 read back as 10.000 is accepted,
        // 10.0006 read back as 10.000 is not. Minus infinity as y places the search key before all
        // vertices of that same x.
        auto it = std::lower_bound(q.begin(), q.end(), std::make_pair(x - reach, -std::numeric_limits<double>::infinity()));
        bool found = false;
        for (; it != q.end() && it->first <= x + reach; ++it) {
            const size_t k = size_t(it - q.begin());
            // A vertex read back is used up by its match, so two vertices written at one place
            // need two read back there.
            if (!used[k] && std::fabs(it->second - y) <= reach) {
                used[k] = found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool sameShape(const OGRGeometry* a, const OGRGeometry* b, double grid)
{
    // No shape and an empty shape count as the same; either one differs from a shape with
    // vertices.
    if (!a || !b || a->IsEmpty() || b->IsEmpty()) return (!a || a->IsEmpty()) == (!b || b->IsEmpty());
    // Identical bytes settle the common case, heights and measures included. Different bytes prove
    // nothing yet, since rings may be turned round or the kind changed.
    if (a->WkbSize() == b->WkbSize()) {
        std::vector<unsigned char> x(a->WkbSize()), y(b->WkbSize());
        a->exportToWkb(wkbNDR, x.data(), wkbVariantIso);
        b->exportToWkb(wkbNDR, y.data(), wkbVariantIso);
        if (x == y) return true;
    }
    // The driver may read a shape back as another kind of the same figure
    // (a polygon as a multipolygon): the same vertices in the same places.
    OGREnvelope3D e, f;
    a->getEnvelope(&e);
    b->getEnvelope(&f);
    // Bounds that differ in x or y rule out exact equality, so only the comparison on the grid can
    // still match, as when the driver has rounded the outermost vertices.
    if (e.MinX != f.MinX || e.MaxX != f.MaxX || e.MinY != f.MinY || e.MaxY != f.MaxY) return sameOnGrid(a, b, grid);
    bool equal;
    {
        const kv::engine::GdalErrorScope quiet;
        equal = a->Equals(b);
    }
    return equal || sameOnGrid(a, b, grid);
}

}  // namespace

// This row is the one written and read the one fetched again. The fields listed are compared in
// their order, then the shape if asked for, and the first mismatch is returned as a text for the
// user; an empty text means that none was found. Indices outside either feature are passed over.
std::string GdbRow::firstDifference(const GdbRow& read, const std::vector<int>& ogrFields, bool shape,
                                    double grid) const
{
    if (!feature_ || !read.feature_) return "the row cannot be read back";
    for (const int i : ogrFields) {
        if (i < 0 || i >= feature_->GetFieldCount() || i >= read.feature_->GetFieldCount()) continue;
        if (sameValue(*feature_, *read.feature_, i)) continue;
        return std::string("field ") + feature_->GetFieldDefnRef(i)->GetNameRef() + ": " + shown(*feature_, i) +
               " was written, " + shown(*read.feature_, i) + " was read back";
    }
    if (shape && !sameShape(feature_->GetGeometryRef(), read.feature_->GetGeometryRef(), grid))
        return "the shape read back is not the one written";
    return {};
}

// These four check nothing: the row must hold a feature and the slot must come from a successful
// prepare on the row's table. Whether null is allowed is for the caller to see in s.nullable.
void GdbRow::putNull(const Slot& s) { feature_->SetFieldNull(s.ogrField); }
void GdbRow::putInteger(const Slot& s, int32_t v) { feature_->SetField(s.ogrField, v); }
void GdbRow::putReal(const Slot& s, double v) { feature_->SetField(s.ogrField, v); }
void GdbRow::putText(const Slot& s, const char* v) { feature_->SetField(s.ogrField, v); }

const OGRField* GdbRow::rawValue(int ogrField) const
{
    // The value as the driver keeps it, read without a lookup of its definition.
    const OGRField* raw = feature_->GetRawFieldRef(ogrField);
    // Null and never set both come back as a null pointer. Any other result points into the
    // feature, so it must be used before the field is changed or the row is replaced.
    return OGR_RawField_IsNull(raw) || OGR_RawField_IsUnset(raw) ? nullptr : raw;
}

GdbResult GdbRow::getOID(int64_t& oid) const
{
    if (!feature_) return kGdbInvalidArg;
    oid = feature_->GetFID();
    return kGdbOk;
}

GdbResult GdbRow::isNull(int field, bool& null) const
{
    if (!feature_ || !table_) return kGdbInvalidArg;
    if (field < 0 || field >= static_cast<int>(table_->fields().size())) return kGdbFieldNotFound;
    const int i = table_->ogrField(field);
    // Index -2 stands for the geometry, and a field with index -1 is never null. An empty geometry
    // that is present is not null here, although getGeometry returns the same bytes for it as for
    // none.
    null = i == -1 ? false : i == -2 ? feature_->GetGeometryRef() == nullptr : !feature_->IsFieldSetAndNotNull(i);
    return kGdbOk;
}

GdbResult GdbRow::setNull(int field)
{
    if (!feature_ || !table_) return kGdbInvalidArg;
    if (field < 0 || field >= static_cast<int>(table_->fields().size())) return kGdbFieldNotFound;
    const GdbFieldDef& def = table_->fields()[size_t(field)];
    if (!def.nullable) return code(0x80040659);  // not nullable
    const int i = table_->ogrField(field);
    // A nullable field with index -1 has nothing to clear and still returns kGdbOk.
    if (i == -2) feature_->SetGeometryDirectly(nullptr);
    else if (i >= 0) feature_->SetFieldNull(i);
    return kGdbOk;
}

GdbResult GdbRow::getShort(int field, int16_t& v) const
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::SmallInteger, GdbFieldType::SmallInteger, i); r)
        return r;
    const OGRField* raw = rawValue(i);
    if (!raw) return kGdbNullValue;
    // The driver keeps small integers in the 32-bit member of the raw value, so this one is
    // narrowed.
    v = static_cast<int16_t>(raw->Integer);
    return kGdbOk;
}

GdbResult GdbRow::setShort(int field, int16_t v)
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::SmallInteger, GdbFieldType::SmallInteger, i); r)
        return r;
    feature_->SetField(i, static_cast<int>(v));
    return kGdbOk;
}

GdbResult GdbRow::getInteger(int field, int32_t& v) const
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Integer, GdbFieldType::Integer, i); r) return r;
    const OGRField* raw = rawValue(i);
    if (!raw) return kGdbNullValue;
    // The raw value is a union: the member read must be the one the driver filled, and wideInteger
    // tells whether that is the 64-bit one.
    v = table_->wideInteger(field) ? static_cast<int32_t>(raw->Integer64) : raw->Integer;
    return kGdbOk;
}

GdbResult GdbRow::setInteger(int field, int32_t v)
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Integer, GdbFieldType::Integer, i); r) return r;
    feature_->SetField(i, v);
    return kGdbOk;
}

GdbResult GdbRow::getFloat(int field, float& v) const
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Single, GdbFieldType::Single, i); r) return r;
    const OGRField* raw = rawValue(i);
    if (!raw) return kGdbNullValue;
    // Single values too are kept as doubles by the driver, hence Real and not a float member.
    v = static_cast<float>(raw->Real);
    return kGdbOk;
}

GdbResult GdbRow::setFloat(int field, float v)
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Single, GdbFieldType::Single, i); r) return r;
    feature_->SetField(i, static_cast<double>(v));
    return kGdbOk;
}

GdbResult GdbRow::getDouble(int field, double& v) const
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Double, GdbFieldType::Double, i); r) return r;
    const OGRField* raw = rawValue(i);
    if (!raw) return kGdbNullValue;
    v = raw->Real;
    return kGdbOk;
}

GdbResult GdbRow::setDouble(int field, double v)
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Double, GdbFieldType::Double, i); r) return r;
    feature_->SetField(i, v);
    return kGdbOk;
}

GdbResult GdbRow::getDate(int field, GdbCalendarTime& v) const
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Date, GdbFieldType::Date, i); r) return r;
    const OGRField* raw = rawValue(i);
    if (!raw) return kGdbNullValue;
    v = {raw->Date.Year, raw->Date.Month, raw->Date.Day, raw->Date.Hour, raw->Date.Minute,
         static_cast<double>(raw->Date.Second)};
    return kGdbOk;
}

GdbResult GdbRow::setDate(int field, const GdbCalendarTime& v)
{
    Slot s;
    // Only the slot's index is filled, which is all putDate reads.
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Date, GdbFieldType::Date, s.ogrField); r) return r;
    return putDate(s, v);
}

GdbResult GdbRow::putDate(const Slot& s, const GdbCalendarTime& v)
{
    // The test on the seconds is negated so that NaN fails as well. Values from 60 up to but not
    // including 61 pass, which leaves room for a leap second.
    if (v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31 || v.hour < 0 || v.hour > 23 || v.minute < 0 ||
        v.minute > 59 || !(v.second >= 0 && v.second < 61))
        return kGdbInvalidArg;
    // Stored as given, no zone shift.
    feature_->SetField(s.ogrField, v.year, v.month, v.day, v.hour, v.minute, static_cast<float>(v.second), 100);
    return kGdbOk;
}

GdbResult GdbRow::getString(int field, std::string& v) const
{
    int i;
    GdbResult r = ogrFieldOfType(field, GdbFieldType::String, GdbFieldType::Guid, i);
    // ogrFieldOfType takes two types at a time, so the four text kinds need two calls. The second
    // is made only after a type mismatch; a missing row or field keeps its own code.
    if (r == kGdbFieldInvalidType) r = ogrFieldOfType(field, GdbFieldType::GlobalId, GdbFieldType::Xml, i);
    if (r) return r;
    const OGRField* raw = rawValue(i);
    if (!raw) return kGdbNullValue;
    // Every kind read here is kept as text by the driver.
    v = raw->String ? raw->String : "";
    return kGdbOk;
}

GdbResult GdbRow::setString(int field, const std::string& v)
{
    int i;
    GdbResult r = ogrFieldOfType(field, GdbFieldType::String, GdbFieldType::Guid, i);
    // GlobalId is the kind getString reads and this one refuses.
    if (r == kGdbFieldInvalidType) r = ogrFieldOfType(field, GdbFieldType::Xml, GdbFieldType::Xml, i);
    if (r) return r;  // global identifiers are given by the driver
    feature_->SetField(i, v.c_str());
    return kGdbOk;
}

GdbResult GdbRow::getBinary(int field, std::vector<uint8_t>& v) const
{
    int i;
    // Raster fields can be read here, while setBinary takes Blob only. A value of no bytes gives
    // kGdbOk with an empty vector, which sets it apart from kGdbNullValue.
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Blob, GdbFieldType::Raster, i); r) return r;
    if (!feature_->IsFieldSetAndNotNull(i)) return kGdbNullValue;
    int n = 0;
    const GByte* p = feature_->GetFieldAsBinary(i, &n);
    v.assign(p, p + n);
    return kGdbOk;
}

GdbResult GdbRow::setBinary(int field, const std::vector<uint8_t>& v)
{
    int i;
    if (const GdbResult r = ogrFieldOfType(field, GdbFieldType::Blob, GdbFieldType::Blob, i); r) return r;
    feature_->SetField(i, static_cast<int>(v.size()), v.data());
    return kGdbOk;
}

GdbResult GdbRow::getGeometry(std::vector<uint8_t>& shape) const
{
    if (!feature_ || !table_) return kGdbInvalidArg;
    if (table_->geometryField() < 0) return kGdbFieldNotFound;
    const OGRGeometry* g = feature_->GetGeometryRef();
    if (!g || g->IsEmpty()) {
        // Four zero bytes are shape type 0, the null shape; setGeometry turns them back into no
        // geometry.
        shape.assign(4, 0);
        return kGdbOk;
    }
    if (wkbFlatten(g->getGeometryType()) == wkbPoint) {
        // Points, the commonest rows, go straight into their shape.
        const auto* p = g->toPoint();
        // The table, not the point, decides the layout: a flat point in a class with Z is written
        // with the 0 that getZ returns.
        const bool z = table_->hasZ(), m = table_->hasM();
        const int32_t type = z ? (m ? ShapePointZM : ShapePointZ) : (m ? ShapePointM : ShapePoint);
        const double v[4] = {p->getX(), p->getY(), z ? p->getZ() : p->getM(), p->getM()};
        // The type takes bytes 0 to 3 and x and y bytes 4 to 19; Z follows at 20, and M at 28
        // after a Z or at 20 without one. The sizes are thus 20, 28 or 36 bytes.
        shape.resize(4 + 16 + (z ? 8 : 0) + (m ? 8 : 0));
        std::memcpy(shape.data(), &type, 4);
        std::memcpy(shape.data() + 4, v, 16);
        if (z) std::memcpy(shape.data() + 20, &v[2], 8);
        if (m) std::memcpy(shape.data() + (z ? 28 : 20), &v[3], 8);
        return kGdbOk;
    }
    // True curves (arcs of lines and rings, as other programs store them)
    // have no place in a shape of points: they come as lines of many points.
    std::unique_ptr<OGRGeometry> linear;
    if (OGR_GT_IsNonLinear(g->getGeometryType())) {
        // getLinearGeometry returns a new geometry; linear owns it until the function ends, as g
        // points into it from here on.
        linear.reset(g->getLinearGeometry());
        if (!linear) return kGdbFail;
        g = linear.get();
    }
    // Kept between calls: a cursor converts row after row.
    thread_local std::vector<uint8_t> wkb;
    wkb.resize(g->WkbSize());
    if (g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso) != OGRERR_NONE) return kGdbFail;
    return wkbToShapeBuffer(wkb.data(), wkb.size(), shape, table_->hasZ(), table_->hasM()) < 0 ? kGdbFail : kGdbOk;
}

// Unlike getGeometry this gives an empty vector for a missing or empty shape, with kGdbOk, and
// leaves true curves as they are. The vector is emptied first, so a failure leaves no bytes of an
// earlier row in it.
GdbResult GdbRow::getWkb(std::vector<uint8_t>& wkb) const
{
    wkb.clear();
    if (!feature_ || !table_) return kGdbInvalidArg;
    if (table_->geometryField() < 0) return kGdbFieldNotFound;
    const OGRGeometry* g = feature_->GetGeometryRef();
    if (!g || g->IsEmpty()) return kGdbOk;
    wkb.resize(g->WkbSize());
    if (g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso) != OGRERR_NONE) {
        wkb.clear();
        return kGdbFail;
    }
    return kGdbOk;
}

GdbResult GdbRow::setGeometry(const uint8_t* shape, size_t length)
{
    if (!feature_ || !table_) return kGdbInvalidArg;
    if (table_->geometryField() < 0) return kGdbFieldNotFound;
    if (table_->fields()[size_t(table_->geometryField())].geometry.type == GdbGeometryType::Multipatch)
        return kGdbNotImplemented;  // the driver writes no multipatches
    if (length >= 4 && shape[0] == 0 && shape[1] == 0 && shape[2] == 0 && shape[3] == 0) {
        feature_->SetGeometryDirectly(nullptr);
        return kGdbOk;
    }
    const OGRGeomFieldDefn* gd = feature_->GetDefnRef()->GetGeomFieldDefn(0);
    // Stays 0 for a buffer under four bytes, so the point branch is skipped and shapeBufferToWkb
    // judges the input.
    int32_t type = 0;
    if (length >= 4) std::memcpy(&type, shape, 4);
    if ((type == ShapePoint && length >= 20) || (type == ShapePointZ && length >= 28) ||
        (type == ShapePointM && length >= 28) || (type == ShapePointZM && length >= 36)) {
        double v[4] = {0, 0, 0, 0};
        // Takes as many doubles as the length holds, up to four: 20 bytes give x and y, 28 one
        // more, 36 two more. The third is Z for the Z types but the measure for ShapePointM, which
        // is why setM reads v[2] there and v[3] for ShapePointZM.
        std::memcpy(v, shape + 4, length >= 36 ? 32 : length >= 28 ? 24 : 16);
        auto* p = new OGRPoint(v[0], v[1]);
        if (type == ShapePointZ || type == ShapePointZM) p->setZ(v[2]);
        if (type == ShapePointM) p->setM(v[2]);
        if (type == ShapePointZM) p->setM(v[3]);
        // A single point for a class of multipoints goes in as one of one:
        // the driver refuses a lone point there.
        OGRGeometry* g = p;
        // forceTo takes over the geometry it is given and returns the one to go on with, so p must
        // not be used after this.
        if (gd && wkbFlatten(gd->GetType()) == wkbMultiPoint) g = OGRGeometryFactory::forceTo(g, gd->GetType());
        if (gd) g->assignSpatialReference(gd->GetSpatialRef());
        // The feature owns the geometry from here on and frees the one it had.
        feature_->SetGeometryDirectly(g);
        return kGdbOk;
    }
    thread_local std::vector<uint8_t> wkb;
    if (!shapeBufferToWkb(shape, length, wkb)) return kGdbInvalidArg;
    OGRGeometry* g = nullptr;
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &g, wkb.size(), wkbVariantIso) != OGRERR_NONE)
        return kGdbInvalidArg;
    // Lines and polygons are stored as their multi kinds, as the class declares them.
    const OGRwkbGeometryType want = gd ? gd->GetType() : wkbUnknown;
    // A line for a class of multilines becomes a multiline of one part. Where the class declares
    // no kind, want is wkbUnknown and the geometry stays as it came.
    if (OGR_GT_IsSubClassOf(wkbFlatten(want), wkbGeometryCollection) &&
        !OGR_GT_IsSubClassOf(wkbFlatten(g->getGeometryType()), wkbGeometryCollection))
        g = OGRGeometryFactory::forceTo(g, want);
    // A multipoint of one point fits a class of points; of more it does not.
    if (wkbFlatten(want) == wkbPoint && wkbFlatten(g->getGeometryType()) == wkbMultiPoint) {
        if (g->toMultiPoint()->getNumGeometries() != 1) {
            // The feature does not own the geometry yet, so it is freed here; the row keeps its
            // former shape.
            delete g;
            return kGdbInvalidArg;
        }
        g = OGRGeometryFactory::forceTo(g, want);
    }
    if (gd) g->assignSpatialReference(gd->GetSpatialRef());
    feature_->SetGeometryDirectly(g);
    return kGdbOk;
}

GdbResult GdbRow::setPoint(double x, double y)
{
    if (!feature_ || !table_) return kGdbInvalidArg;
    const int g = table_->geometryField();
    if (g < 0) return kGdbFieldNotFound;
    const GdbGeometryDef& def = table_->fields()[size_t(g)].geometry;
    // Only classes of plain x and y points are served, since there is no Z or M argument to fill
    // the others.
    if (def.type != GdbGeometryType::Point || def.hasZ || def.hasM) return kGdbInvalidArg;
    // A plain point already in the row is moved in place, which saves an allocation per row and
    // keeps its spatial reference; otherwise a new point replaces whatever was there.
    if (OGRGeometry* had = feature_->GetGeometryRef();
        had && had->getGeometryType() == wkbPoint && !had->Is3D() && !had->IsMeasured()) {
        OGRPoint* p = had->toPoint();
        p->setX(x);
        p->setY(y);
        return kGdbOk;
    }
    auto* p = new OGRPoint(x, y);
    if (const OGRGeomFieldDefn* gd = feature_->GetDefnRef()->GetGeomFieldDefn(0))
        p->assignSpatialReference(gd->GetSpatialRef());
    feature_->SetGeometryDirectly(p);
    return kGdbOk;
}

}  // namespace kv::filegdb
