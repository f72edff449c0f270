/*
 * Checks the feature relations, the spatial index, the envelope tree and the geometry operator
 * against answers worked out by hand or by a full scan. Shapes start as WKT, and each target and
 * source pair is asked every relation twice, once through the geometry objects and once through a
 * prepared index, so the two routes guard each other. The index numbers its sources in the order
 * they are added, applies the relation last set to the lookups that follow, and answers with the
 * lowest matching number or -1. The tree is compared with a plain loop over random boxes.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/geometry/EnvelopeTree.h"
#include "engine/geometry/FeatureRelation.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialRelationIndex.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// EXPECT_TRUE does not end the test, so text that fails to parse is reported and the buffer goes
// on to the caller as readWkt left it.
GeometryBuffer buf(const char* wkt)
{
    GeometryBuffer b;
    EXPECT_TRUE(readWkt(wkt, b)) << wkt;
    return b;
}

// The order here fixes the letter positions in the expected strings: "TT...T." reads Intersect,
// CompletelyWithin and ContainedBy. Moving or adding an entry means rewriting every row of the
// table.
constexpr FeatureRelation kAll[] = {
    FeatureRelation::Intersect,
    FeatureRelation::CompletelyWithin,
    FeatureRelation::CompletelyContain,
    FeatureRelation::Identical,
    FeatureRelation::ShareLineSegment,
    FeatureRelation::ContainedBy,
    FeatureRelation::Contain,
};

// Any type that is not a point or a line counts as a polygon here.
int kindOf(const GeometryBuffer& b)
{
    switch (b.type) {
    case GeometryType::Point:
    case GeometryType::MultiPoint: return kRelationKindPoint;
    case GeometryType::LineString:
    case GeometryType::MultiLineString: return kRelationKindLine;
    default: return kRelationKindPolygon;
    }
}

// The answer of every relation for one target against one source, through
// the geometry objects and through the prepared index, which must agree.
std::string answers(const char* targetWkt, const char* sourceWkt)
{
    const GeometryBuffer target = buf(targetWkt), source = buf(sourceWkt);
    auto t = makeGeometry(target), s = makeGeometry(source);
    SpatialRelationIndex index;
    // The index holds this one source, so a match is number 0 and anything else is -1.
    index.add(source);
    std::string out;
    for (FeatureRelation r : kAll) {
        // The source's kind goes first. The order matters: for ShareLineSegment, kinds (3, 1) give
        // two patterns and (1, 3) give none.
        const auto patterns = relationPatterns(r, kindOf(source), kindOf(target));
        const bool plain = testFeatureRelation(t.get(), s.get(), r, patterns);
        index.setRelation(r, patterns);
        const bool indexed = index.firstRelated(target) == 0;
        EXPECT_EQ(plain, indexed) << "relation " << int(r) << " target " << targetWkt;
        out += plain ? 'T' : '.';
    }
    return out;
}

}  // namespace

// Columns: intersect, completely within, completely contain, identical, share
// a line segment, contained by, contain; each read as "target <relation> source".
TEST(FeatureRelation, EveryRelationOfTheSelectionDialog)
{
    const char* square = "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))";
    // Boundaries decide the close cases. The point (10 5) intersects the square but is not
    // contained, because it misses the interior; equal squares contain each other, but not
    // completely, because their boundaries meet.
    struct Case {
        const char* name;
        const char* target;
        const char* source;
        const char* expected;
    } cases[] = {
        {"small square inside", "POLYGON ((2 2, 2 4, 4 4, 4 2, 2 2))", square, "TT...T."},
        {"inside, sharing the corner edges", "POLYGON ((0 0, 0 5, 5 5, 5 0, 0 0))", square, "T...TT."},
        {"overlapping", "POLYGON ((5 5, 5 15, 15 15, 15 5, 5 5))", square, "T......"},
        {"neighbour along an edge", "POLYGON ((10 0, 10 10, 20 10, 20 0, 10 0))", square, "T...T.."},
        {"touching at a corner", "POLYGON ((10 10, 10 20, 20 20, 20 10, 10 10))", square, "T......"},
        {"far away", "POLYGON ((50 50, 50 60, 60 60, 60 50, 50 50))", square, "......."},
        {"same square from another vertex", "POLYGON ((10 10, 10 0, 0 0, 0 10, 10 10))", square, "T..TTTT"},
        {"larger square around", "POLYGON ((-5 -5, -5 15, 15 15, 15 -5, -5 -5))", square, "T.T...T"},
        {"larger square sharing edges", "POLYGON ((0 0, 0 20, 20 20, 20 0, 0 0))", square, "T...T.T"},
        {"square with the source in its hole",
         "POLYGON ((-5 -5, -5 15, 15 15, 15 -5, -5 -5), (-1 -1, 11 -1, 11 11, -1 11, -1 -1))", square, "......."},
        {"line along an edge", "LINESTRING (0 0, 10 0)", square, "T...T.."},
        {"line across", "LINESTRING (-5 5, 15 5)", square, "T......"},
        {"line inside", "LINESTRING (2 5, 8 5)", square, "TT...T."},
        {"point inside", "POINT (5 5)", square, "TT...T."},
        {"point on the boundary", "POINT (10 5)", square, "T......"},
        {"polygon against a line on its edge", square, "LINESTRING (0 0, 10 0)", "T...T.."},
        {"polygon against a line inside", square, "LINESTRING (2 5, 8 5)", "T.T...T"},
        {"lines overlapping in part", "LINESTRING (0 0, 10 0)", "LINESTRING (5 0, 15 0)", "T...T.."},
        {"lines crossing", "LINESTRING (0 0, 10 10)", "LINESTRING (0 10, 10 0)", "T......"},
        {"polygon against a point inside", square, "POINT (5 5)", "T.T...T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answers(c.target, c.source), c.expected);
    }
}

TEST(FeatureRelation, PatternsByRelationAndLayerKinds)
{
    using V = std::vector<std::string>;
    // Read row by row, with interior, boundary and exterior of the target against those of the
    // source. The F entries keep the target's interior and boundary off the source's boundary and
    // exterior, so a square sharing a corner edge fails at the fifth place.
    EXPECT_EQ(relationPatterns(FeatureRelation::CompletelyWithin, 3, 3), V{"TFF*FF***"});
    EXPECT_EQ(relationPatterns(FeatureRelation::CompletelyContain, 3, 3), V{"T**FF*FF*"});
    // The fifth place is boundary against boundary, and 1 asks for a common stretch. Squares
    // meeting only at (10 10) have 0 there and fail.
    EXPECT_EQ(relationPatterns(FeatureRelation::ShareLineSegment, 3, 3), V{"****1****"});
    EXPECT_EQ(relationPatterns(FeatureRelation::ShareLineSegment, 2, 2), (V{"1********"}));
    // The two patterns are alternatives: the interior of one shape runs along the boundary of the
    // other, whichever of them is the line.
    EXPECT_EQ(relationPatterns(FeatureRelation::ShareLineSegment, 2, 3), (V{"*1*******", "***1*****"}));
    EXPECT_EQ(relationPatterns(FeatureRelation::ShareLineSegment, 3, 1), (V{"*1*******", "***1*****"}));
    // Intersect has an empty list too, so the list alone cannot tell that a point source is unfit;
    // relationNeedsNonPointSource gives that answer.
    EXPECT_TRUE(relationPatterns(FeatureRelation::ShareLineSegment, 1, 3).empty());
    EXPECT_TRUE(relationNeedsNonPointSource(FeatureRelation::ShareLineSegment, kRelationKindPoint));
    EXPECT_FALSE(relationNeedsNonPointSource(FeatureRelation::Intersect, kRelationKindPoint));
    EXPECT_TRUE(relationPatterns(FeatureRelation::Intersect, 3, 3).empty());
}

TEST(SpatialRelationIndex, FirstSourceInOrderAndUnusableSourcesKeepTheirNumbers)
{
    SpatialRelationIndex index;
    index.add(GeometryBuffer{});                                                // 0: no shape
    index.add(buf("POLYGON ((100 100, 100 110, 110 110, 110 100, 100 100))"));  // 1: far
    index.add(buf("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))"));                  // 2
    index.add(buf("POLYGON ((5 5, 5 15, 15 15, 15 5, 5 5))"));                  // 3
    GeometryBuffer unclosed = buf("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))");
    // A vertex takes two numbers in xy, while pathStart counts vertices, so the path's end drops
    // from 5 to 4. Both must change together, or the path would reach past its coordinates.
    unclosed.xy.resize(unclosed.xy.size() - 2);  // the closing vertex dropped
    unclosed.pathStart.back() -= 1;
    index.add(unclosed);  // 4: rejected by the geometry engine
    // Every add counts towards size; numbers 0 and 4 are missing only from usableCount.
    EXPECT_EQ(index.size(), 5u);
    EXPECT_EQ(index.usableCount(), 3u);

    index.setRelation(FeatureRelation::Intersect, {});
    // (7 7) lies in sources 2 and 3, and the lower number wins; (12 12) lies in 3 alone.
    EXPECT_EQ(index.firstRelated(buf("POINT (7 7)")), 2);
    EXPECT_EQ(index.firstRelated(buf("POINT (12 12)")), 3);
    EXPECT_EQ(index.firstRelated(buf("POINT (105 105)")), 1);
    EXPECT_EQ(index.firstRelated(buf("POINT (50 50)")), -1);
    EXPECT_EQ(index.firstRelated(GeometryBuffer{}), -1);
    index.setRelation(FeatureRelation::ContainedBy, {});
    // The target spans 6 to 14, which fits inside source 3 (5 to 15) but sticks out of source 2 (0
    // to 10).
    EXPECT_EQ(index.firstRelated(buf("POLYGON ((6 6, 6 14, 14 14, 14 6, 6 6))")), 3);
    // A relation pattern needs nine characters, one for each matrix entry.
    EXPECT_THROW(index.setRelation(FeatureRelation::ShareLineSegment, {"T**"}), kv::com::ComError);
}

TEST(EnvelopeTree, FindsWhatAFullScanFinds)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 1000), size(0, 30);
    std::vector<WKSEnvelope> boxes;
    for (int i = 0; i < 5000; ++i) {
        const double x = pos(rng), y = pos(rng);
        boxes.push_back({x, y, x + size(rng), y + size(rng)});
    }
    boxes[17] = WKSEnvelope{};  // empty: never found
    for (uint32_t capacity : {2u, 16u, 200u}) {
        EnvelopeTree tree(boxes, capacity);
        // Box 17 is left out of the count, yet the numbers found are still positions in boxes, so
        // box 18 remains 18.
        EXPECT_EQ(tree.size(), boxes.size() - 1);
        std::vector<uint32_t> found;
        for (int q = 0; q < 200; ++q) {
            const double x = pos(rng), y = pos(rng);
            const WKSEnvelope query{x, y, x + size(rng) * 3, y + size(rng) * 3};
            tree.query(query, found);
            std::vector<uint32_t> expected;
            for (uint32_t i = 0; i < boxes.size(); ++i) {
                const auto& b = boxes[i];
                // Strict comparisons make the envelopes closed: boxes that merely touch the query
                // are expected too.
                if (!b.isEmpty() && !(b.maxx < query.minx || b.minx > query.maxx || b.maxy < query.miny ||
                                      b.miny > query.maxy))
                    expected.push_back(i);
            }
            // The vectors are compared element by element, so the tree must return its numbers in
            // ascending order and without repeats.
            ASSERT_EQ(found, expected) << "capacity " << capacity;
        }
        // Touching edges meet.
        tree.query({boxes[0].maxx, boxes[0].maxy, boxes[0].maxx + 1, boxes[0].maxy + 1}, found);
        EXPECT_TRUE(std::find(found.begin(), found.end(), 0u) != found.end());
    }
    EnvelopeTree none({}, 16);
    // Starts with a stale entry to show that a query clears the vector even when the tree holds
    // nothing.
    std::vector<uint32_t> found{1};
    none.query({0, 0, 1, 1}, found);
    EXPECT_TRUE(found.empty());
}

TEST(GeometryOperator, EmptyResultsComeBackAsNone)
{
    auto a = makeGeometry(buf("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))"));
    auto op = a.query<IGeometryOperator>();
    // The subtracted square runs from -1 to 11 and covers the whole of a. The empty result is a
    // null pointer, which callers must test before use.
    EXPECT_FALSE(op->difference(makeGeometry(buf("POLYGON ((-1 -1, -1 11, 11 11, 11 -1, -1 -1))")).get()));
    EXPECT_FALSE(op->intersection(makeGeometry(buf("LINESTRING (20 20, 30 30)")).get()));
    // Shrinking by 5.5 from both sides would take 11 from a width of 10.
    EXPECT_FALSE(op->buffer(-5.5));
    EXPECT_TRUE(op->unionWith(makeGeometry(buf("POINT (50 50)")).get()));
}
