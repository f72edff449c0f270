// Coordinate systems and their parts over OGRSpatialReference; parameters,
// parameter lists, datum transformations and the factories.
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/geometry/GeometryClassIds.h"
#include "engine/geometry/GdalErrorScope.h"
#include "engine/geometry/GdalText.h"
#include "engine/geometry/ProjPipeline.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/Persist.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/NumberChars.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// Common descriptive fields for units, datums, systems and parameters. They are plain strings
// beside the real content: in a coordinate system they are filled from the OGR system by adopt,
// and setting them later does not alter the WKT it exports. wkt is empty unless a class overrides
// it.
template <class... Is>
class InfoObject : public kv::com::ComObject<Is...> {
public:
    std::string name() override { return name_; }
    void setName(const std::string& v) override { name_ = v; }
    std::string authority() override { return authority_; }
    void setAuthority(const std::string& v) override { authority_ = v; }
    int32_t code() override { return code_; }
    void setCode(int32_t v) override { code_ = v; }
    std::string alias() override { return alias_; }
    void setAlias(const std::string& v) override { alias_ = v; }
    std::string abbreviation() override { return abbreviation_; }
    void setAbbreviation(const std::string& v) override { abbreviation_ = v; }
    std::string remarks() override { return remarks_; }
    void setRemarks(const std::string& v) override { remarks_ = v; }
    std::string wkt() override { return {}; }

protected:
    std::string name_, authority_, alias_, abbreviation_, remarks_;
    int32_t code_ = 0;
};

class LinearUnitObject final : public InfoObject<ILinearUnit> {
public:
    LinearUnitObject(std::string n, double m) : metres_(m) { name_ = std::move(n); }
    double metersPerUnit() override { return metres_; }
    std::string wkt() override
    {
        // Seventeen significant digits are enough to read back exactly the same double.
        return "UNIT[\"" + name_ + "\"," + kv::com::doubleToChars(metres_, std::chars_format::general, 17) + "]";
    }

private:
    double metres_;
};

class AngularUnitObject final : public InfoObject<IAngularUnit> {
public:
    AngularUnitObject(std::string n, double r) : radians_(r) { name_ = std::move(n); }
    double radiansPerUnit() override { return radians_; }

private:
    double radians_;
};

class EllipsoidObject final : public InfoObject<IEllipsoid> {
public:
    EllipsoidObject(std::string n, double a, double b, double rf) : a_(a), b_(b), rf_(rf) { name_ = std::move(n); }
    double semiMajorAxis() override { return a_; }
    double semiMinorAxis() override { return b_; }
    double inverseFlattening() override { return rf_; }
    // OGR gives the axes in metres, so the unit is fixed. MapMeasure multiplies the semi-major
    // axis by it, and 1.0 leaves that unchanged.
    ComPtr<ILinearUnit> axisUnit() override { return kv::com::make<LinearUnitObject>("Meter", 1.0); }

private:
    double a_, b_, rf_;
};

class DatumObject final : public InfoObject<IHorizontalDatum> {
public:
    DatumObject(std::string n, ComPtr<IEllipsoid> e) : ellipsoid_(std::move(e)) { name_ = std::move(n); }
    ComPtr<IEllipsoid> ellipsoid() override { return ellipsoid_; }

private:
    ComPtr<IEllipsoid> ellipsoid_;
};

class PrimeMeridianObject final : public InfoObject<IPrimeMeridian> {
public:
    PrimeMeridianObject(std::string n, double lon, ComPtr<IAngularUnit> u) : lon_(lon), unit_(std::move(u))
    {
        name_ = std::move(n);
    }
    // Counted in angularUnit(), which need not be degrees; GeographicObject::primeMeridian does
    // the conversion.
    double longitude() override { return lon_; }
    ComPtr<IAngularUnit> angularUnit() override { return unit_; }

private:
    double lon_;
    ComPtr<IAngularUnit> unit_;
};

class ParameterObject final : public InfoObject<IParameter> {
public:
    ParameterObject(std::string n, double v) : value_(v) { name_ = std::move(n); }
    double value() override { return value_; }
    void setValue(double v) override { value_ = v; }

private:
    double value_;
};

// An ordered list whose indices matter: GeographicTransformObject reads its values by position.
// The list grows only at its end and never shrinks.
class ParameterListObject final : public kv::com::ComObject<IParameterInfo> {
public:
    int32_t numParameters() override { return static_cast<int32_t>(items_.size()); }
    ComPtr<IParameter> parameter(int32_t i) override
    {
        if (i < 0 || static_cast<size_t>(i) >= items_.size())
            throw ComError(E_INVALIDARG, IParameterInfo::iid, "parameter index out of range");
        // Hands out the stored object, so setting a value on it changes the list too.
        return items_[static_cast<size_t>(i)];
    }
    // Copies name and value: callers hand one object for several indices.
    void setParameter(int32_t i, IParameter* p) override
    {
        if (!p) throw ComError(E_POINTER, IParameterInfo::iid, "no parameter given");
        // An index equal to the size is allowed and appends. With seven items, 7 adds an eighth
        // and 8 throws.
        if (i < 0 || static_cast<size_t>(i) > items_.size())
            throw ComError(E_INVALIDARG, IParameterInfo::iid, "parameter index out of range");
        std::string n = p->name();
        if (static_cast<size_t>(i) < items_.size()) {
            // A parameter without a name changes only the value, so the slot keeps the name it was
            // created with.
            if (!n.empty()) items_[static_cast<size_t>(i)]->setName(n);
            items_[static_cast<size_t>(i)]->setValue(p->value());
        } else {
            items_.push_back(makeParameter(n, p->value()));
        }
    }
    void add(const std::string& n, double v) { items_.push_back(makeParameter(n, v)); }

private:
    std::vector<ComPtr<IParameter>> items_;
};

class ProjectionObject final : public InfoObject<IProjection> {
public:
    ProjectionObject(std::string n, ComPtr<IParameterInfo> p, ComPtr<ILinearUnit> u) : params_(std::move(p)), unit_(std::move(u))
    {
        name_ = std::move(n);
    }
    ComPtr<IParameterInfo> parameters() override { return params_; }
    ComPtr<ILinearUnit> unit() override { return unit_; }

private:
    ComPtr<IParameterInfo> params_;
    ComPtr<ILinearUnit> unit_;
};

// Behaviour shared by both kinds of coordinate system.
class SrsAccess {
public:
    virtual ~SrsAccess() = default;
    // A copy of the system, for one thread's own use.
    virtual std::unique_ptr<OGRSpatialReference> copySrs() const = 0;
};

// Shared by the system objects and readableWkt. Any failure gives an empty string.
std::string exportWkt(const OGRSpatialReference& s, const char* format, const char* layout = nullptr)
{
    char* raw = nullptr;
    // The list ends at the first null, so a missing layout simply shortens it to the format.
    const char* options[] = {format, layout, nullptr};
    GdalErrorScope quiet;
    const OGRErr err = s.exportToWkt(&raw, options);
    // Takes over the text GDAL allocated before the result is checked, so it is freed on failure
    // as well.
    const kv::engine::GdalTextPtr text(raw);
    return err == OGRERR_NONE && text ? std::string(text.get()) : std::string();
}

template <class I>
class CoordinateSystemObject : public InfoObject<I, IPersist, IPersistXML>, public SrsAccess {
public:
    explicit CoordinateSystemObject(const OGRSpatialReference& s) { adopt(s); }

    // IPersist, IPersistXML: the system as WKT in a <WKT> child. Loading
    // replaces the system in place and keeps the object's kind: a projected
    // text cannot load into a geographic object, nor the other way round.
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = classId();
        return S_OK;
    }
    // S_OK means changed, so a container that asks will always write the system out.
    HRESULT IsDirty() override { return S_OK; }
    void Save(pugi::xml_node e) override
    {
        e.append_attribute("version") = "1.0.0.0";
        // The same GDAL-style WKT that Load parses again through spatialReferenceFromText.
        e.append_child("WKT").text().set(wkt().c_str());
    }
    void Load(pugi::xml_node e) override
    {
        const std::string text = e.child("WKT").text().get();
        std::string error;
        // The text is first made into a separate object and checked; adopt comes last, so a throw
        // leaves the present system as it was.
        ComPtr<ISpatialReference> loaded = spatialReferenceFromText(text, &error);
        // Also null when loaded is null, so one test covers unreadable text.
        const std::unique_ptr<OGRSpatialReference> s = ogrSpatialReferenceCopy(loaded.get());
        if (!s)
            throw ComError(E_INVALIDARG, IPersistXML::iid,
                           "<" + std::string(e.name()) + ">: the coordinate system cannot be read" +
                               (error.empty() ? std::string(".") : ": " + error));
        if (!loaded.template query<I>())
            throw ComError(E_INVALIDARG, IPersistXML::iid,
                           "<" + std::string(e.name()) + ">: the stored coordinate system is of another kind.");
        adopt(*s);
    }

protected:
    virtual const CLSID& classId() const = 0;

    void adopt(const OGRSpatialReference& s)
    {
        const std::lock_guard hold(lock_);
        srs_ = s;
        // Has to follow the assignment, which brings the source's own axis strategy along. It
        // keeps x as longitude or easting and y as latitude or northing, whatever order the
        // authority defines.
        srs_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        const char* n = srs_.GetName();
        // Null asks for the authority of the whole system, not of a part such as its datum.
        // Without one, the authority is empty and the code 0.
        const char* a = srs_.GetAuthorityName(nullptr);
        const char* c = srs_.GetAuthorityCode(nullptr);
        this->name_ = n ? n : "";
        this->authority_ = a ? a : "";
        this->code_ = c ? kv::com::leadingIntFromChars(c) : 0;
    }

public:
    std::unique_ptr<OGRSpatialReference> copySrs() const override
    {
        // Copying also reads the shared system, so it is done under the lock; the result is
        // independent and needs none.
        const std::lock_guard hold(lock_);
        return std::make_unique<OGRSpatialReference>(srs_);
    }
    std::string wkt() override
    {
        const std::lock_guard hold(lock_);
        return exportWkt(srs_, "FORMAT=WKT1_GDAL");
    }
    std::string esriWkt() override
    {
        const std::lock_guard hold(lock_);
        // The Esri dialect names things differently from wkt(), for example with a D_ prefix on
        // datums.
        return exportWkt(srs_, "FORMAT=WKT1_ESRI");
    }
    std::string projString() override
    {
        const std::lock_guard hold(lock_);
        char* raw = nullptr;
        GdalErrorScope quiet;
        // Not every system can be put as a PROJ string; such a system gives an empty one.
        const OGRErr err = srs_.exportToProj4(&raw);
        const kv::engine::GdalTextPtr text(raw);
        return err == OGRERR_NONE && text ? std::string(text.get()) : std::string();
    }
    bool isSame(ISpatialReference* other) override
    {
        if (other == static_cast<ISpatialReference*>(this)) return true;
        // The other's copy is taken before this one's lock: two objects
        // compared both ways at once never wait for each other.
        const std::unique_ptr<OGRSpatialReference> o = ogrSpatialReferenceCopy(other);
        // Covers null and objects of foreign classes, which have no OGR system to compare.
        if (!o) return false;
        // Compares the definitions alone, not how each object maps its data axes.
        const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
        const std::lock_guard hold(lock_);
        return srs_.IsSame(o.get(), options);
    }

protected:
    ComPtr<IAngularUnit> angular()
    {
        const std::lock_guard hold(lock_);
        const char* n = nullptr;
        // n points to text owned by srs_. It is copied into the new object while the lock is held,
        // which is why the object is made inside the scope.
        const double r = srs_.GetAngularUnits(&n);
        return kv::com::make<AngularUnitObject>(n ? n : "", r);
    }

    // OGR's system is not safe to share: even its reading members fill
    // caches of their own. A map draws on background threads and tools run
    // on workers while the interface reads the same object, so every use of
    // it holds the lock (recursive: one member may call another).
    mutable std::recursive_mutex lock_;
    OGRSpatialReference srs_;
};

// Longitude/latitude systems. Datum, ellipsoid, meridian and unit objects are made anew on each
// call as snapshots, so a later Load does not change those already handed out.
class GeographicObject final : public CoordinateSystemObject<IGeographicCoordinateSystem> {
public:
    using CoordinateSystemObject::CoordinateSystemObject;
    const CLSID& classId() const override { return clsid::GeographicCoordinateSystem; }
    ComPtr<IHorizontalDatum> horizontalDatum() override
    {
        const std::lock_guard hold(lock_);
        const char* datum = srs_.GetAttrValue("DATUM");
        // A system without a datum gives null, so callers have to test for it, as MapMeasure and
        // ellipsoidOf do.
        if (!datum) return nullptr;
        // The names are pointers into the system's own tree and stay usable only while the lock is
        // held; the objects below copy them.
        const char* sph = srs_.GetAttrValue("SPHEROID");
        OGRErr err = OGRERR_NONE;
        const double a = srs_.GetSemiMajor(&err);
        const double b = srs_.GetSemiMinor(&err);
        const double rf = srs_.GetInvFlattening(&err);
        ComPtr<IEllipsoid> e = kv::com::make<EllipsoidObject>(sph ? sph : "", a, b, rf);
        return kv::com::make<DatumObject>(datum, e);
    }
    ComPtr<IPrimeMeridian> primeMeridian() override
    {
        const std::lock_guard hold(lock_);
        const char* n = nullptr;
        const double degrees = srs_.GetPrimeMeridian(&n);
        // Takes the lock a second time on this thread, which the recursive mutex permits.
        auto unit = angular();
        // Degrees in one angular unit: a grad of 0.015708 radians gives 0.9.
        const double perUnit = unit->radiansPerUnit() * 180.0 / M_PI;
        // OGR reports the meridian in degrees, while the object states it in the system's unit.
        // Paris, at 2.33722917 degrees, becomes 2.5969213 grads. A unit of size 0 leaves the
        // degrees as they are instead of dividing by it.
        return kv::com::make<PrimeMeridianObject>(n ? n : "Greenwich", perUnit > 0 ? degrees / perUnit : degrees, unit);
    }
    ComPtr<IAngularUnit> angularUnit() override { return angular(); }
};

// Systems in a map plane. The underlying geographic system, the projection and the unit are
// derived from srs_ on request and returned as separate objects.
class ProjectedObject final : public CoordinateSystemObject<IProjectedCoordinateSystem> {
public:
    using CoordinateSystemObject::CoordinateSystemObject;
    const CLSID& classId() const override { return clsid::ProjectedCoordinateSystem; }
    ComPtr<IGeographicCoordinateSystem> geographicCoordinateSystem() override
    {
        const std::lock_guard hold(lock_);
        // The clone is a new OGR object owned here; GeographicObject keeps its own copy, so the
        // clone is freed on return.
        std::unique_ptr<OGRSpatialReference> g(srs_.CloneGeogCS());
        if (!g) return nullptr;
        return kv::com::make<GeographicObject>(*g);
    }
    ComPtr<ILinearUnit> linearUnit() override { return unit(); }
    ComPtr<IProjection> projection() override
    {
        const std::lock_guard hold(lock_);
        const char* proj = srs_.GetAttrValue("PROJECTION");
        // No PROJECTION node means there is no method to describe, so the result is null, not an
        // object with an empty name.
        if (!proj) return nullptr;
        auto list = kv::com::make<ParameterListObject>();
        if (const OGR_SRSNode* pcs = srs_.GetAttrNode("PROJCS")) {
            // Parameters are direct children of PROJCS, mixed with the unit, authority and other
            // nodes, so each child is looked at. PARAMETER["central_meridian",9] has a name child
            // and a value child and is added as central_meridian with 9; a node with fewer than
            // two is passed over.
            for (int i = 0; i < pcs->GetChildCount(); ++i) {
                const OGR_SRSNode* c = pcs->GetChild(i);
                if (!kv::com::asciiEqualsNoCase(c->GetValue(), "PARAMETER") || c->GetChildCount() < 2) continue;
                // CPLAtof expects a decimal point in any locale, as WKT writes it.
                list->add(c->GetChild(0)->GetValue(), CPLAtof(c->GetChild(1)->GetValue()));
            }
        }
        return kv::com::make<ProjectionObject>(proj, ComPtr<IParameterInfo>(list.get()), unit());
    }

private:
    ComPtr<ILinearUnit> unit()
    {
        const std::lock_guard hold(lock_);
        const char* n = nullptr;
        // Metres in one unit, such as 0.3048 for a foot; MapMeasure scales planar lengths by it.
        const double m = srs_.GetLinearUnits(&n);
        return kv::com::make<LinearUnitObject>(n ? n : "", m);
    }
};

// Fetches the two half axes in metres for pipeline(). False when the system, its datum or its
// ellipsoid is missing, or when an axis is not positive; a and b are to be used only after true.
bool ellipsoidOf(IGeographicCoordinateSystem* g, double& a, double& b)
{
    if (!g) return false;
    auto d = g->horizontalDatum();
    auto e = d ? d->ellipsoid() : nullptr;
    if (!e) return false;
    a = e->semiMajorAxis();
    b = e->semiMinorAxis();
    return a > 0 && b > 0;
}

// The order is fixed, since pipeline() reads by index: 0 to 2 are shifts, 3 to 5 rotations and 6
// the scale.
const char* const kSevenNames[7] = {"X Axis Translation", "Y Axis Translation", "Z Axis Translation",
                                    "X Axis Rotation", "Y Axis Rotation", "Z Axis Rotation",
                                    "Scale Difference"};

// A datum transformation given either as ready PROJ text or as seven parameters between two
// geographic systems. Nothing is computed when a value is set; pipeline() puts the text together
// on request, so it reflects the current parameters and systems.
class GeographicTransformObject final : public InfoObject<IGeographicTransform> {
public:
    GeographicTransformObject() : list_(kv::com::make<ParameterListObject>())
    {
        // Starts as a zero shift with all seven slots named, so callers can set values by index in
        // any order.
        for (const char* n : kSevenNames) list_->add(n, 0.0);
    }
    ComPtr<IGeographicCoordinateSystem> sourceGCS() override { return source_; }
    void setSourceGCS(IGeographicCoordinateSystem* g) override { source_ = g; }
    ComPtr<IGeographicCoordinateSystem> targetGCS() override { return target_; }
    void setTargetGCS(IGeographicCoordinateSystem* g) override { target_ = g; }
    ComPtr<IParameterInfo> parameterInfo() override { return ComPtr<IParameterInfo>(list_.get()); }
    bool transformPoints(bool forward, int32_t count, double* lonLat) override
    {
        if (count <= 0) return true;
        // Built anew for each call, so changed parameters take effect at once and no PROJ context
        // is shared between threads. That costs a setup per call, so pass many points together. An
        // empty text gives an invalid pipeline, and transform then returns false.
        ProjPipeline pipe(pipeline());
        return pipe.transform(forward, count, lonLat);
    }
    std::string operation() override { return operation_; }
    void setOperation(const std::string& projText) override { operation_ = projText; }
    std::string pipeline() override
    {
        // Explicit text wins: the parameters and both systems are then ignored.
        if (!operation_.empty()) return operation_;
        if (list_->numParameters() < 7) return {};
        double sa, sb, ta, tb;
        // The seven parameters act on earth-centred coordinates, which cannot be formed without
        // both ellipsoids, so the text stays empty.
        if (!ellipsoidOf(source_.get(), sa, sb) || !ellipsoidOf(target_.get(), ta, tb)) return {};
        double p[7];
        for (int i = 0; i < 7; ++i) p[i] = list_->parameter(i)->value();
        // The list holds rotations in radians and PROJ's helmert step takes arc seconds. The
        // factor is about 206265, so 0.000001 radians becomes about 0.206 seconds.
        constexpr double kArcSec = 180.0 / M_PI * 3600.0;
        const auto num = [](double v) { return kv::com::doubleToChars(v); };
        // Five steps: degrees to radians, to earth-centred x, y, z on the source ellipsoid, shift
        // with rotation and scale, back to angles on the target ellipsoid, and radians to degrees.
        // The scale is passed on unchanged, in parts per million. The convention fixes the sign of
        // the rotations; position_vector would turn the opposite way. Running the text backwards
        // converts from target to source.
        return "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
               " +step +proj=cart +a=" +
               num(sa) + " +b=" + num(sb) + " +step +proj=helmert +x=" + num(p[0]) + " +y=" + num(p[1]) +
               " +z=" + num(p[2]) + " +rx=" + num(p[3] * kArcSec) + " +ry=" + num(p[4] * kArcSec) +
               " +rz=" + num(p[5] * kArcSec) + " +s=" + num(p[6]) +
               " +convention=coordinate_frame"
               " +step +inv +proj=cart +a=" +
               num(ta) + " +b=" + num(tb) + " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    }

private:
    ComPtr<ParameterListObject> list_;
    ComPtr<IGeographicCoordinateSystem> source_, target_;
    std::string operation_;
};

// The caller takes ownership; both callers wrap the result in a unique_ptr at once.
OGRSpatialReference* newSrs()
{
    auto* s = new OGRSpatialReference();
    s->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return s;
}

// Creates systems from text alone. Unreadable text is thrown as an error that carries the parser's
// message, so the caller never receives null.
class WktFactoryObject final : public kv::com::ComObject<ISpatialReferenceFactory> {
public:
    ComPtr<ISpatialReference> createFromWKT(const std::string& wkt) override
    {
        std::string error;
        auto sr = spatialReferenceFromText(wkt, &error);
        if (!sr) throw ComError(E_INVALIDARG, ISpatialReferenceFactory::iid, error);
        return sr;
    }
};

// Creates systems from text, numeric codes or .prj files. Only the text method throws by itself;
// the code and file methods answer with null when nothing fits.
class CodeFactoryObject final : public kv::com::ComObject<ISpatialReferenceCodeFactory> {
public:
    ComPtr<ISpatialReference> createFromWKT(const std::string& wkt) override
    {
        std::string error;
        auto sr = spatialReferenceFromText(wkt, &error);
        if (!sr) throw ComError(E_INVALIDARG, ISpatialReferenceCodeFactory::iid, error);
        return sr;
    }
    ComPtr<IProjectedCoordinateSystem> createProjectedCoordinateSystem(int32_t code) override
    {
        // A code that names a geographic system has no projected interface, so the result is null
        // even though the code is known.
        return spatialReferenceFromCode(code).query<IProjectedCoordinateSystem>();
    }
    ComPtr<ISpatialReference> createSpatialReference(int32_t code) override { return spatialReferenceFromCode(code); }
    ComPtr<ISpatialReference> createFromPrjFile(const std::string& path) override
    {
        // Binary mode keeps line ends untranslated, so the size tested below is the file's own.
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        std::string text;
        // A .prj is one short line; refuse anything that is plainly not one.
        constexpr size_t kMax = 64 * 1024;
        // Room for one byte more than allowed: a file of 65536 bytes passes, while a longer one
        // fills 65537 and is refused without being read to its end.
        text.resize(kMax + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Cuts the buffer to what was really read; a short file ends the read early, which is
        // normal here.
        text.resize(static_cast<size_t>(in.gcount()));
        if (text.size() > kMax) return nullptr;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        // No error string is asked for, so bad content gives null, the same as a file that cannot
        // be opened.
        return spatialReferenceFromText(text);
    }
    ComPtr<IGeographicCoordinateSystem> createGeographicCoordinateSystem(int32_t code) override
    {
        return spatialReferenceFromCode(code).query<IGeographicCoordinateSystem>();
    }
};

}  // namespace

// The one place that chooses the object class. Systems that are neither projected nor geographic,
// such as geocentric ones, give null, and callers have to pass that on.
ComPtr<ISpatialReference> makeSpatialReference(const OGRSpatialReference& srs)
{
    if (srs.IsProjected()) return ComPtr<ISpatialReference>(kv::com::make<ProjectedObject>(srs).get());
    if (srs.IsGeographic()) return ComPtr<ISpatialReference>(kv::com::make<GeographicObject>(srs).get());
    return nullptr;
}

std::unique_ptr<OGRSpatialReference> ogrSpatialReferenceCopy(ISpatialReference* sr)
{
    if (!sr) return nullptr;
    // Only this module's classes carry an OGR system; foreign objects give none.
    if (auto g = kv::com::query<IGeographicCoordinateSystem>(sr)) {
        // A cast across to another base: SrsAccess is not a COM interface, so dynamic_cast finds
        // it only on objects derived from CoordinateSystemObject. The copy is made under that
        // object's lock.
        if (auto* a = dynamic_cast<SrsAccess*>(g.get())) return a->copySrs();
    }
    if (auto p = kv::com::query<IProjectedCoordinateSystem>(sr)) {
        if (auto* a = dynamic_cast<SrsAccess*>(p.get())) return a->copySrs();
    }
    return nullptr;
}

// The common way in for text from files, XML and callers. It returns null on failure and fills
// error, when given, with the reason; error is left untouched on success.
ComPtr<ISpatialReference> spatialReferenceFromText(const std::string& text, std::string* error)
{
    // c_str() below would end at an embedded zero character, so only the front of such a text
    // would be parsed; it is refused instead.
    if (text.empty() || text.find('\0') != std::string::npos) {
        if (error) *error = "no coordinate system text";
        return nullptr;
    }
    std::unique_ptr<OGRSpatialReference> s(newSrs());
    // Text from files never makes GDAL open a file or the network.
    const char* options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    OGRErr err;
    {
        GdalErrorScope quiet;
        err = s->SetFromUserInput(text.c_str(), options);
    }
    if (err != OGRERR_NONE) {
        // Only the first 80 characters are quoted, to keep the message short when the input is
        // long.
        if (error) *error = "not a coordinate system: " + text.substr(0, 80);
        return nullptr;
    }
    auto sr = makeSpatialReference(*s);
    // The text was understood but describes another kind; EPSG:4978, a geocentric system, ends
    // here.
    if (!sr && error) *error = "neither a geographic nor a projected coordinate system";
    return sr;
}

ComPtr<ISpatialReference> spatialReferenceFromCode(int code)
{
    if (code <= 0) return nullptr;
    // Replaced before the lookup, so 124 gives the same system as 4326, which is WGS 84 in
    // longitude and latitude.
    if (code == 124) code = 4326;
    std::unique_ptr<OGRSpatialReference> s(newSrs());
    GdalErrorScope quiet;
    if (s->importFromEPSG(code) != OGRERR_NONE) {
        // Codes EPSG does not know are tried under Esri's authority: 54030 becomes ESRI:54030.
        // EPSG comes first, so it wins where both define a number.
        const std::string esri = "ESRI:" + std::to_string(code);
        const char* options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
        if (s->SetFromUserInput(esri.c_str(), options) != OGRERR_NONE) return nullptr;
    }
    return makeSpatialReference(*s);
}

std::string readableWkt(ISpatialReference* sr)
{
    const std::unique_ptr<OGRSpatialReference> s = ogrSpatialReferenceCopy(sr);
    // Works on a private copy, so the shared object is not locked during the export. Unlike wkt(),
    // the text is broken over several lines; a null or foreign object gives an empty string.
    return s ? exportWkt(*s, "FORMAT=WKT1_GDAL", "MULTILINE=YES") : std::string();
}

ComPtr<ISpatialReferenceFactory> makeSpatialReferenceFactory()
{
    // The temporary from make keeps the new object alive until the returned interface pointer
    // holds it; the other make functions here rely on the same order.
    return ComPtr<ISpatialReferenceFactory>(kv::com::make<WktFactoryObject>().get());
}

ComPtr<ISpatialReferenceCodeFactory> makeSpatialReferenceCodeFactory()
{
    return ComPtr<ISpatialReferenceCodeFactory>(kv::com::make<CodeFactoryObject>().get());
}

ComPtr<IGeographicTransform> makeGeographicTransform()
{
    return ComPtr<IGeographicTransform>(kv::com::make<GeographicTransformObject>().get());
}

ComPtr<IParameter> makeParameter(const std::string& name, double value)
{
    // Also used by ParameterListObject for its own items, so a list holds objects of this class
    // only.
    return ComPtr<IParameter>(kv::com::make<ParameterObject>(name, value).get());
}

}  // namespace kv::engine
