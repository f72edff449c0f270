#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/editing/GeometryEditTool.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/ConnectionPoint.h"

using namespace kv::engine;
using kv::com::ComError;
using kv::com::ComPtr;

namespace {

ComPtr<IGeometry> fromWkt(const std::string& wkt)
{
    GeometryBuffer b;
    EXPECT_TRUE(readWkt(wkt, b)) << wkt;
    return makeGeometry(b);
}

std::string wktOf(IGeometry* g) { return g ? kv::com::query<IWks>(g)->exportToWkt() : std::string("none"); }

// Counts the sketch-modified events of an editor.
class ModifiedCounter : public kv::com::ComObject<_IGeometryModifiedEvents> {
public:
    int count = 0;
    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override
    {
        if (id == kDispIdSketchModified) ++count;
        return S_OK;
    }
};

// A geometry of another module that offers no well-known binary.
class OpaqueGeometry : public kv::com::ComObject<IGeometry> {
public:
    int dimension() override { return 1; }
    ComPtr<ISpatialReference> spatialReference() override { return nullptr; }
    void setSpatialReference(ISpatialReference*) override {}
    bool isEmpty() override { return false; }
    void setEmpty() override {}
    bool isSimple() override { return true; }
    ComPtr<IEnvelope> envelope() override { return nullptr; }
    ComPtr<IGeometry> clone() override { return nullptr; }
    ComPtr<IGeometry> project(ISpatialReference*) override { return nullptr; }
    WKSEnvelope extent2D() override { return {}; }
    void affineTransform(const GeometryXform&) override {}
    GeometryType geometryType() override { return GeometryType::LineString; }
    bool hasZ() override { return false; }
    bool hasM() override { return false; }
};

}  // namespace

TEST(GeometryEditTool, IsCreatedByItsClassIdentifier)
{
    registerGeometryEditTool();
    auto tool = kv::com::createInstance<IGeometryEditTool>(clsid::GeometryEditTool);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->partCount(), 0);
    EXPECT_FALSE(tool->sketchState());
    EXPECT_FALSE(tool->geometry());
}

// A geometry given to the editor comes back as parts and vertices, and the
// sketch turns back into the same geometry.
TEST(GeometryEditTool, LoadsGeometriesAndGivesThemBack)
{
    struct Case {
        const char* wkt;
        int32_t kind;
        std::vector<int32_t> counts;  // vertices per part
    } cases[] = {
        {"POINT (1 2)", 1, {1}},
        {"MULTIPOINT ((1 2), (3 4), (5 6))", 257, {3}},
        {"LINESTRING Z (0 0 1, 1 1 2, 2 0 3)", 2, {3}},
        {"MULTILINESTRING M ((0 0 1, 1 1 2), (5 5 3, 6 6 4))", 2, {2, 2}},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 3, 3 3, 2 2))", 3, {4, 3}},
        {"MULTIPOLYGON ZM (((0 0 1 2, 1 0 1 2, 1 1 1 2, 0 0 1 2)), ((5 5 3 4, 6 5 3 4, 6 6 3 4, 5 5 3 4)))", 3, {3, 3}},
        // One member: still multi.
        {"MULTIPOINT ((1 2))", 257, {1}},
        {"MULTILINESTRING ((0 0, 1 1))", 2, {2}},
        {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1 1)))", 3, {3, 3}},
    };
    auto tool = makeGeometryEditTool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkt);
        auto g = fromWkt(c.wkt);
        tool->setGeometry(g.get());
        EXPECT_EQ(tool->geometryKind(), c.kind);
        ASSERT_EQ(tool->partCount(), static_cast<int32_t>(c.counts.size()));
        for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(tool->vertexCount(static_cast<int32_t>(i)), c.counts[i]);
        EXPECT_TRUE(tool->sketchState());
        EXPECT_EQ(wktOf(tool->geometry().get()), wktOf(g.get()));
    }
    auto zm = fromWkt("LINESTRING ZM (0 1 2 3, 4 5 6 7)");
    tool->setGeometry(zm.get());
    EXPECT_TRUE(tool->hasZ());
    EXPECT_TRUE(tool->hasM());
    const SketchVertex v = tool->vertex(0, 1);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.z, 6);
    EXPECT_EQ(v.m, 7);

    tool->setGeometry(nullptr);
    EXPECT_EQ(tool->partCount(), 0);
    EXPECT_FALSE(tool->sketchState());
    EXPECT_FALSE(tool->geometry());
}

// Insert at an index or at the end (-1), remove one or several, remove parts,
// replace a part's vertices from the start; bad indices raise an error.
TEST(GeometryEditTool, InsertsAndRemovesVerticesAndParts)
{
    auto tool = makeGeometryEditTool();
    tool->startSketch(2, false, false, nullptr);
    tool->insertVertex(-1, -1, {0, 0, 0, 0});
    tool->insertVertex(-1, -1, {10, 0, 0, 0});
    tool->insertVertex(0, 1, {5, 5, 0, 0});
    EXPECT_EQ(wktOf(tool->geometry().get()), "LINESTRING (0 0, 5 5, 10 0)");
    tool->finishPart();
    tool->insertVertex(-1, -1, {20, 20, 0, 0});
    tool->insertVertex(-1, -1, {30, 30, 0, 0});
    tool->insertVertex(-1, 0, {15, 15, 0, 0});
    EXPECT_EQ(wktOf(tool->geometry().get()), "MULTILINESTRING ((0 0, 5 5, 10 0), (15 15, 20 20, 30 30))");

    tool->moveVertex(1, 2, {31, 32, 0, 0});
    tool->removeVertex(0, 1);
    EXPECT_EQ(wktOf(tool->geometry().get()), "MULTILINESTRING ((0 0, 10 0), (15 15, 20 20, 31 32))");
    const int32_t several[] = {2, 0, 2};
    tool->removeVertices(1, several, 3);
    ASSERT_EQ(tool->vertexCount(1), 1);
    EXPECT_EQ(tool->vertex(1, 0).x, 20);
    const SketchVertex flipped[] = {{10, 0, 0, 0}, {0, 0, 0, 0}};
    tool->replaceVertices(0, flipped, 2);
    EXPECT_EQ(tool->vertex(0, 0).x, 10);
    EXPECT_EQ(tool->vertex(0, 1).x, 0);

    EXPECT_THROW(tool->vertex(0, 2), ComError);
    EXPECT_THROW(tool->insertVertex(5, -1, {}), ComError);
    EXPECT_THROW(tool->insertVertex(0, 3, {}), ComError);
    EXPECT_THROW(tool->removeVertex(0, -1), ComError);
    EXPECT_THROW(tool->removePart(2), ComError);

    tool->removePart(1);
    tool->removePart(0);
    EXPECT_EQ(tool->partCount(), 0);
    EXPECT_FALSE(tool->sketchState());

    // A single point sketch keeps one point: the next takes its place.
    tool->startSketch(1, false, false, nullptr);
    tool->insertVertex(-1, -1, {1, 1, 0, 0});
    tool->insertVertex(-1, -1, {2, 2, 0, 0});
    EXPECT_EQ(wktOf(tool->geometry().get()), "POINT (2 2)");
    tool->startSketch(257, true, false, nullptr);
    tool->insertVertex(-1, -1, {1, 1, 7, 0});
    EXPECT_EQ(wktOf(tool->geometry().get()), "MULTIPOINT Z ((1 1 7))");
}

// Rings of a polygon sketch become shells and holes by how they nest,
// whichever way round they were drawn.
TEST(GeometryEditTool, GroupsRingsIntoPolygons)
{
    auto tool = makeGeometryEditTool();
    tool->startSketch(3, false, false, nullptr);
    auto ring = [&](std::vector<SketchVertex> pts) {
        tool->finishPart();
        for (const auto& p : pts) tool->insertVertex(-1, -1, p);
    };
    ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    ring({{2, 2}, {4, 2}, {4, 4}});
    ring({{20, 0}, {30, 0}, {30, 10}});
    EXPECT_EQ(wktOf(tool->geometry().get()),
              "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 2)), ((20 0, 30 0, 30 10, 20 0)))");
}

TEST(GeometryEditTool, HitTestsFindTheNearestVertexOrSegment)
{
    auto tool = makeGeometryEditTool();
    auto g = fromWkt("MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 0)))");
    tool->setGeometry(g.get());
    struct Case {
        double x, y, tolerance;
        int32_t part, vertex;
    } vertexCases[] = {
        {10.5, 0.2, 1, 0, 1},  // near (10 0)
        {29, 9.5, 2, 1, 2},    // near (30 10)
        {15, 5, 1, -1, -1},    // nothing within 1
        {15, 5, -1, 0, 1},     // any distance: (10 0) and (10 10) tie at the same distance, the first wins
    };
    for (const Case& c : vertexCases) {
        int32_t part = 9, vertex = 9;
        tool->hitTestVertex(c.x, c.y, c.tolerance, part, vertex);
        EXPECT_EQ(part, c.part) << c.x << " " << c.y;
        EXPECT_EQ(vertex, c.vertex) << c.x << " " << c.y;
    }
    Case segmentCases[] = {
        {5, 0.3, 0.5, 0, 0},   // bottom edge of the square
        {-0.2, 5, 0.5, 0, 3},  // the closing edge starts at the last vertex
        {25, 5.2, 0.5, 1, 2},  // the triangle's closing edge
        {5, 5, 0.5, -1, -1},
        {5, 5, -1, 0, 0},  // any distance: the first of the four equally near edges
    };
    for (const Case& c : segmentCases) {
        int32_t part = 9, vertex = 9;
        tool->hitTestSegment(c.x, c.y, c.tolerance, part, vertex);
        EXPECT_EQ(part, c.part) << c.x << " " << c.y;
        EXPECT_EQ(vertex, c.vertex) << c.x << " " << c.y;
    }
    // A line has no closing segment.
    auto line = fromWkt("LINESTRING (0 0, 10 0, 10 10)");
    tool->setGeometry(line.get());
    int32_t part = 9, vertex = 9;
    tool->hitTestSegment(5, 5, 1, part, vertex);
    EXPECT_EQ(part, -1);
    EXPECT_EQ(vertex, -1);
}

TEST(GeometryEditTool, RaisesTheModifiedEventOnEveryChange)
{
    auto tool = makeGeometryEditTool();
    auto sink = kv::com::make<ModifiedCounter>();
    kv::com::Connection connection = kv::com::Connection::to(tool.get(), _IGeometryModifiedEvents::iid, sink.get());
    auto g = fromWkt("LINESTRING (0 0, 1 1, 2 2)");
    tool->setGeometry(g.get());
    tool->insertVertex(0, -1, {3, 3, 0, 0});
    tool->moveVertex(0, 0, {0, 1, 0, 0});
    tool->removeVertex(0, 0);
    tool->finishPart();  // no change of the vertices
    tool->removePart(0);
    tool->setGeometry(nullptr);
    EXPECT_EQ(sink->count, 6);
}

// A geometry that cannot be read raises an error and leaves the sketch as it was.
TEST(GeometryEditTool, UnreadableGeometryKeepsTheSketch)
{
    auto tool = makeGeometryEditTool();
    auto line = fromWkt("MULTILINESTRING Z ((0 0 1, 1 1 2))");
    tool->setGeometry(line.get());
    auto opaque = kv::com::make<OpaqueGeometry>();
    EXPECT_THROW(tool->setGeometry(opaque.get()), ComError);
    EXPECT_EQ(tool->partCount(), 1);
    EXPECT_TRUE(tool->sketchState());
    EXPECT_TRUE(tool->hasZ());
    EXPECT_EQ(wktOf(tool->geometry().get()), "MULTILINESTRING Z ((0 0 1, 1 1 2))");
}

// The sketch's own steps: each change is one, changes inside an open step
// (nested too) are one, a refused change is none; a new change drops what
// could be redone; a geometry given or a new sketch forgets them all.
TEST(GeometryEditTool, TakesBackItsOwnStepsOneAtATime)
{
    auto tool = makeGeometryEditTool();
    auto steps = tool.query<ISketchSteps>();
    ASSERT_TRUE(steps);
    auto counter = kv::com::make<ModifiedCounter>();
    kv::com::Connection connection = kv::com::Connection::to(tool.get(), _IGeometryModifiedEvents::iid, counter.get());
    tool->startSketch(2, false, false, nullptr);
    tool->insertVertex(-1, -1, {0, 0, 0, 0});
    tool->insertVertex(-1, -1, {10, 0, 0, 0});
    EXPECT_THROW(tool->removeVertex(0, 5), ComError);
    tool->finishPart();
    tool->finishPart();
    EXPECT_EQ(steps->undoCount(), 3) << "two vertices and the finished part";
    // A drag: many moves, one step; a step opened inside it ends with it.
    steps->openStep();
    for (int i = 1; i <= 5; ++i) tool->moveVertex(0, 1, {10.0 + i, double(i), 0, 0});
    steps->openStep();
    tool->insertVertex(0, -1, {20, 0, 0, 0});
    steps->closeStep();
    tool->moveVertex(0, 1, {16, 6, 0, 0});
    steps->closeStep();
    EXPECT_EQ(wktOf(tool->geometry().get()), "LINESTRING (0 0, 16 6, 20 0)");
    ASSERT_EQ(steps->undoCount(), 4);

    const int events = counter->count;
    EXPECT_TRUE(steps->undoStep());
    EXPECT_EQ(counter->count, events + 1);
    EXPECT_EQ(wktOf(tool->geometry().get()), "LINESTRING (0 0, 10 0)");
    // The part was finished: the next vertex starts a new one.
    EXPECT_TRUE(steps->undoStep());
    EXPECT_TRUE(steps->redoStep());
    tool->insertVertex(-1, -1, {5, 5, 0, 0});
    EXPECT_EQ(tool->partCount(), 2);
    EXPECT_EQ(steps->redoCount(), 0) << "a new change drops what could be redone";
    EXPECT_TRUE(steps->undoStep());
    EXPECT_TRUE(steps->undoStep());
    EXPECT_TRUE(steps->undoStep());
    EXPECT_TRUE(steps->undoStep());
    EXPECT_EQ(tool->partCount(), 0);
    EXPECT_FALSE(steps->undoStep());
    EXPECT_EQ(steps->redoCount(), 4);
    EXPECT_TRUE(steps->redoStep());
    ASSERT_EQ(tool->partCount(), 1);
    EXPECT_EQ(tool->vertexCount(0), 1);

    tool->setGeometry(fromWkt("LINESTRING (1 1, 2 2)").get());
    EXPECT_EQ(steps->undoCount(), 0);
    EXPECT_EQ(steps->redoCount(), 0);
    tool->removeVertex(0, 0);
    EXPECT_TRUE(steps->undoStep());
    EXPECT_EQ(wktOf(tool->geometry().get()), "LINESTRING (1 1, 2 2)");
    tool->startSketch(3, false, false, nullptr);
    EXPECT_EQ(steps->redoCount(), 0);
}

// A shape of a million vertices: what its steps keep stays bounded (about
// two million vertices), the newest step first; the shape itself is whole.
TEST(GeometryEditTool, StepsOfAVeryLargeShapeKeepOnlyTheNewest)
{
    auto tool = makeGeometryEditTool();
    auto steps = tool.query<ISketchSteps>();
    std::vector<WKSPoint> line(1'000'000);
    for (size_t i = 0; i < line.size(); ++i) line[i] = {double(i), 0};
    tool->setGeometry(makePath(line, false).get());
    for (int i = 1; i <= 3; ++i) tool->moveVertex(0, 0, {-double(i), 1, 0, 0});
    EXPECT_EQ(steps->undoCount(), 1);
    EXPECT_TRUE(steps->undoStep());
    EXPECT_EQ(tool->vertex(0, 0).x, -2);
    EXPECT_EQ(tool->vertexCount(0), 1'000'000);
    EXPECT_FALSE(steps->undoStep());
}
