/*
 * Turns geometry entries in an expression into numbers for one feature. CollectGeometryMeasures
 * walks the geometry once and fills a GeometryMeasures; ReplaceGeometryFunctions then picks the
 * value for each entry by the layer's geometry kind and writes it into the text. Both replacing
 * and the check for entries go through the same table, so an entry added there is known to both.
 */
#include "tables/GeometryMeasures.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/data/IFeature.h"
#include "engine/geometry/IGeometry.h"

using kv::com::ComPtr;

namespace kv::tables {

namespace {

void addIfNumber(double& sum, double value)
{
    // One NaN would turn the whole sum into NaN, so such a part adds nothing.
    if (!std::isnan(value)) sum += value;
}

void takePoint(IPoint* p, double& x, double& y)
{
    // Without a point the coordinates stay as they were, which in a collection means those of an
    // earlier part.
    if (!p) return;
    x = p->x();
    y = p->y();
}

void takeEnds(ICurve* curve, GeometryMeasures& m)
{
    if (!curve) return;
    takePoint(curve->startPoint().get(), m.startX, m.startY);
    takePoint(curve->endPoint().get(), m.endX, m.endY);
}

// Measures one geometry into m; false when it was a point (a collection stops there).
bool measure(IGeometry* g, GeometryMeasures& m, bool first)
{
    if (auto collection = kv::com::query<IGeometryCollection>(g)) {
        const int32_t n = collection->numGeometries();
        for (int32_t i = 0; i < n; ++i) {
            // Each part starts from a copy of the totals so far, so lengths and areas add up while
            // points are overwritten. Lines of length 3 and 4 give length 7, the start of the
            // first and the end of the second.
            GeometryMeasures part = m;
            const bool go = measure(collection->geometry(i).get(), part, first && i == 0);
            // The start point stays the first part's.
            if (!(first && i == 0)) {
                part.startX = m.startX;
                part.startY = m.startY;
            }
            // Copied back before the stop is checked, so that the coordinates of a point that ends
            // the walk are kept.
            m = part;
            if (!go) return false;
        }
        return true;
    }
    // Asked before the curve, since a polygon is itself queried for ICurve to get its ends; one
    // that answers both would otherwise be measured as a line, without area.
    if (auto polygon = kv::com::query<IPolygon>(g)) {
        addIfNumber(m.area, polygon->area());
        // Holes count towards the length: a square of side 10 with a square hole of side 2 gives
        // 40 + 8 = 48.
        if (auto ring = polygon->exteriorRing()) addIfNumber(m.length, ring->length());
        for (int32_t i = 0, n = polygon->numInteriorRings(); i < n; ++i)
            if (auto ring = polygon->interiorRing(i)) addIfNumber(m.length, ring->length());
        takePoint(polygon->centroid().get(), m.x, m.y);
        takeEnds(kv::com::query<ICurve>(g).get(), m);
        return true;
    }
    if (auto curve = kv::com::query<ICurve>(g)) {
        addIfNumber(m.length, curve->length());
        if (auto line = kv::com::query<ILineString>(g)) {
            const int32_t n = line->numPoints();
            if (n > 0 && n % 2 == 0) {
                // Four points take the mean of points 1 and 2, counted from 0; five points take
                // point 2 as it is. This is the middle by count, not by distance along the line.
                const WKSPoint a = line->pointAt(n / 2 - 1), b = line->pointAt(n / 2);
                m.x = (a.x + b.x) / 2;
                m.y = (a.y + b.y) / 2;
            } else if (n > 0) {
                const WKSPoint p = line->pointAt(n / 2);
                m.x = p.x;
                m.y = p.y;
            }
        }
        takeEnds(curve.get(), m);
        return true;
    }
    if (auto point = kv::com::query<IPoint>(g)) {
        m.x = point->x();
        m.y = point->y();
        if (auto z = kv::com::query<IPointZ>(g)) m.z = z->z();
        return false;
    }
    return true;
}

enum Value { X, Y, Z, Area, Length, Perimeter, StartX, StartY, EndX, EndY };

struct Entry {
    std::string_view text;
    Value value;
};

// The GET, MID and CENTROID entries share X and Y because measure stores the centroid, middle
// vertex or point in the same two fields.
constexpr std::array<Entry, 14> kEntries{{{"GETX()", X},
                                          {"GETY()", Y},
                                          {"AREA()", Area},
                                          {"LENGTH()", Length},
                                          {"PERIMETER()", Perimeter},
                                          {"GETZ()", Z},
                                          {"MIDX()", X},
                                          {"MIDY()", Y},
                                          {"STARTX()", StartX},
                                          {"STARTY()", StartY},
                                          {"ENDX()", EndX},
                                          {"ENDY()", EndY},
                                          {"CENTROIDX()", X},
                                          {"CENTROIDY()", Y}}};

double valueOf(Value v, int32_t kind, const GeometryMeasures& m)
{
    // The kind passed in decides here, not the geometry that was measured: for a kind other than
    // line or polygon, lengths and ends are written as 0 even if measures were collected.
    const bool polygon = kind == kGeometryPolygon;
    const bool lineOrPolygon = polygon || kind == kGeometryLine;
    switch (v) {
    case X: return m.x;
    case Y: return m.y;
    case Z: return m.z;
    case Area: return polygon ? m.area : 0;
    case Length: return lineOrPolygon ? m.length : 0;
    // A polygon's perimeter is its summed ring length, so LENGTH() and PERIMETER() agree for
    // polygons.
    case Perimeter: return polygon ? m.length : 0;
    case StartX: return lineOrPolygon ? m.startX : 0;
    case StartY: return lineOrPolygon ? m.startY : 0;
    case EndX: return lineOrPolygon ? m.endX : 0;
    case EndY: return lineOrPolygon ? m.endY : 0;
    }
    return 0;
}

// "%f" in the C locale, but with every digit the value needs: six decimals
// alone would turn a small area (a parcel in degrees) into 0 and round the
// rest. A negative number stands in parentheses.
std::string numberText(double value)
{
    // NaN and infinity have no spelling as a plain number, so they are written as 0.
    if (!std::isfinite(value)) value = 0;
    // Large enough for any double in fixed notation: the largest have 309 digits, and the smallest
    // need fewer than 330 characters.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    const size_t point = text.find('.');
    const size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    if (point == std::string::npos) text += '.';
    // Pads to six decimals but never cuts: 3 becomes 3.000000, -2.5 becomes (-2.500000), and
    // 0.00000012 keeps its eight decimals.
    if (decimals < 6) text.append(6 - decimals, '0');
    return value < 0 ? "(" + text + ")" : text;
}

}  // namespace

GeometryMeasures CollectGeometryMeasures(IGeometry* geometry)
{
    GeometryMeasures m;
    // A null or empty geometry is not walked and leaves every measure 0.
    if (geometry && !geometry->isEmpty()) measure(geometry, m, true);
    return m;
}

bool HasGeometryFunctions(std::string_view expression)
{
    for (const Entry& e : kEntries)
        if (expression.find(e.text) != std::string_view::npos) return true;
    return false;
}

std::string ReplaceGeometryFunctions(std::string_view expression, int32_t geometryKind, const GeometryMeasures& measures)
{
    std::string text(expression);
    for (const Entry& e : kEntries) {
        const std::string value = numberText(valueOf(e.value, geometryKind, measures));
        // The search goes on behind the inserted number, so the loop moves forward with each
        // replacement and handles repeated entries.
        for (size_t at = text.find(e.text); at != std::string::npos; at = text.find(e.text, at + value.size()))
            text.replace(at, e.text.size(), value);
    }
    return text;
}

}  // namespace kv::tables
