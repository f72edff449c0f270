// The geometry classes: one per kind, all over a GeometryBuffer.
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "engine/geometry/GeometryClassIds.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeometryXml.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// Stands for a coordinate that is not there, such as the x of an empty point or the width of an
// empty envelope. NaN compares unequal even to itself, so callers have to test with isEmpty or
// isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The shared base of the geometry kinds: Primary is the interface of the kind, More are extra ones
// such as persistence. Operations read the coordinates through geom(), which EnvelopeObject
// overrides, and new results pass through makeGeometry, so the class of a result follows from the
// type of its buffer and not from the object it was asked of.
template <class Primary, class... More>
class GeometryObject
    : public kv::com::ComObject<Primary, IGeometryBuffer, IWks, ISpatialRelation2, IGeometryOperator, More...> {
public:
    // IGeometry
    int dimension() override
    {
        const GeometryBuffer& b = geom();
        int d = -1;
        // The highest dimension among the parts wins: a collection of a point and a polygon gives
        // max(0, 2) = 2.
        for (auto t : b.partType) d = std::max(d, t == GeometryType::Point ? 0 : t == GeometryType::LineString ? 1
                                                                                                               : 2);
        if (d >= 0) return d;
        // Without parts the declared type decides, so an empty polygon still answers 2, while an
        // empty point or collection answers 0.
        switch (b.type) {
        case GeometryType::LineString:
        case GeometryType::MultiLineString: return 1;
        case GeometryType::Polygon:
        case GeometryType::MultiPolygon: return 2;
        default: return 0;
        }
    }
    ComPtr<ISpatialReference> spatialReference() override { return sr_; }
    void setSpatialReference(ISpatialReference* sr) override { sr_ = sr; }
    bool isEmpty() override { return geom().isEmpty(); }
    void setEmpty() override
    {
        // clear() resets the type and the Z and M flags as well, so they are saved and put back;
        // setBuffer would otherwise refuse a buffer of this object's own kind after emptying.
        const GeometryType t = b_.type;
        const bool z = b_.hasZ, m = b_.hasM;
        b_.clear();
        b_.type = t;
        b_.hasZ = z;
        b_.hasM = m;
        // Leaves both offset arrays as {0}, which reads as no paths and no parts.
        b_.finish();
        changed();
    }
    bool isSimple() override { return ops::isSimple(geom()); }
    ComPtr<IEnvelope> envelope() override
    {
        const WKSEnvelope e = extent2D();
        auto env = makeEnvelope(e.minx, e.miny, e.maxx, e.maxy, sr_.get());
        return env;
    }
    ComPtr<IGeometry> clone() override { return makeGeometry(geom(), sr_.get()); }
    ComPtr<IGeometry> project(ISpatialReference* target) override
    {
        // Nothing is calculated when there is no target, no own system, or the target is the
        // system already held; the caller still gets a separate object.
        if (!target || !sr_ || kv::com::sameObject(sr_, ComPtr<ISpatialReference>(target))) {
            auto c = clone();
            // A geometry without a system takes the target as a label, with its numbers unchanged.
            if (target && !sr_) c->setSpatialReference(target);
            return c;
        }
        GeometryBuffer out;
        // The result goes into a buffer of its own, so this object keeps its coordinates on
        // failure. Failure is an exception here, unlike the operators below, which return null.
        if (!ops::project(geom(), sr_.get(), target, out))
            throw ComError(E_FAIL, IGeometry::iid, "the geometry could not be projected into the target system");
        return makeGeometry(std::move(out), target);
    }
    WKSEnvelope extent2D() override { return geom().extent(); }
    void affineTransform(const GeometryXform& t) override
    {
        for (size_t i = 0; i + 1 < b_.xy.size(); i += 2) {
            // Both old values are read before either is written, because the new y still needs the
            // old x. With m11 = 0, m12 = 1, m21 = -1, m22 = 0, dx = 10 and dy = 0, the vertex (2,
            // 3) becomes (7, 2). Z and M are left as they are.
            const double x = b_.xy[i], y = b_.xy[i + 1];
            b_.xy[i] = x * t.m11 + y * t.m21 + t.dx;
            b_.xy[i + 1] = x * t.m12 + y * t.m22 + t.dy;
        }
        changed();
    }
    GeometryType geometryType() override { return geom().type; }
    bool hasZ() override { return geom().hasZ; }
    bool hasM() override { return geom().hasM; }

    // IGeometryBuffer
    const GeometryBuffer& buffer() override { return geom(); }
    void setBuffer(const GeometryBuffer& b) override
    {
        // The class of an object is fixed when it is made, so a buffer of another type cannot be
        // taken over; makeGeometry is the way to get an object for it.
        if (b.type != b_.type) throw ComError(E_INVALIDARG, IGeometryBuffer::iid, "geometry type does not match");
        b_ = b;
        changed();
    }

    // IWks
    std::vector<uint8_t> exportToWkb() override
    {
        std::vector<uint8_t> out;
        // Qualified because the member appendWkb hides the free function of the same name.
        kv::engine::appendWkb(geom(), out);
        return out;
    }
    std::string exportToWkt() override { return toWkt(geom()); }
    void appendWkb(std::vector<uint8_t>& out) override { kv::engine::appendWkb(geom(), out); }

    // ISpatialRelation(2)
    bool equals(IGeometry* o) override { return rel(o, ops::Relation::Equals); }
    bool touches(IGeometry* o) override { return rel(o, ops::Relation::Touches); }
    bool contains(IGeometry* o) override { return rel(o, ops::Relation::Contains); }
    bool within(IGeometry* o) override { return rel(o, ops::Relation::Within); }
    bool disjoint(IGeometry* o) override { return rel(o, ops::Relation::Disjoint); }
    bool crosses(IGeometry* o) override { return rel(o, ops::Relation::Crosses); }
    bool overlaps(IGeometry* o) override { return rel(o, ops::Relation::Overlaps); }
    bool intersects(IGeometry* o) override { return rel(o, ops::Relation::Intersects); }
    bool relate(IGeometry* o, const std::string& pattern) override
    {
        GeometryBuffer other;
        // The argument is turned into a plain buffer first, with this object's system and the
        // interface id for error reports handed along.
        ops::otherInSystem(o, sr_.get(), other, ISpatialRelation2::iid);
        return ops::relatePattern(geom(), other, pattern);
    }
    std::string relateMatrix(IGeometry* o) override
    {
        GeometryBuffer other;
        ops::otherInSystem(o, sr_.get(), other, ISpatialRelation2::iid);
        return ops::relateMatrix(geom(), other);
    }

    // IGeometryOperator
    double distance(IGeometry* o) override
    {
        GeometryBuffer other;
        ops::otherInSystem(o, sr_.get(), other, IGeometryOperator::iid);
        return ops::distance(geom(), other);
    }
    ComPtr<IGeometry> boundary() override
    {
        return unary([](const GeometryBuffer& a, GeometryBuffer& r) { return ops::boundary(a, r); });
    }
    // Passes 8 as the segment count. The overload without arguments is a different method, which
    // returns the coordinates.
    ComPtr<IGeometry> buffer(double d) override { return bufferWithSegments(d, 8); }
    ComPtr<IGeometry> bufferWithSegments(double d, int32_t segments) override
    {
        return unary([&](const GeometryBuffer& a, GeometryBuffer& r) { return ops::buffer(a, d, segments, r); });
    }
    ComPtr<IGeometry> convexHull() override
    {
        return unary([](const GeometryBuffer& a, GeometryBuffer& r) { return ops::convexHull(a, r); });
    }
    ComPtr<IGeometry> simplify(double tol) override
    {
        return unary([&](const GeometryBuffer& a, GeometryBuffer& r) { return ops::simplify(a, tol, r); });
    }
    ComPtr<IGeometry> intersection(IGeometry* o) override { return binary(o, ops::Overlay::Intersection); }
    // An envelope has a unionWith of its own (growing in place); both stay
    // callable on it, the operator's overload beside the envelope's.
    using UnionNames = std::conditional_t<std::is_base_of_v<IEnvelope, Primary>, Primary, IGeometryOperator>;
    using UnionNames::unionWith;
    ComPtr<IGeometry> unionWith(IGeometry* o) override { return binary(o, ops::Overlay::Union); }
    ComPtr<IGeometry> difference(IGeometry* o) override { return binary(o, ops::Overlay::Difference); }
    ComPtr<IGeometry> symmetricDifference(IGeometry* o) override { return binary(o, ops::Overlay::SymmetricDifference); }

protected:
    // The coordinates as the operations see them (an envelope builds its ring here).
    virtual const GeometryBuffer& geom() { return b_; }
    // Nothing to do where b_ itself holds the coordinates; EnvelopeObject overrides this to mark
    // its ring as out of date.
    virtual void changed() {}

    // Vertex i has its x at xy[2i] and its y at xy[2i + 1], so vertex 3 is read from xy[6] and
    // xy[7]. The index is not checked here: callers make sure that the vertex exists.
    ComPtr<IPoint> pointFrom(const GeometryBuffer& b, uint32_t vertex)
    {
        auto p = makePoint(b.xy[2 * vertex], b.xy[2 * vertex + 1], sr_.get());
        if (b.hasZ || b.hasM) {
            // Z and M are set one by one and only if the source has them, since setting either one
            // switches its flag on in the new point.
            auto pz = p.template query<IPointZ>();
            if (b.hasZ) pz->setZ(b.z[vertex]);
            if (b.hasM) pz->setM(b.m[vertex]);
        }
        return p;
    }
    // Accepts 0 to n - 1, so with n = 0 every index is refused. The iid names the interface the
    // error is reported for.
    void checkIndex(int32_t i, size_t n, const IID& iid)
    {
        if (i < 0 || static_cast<size_t>(i) >= n) throw ComError(E_INVALIDARG, iid, "index out of range");
    }

    // The coordinates of the object, except in EnvelopeObject, where they are a ring derived from
    // the bounds and must be read through geom().
    GeometryBuffer b_;
    // May be null, which means that the system is unknown; project then copies instead of
    // calculating.
    ComPtr<ISpatialReference> sr_;

private:
    // Backs the named predicates. The argument is handled anew on each call, so nothing about it
    // is remembered between tests.
    bool rel(IGeometry* o, ops::Relation r)
    {
        GeometryBuffer other;
        ops::otherInSystem(o, sr_.get(), other, ISpatialRelation::iid);
        return ops::relation(geom(), other, r);
    }
    // Runs an operation that fills a buffer and wraps the result in this object's system. A false
    // answer from the operation becomes a null pointer and not an exception, so callers have to
    // test for it.
    template <class F>
    ComPtr<IGeometry> unary(F f)
    {
        GeometryBuffer out;
        if (!f(geom(), out)) return nullptr;
        return makeGeometry(std::move(out), sr_.get());
    }
    // The overlay counterpart of unary: a failed overlay also gives null. The inputs stay
    // unchanged, and the result carries this object's system, not the argument's.
    ComPtr<IGeometry> binary(IGeometry* o, ops::Overlay op)
    {
        GeometryBuffer other, out;
        ops::otherInSystem(o, sr_.get(), other, IGeometryOperator::iid);
        if (!ops::overlay(geom(), other, op, out)) return nullptr;
        return makeGeometry(std::move(out), sr_.get());
    }
};

// Holds either one vertex or none. The accessors use index 0 of the arrays directly, so they check
// for emptiness first, and the setters call ensureVertex before they write.
class PointObject final : public GeometryObject<IPointZ, IPersist, IPersistXML, IObjectCopy> {
public:
    PointObject()
    {
        b_.type = GeometryType::Point;
        b_.finish();
    }
    // Made with its vertex at once: one allocation per array, none grown.
    PointObject(double x, double y)
    {
        b_.type = GeometryType::Point;
        // One path covering vertices [0, 1) and one part covering paths [0, 1), the same layout
        // that ensureVertex builds step by step.
        b_.pathStart = {0, 1};
        b_.partStart = {0, 1};
        b_.partType = {GeometryType::Point};
        b_.xy = {x, y};
    }
    WKSPoint coords() override { return {x(), y()}; }
    void setCoords(double x, double y) override
    {
        ensureVertex();
        b_.xy[0] = x;
        b_.xy[1] = y;
    }
    double x() override { return b_.isEmpty() ? kNaN : b_.xy[0]; }
    void setX(double v) override
    {
        // On an empty point the vertex is created at 0, 0 first, so setX(5) alone gives (5, 0) and
        // y no longer reads as NaN.
        ensureVertex();
        b_.xy[0] = v;
    }
    double y() override { return b_.isEmpty() ? kNaN : b_.xy[1]; }
    void setY(double v) override
    {
        ensureVertex();
        b_.xy[1] = v;
    }
    // Both tests are needed: setEmpty keeps hasZ but clears the array, so the flag alone does not
    // prove that z[0] exists.
    double z() override { return b_.hasZ && !b_.isEmpty() ? b_.z[0] : kNaN; }
    void setZ(double v) override
    {
        // Has to come before the test of hasZ, because creating the vertex resets that flag
        // together with the array.
        ensureVertex();
        if (!b_.hasZ) {
            b_.hasZ = true;
            b_.z.assign(1, 0.0);
        }
        b_.z[0] = v;
    }
    double m() override { return b_.hasM && !b_.isEmpty() ? b_.m[0] : kNaN; }
    void setM(double v) override
    {
        // The same order as in setZ: the vertex first, then the flag, then the value.
        ensureVertex();
        if (!b_.hasM) {
            b_.hasM = true;
            b_.m.assign(1, kNaN);
        }
        b_.m[0] = v;
    }

    // IPersist, IPersistXML, IObjectCopy: x, y (absent = empty), z and m when
    // present, and the spatial reference.
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = clsid::Point;
        return S_OK;
    }
    // S_OK is COM's answer for an object changed since it was last saved. Changes are not tracked
    // here, so the point reports itself as changed on every call.
    HRESULT IsDirty() override { return S_OK; }
    void Save(pugi::xml_node e) override
    {
        e.append_attribute("version") = "1.0.0.0";
        // An empty point is stored by leaving the coordinates out; Load reads their absence back
        // as empty.
        if (!b_.isEmpty()) {
            geometryxml::writeDouble(e, "x", b_.xy[0]);
            geometryxml::writeDouble(e, "y", b_.xy[1]);
            if (b_.hasZ) geometryxml::writeDouble(e, "z", b_.z[0]);
            if (b_.hasM) geometryxml::writeDouble(e, "m", b_.m[0]);
        }
        geometryxml::saveSpatialReference(e, sr_.get());
    }
    void Load(pugi::xml_node e) override
    {
        // The values, the check and the spatial reference are dealt with before the object is
        // touched, so an exception from any of them leaves the point as it was.
        const auto x = geometryxml::readDouble(e, "x"), y = geometryxml::readDouble(e, "y");
        const auto z = geometryxml::readDouble(e, "z"), m = geometryxml::readDouble(e, "m");
        if (x.has_value() != y.has_value())
            throw ComError(E_INVALIDARG, IPersistXML::iid, "<" + std::string(e.name()) + ">: a point needs both x and y.");
        auto sr = geometryxml::loadSpatialReference(e);
        setEmpty();
        // setEmpty keeps these flags, so a stored empty point would otherwise stay marked with the
        // Z or M of the earlier contents.
        b_.hasZ = b_.hasM = false;
        b_.z.clear();
        b_.m.clear();
        // z and m are ignored when x and y are absent. The coordinates go first because they
        // create the vertex that z and m belong to.
        if (x) {
            setCoords(*x, *y);
            if (z) setZ(*z);
            if (m) setM(*m);
        }
        sr_ = sr;
    }
    ComPtr<IUnknown> Copy() override { return clone().template query<IUnknown>(); }

private:
    // Gives an empty point a vertex at 0, 0 and does nothing to a point that has one, so existing
    // Z and M values survive a change of x or y.
    void ensureVertex()
    {
        if (!b_.isEmpty()) return;
        // Also drops hasZ and hasM, which setEmpty may have left on; setZ and setM then find the
        // flag off and create the array, so that no flag stands without its value.
        b_.clear();
        b_.type = GeometryType::Point;
        b_.pathStart.push_back(0);
        b_.startPart(GeometryType::Point);
        b_.xy = {0.0, 0.0};
        // Records the vertex count as the end of the path, so the coordinates must be in place
        // before it: pathStart becomes {0, 1}.
        b_.endPath();
        b_.finish();
    }
};

// A single path whose vertices are addressed from 0. The end points are null for an empty line,
// whereas an index out of range is an exception.
class LineStringObject final : public GeometryObject<ILineString> {
public:
    explicit LineStringObject(GeometryBuffer b) { b_ = std::move(b); }
    double length() override { return ops::length(b_); }
    ComPtr<IPoint> startPoint() override { return b_.isEmpty() ? nullptr : pointFrom(b_, 0); }
    ComPtr<IPoint> endPoint() override
    {
        return b_.isEmpty() ? nullptr : pointFrom(b_, static_cast<uint32_t>(b_.vertexCount() - 1));
    }
    bool isClosed() override
    {
        const size_t n = b_.vertexCount();
        // Compares the first and last vertex exactly, without a tolerance, and in x and y alone.
        // With 4 vertices, xy[0] and xy[1] are held against xy[6] and xy[7]; a single vertex does
        // not count as closed.
        return n > 1 && b_.xy[0] == b_.xy[2 * n - 2] && b_.xy[1] == b_.xy[2 * n - 1];
    }
    int32_t numPoints() override { return static_cast<int32_t>(b_.vertexCount()); }
    ComPtr<IPoint> point(int32_t i) override
    {
        checkIndex(i, b_.vertexCount(), ILineString::iid);
        return pointFrom(b_, static_cast<uint32_t>(i));
    }
    WKSPoint pointAt(int32_t i) override
    {
        checkIndex(i, b_.vertexCount(), ILineString::iid);
        // Widened before doubling, because 2 * i in 32 bits would overflow from i = 2^30 on.
        return {b_.xy[2 * size_t(i)], b_.xy[2 * size_t(i) + 1]};
    }
};

// Path 0 is the exterior ring and the paths after it are the interior rings, so interior ring i is
// path i + 1.
class PolygonObject final : public GeometryObject<IPolygon> {
public:
    explicit PolygonObject(GeometryBuffer b) { b_ = std::move(b); }
    double area() override { return ops::area(b_); }
    ComPtr<IPoint> pointOnSurface() override
    {
        GeometryBuffer out;
        if (!ops::pointOnSurface(b_, out)) return nullptr;
        // The wrapped result is queried for IPoint because makeGeometry returns the general
        // interface.
        return makeGeometry(std::move(out), sr_.get()).query<IPoint>();
    }
    ComPtr<IPoint> centroid() override
    {
        GeometryBuffer out;
        if (!ops::centroid(b_, out)) return nullptr;
        return makeGeometry(std::move(out), sr_.get()).query<IPoint>();
    }
    ComPtr<ILineString> exteriorRing() override { return ring(0); }
    int32_t numInteriorRings() override
    {
        // The count is unsigned, so subtracting 1 from an empty polygon's 0 would wrap round to a
        // huge number.
        return b_.pathCount() ? static_cast<int32_t>(b_.pathCount() - 1) : 0;
    }
    ComPtr<ILineString> interiorRing(int32_t i) override
    {
        checkIndex(i, static_cast<size_t>(numInteriorRings()), IPolygon::iid);
        return ring(static_cast<uint32_t>(i) + 1);
    }

private:
    // Copies one ring into a line string of its own, so later changes to the line do not reach the
    // polygon. A path that does not exist gives null, which is what an empty polygon answers for
    // its exterior ring.
    ComPtr<ILineString> ring(uint32_t r)
    {
        if (r >= b_.pathCount()) return nullptr;
        GeometryBuffer out;
        out.type = GeometryType::LineString;
        // Set before the vertices are added, because addVertex stores Z and M only while these
        // flags are on.
        out.hasZ = b_.hasZ;
        out.hasM = b_.hasM;
        out.pathStart.push_back(0);
        out.startPart(GeometryType::LineString);
        for (uint32_t i = b_.pathBegin(r); i < b_.pathEnd(r); ++i)
            out.addVertex(b_.xy[2 * i], b_.xy[2 * i + 1], b_.hasZ ? b_.z[i] : 0, b_.hasM ? b_.m[i] : 0);
        out.endPath();
        out.finish();
        return makeGeometry(std::move(out), sr_.get()).query<ILineString>();
    }
};

// The base class depends on the template parameter, so its members have to be reached through
// this-> to be found at all.
template <class Primary>
class CollectionObject : public GeometryObject<Primary> {
public:
    explicit CollectionObject(GeometryBuffer b) { this->b_ = std::move(b); }
    int32_t numGeometries() override { return static_cast<int32_t>(this->b_.partCount()); }
    ComPtr<IGeometry> geometry(int32_t i) override
    {
        this->checkIndex(i, this->b_.partCount(), IGeometryCollection::iid);
        GeometryBuffer out;
        ops::extractPart(this->b_, static_cast<size_t>(i), out);
        return makeGeometry(std::move(out), this->sr_.get());
    }
    // Adds the parts of the member and not the member as a unit: a multipoint of three points
    // given to a multipoint counts as three geometries afterwards.
    void addGeometry(IGeometry* member) override
    {
        GeometryBuffer m;
        ops::otherInSystem(member, this->sr_.get(), m, IGeometryCollection::iid);
        const GeometryType want = this->b_.type == GeometryType::MultiPoint        ? GeometryType::Point
                                  : this->b_.type == GeometryType::MultiLineString ? GeometryType::LineString
                                  : this->b_.type == GeometryType::MultiPolygon    ? GeometryType::Polygon
                                                                                   : GeometryType::Unknown;
        // The parts are checked before b_ is touched, so a refused member leaves the collection
        // unchanged. A general collection has no wanted kind and skips the check, and a member
        // without parts passes it.
        if (want != GeometryType::Unknown)
            for (auto t : m.partType)
                if (t != want) throw ComError(E_INVALIDARG, IGeometryCollection::iid, "member of the wrong kind");
        ops::appendParts(this->b_, m);
    }
};

class MultiPointObject final : public CollectionObject<IMultiPoint> {
public:
    using CollectionObject::CollectionObject;
};

class MultiLineObject final : public CollectionObject<IMultiLine> {
public:
    using CollectionObject::CollectionObject;
    double length() override { return ops::length(b_); }
};

class MultiPolygonObject final : public CollectionObject<IMultiPolygon> {
public:
    using CollectionObject::CollectionObject;
    double area() override { return ops::area(b_); }
    ComPtr<IPoint> centroid() override
    {
        GeometryBuffer out;
        if (!ops::centroid(b_, out)) return nullptr;
        return makeGeometry(std::move(out), sr_.get()).query<IPoint>();
    }
};

class GeometryCollectionObject final : public CollectionObject<IGeometryCollection> {
public:
    using CollectionObject::CollectionObject;
};

// The four bounds in e_ are the real state; b_ is a polygon ring derived from them on demand for
// the shared operations. Code that changes e_ must call changed() afterwards, or those operations
// go on working with the old ring. Other code sees the type Polygon.
class EnvelopeObject final : public GeometryObject<IEnvelope, IPersist, IPersistXML, IObjectCopy> {
public:
    // Takes the bounds as given, without ordering them. The empty buffer set up here is replaced
    // on the first call of geom(), since dirty_ starts as true.
    EnvelopeObject(double x0, double y0, double x1, double y1) : e_{x0, y0, x1, y1}
    {
        b_.type = GeometryType::Polygon;
        b_.finish();
    }
    void putCoords(double x0, double y0, double x1, double y1) override
    {
        e_ = {x0, y0, x1, y1};
        changed();
    }
    using GeometryObject::unionWith;
    // Grows this envelope in place. The bounds are combined as plain numbers and the spatial
    // references are not consulted, so both envelopes have to be in the same system.
    void unionWith(IEnvelope* o) override
    {
        if (!o) throw ComError(E_POINTER, IEnvelope::iid, "no envelope given");
        const WKSEnvelope e = o->extent2D();
        if (e.isEmpty()) return;
        // The bounds of an empty envelope cannot take part in min and max: std::min(NaN, x)
        // returns its first argument, so the NaN would stay.
        if (e_.isEmpty()) {
            e_ = e;
        } else {
            e_ = {std::min(e_.minx, e.minx), std::min(e_.miny, e.miny), std::max(e_.maxx, e.maxx),
                  std::max(e_.maxy, e.maxy)};
        }
        changed();
    }
    // Shrinks this envelope in place to the common area, again on plain numbers in one shared
    // system.
    void intersectWith(IEnvelope* o) override
    {
        if (!o) throw ComError(E_POINTER, IEnvelope::iid, "no envelope given");
        const WKSEnvelope e = o->extent2D();
        WKSEnvelope r{std::max(e_.minx, e.minx), std::max(e_.miny, e.miny), std::min(e_.maxx, e.maxx),
                      std::min(e_.maxy, e.maxy)};
        // Bounds that merely touch are kept: 0..10 and 10..20 give 10..10, while 0..10 and 12..20
        // give the crossed 12..10 and so an empty envelope. The empty inputs are tested separately
        // because comparisons with NaN would not catch them.
        if (e.isEmpty() || e_.isEmpty() || r.minx > r.maxx || r.miny > r.maxy) r = WKSEnvelope{};
        e_ = r;
        changed();
    }
    double width() override { return e_.isEmpty() ? kNaN : e_.maxx - e_.minx; }
    double height() override { return e_.isEmpty() ? kNaN : e_.maxy - e_.miny; }
    double xMin() override { return e_.minx; }
    void setXMin(double v) override { set(e_.minx, v); }
    double yMin() override { return e_.miny; }
    void setYMin(double v) override { set(e_.miny, v); }
    double xMax() override { return e_.maxx; }
    void setXMax(double v) override { set(e_.maxx, v); }
    double yMax() override { return e_.maxy; }
    void setYMax(double v) override { set(e_.maxy, v); }
    // The amounts apply to each side, so 0..10 with dx = 2 becomes -2..12, which is 4 wider.
    // Negative amounts shrink the box, and the order of the bounds is not checked afterwards.
    void expand(double dx, double dy) override
    {
        e_.minx -= dx;
        e_.maxx += dx;
        e_.miny -= dy;
        e_.maxy += dy;
        changed();
    }
    void centerAt(double x, double y) override
    {
        // The size is kept: 0..10 centred at 20 has a half width of 5 and becomes 15..25. NaN
        // bounds give NaN half sizes, so an empty envelope does not gain a position.
        const double hw = (e_.maxx - e_.minx) / 2, hh = (e_.maxy - e_.miny) / 2;
        e_ = {x - hw, y - hh, x + hw, y + hh};
        changed();
    }
    bool containsPoint(double x, double y) override
    {
        // Points on the edges count as inside.
        return !e_.isEmpty() && x >= e_.minx && x <= e_.maxx && y >= e_.miny && y <= e_.maxy;
    }
    bool intersectsEnvelope(IEnvelope* o) override
    {
        if (!o) throw ComError(E_POINTER, IEnvelope::iid, "no envelope given");
        const WKSEnvelope e = o->extent2D();
        // Touching edges count as intersecting, and an empty envelope on either side gives false.
        return !e.isEmpty() && !e_.isEmpty() && e.minx <= e_.maxx && e.maxx >= e_.minx && e.miny <= e_.maxy &&
               e.maxy >= e_.miny;
    }

    // IGeometry parts that an envelope answers from its bounds.
    int dimension() override { return 2; }
    bool isEmpty() override { return e_.isEmpty(); }
    void setEmpty() override
    {
        e_ = WKSEnvelope{};
        changed();
    }
    WKSEnvelope extent2D() override { return e_; }
    // The inherited clone would copy geom() and so return a polygon; this one keeps the copy an
    // envelope.
    ComPtr<IGeometry> clone() override { return makeEnvelope(e_.minx, e_.miny, e_.maxx, e_.maxy, sr_.get()); }
    ComPtr<IGeometry> project(ISpatialReference* target) override
    {
        if (!target || !sr_ || kv::com::sameObject(sr_, ComPtr<ISpatialReference>(target))) {
            auto c = clone();
            if (target && !sr_) c->setSpatialReference(target);
            return c;
        }
        // There are no edges to sample, so the answer is an empty envelope that already carries
        // the target.
        if (e_.isEmpty()) return makeEnvelope(kNaN, kNaN, kNaN, kNaN, target);
        // Densify the edges so that the projected bounds take in curved edges.
        constexpr int kSteps = 20;
        GeometryBuffer pts;
        pts.type = GeometryType::MultiPoint;
        pts.pathStart.push_back(0);
        // 21 steps with a point on each of the four edges give 84 points, the corners among them
        // at both ends. For a width of 10 the points lie 0.5 apart.
        for (int i = 0; i <= kSteps; ++i) {
            const double fx = e_.minx + (e_.maxx - e_.minx) * i / kSteps;
            const double fy = e_.miny + (e_.maxy - e_.miny) * i / kSteps;
            for (auto [x, y] : {std::pair{fx, e_.miny}, std::pair{fx, e_.maxy}, std::pair{e_.minx, fy}, std::pair{e_.maxx, fy}}) {
                // Each sample is a part with one path of one vertex, which is the layout a
                // multipoint needs.
                pts.startPart(GeometryType::Point);
                pts.addVertex(x, y);
                pts.endPath();
            }
        }
        pts.finish();
        GeometryBuffer out;
        if (!ops::project(pts, sr_.get(), target, out))
            throw ComError(E_FAIL, IGeometry::iid, "the envelope could not be projected into the target system");
        // The projected points are reduced to their bounds, so the result is again an upright box.
        const WKSEnvelope r = out.extent();
        return makeEnvelope(r.minx, r.miny, r.maxx, r.maxy, target);
    }
    void affineTransform(const GeometryXform& t) override
    {
        // An empty envelope has a ring without vertices, and the infinities set below would end up
        // as its bounds.
        if (e_.isEmpty()) return;
        GeometryBuffer ring = geom();
        const WKSEnvelope before = e_;
        (void)before;
        // Starts with the bounds inside out, so that the first vertex replaces all four values.
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        for (size_t i = 0; i + 1 < ring.xy.size(); i += 2) {
            const double x = ring.xy[i], y = ring.xy[i + 1];
            // The corners are transformed and boxed again, so a rotation enlarges the envelope: a
            // square of side 10 turned by 45 degrees becomes a box about 14.14 wide and high.
            const double nx = x * t.m11 + y * t.m21 + t.dx, ny = x * t.m12 + y * t.m22 + t.dy;
            x0 = std::min(x0, nx);
            x1 = std::max(x1, nx);
            y0 = std::min(y0, ny);
            y1 = std::max(y1, ny);
        }
        putCoords(x0, y0, x1, y1);
    }
    GeometryType geometryType() override { return GeometryType::Polygon; }
    bool hasZ() override { return false; }
    bool hasM() override { return false; }
    void setBuffer(const GeometryBuffer& b) override
    {
        if (b.type != GeometryType::Polygon) throw ComError(E_INVALIDARG, IGeometryBuffer::iid, "geometry type does not match");
        // Only the bounds of the polygon are kept: a triangle given here comes back from geom() as
        // its surrounding rectangle.
        e_ = b.extent();
        changed();
    }

    // IPersist, IPersistXML, IObjectCopy: the four bounds (absent = empty) and
    // the spatial reference.
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = clsid::Envelope;
        return S_OK;
    }
    // As for the point, reports a change on every call because none are tracked.
    HRESULT IsDirty() override { return S_OK; }
    void Save(pugi::xml_node e) override
    {
        e.append_attribute("version") = "1.0.0.0";
        if (!e_.isEmpty()) {
            geometryxml::writeDouble(e, "xmin", e_.minx);
            geometryxml::writeDouble(e, "ymin", e_.miny);
            geometryxml::writeDouble(e, "xmax", e_.maxx);
            geometryxml::writeDouble(e, "ymax", e_.maxy);
        }
        geometryxml::saveSpatialReference(e, sr_.get());
    }
    void Load(pugi::xml_node e) override
    {
        const std::optional<double> v[4] = {geometryxml::readDouble(e, "xmin"), geometryxml::readDouble(e, "ymin"),
                                            geometryxml::readDouble(e, "xmax"), geometryxml::readDouble(e, "ymax")};
        // The four flags add up as integers, so 1, 2 or 3 means an incomplete envelope, which is
        // refused.
        const int present = v[0].has_value() + v[1].has_value() + v[2].has_value() + v[3].has_value();
        if (present != 0 && present != 4)
            throw ComError(E_INVALIDARG, IPersistXML::iid,
                           "<" + std::string(e.name()) + ">: an envelope needs all four bounds or none.");
        // The count is tested first because the values may be read only when present. Finiteness
        // is tested explicitly since NaN would slip through the order comparisons. Equal bounds
        // are accepted, so an envelope of zero width or height can be loaded.
        if (present == 4 && (!std::isfinite(*v[0]) || !std::isfinite(*v[1]) || !std::isfinite(*v[2]) ||
                             !std::isfinite(*v[3]) || *v[0] > *v[2] || *v[1] > *v[3]))
            throw ComError(E_INVALIDARG, IPersistXML::iid,
                           "<" + std::string(e.name()) + ">: the envelope's bounds are not finite or not ordered.");
        // Loaded before the bounds are replaced, so an exception here leaves the envelope
        // unchanged.
        auto sr = geometryxml::loadSpatialReference(e);
        if (present == 4)
            putCoords(*v[0], *v[1], *v[2], *v[3]);
        else
            setEmpty();
        sr_ = sr;
    }
    ComPtr<IUnknown> Copy() override { return clone().template query<IUnknown>(); }

protected:
    // Rebuilds the ring if the bounds have changed since the last call. The reference returned
    // stays the same object, but its contents are replaced by the first call after a change, so
    // callers that need the old ring must copy it.
    const GeometryBuffer& geom() override
    {
        if (dirty_) {
            b_.clear();
            b_.type = GeometryType::Polygon;
            b_.pathStart.push_back(0);
            if (!e_.isEmpty()) {
                b_.startPart(GeometryType::Polygon);
                // Five vertices from the lower left corner up, right, down and back to the start,
                // which is clockwise and closed. endPath then records {0, 5}.
                b_.xy = {e_.minx, e_.miny, e_.minx, e_.maxy, e_.maxx, e_.maxy, e_.maxx, e_.miny, e_.minx, e_.miny};
                b_.endPath();
            }
            b_.finish();
            dirty_ = false;
        }
        return b_;
    }
    void changed() override { dirty_ = true; }

private:
    // Takes a reference to one bound so that the four setters share the call of changed(). The
    // order is not checked, so moving an envelope bound by bound may pass through crossed values.
    void set(double& slot, double v)
    {
        slot = v;
        changed();
    }
    WKSEnvelope e_;
    // True while b_ does not match e_; set by changed() and cleared by geom().
    bool dirty_ = true;
};

// Reads a geometry from its binary or text form. The reader's own message becomes the text of the
// exception, and the type found in the data decides the class of the object.
class GeometryFactoryObject final : public kv::com::ComObject<IGeometryFactory> {
public:
    ComPtr<IGeometry> createFromWkb(const uint8_t* data, size_t size, ISpatialReference* sr) override
    {
        GeometryBuffer b;
        std::string error;
        if (!readWkb(data, size, b, &error)) throw ComError(E_INVALIDARG, IGeometryFactory::iid, error);
        return makeGeometry(std::move(b), sr);
    }
    ComPtr<IGeometry> createFromWkt(const std::string& wkt, ISpatialReference* sr) override
    {
        GeometryBuffer b;
        std::string error;
        if (!readWkt(wkt, b, &error)) throw ComError(E_INVALIDARG, IGeometryFactory::iid, error);
        return makeGeometry(std::move(b), sr);
    }
};

}  // namespace

ComPtr<IPoint> makePoint(double x, double y, ISpatialReference* sr)
{
    auto p = kv::com::make<PointObject>(x, y);
    p->setSpatialReference(sr);
    // Reached through IPointZ, the primary interface of PointObject.
    return ComPtr<IPoint>(static_cast<IPointZ*>(p.get()));
}

ComPtr<IEnvelope> makeEnvelope() { return makeEnvelope(kNaN, kNaN, kNaN, kNaN); }

ComPtr<IEnvelope> makeEnvelope(double xmin, double ymin, double xmax, double ymax, ISpatialReference* sr)
{
    // The bounds are stored as they come, and a minimum above its maximum is not swapped.
    auto e = kv::com::make<EnvelopeObject>(xmin, ymin, xmax, ymax);
    e->setSpatialReference(sr);
    return ComPtr<IEnvelope>(static_cast<IEnvelope*>(e.get()));
}

ComPtr<IGeometry> makePath(const std::vector<WKSPoint>& points, bool closed, ISpatialReference* sr)
{
    GeometryBuffer buf;
    buf.type = closed ? GeometryType::Polygon : GeometryType::LineString;
    buf.startPart(buf.type);
    for (const WKSPoint& p : points) buf.addVertex(p.x, p.y);
    // The points have to come without the closing vertex: three corners give a ring of four
    // vertices, and a list that repeats its first point would end with it twice.
    if (closed && !points.empty()) buf.addVertex(points.front().x, points.front().y);
    // Also done for an empty list, which leaves one part whose path has no vertices; isEmpty is
    // still true because it looks at the coordinates.
    buf.endPath();
    buf.finish();
    return makeGeometry(std::move(buf), sr);
}

// Picks the class by the type in the buffer. Except for points the contents are moved into the new
// object, so the caller must not rely on the buffer afterwards.
ComPtr<IGeometry> makeGeometry(GeometryBuffer&& b, ISpatialReference* sr)
{
    ComPtr<IGeometry> g;
    switch (b.type) {
    case GeometryType::LineString: g = ComPtr<IGeometry>(kv::com::make<LineStringObject>(std::move(b)).get()); break;
    case GeometryType::Polygon: g = ComPtr<IGeometry>(kv::com::make<PolygonObject>(std::move(b)).get()); break;
    case GeometryType::MultiPoint: g = ComPtr<IGeometry>(kv::com::make<MultiPointObject>(std::move(b)).get()); break;
    case GeometryType::MultiLineString: g = ComPtr<IGeometry>(kv::com::make<MultiLineObject>(std::move(b)).get()); break;
    case GeometryType::MultiPolygon: g = ComPtr<IGeometry>(kv::com::make<MultiPolygonObject>(std::move(b)).get()); break;
    case GeometryType::GeometryCollection:
        g = ComPtr<IGeometry>(kv::com::make<GeometryCollectionObject>(std::move(b)).get());
        break;
    default: {
        auto p = kv::com::make<PointObject>();
        // A point's buffer is copied through setBuffer, which throws on another type; hence the
        // test, which lets an Unknown type end as an empty point.
        if (b.type == GeometryType::Point) p->setBuffer(b);
        g = ComPtr<IGeometry>(static_cast<IPointZ*>(p.get()));
        break;
    }
    }
    if (sr) g->setSpatialReference(sr);
    return g;
}

ComPtr<IGeometry> makeGeometry(const GeometryBuffer& b, ISpatialReference* sr)
{
    GeometryBuffer copy = b;
    // The move selects the overload for temporaries. Without it, copy would match this same
    // function again and the call would recurse without end.
    return makeGeometry(std::move(copy), sr);
}

ComPtr<IGeometryFactory> makeGeometryFactory()
{
    return ComPtr<IGeometryFactory>(kv::com::make<GeometryFactoryObject>().get());
}

// Hands out a copy, so out stays valid when the geometry changes or goes away. When the answer is
// false, out is left untouched.
bool geometryToBuffer(IGeometry* g, GeometryBuffer& out)
{
    auto access = kv::com::query<IGeometryBuffer>(g);
    if (!access) return false;
    out = access->buffer();
    return true;
}

}  // namespace kv::engine
