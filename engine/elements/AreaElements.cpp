/*
 * Keeps outlines as flat xy pairs in map units and maps them to device points at drawing time.
 * Rectangles and ellipses share one closed ring; transforms change its points directly, so a
 * turned outline stays turned until setBox rebuilds it upright from an envelope. Line and polygon
 * elements hold a GeometryBuffer, whose part and path ranges steer drawing, hit testing and the
 * XML. Loading checks the stored values in locals first and replaces the members last, so a failed
 * load leaves the old shape in place.
 */
#include "engine/elements/AreaElements.h"

#include <cmath>

#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

// One step is 5 degrees; the ring has 73 points because the first is repeated to close it.
constexpr int kEllipseSteps = 72;

// xy must hold 2 * n numbers. The transform is fetched once for the whole run, and out is resized
// in place so its storage serves later draws.
void toDevice(IDisplay* display, const double* xy, size_t n, std::vector<QPointF>& out)
{
    const QTransform t = display->transformation()->mapToDeviceTransform();
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = t.map(QPointF(xy[2 * i], xy[2 * i + 1]));
}

}  // namespace

// ---- RectangleElement ----

RectangleElement::RectangleElement()
{
    symbol_ = kv::com::make<SimpleFillSymbol>();
    setBox({0, 0, 10, 10});
}

// Builds by the current shape_, so a caller that changes the shape has to set shape_ first.
void RectangleElement::setBox(const WKSEnvelope& b)
{
    ring_.clear();
    if (shape_ == kShapeEllipse) {
        const double cx = (b.minx + b.maxx) / 2, cy = (b.miny + b.maxy) / 2;
        const double rx = (b.maxx - b.minx) / 2, ry = (b.maxy - b.miny) / 2;
        for (int i = 0; i <= kEllipseSteps; ++i) {
            // At the last step the modulo brings the angle back to 0, so the closing point equals
            // the first exactly; the sine of 2 * M_PI would leave a tiny remainder.
            const double a = 2 * M_PI * (i % kEllipseSteps) / kEllipseSteps;
            ring_.push_back(cx + rx * std::cos(a));
            ring_.push_back(cy + ry * std::sin(a));
        }
    } else {
        // Five points: lower left, upper left, upper right, lower right, and lower left again to
        // close.
        ring_ = {b.minx, b.miny, b.minx, b.maxy, b.maxx, b.maxy, b.maxx, b.miny, b.minx, b.miny};
    }
    dirty_ = true;
}

// Gives the box around the outline, not the outline itself: an ellipse or a turned rectangle comes
// back as its upright extent.
kv::com::ComPtr<IGeometry> RectangleElement::geometry()
{
    const WKSEnvelope b = bounds();
    return makeEnvelope(b.minx, b.miny, b.maxx, b.maxy);
}

void RectangleElement::setGeometry(IGeometry* g)
{
    if (!g || g->isEmpty()) throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "An element needs a geometry.");
    const WKSEnvelope target = g->extent2D();
    // A point has no size to fit, so it moves the centre. For bounds 0 0 10 10 and the point (20,
    // 5) the shift is 15, 0.
    if (auto pt = kv::com::query<IPoint>(g)) {
        const WKSEnvelope b = bounds();
        const double dx = target.minx - (b.minx + b.maxx) / 2, dy = target.miny - (b.miny + b.maxy) / 2;
        applyTransform(QTransform::fromTranslate(dx, dy));
        return;
    }
    const WKSEnvelope b = bounds();
    // Mapping box to box moves the existing points and so keeps a turned outline's form. An
    // outline with no width or no height gives no ratio to scale by, so the ring is built anew.
    if (b.maxx - b.minx > 0 && b.maxy - b.miny > 0)
        applyTransform(elements::boxToBox(b, target));
    else
        setBox(target);
}

void RectangleElement::draw(IDisplay* display, ICancelTracker*)
{
    if (!display || !display->painter() || !symbol_ || ring_.size() < 6) return;
    toDevice(display, ring_.data(), ring_.size() / 2, device_);
    const int32_t count = static_cast<int32_t>(device_.size());
    symbol_->setupDraw(display);
    symbol_->draw(device_.data(), &count, 1);
    symbol_->resetDraw();
}

void RectangleElement::applyTransform(const QTransform& t)
{
    elements::transformPoints(t, ring_.data(), ring_.size() / 2);
    dirty_ = true;
}

void RectangleElement::setShape(int32_t shape)
{
    if (shape != kShapeRectangle && shape != kShapeEllipse)
        throw kv::com::ComError(E_INVALIDARG, IRectangleElement::iid, "Unknown rectangle shape.");
    // The bounds are taken before setBox clears the ring they come from. A turned outline becomes
    // an upright one filling its extent, even when the shape set is the one it already has.
    const WKSEnvelope b = bounds();
    shape_ = shape;
    setBox(b);
}

kv::com::ComPtr<IMapElement> RectangleElement::convertToGraphics()
{
    GeometryBuffer buf;
    buf.type = GeometryType::Polygon;
    buf.startPart(GeometryType::Polygon);
    for (size_t i = 0; i < ring_.size() / 2; ++i) buf.addVertex(ring_[2 * i], ring_[2 * i + 1]);
    buf.endPath();
    buf.finish();
    auto g = kv::com::make<GeometryElement>();
    // The buffer goes in before the symbol: it makes the new element a polygon, and only then does
    // its acceptsSymbol take a fill symbol.
    g->setBuffer(buf);
    if (symbol_) {
        // The symbol is copied so that later changes to one element's symbol leave the other
        // alone; a symbol without IObjectCopy is shared.
        auto copy = kv::com::query<IObjectCopy>(symbol_);
        auto s = copy ? copy->Copy().query<ISymbol>() : symbol_;
        g->setSymbol(s.get());
    }
    g->setName(name_);
    return g;
}

bool RectangleElement::acceptsSymbol(ISymbol* s) { return elements::symbolIs(s, IFillSymbol::iid); }

bool RectangleElement::hitShape(double x, double y, double tol)
{
    // The inside counts as a hit whatever the symbol draws there; outside, the point must lie
    // within tol of the outline.
    const size_t n = ring_.size() / 2;
    if (n < 3) return false;
    return elements::insideRing(ring_.data(), n, x, y) || elements::distanceToPolyline(ring_.data(), n, x, y) <= tol;
}

void RectangleElement::saveProps(pugi::xml_node e)
{
    e.append_attribute("shape") = shape_;
    e.append_child("Outline").text().set(elements::pointsToText(ring_.data(), ring_.size() / 2).c_str());
}

void RectangleElement::loadProps(pugi::xml_node e)
{
    const int32_t shape = cartoxml::readInt(e, "shape", kShapeRectangle);
    if (shape != kShapeRectangle && shape != kShapeEllipse) cartoxml::fail("Unknown rectangle shape.");
    // The stored points are used as they are, not rebuilt from the shape, so a turned outline
    // loads turned. Eight numbers make the four points required.
    std::vector<double> ring = elements::pointsFromText(e.child("Outline").text().get());
    if (ring.size() < 8) cartoxml::fail("A rectangle element needs an outline of at least four points.");
    shape_ = shape;
    ring_ = std::move(ring);
}

// ---- GeometryElement ----

GeometryElement::GeometryElement()
{
    // A starting symbol for lines; setBuffer exchanges it for a fill symbol when a polygon
    // arrives.
    symbol_ = kv::com::make<SimpleLineSymbol>();
}

bool GeometryElement::isArea() const
{
    return buffer_.type == GeometryType::Polygon || buffer_.type == GeometryType::MultiPolygon;
}

kv::com::ComPtr<IGeometry> GeometryElement::shape() { return makeGeometry(buffer_); }

void GeometryElement::setShape(IGeometry* g)
{
    // Read into a local buffer, so a geometry that is refused leaves the element unchanged.
    GeometryBuffer buf;
    if (!g || !geometryToBuffer(g, buf) || buf.isEmpty())
        throw kv::com::ComError(E_INVALIDARG, IGeometryElement::iid, "A line or polygon element needs a shape.");
    setBuffer(buf);
}

void GeometryElement::setBuffer(const GeometryBuffer& buf)
{
    const bool area = buf.type == GeometryType::Polygon || buf.type == GeometryType::MultiPolygon;
    const bool line = buf.type == GeometryType::LineString || buf.type == GeometryType::MultiLineString;
    if (!area && !line)
        throw kv::com::ComError(E_INVALIDARG, IGeometryElement::iid, "Only lines and polygons make geometry elements.");
    const bool wasArea = isArea();
    // Assigned before the symbol is judged, because acceptsSymbol asks isArea(), which looks at
    // buffer_. A symbol that suits the new kind is kept, and an element without a symbol stays
    // without one.
    buffer_ = buf;
    // The default symbol follows the shape's kind.
    if (symbol_ && !acceptsSymbol(symbol_.get())) {
        if (area)
            symbol_ = kv::com::make<SimpleFillSymbol>();
        else
            symbol_ = kv::com::make<SimpleLineSymbol>();
    }
    (void)wasArea;
    dirty_ = true;
}

void GeometryElement::draw(IDisplay* display, ICancelTracker*)
{
    if (!display || !display->painter() || !symbol_ || buffer_.isEmpty()) return;
    toDevice(display, buffer_.xy.data(), buffer_.vertexCount(), device_);
    symbol_->setupDraw(display);
    // A part goes to the symbol in one call with a count for each of its paths, so a polygon's
    // rings are drawn together and holes can stay open. Rings of 5 and 4 points give the counts 5,
    // 4.
    for (size_t part = 0; part < buffer_.partCount(); ++part) {
        const uint32_t p0 = buffer_.partBegin(part), p1 = buffer_.partEnd(part);
        counts_.clear();
        for (uint32_t path = p0; path < p1; ++path)
            counts_.push_back(static_cast<int32_t>(buffer_.pathEnd(path) - buffer_.pathBegin(path)));
        if (counts_.empty()) continue;
        // device_ holds the whole buffer's vertices, so the part starts at its first path's
        // offset. This relies on the paths of a part lying one after another.
        symbol_->draw(device_.data() + buffer_.pathBegin(p0), counts_.data(), static_cast<int32_t>(counts_.size()));
    }
    symbol_->resetDraw();
}

void GeometryElement::applyTransform(const QTransform& t)
{
    elements::transformPoints(t, buffer_.xy.data(), buffer_.vertexCount());
    dirty_ = true;
}

bool GeometryElement::acceptsSymbol(ISymbol* s)
{
    return elements::symbolIs(s, isArea() ? IFillSymbol::iid : ILineSymbol::iid);
}

bool GeometryElement::acceptsStoredSymbol(ISymbol* s, pugi::xml_node e)
{
    const auto type = static_cast<GeometryType>(cartoxml::readInt(e, "type", 0));
    const bool area = type == GeometryType::Polygon || type == GeometryType::MultiPolygon;
    return elements::symbolIs(s, area ? IFillSymbol::iid : ILineSymbol::iid);
}

bool GeometryElement::hitShape(double x, double y, double tol)
{
    if (!elements::contains(bounds(), x, y, tol)) return false;
    for (size_t part = 0; part < buffer_.partCount(); ++part) {
        // Each ring around the point flips the answer: inside an outer ring and its hole makes two
        // flips, a miss. The count starts afresh for each part, so overlapping parts do not cancel
        // out. Being near a path, a hole's edge included, is a hit at once.
        bool inside = false;
        for (uint32_t path = buffer_.partBegin(part); path < buffer_.partEnd(part); ++path) {
            const double* xy = buffer_.xy.data() + 2 * buffer_.pathBegin(path);
            const size_t n = buffer_.pathEnd(path) - buffer_.pathBegin(path);
            if (elements::distanceToPolyline(xy, n, x, y) <= tol) return true;
            if (isArea() && elements::insideRing(xy, n, x, y)) inside = !inside;
        }
        if (inside) return true;
    }
    return false;
}

void GeometryElement::saveProps(pugi::xml_node e)
{
    // Stored as the enum's number, so renumbering GeometryType would make stored elements read as
    // another kind.
    e.append_attribute("type") = static_cast<int>(buffer_.type);
    for (size_t part = 0; part < buffer_.partCount(); ++part) {
        auto pe = e.append_child("Part");
        for (uint32_t path = buffer_.partBegin(part); path < buffer_.partEnd(part); ++path) {
            const double* xy = buffer_.xy.data() + 2 * buffer_.pathBegin(path);
            pe.append_child("Path").text().set(
                elements::pointsToText(xy, buffer_.pathEnd(path) - buffer_.pathBegin(path)).c_str());
        }
    }
}

void GeometryElement::loadProps(pugi::xml_node e)
{
    const int32_t type = cartoxml::readInt(e, "type", 0);
    GeometryBuffer buf;
    buf.type = static_cast<GeometryType>(type);
    const bool area = buf.type == GeometryType::Polygon || buf.type == GeometryType::MultiPolygon;
    const bool line = buf.type == GeometryType::LineString || buf.type == GeometryType::MultiLineString;
    // The number from the XML may match no GeometryType at all; only the four line and polygon
    // kinds get past here.
    if (!area && !line) cartoxml::fail("A geometry element holds a line or a polygon.");
    for (auto pe : e.children("Part")) {
        // Parts are started with the single kind even for a multi shape; buf.type keeps the kind
        // of the whole.
        buf.startPart(area ? GeometryType::Polygon : GeometryType::LineString);
        for (auto path : pe.children("Path")) {
            const std::vector<double> xy = elements::pointsFromText(path.text().get());
            // Four points for a ring, which is a closed triangle, or two for a line.
            if (xy.size() < (area ? 8u : 4u)) cartoxml::fail("A path of a geometry element is too short.");
            for (size_t i = 0; i < xy.size(); i += 2) buf.addVertex(xy[i], xy[i + 1]);
            buf.endPath();
        }
    }
    buf.finish();
    // Catches a node without any parts, before buffer_ is replaced.
    if (buf.isEmpty()) cartoxml::fail("A geometry element needs a shape.");
    buffer_ = std::move(buf);
}

}  // namespace kv::engine
