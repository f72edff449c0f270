// Clipping rings of a map frame and the convex hull that outlines point
// features: either ring orientation is taken and stored clockwise and closed.
#include <gtest/gtest.h>

#include "engine/geometry/Geometries.h"
#include "panes/MaskRings.h"
#include "panes/ZConvexHull.h"

using kv::com::ComPtr;

namespace {
using Points = std::vector<WKSPoint>;

// Checks the geometry behind clipping outlines: the convex hull of a point set, the validation of
// single rings and extents, and the collection of a polygon's rings into one flat point array with
// a count per ring. Tables drive the hull and the single rings, and results are compared point by
// point, so the order and the starting point matter as well as the shape. For polygons only the
// sign of the area is compared, because the direction of a ring is what tells an outline from a
// hole.
bool same(const Points& a, const Points& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}

std::string text(const Points& p)
{
    std::string s;
    for (const WKSPoint& q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    return s;
}

// The signed area with y up: above 0 for a clockwise ring.
double clockwiseArea(const Points& p)
{
    // Sums the signed trapezoid under each edge and adds no edge from the last point to the first,
    // so the ring must already be closed. For (0,0) (0,1) (1,1) (1,0) (0,0) the edges give 0, 1, 0
    // and 0: area 1, clockwise.
    double s = 0;
    for (size_t i = 1; i < p.size(); ++i) s += (p[i].x - p[i - 1].x) * (p[i].y + p[i - 1].y) / 2;
    return s;
}

// A polygon of rings in the given order (each ring open).
ComPtr<IGeometry> polygon(const std::vector<Points>& rings)
{
    kv::engine::GeometryBuffer b;
    b.type = kv::engine::GeometryType::Polygon;
    // All rings go into one part, each as a path of its own, so that a second ring can be a hole
    // of the first. Repeating the first vertex closes the path, which is why no ring may be empty.
    b.startPart(kv::engine::GeometryType::Polygon);
    for (const Points& r : rings) {
        for (const WKSPoint& p : r) b.addVertex(p.x, p.y);
        b.addVertex(r.front().x, r.front().y);
        b.endPath();
    }
    b.finish();
    return kv::engine::makeGeometry(b);
}
}  // namespace

TEST(ConvexHull, TableOfPointSets)
{
    // Beyond three points the hull is listed open, with the pivot last. In the last case the pivot
    // is (0,0); (1,1), (2,2) and (4,4) all lie at 45 degrees from it, and only (4,4) stays.
    struct Case {
        const char* what;
        Points in, hull;
    };
    const Case cases[] = {
        {"three points stay as given, even counter-clockwise", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}},
        {"no points", {}, {}},
        {"a square comes out clockwise ending with the pivot",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"the pivot is the lowest, then leftmost point",
         {{1, 1}, {0, 1}, {1, 0}, {0, 0}, {0.5, 0.5}},
         {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"points on one line: the pivot and the farthest", {{2, 2}, {0, 0}, {3, 3}, {1, 1}}, {{3, 3}, {0, 0}}},
        {"duplicates add no hull points",
         {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}, {0, 0}},
         {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"points at one angle from the pivot: only the farthest",
         {{0, 0}, {4, 0}, {2, 2}, {1, 1}, {4, 4}, {0, 4}},
         {{0, 4}, {4, 4}, {4, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        // The stray point shows that ComputeHull replaces what the caller's list held, even for no
        // input points, where it still returns true.
        Points hull = {{9, 9}};
        EXPECT_TRUE(ZConvexHull().ComputeHull(c.in, hull));
        EXPECT_TRUE(same(hull, c.hull)) << c.what << ": " << text(hull);
    }
}

TEST(MaskRings, EitherOrientationIsStoredClockwiseAndClosed)
{
    struct Case {
        const char* what;
        Points ring;
        bool passes;
        Points stored;
    };
    // The open counter-clockwise case fixes the order of steps: turned round first and closed
    // afterwards, the ring starts and ends at (0,1), not at (0,0). A refused ring comes back as it
    // was, not even closed.
    const Case cases[] = {
        {"clockwise, open: closed", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"clockwise, closed: unchanged",
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}},
         true,
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"counter-clockwise (as GEOS and OGR write outer rings): turned round",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
         true,
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"counter-clockwise, open", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}}},
        {"collinear: no area", {{0, 0}, {1, 1}, {2, 2}}, false, {{0, 0}, {1, 1}, {2, 2}}},
        {"two points", {{0, 0}, {1, 1}}, false, {{0, 0}, {1, 1}}},
        {"all one point", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, false, {{3, 3}, {3, 3}, {3, 3}, {3, 3}}},
    };
    for (const Case& c : cases) {
        Points ring = c.ring;
        EXPECT_EQ(ValidateMaskRing(ring), c.passes) << c.what;
        EXPECT_TRUE(same(ring, c.stored)) << c.what << ": " << text(ring);
    }

    Points ring;
    // The sides are 30 - 10 and 40 - 20; the five points are the four corners and the first one
    // repeated.
    EXPECT_TRUE(EnvelopeMaskRing({10, 20, 30, 40}, ring));
    EXPECT_GT(clockwiseArea(ring), 0);
    EXPECT_EQ(ring.size(), 5u);
    EXPECT_FALSE(EnvelopeMaskRing({10, 20, 10, 40}, ring)) << "a flat extent encloses nothing";
    EXPECT_FALSE(EnvelopeMaskRing(WKSEnvelope{}, ring)) << "an empty extent";
}

TEST(MaskRings, PolygonsOfEitherOrientationKeepTheirHolesAsHoles)
{
    const Points outerCcw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Points holeCw = {{2, 2}, {2, 4}, {4, 4}, {4, 2}};
    Points outerCw(outerCcw.rbegin(), outerCcw.rend()), holeCcw(holeCw.rbegin(), holeCw.rend());
    // Both pairs wind the hole against its outline. Making every ring clockwise by itself, as
    // ValidateMaskRing does, would turn the hole into a second outline.
    for (const auto& rings : {std::vector<Points>{outerCcw, holeCw}, std::vector<Points>{outerCw, holeCcw}}) {
        std::vector<MaskPoint> points;
        std::vector<int32_t> counts;
        ASSERT_TRUE(AppendShapeMaskRings(polygon(rings).get(), false, points, counts));
        // Fatal on a mismatch, because the loops below read points 0 to 4 as the outline and 5 to
        // 9 as the hole.
        ASSERT_EQ(counts, (std::vector<int32_t>{5, 5}));
        Points outer, hole;
        for (int i = 0; i < 5; ++i) outer.push_back({points[size_t(i)].x, points[size_t(i)].y});
        for (int i = 5; i < 10; ++i) hole.push_back({points[size_t(i)].x, points[size_t(i)].y});
        EXPECT_GT(clockwiseArea(outer), 0) << "the outer ring runs clockwise";
        EXPECT_LT(clockwiseArea(hole), 0) << "the hole runs the other way";

        // Only the first ring where asked (graphics).
        points.clear();
        counts.clear();
        ASSERT_TRUE(AppendShapeMaskRings(polygon(rings).get(), true, points, counts));
        EXPECT_EQ(counts, (std::vector<int32_t>{5}));
    }
    // A shape whose first ring has no area adds nothing.
    std::vector<MaskPoint> points;
    std::vector<int32_t> counts;
    EXPECT_FALSE(AppendShapeMaskRings(polygon({{{0, 0}, {1, 1}, {2, 2}}}).get(), false, points, counts));
    EXPECT_TRUE(points.empty() && counts.empty());
}
