/*
 * Converts between map coordinates and device pixels from a centre, a number of map units per
 * pixel and a rotation about the middle of the device frame. Extents and scales set by callers are
 * reduced to these values, and the matrix, the visible bounds and the scale ratio are computed
 * from them on request, so no cached result can go stale. Setters check their input before they
 * change a field, and those that move or resize the view tell the listeners last. Load, Save and
 * Copy carry the same state to XML and to new objects.
 */
#include "engine/display/DisplayTransformation.h"

#include <cmath>
#include <cstdlib>

#include "engine/display/DisplayClassIds.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryXml.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"

namespace kv::engine {

namespace {
constexpr double kMetresPerInch = 0.0254;
constexpr double kEarthRadius = 6378137.0;

bool finite(double v) { return std::isfinite(v); }

// A missing attribute gives the fallback, but one that is present and unreadable throws, so
// damaged data is not silently replaced by a default.
double attrDouble(pugi::xml_node n, const char* name, double fallback)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return fallback;
    const char* text = a.value();
    const std::optional<double> v = kv::com::doubleFromChars(text);
    if (!v)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                std::string("Display transformation: attribute '") + name + "' is not a number: '" +
                                    text + "'");
    return *v;
}
}  // namespace

double metresPerUnitOf(ISpatialReference* sr)
{
    if (!sr) return 1.0;
    kv::com::ComPtr<ISpatialReference> p(sr);
    if (auto proj = p.query<IProjectedCoordinateSystem>()) {
        if (auto unit = proj->linearUnit()) {
            double m = unit->metersPerUnit();
            if (m > 0 && finite(m)) return m;
        }
        // A projected system whose unit is missing or unusable counts as metres; a geographic one
        // falls back to degrees in the same way.
        return 1.0;
    }
    if (auto geo = p.query<IGeographicCoordinateSystem>()) {
        double rad = M_PI / 180.0;
        if (auto unit = geo->angularUnit()) {
            double r = unit->radiansPerUnit();
            if (r > 0 && finite(r)) rad = r;
        }
        // Arc length is angle times radius: one degree is 0.0174533 * 6378137, about 111,319
        // metres.
        return rad * kEarthRadius;
    }
    return 1.0;
}

void DisplayTransformation::setDeviceFrame(const QRect& frame)
{
    if (frame == frame_) return;
    frame_ = frame;
    // Fits the extent as it was asked for, not as it was last shown: when the frame goes from
    // 800x400 to 1600x800, the units per pixel halve and the same area stays in view. This comes
    // before the event, so listeners read the new scale.
    if (!requested_.isEmpty()) fit(requested_);
    changed(true);
}

void DisplayTransformation::fit(const WKSEnvelope& e)
{
    cx_ = (e.minx + e.maxx) / 2;
    cy_ = (e.miny + e.maxy) / 2;
    const double w = std::max(frame_.width(), 1);
    const double h = std::max(frame_.height(), 1);
    // The larger ratio wins, so the whole extent fits. An extent of 1000 by 1000 in an 800x400
    // frame gives max(1.25, 2.5) = 2.5 units per pixel, and 2000 by 1000 units become visible.
    double upp = std::max((e.maxx - e.minx) / w, (e.maxy - e.miny) / h);
    if (!(upp > 0) || !finite(upp)) {
        // A point extent keeps the scale and only moves the centre.
        upp = upp_ > 0 ? upp_ : 1;
    }
    upp_ = upp;
}

kv::com::ComPtr<IEnvelope> DisplayTransformation::visibleExtent()
{
    WKSEnvelope b = visibleBounds();
    return makeEnvelope(b.minx, b.miny, b.maxx, b.maxy, sr_.get());
}

WKSEnvelope DisplayTransformation::visibleBounds()
{
    const double hw = std::max(frame_.width(), 1) * upp_ / 2;
    const double hh = std::max(frame_.height(), 1) * upp_ / 2;
    if (rotation_ == 0) return {cx_ - hw, cy_ - hh, cx_ + hw, cy_ + hh};
    // The box round the rotated frame.
    const double a = rotation_ * M_PI / 180.0;
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    // Half sizes of the upright box that encloses the turned frame. At 90 degrees the cosine is 0
    // and the sine 1, so half sizes of 400 and 200 become 200 and 400.
    const double ew = hw * c + hh * s, eh = hw * s + hh * c;
    return {cx_ - ew, cy_ - eh, cx_ + ew, cy_ + eh};
}

void DisplayTransformation::setVisibleExtent(IEnvelope* extent)
{
    if (!extent || extent->isEmpty())
        throw kv::com::ComError(E_INVALIDARG, IDisplayTransformation::iid, "The visible extent is empty.");
    setVisibleBounds(WKSEnvelope{extent->xMin(), extent->yMin(), extent->xMax(), extent->yMax()});
}

void DisplayTransformation::setVisibleBounds(const WKSEnvelope& e)
{
    // The finite checks are needed beside the order checks, because a comparison with NaN is false
    // and would let it through.
    if (e.isEmpty() || !finite(e.minx) || !finite(e.maxx) || !finite(e.miny) || !finite(e.maxy) || e.maxx < e.minx ||
        e.maxy < e.miny)
        throw kv::com::ComError(E_INVALIDARG, IDisplayTransformation::iid, "The visible extent is empty or invalid.");
    requested_ = e;
    fit(e);
    dirty_ = true;
    changed(false);
}

// At 96 dpi a pixel is 0.0254 / 96 = 0.00026458 metres wide; with 2.6458 map metres per pixel the
// ratio is 0.0001, that is 1:10000.
double DisplayTransformation::scaleRatio()
{
    // Device metres per pixel over map metres per pixel.
    return (kMetresPerInch / dpi_) / (upp_ * metresPerUnit_);
}

void DisplayTransformation::setScaleRatio(double ratio)
{
    if (!(ratio > 0) || !finite(ratio))
        throw kv::com::ComError(E_INVALIDARG, IDisplayTransformation::iid, "The scale must be a positive number.");
    // The formula of scaleRatio solved for the units per pixel; the centre stays where it is.
    upp_ = (kMetresPerInch / dpi_) / (ratio * metresPerUnit_);
    // The new view becomes the requested extent; otherwise the next frame change would fit the old
    // one and undo the scale.
    requested_ = visibleBounds();
    dirty_ = true;
    changed(false);
}

void DisplayTransformation::setSpatialReference(ISpatialReference* sr)
{
    sr_ = sr;
    metresPerUnit_ = metresPerUnitOf(sr);
    // Kept beside the reference because both scale formulas need it; sr_ and this factor must
    // change together.
    dirty_ = true;
}

void DisplayTransformation::setResolution(double dpi)
{
    if (!(dpi > 0) || !finite(dpi))
        throw kv::com::ComError(E_INVALIDARG, IDisplayTransformation::iid, "The resolution must be positive.");
    dpi_ = dpi;
    dirty_ = true;
}

QTransform DisplayTransformation::mapToDeviceTransform()
{
    // device = frame centre + R(rotation) * ((x - cx) / upp, -(y - cy) / upp)
    const QPointF fc(frame_.left() + frame_.width() / 2.0, frame_.top() + frame_.height() / 2.0);
    // Qt applies these steps to a point in reverse order: move the centre to the origin, scale,
    // rotate, move to the middle of the frame. The negative y scale is there because device y
    // grows downwards. With frame 0,0 800x400, centre (1000, 1000), 2 units per pixel and no
    // rotation, (1100, 1100) becomes (50, -50) and then (450, 150).
    QTransform t;
    t.translate(fc.x(), fc.y());
    if (rotation_ != 0) t.rotate(-rotation_);
    t.scale(1.0 / upp_, -1.0 / upp_);
    t.translate(-cx_, -cy_);
    return t;
}

QPointF DisplayTransformation::mapToDevice(double x, double y) { return mapToDeviceTransform().map(QPointF(x, y)); }

WKSPoint DisplayTransformation::deviceToMap(double x, double y)
{
    QPointF p = mapToDeviceTransform().inverted().map(QPointF(x, y));
    return {p.x(), p.y()};
}

kv::com::ComPtr<IPoint> DisplayTransformation::toMapPoint(int32_t x, int32_t y)
{
    WKSPoint p = deviceToMap(x, y);
    return makePoint(p.x, p.y, sr_.get());
}

void DisplayTransformation::setCentre(double x, double y)
{
    if (!finite(x) || !finite(y))
        throw kv::com::ComError(E_INVALIDARG, IDisplayTransformation::iid, "The centre is not a finite point.");
    cx_ = x;
    cy_ = y;
    // Remembers the moved view, so that a later frame change does not jump back to the old centre.
    requested_ = visibleBounds();
    dirty_ = true;
    changed(false);
}

void DisplayTransformation::setRotation(double degrees)
{
    if (!finite(degrees))
        throw kv::com::ComError(E_INVALIDARG, IDisplayTransformation::iid, "The rotation is not a number.");
    // fmod keeps the sign: 725 becomes 5 and -450 becomes -90.
    rotation_ = std::fmod(degrees, 360.0);
    dirty_ = true;
    changed(false);
}

// 0 means no reference scale: PointsToPixels then leaves symbol sizes independent of the map
// scale.
void DisplayTransformation::setReferenceScale(double ratio)
{
    if (ratio < 0 || !finite(ratio))
        throw kv::com::ComError(E_INVALIDARG, IReferenceScale::iid, "The reference scale must be 0 or positive.");
    referenceScale_ = ratio;
    dirty_ = true;
}

// Callers update their fields first and call this last, since a listener may read the
// transformation back during the event.
void DisplayTransformation::changed(bool sizeChanged)
{
    auto* self = static_cast<IDisplayTransformation*>(this);
    events_->fire([&](ITransformationEvents* s) { s->visibleBoundsUpdated(self, sizeChanged); });
}

HRESULT DisplayTransformation::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT DisplayTransformation::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // ITransformationEvents is the one event interface offered; for another the result stays null.
    if (riid != ITransformationEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

HRESULT DisplayTransformation::GetClassID(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = CLSID_DisplayTransformation;
    return S_OK;
}

// Writes the centre and the units per pixel rather than an extent, so that Load restores the view
// without fitting it again. The metres per unit and the requested extent are not written, because
// Load derives them.
void DisplayTransformation::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    auto setD = [&](const char* n, double v) { geometryxml::writeDouble(e, n, v); };
    e.append_attribute("left") = frame_.left();
    e.append_attribute("top") = frame_.top();
    e.append_attribute("width") = frame_.width();
    e.append_attribute("height") = frame_.height();
    setD("centreX", cx_);
    setD("centreY", cy_);
    setD("unitsPerPixel", upp_);
    setD("rotation", rotation_);
    setD("resolution", dpi_);
    setD("referenceScale", referenceScale_);
    setD("extraReal", extraReal_);
    e.append_attribute("extraInt") = extraInt_;
    if (sr_) e.append_child("SpatialReference").text() = sr_->wkt().c_str();
    dirty_ = false;
}

void DisplayTransformation::Load(pugi::xml_node e)
{
    // Whole numbers within the device range; anything else is a damaged file.
    auto attrInt = [&](const char* name) {
        const double v = attrDouble(e, name, 0);
        if (std::abs(v) > 1e9)
            throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                    std::string("Display transformation: attribute '") + name + "' is out of range.");
        return static_cast<int>(v);
    };
    const int l = attrInt("left"), t = attrInt("top");
    const int w = attrInt("width"), h = attrInt("height");
    const double upp = attrDouble(e, "unitsPerPixel", 1);
    const double dpi = attrDouble(e, "resolution", 96);
    // Written as !(x > 0) so that NaN is refused together with zero and negative values.
    if (!(upp > 0) || !(dpi > 0) || w < 0 || h < 0)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, "Display transformation: invalid size or scale.");
    kv::com::ComPtr<ISpatialReference> sr;
    if (auto n = e.child("SpatialReference")) {
        std::string err;
        sr = spatialReferenceFromText(n.text().as_string(), &err);
        if (!sr)
            throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                    "Display transformation: unreadable spatial reference: " + err);
    }
    // Everything is read before anything changes, so a bad value leaves the
    // transformation as it was.
    const double cx = attrDouble(e, "centreX", 0), cy = attrDouble(e, "centreY", 0);
    const double rotation = attrDouble(e, "rotation", 0), reference = attrDouble(e, "referenceScale", 0);
    const double extraReal = attrDouble(e, "extraReal", 0);
    const int32_t extraInt = attrInt("extraInt");
    if (reference < 0)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, "Display transformation: negative reference scale.");
    frame_ = QRect(l, t, w, h);
    cx_ = cx;
    cy_ = cy;
    upp_ = upp;
    dpi_ = dpi;
    rotation_ = std::fmod(rotation, 360.0);
    referenceScale_ = reference;
    extraReal_ = extraReal;
    extraInt_ = extraInt;
    // Goes through the setter so that the metres per unit are worked out again; a null reference
    // gives 1.
    setSpatialReference(sr.get());
    // Must follow the frame, centre, scale and rotation, from which visibleBounds computes its
    // box.
    requested_ = visibleBounds();
    // Cleared after setSpatialReference, which sets it, and before the event, so that a change
    // made by a listener still counts as unsaved.
    dirty_ = false;
    changed(true);
}

// Fields are assigned directly, so nothing is fitted again and no event fires. The copy has its
// own connection point without the original's listeners, shares the spatial reference object and
// starts unmodified. A new field of the class must be added here as well.
kv::com::ComPtr<IUnknown> DisplayTransformation::Copy()
{
    auto c = kv::com::make<DisplayTransformation>();
    c->frame_ = frame_;
    c->cx_ = cx_;
    c->cy_ = cy_;
    c->upp_ = upp_;
    c->rotation_ = rotation_;
    c->dpi_ = dpi_;
    c->metresPerUnit_ = metresPerUnit_;
    c->referenceScale_ = referenceScale_;
    c->extraReal_ = extraReal_;
    c->extraInt_ = extraInt_;
    c->requested_ = requested_;
    c->sr_ = sr_;
    return kv::com::ComPtr<IUnknown>(c->identity());
}

}  // namespace kv::engine
