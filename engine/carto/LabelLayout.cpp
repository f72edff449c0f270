/*
 * Turns a geometry into one label spot on the device. place maps the vertices into pts_ and hands
 * over to the point, line or area routine, which proposes spots in order of preference. tryAt adds
 * the label's own turn, pads the covered rectangle and puts it to the placer; the first spot
 * accepted ends the search. pts_, crossings_ and turn_ are overwritten while a label is placed, so
 * one object must not work on two labels at once.
 */
#include "engine/carto/LabelLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/carto/ILabels.h"

namespace kv::engine {

namespace {
constexpr double kPi = 3.14159265358979323846;

bool isArea(GeometryType t) { return t == GeometryType::Polygon || t == GeometryType::MultiPolygon; }
bool isLine(GeometryType t) { return t == GeometryType::LineString || t == GeometryType::MultiLineString; }

// The paths [first, last) of the part of g with the largest outer ring.
void largestPart(const GeometryBuffer& g, const std::vector<QPointF>& pts, size_t& first, size_t& last)
{
    const size_t parts = g.partCount();
    // A geometry without parts counts as a single part made of all its paths.
    if (parts == 0) {
        first = 0;
        last = g.pathCount();
        return;
    }
    // Below zero, so that even a ring without area is chosen and first and last get set.
    double best = -1;
    for (size_t p = 0; p < parts; ++p) {
        const size_t ring = g.partBegin(p);
        if (ring >= g.partEnd(p)) continue;
        // Twice the signed area by the shoelace sum. Only its size is compared, so ring direction
        // is irrelevant. No closing edge is added here: the ring is expected to repeat its first
        // vertex.
        double a = 0;
        for (uint32_t i = g.pathBegin(ring); i + 1 < g.pathEnd(ring); ++i)
            a += pts[i].x() * pts[i + 1].y() - pts[i + 1].x() * pts[i].y();
        if (std::abs(a) > best) {
            best = std::abs(a);
            first = ring;
            last = g.partEnd(p);
        }
    }
}
}  // namespace

// The placement is asked for all three interfaces, and the routines fall back to centred defaults
// where a pointer is null. A scale that is zero, negative or NaN becomes 1.
LabelLayout::LabelLayout(IUnknown* placement, double pointsToPixels, bool asStored)
    : point_(kv::com::query<IPointLabelPlacement>(placement)),
      line_(kv::com::query<ILineLabelPlacement>(placement)),
      area_(kv::com::query<IPolygonLabelPlacement>(placement)),
      ptpx_(pointsToPixels > 0 ? pointsToPixels : 1),
      asStored_(asStored)
{
}

QRectF LabelLayout::coveredRect(const LabelSpot& spot, const QSizeF& size)
{
    const QRectF local(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    if (spot.angle == 0) return local.translated(spot.centre);
    QTransform t;
    t.translate(spot.centre.x(), spot.centre.y());
    // Spot angles run counter-clockwise, but a positive rotation turns clockwise where y grows
    // downwards, hence the minus. The result is the upright bounding box: a 40 by 10 label at 90
    // degrees covers 10 by 40.
    t.rotate(-spot.angle);
    return t.mapRect(local);
}

bool LabelLayout::tryAt(const LabelSpot& at, const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot)
{
    // A vertex may map to no finite point; it is refused here, before the placer turns coordinates
    // into cell numbers.
    if (!std::isfinite(at.centre.x()) || !std::isfinite(at.centre.y())) return false;
    const LabelSpot candidate{at.centre, at.angle + turn_};
    // A little room around each label keeps neighbouring texts from running together.
    const double gap = std::max(1.0, size.height() * 0.15);
    const QRectF covered = coveredRect(candidate, size).adjusted(-gap, -gap, gap, gap);
    // A label placed as stored marks its space and succeeds whatever is there, so its first finite
    // candidate is also its last.
    if (asStored_)
        placer->occupy(covered);
    else if (!placer->tryPlace(covered))
        return false;
    // Written only on success; a refused candidate leaves the caller's spot as it was.
    spot = candidate;
    return true;
}

bool LabelLayout::place(const GeometryBuffer& g, const QTransform& toDevice, const QSizeF& size, ILabelPlacer* placer,
                        LabelSpot& spot, double turn)
{
    if (g.isEmpty() || !placer) return false;
    turn_ = std::isfinite(turn) ? turn : 0;
    const size_t n = g.vertexCount();
    pts_.resize(n);
    for (size_t i = 0; i < n; ++i) pts_[i] = toDevice.map(QPointF(g.xy[2 * i], g.xy[2 * i + 1]));
    GeometryType kind = g.type;
    // A collection is labelled by the kind of its first part.
    if (kind == GeometryType::GeometryCollection && !g.partType.empty()) kind = g.partType.front();
    if (isArea(kind) && g.pathCount() > 0) return placeArea(g, size, placer, spot);
    if (isLine(kind) && g.pathCount() > 0) return placeLine(g, size, placer, spot);
    // Anything else is labelled at its first vertex only.
    return placePoint(size, placer, spot);
}

bool LabelLayout::placePoint(const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot)
{
    LabelSpot c{pts_[0], 0};
    if (point_) {
        const int32_t pos = point_->position();
        const double off = point_->offset() * ptpx_;
        // Positions number a 3 by 3 grid row by row from the top left, 4 being the centre, where
        // the offset has no effect. Position 2 gives dx 1 and dy -1: a 40 by 10 label with an
        // offset of 2 pixels moves by (22, -7).
        const int dx = pos % 3 - 1, dy = pos / 3 - 1;
        c.centre += QPointF(dx * (size.width() / 2 + off), dy * (size.height() / 2 + off));
    }
    return tryAt(c, size, placer, spot);
}

bool LabelLayout::placeLine(const GeometryBuffer& g, const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot)
{
    // The longest path on the device.
    size_t best = 0;
    double bestLength = -1;
    for (size_t p = 0; p < g.pathCount(); ++p) {
        double l = 0;
        for (uint32_t i = g.pathBegin(p); i + 1 < g.pathEnd(p); ++i) l += std::hypot(pts_[i + 1].x() - pts_[i].x(), pts_[i + 1].y() - pts_[i].y());
        if (l > bestLength) {
            bestLength = l;
            best = p;
        }
    }
    const uint32_t b = g.pathBegin(best), e = g.pathEnd(best);
    const bool along = line_ && line_->alongLine();
    const int32_t position = line_ ? line_->position() : kLineLabelOn;
    const double off = line_ ? line_->offset() * ptpx_ : 0;
    // The middle first, then further out along the line when that is taken.
    for (double fraction : {0.5, 0.35, 0.65, 0.2, 0.8}) {
        // What is left to walk along the path. With segments of 30 and 70 and a fraction of 0.5,
        // 50 is more than the first, so 20 remain and the spot lies 20 into the second.
        double want = bestLength * fraction;
        QPointF at = pts_[b], dir(1, 0);
        for (uint32_t i = b; i + 1 < e; ++i) {
            const QPointF d = pts_[i + 1] - pts_[i];
            const double l = std::hypot(d.x(), d.y());
            // A repeated vertex has no direction and would divide by zero; dir keeps that of the
            // segment before.
            if (l <= 0) continue;
            dir = d / l;
            if (want <= l) {
                at = pts_[i] + dir * want;
                break;
            }
            want -= l;
            // Should rounding leave a remainder after the last segment, the spot ends on the last
            // vertex reached.
            at = pts_[i + 1];
        }
        LabelSpot c{at, 0};
        // Device y grows downwards: the text's "up" is (sin t, -cos t) for a
        // text turned clockwise by t on the screen.
        double t = 0;
        if (along) {
            // Folded into the range above -90 up to 90 degrees. A segment running left (180)
            // becomes 0 and one running straight up (-90) becomes 90, so a line reads the same
            // whichever way it was digitised.
            t = std::atan2(dir.y(), dir.x());
            if (t > kPi / 2) t -= kPi;
            if (t <= -kPi / 2) t += kPi;  // upright, never upside down
            c.angle = -t * 180 / kPi;
        }
        const QPointF up(std::sin(t), -std::cos(t));
        // Half the text height brings the text's edge to the line, and the offset adds the
        // clearance. When the label does not follow the line, t is 0 and the shift is straight up
        // or down.
        const double away = size.height() / 2 + off;
        if (position == kLineLabelAbove) c.centre += up * away;
        if (position == kLineLabelBelow) c.centre -= up * away;
        if (tryAt(c, size, placer, spot)) return true;
        // Without length, every fraction gives the same spot again.
        if (bestLength <= 0) break;
    }
    return false;
}

bool LabelLayout::inside(const GeometryBuffer& g, size_t first, size_t last, const QPointF& p) const
{
    bool in = false;
    // j trails i and starts at the last vertex, so a ring is closed whether or not it repeats its
    // first one. An edge counts only when exactly one end lies above p: a vertex shared by two
    // edges is not counted twice, and horizontal edges drop out before the division.
    for (size_t r = first; r < last; ++r)
        for (uint32_t i = g.pathBegin(r), j = std::max(g.pathEnd(r), 1u) - 1; i < g.pathEnd(r); j = i++) {
            const QPointF &a = pts_[i], &c = pts_[j];
            if ((a.y() > p.y()) != (c.y() > p.y()) && p.x() < (c.x() - a.x()) * (p.y() - a.y()) / (c.y() - a.y()) + a.x())
                in = !in;
        }
    return in;
}

bool LabelLayout::boxInside(const GeometryBuffer& g, size_t first, size_t last, const QRectF& box) const
{
    // The corners and side middles must lie in the area. An edge that reaches in between them is
    // looked for by its vertices, and one touching the box's border already refuses it.
    const QPointF c = box.center();
    for (const QPointF& p : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight(), QPointF(c.x(), box.top()),
                             QPointF(c.x(), box.bottom()), QPointF(box.left(), c.y()), QPointF(box.right(), c.y())})
        if (!inside(g, first, last, p)) return false;
    // No corner of the area may reach into the box.
    for (size_t r = first; r < last; ++r)
        for (uint32_t i = g.pathBegin(r); i < g.pathEnd(r); ++i)
            if (box.contains(pts_[i])) return false;
    return true;
}

bool LabelLayout::stretchMiddle(const GeometryBuffer& g, size_t first, size_t last, double y, QPointF& out)
{
    crossings_.clear();
    for (size_t r = first; r < last; ++r)
        for (uint32_t i = g.pathBegin(r), j = std::max(g.pathEnd(r), 1u) - 1; i < g.pathEnd(r); j = i++) {
            const QPointF &a = pts_[i], &c = pts_[j];
            if ((a.y() > y) != (c.y() > y)) crossings_.push_back(a.x() + (c.x() - a.x()) * (y - a.y()) / (c.y() - a.y()));
        }
    // Closed rings cross a height an even number of times, so sorted crossings pair up as entry
    // and exit. For 10, 30, 50 and 90 the stretches are 10 to 30 and 50 to 90; the second is wider
    // and gives 70.
    std::sort(crossings_.begin(), crossings_.end());
    double widest = 0;
    for (size_t k = 0; k + 1 < crossings_.size(); k += 2)
        if (crossings_[k + 1] - crossings_[k] > widest) {
            widest = crossings_[k + 1] - crossings_[k];
            out = QPointF((crossings_[k] + crossings_[k + 1]) / 2, y);
        }
    return widest > 0;
}

bool LabelLayout::placeArea(const GeometryBuffer& g, const QSizeF& size, ILabelPlacer* placer, LabelSpot& spot)
{
    size_t first = 0, last = 0;
    largestPart(g, pts_, first, last);
    // No part has a ring to place a label in.
    if (first >= last) return false;
    // Unless this is set, only the label's centre has to lie in the area; the text may reach over
    // its border.
    const bool whole = area_ && area_->alwaysInside();
    // The centroid of the outer ring.
    const uint32_t b = g.pathBegin(first), e = g.pathEnd(first);
    double a = 0, cx = 0, cy = 0, top = pts_[b].y(), bottom = pts_[b].y();
    for (uint32_t i = b; i < e; ++i) {
        top = std::min(top, pts_[i].y());
        bottom = std::max(bottom, pts_[i].y());
        if (i + 1 >= e) break;
        const double cross = pts_[i].x() * pts_[i + 1].y() - pts_[i + 1].x() * pts_[i].y();
        a += cross;
        cx += (pts_[i].x() + pts_[i + 1].x()) * cross;
        cy += (pts_[i].y() + pts_[i + 1].y()) * cross;
    }
    // a is twice the area, so the usual division by six areas becomes 3 * a. A square from 0 to 10
    // gives a = 200 and cx = 3000, hence 5. A ring without area falls back to its first vertex.
    const QPointF centroid = a != 0 ? QPointF(cx / (3 * a), cy / (3 * a)) : pts_[b];
    auto fits = [&](const QPointF& c) { return !whole || boxInside(g, first, last, coveredRect({c, 0}, size)); };
    // The centroid of a bent area can lie outside it or in a hole, hence the first test. tryAt
    // comes last because its success takes the space.
    if (inside(g, first, last, centroid) && fits(centroid) && tryAt({centroid, 0}, size, placer, spot)) return true;
    // Across the area at the centroid's height, then higher and lower.
    const double h = bottom - top;
    // With top 100 and a height of 50, the heights after the centroid's are 125, 120, 130, 115 and
    // so on, from the middle outwards.
    for (double y : {centroid.y(), top + h * 0.5, top + h * 0.4, top + h * 0.6, top + h * 0.3, top + h * 0.7, top + h * 0.2,
                     top + h * 0.8, top + h * 0.1, top + h * 0.9}) {
        QPointF c;
        if (stretchMiddle(g, first, last, y, c) && fits(c) && tryAt({c, 0}, size, placer, spot)) return true;
    }
    return false;
}

}  // namespace kv::engine
