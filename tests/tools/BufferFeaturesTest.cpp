/*
 * Checks the unit table and the text-to-number reading behind buffer distances, then runs
 * BufferFeatures on small layers and compares its output with buffers made by GEOS. In the fixture
 * tests, makeInput writes a shapefile and opens it through the engine, a BufferRequest names
 * input, output and distance, and readBack turns the output into WKT and notes. The helper
 * difference then measures how far a written shape lies from the expected one. Each fixture test
 * works in one folder of its own, so outputs are told apart by file name only.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <gdal_priv.h>
#include <geos_c.h>
#include <ogrsf_frmts.h>

#include "common/values/ValueStore.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/BufferDistance.h"
#include "tools/BufferFeatures.h"

using kv::com::ComPtr;
using namespace kv::tools;

namespace {

// The pointers are not owned. The tests pass string literals, which outlive the vector that
// makeInput reads.
struct Row {
    const char* wkt;
    double dist;       // numeric field "DIST"
    const char* text;  // text field "NOTE"
};

// A shapefile written by GDAL itself, opened through the engine's format table.
ComPtr<IFeatureClass> makeInput(const std::string& path, OGRwkbGeometryType type, const std::vector<Row>& rows,
                                bool geographic = false)
{
    // GDAL's drivers have to be registered before the driver manager can find one by name.
    kv::engine::ensureGdal();
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRSpatialReference sr;
    sr.SetWellKnownGeogCS("WGS84");
    // Without this step the system stays plain longitude and latitude, so coordinates count as
    // degrees. With it they are metres in UTM zone 33 north.
    if (!geographic) sr.SetUTM(33, TRUE);
    // Keeps x as the first axis (longitude or easting). By default GDAL 3 follows the order of the
    // coordinate system's authority, which for WGS 84 puts latitude first.
    sr.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayer* layer = ds->CreateLayer("in", &sr, type, nullptr);
    OGRFieldDefn dist("DIST", OFTReal);
    // The attribute table stores numbers as text of this width, with three decimals, so a DIST
    // value finer than 0.001 would not survive the round trip.
    dist.SetWidth(12);
    dist.SetPrecision(3);
    layer->CreateField(&dist);
    OGRFieldDefn note("NOTE", OFTString);
    layer->CreateField(&note);
    for (const Row& row : rows) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(row.wkt, nullptr, &g);
        // The feature takes ownership of the geometry here, so g must not be destroyed afterwards.
        // SetGeometry would copy it instead.
        f.SetGeometryDirectly(g);
        f.SetField("DIST", row.dist);
        f.SetField("NOTE", row.text);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
        // only in functions returning void.
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    // Closing the dataset flushes the shapefile's parts to disk. The engine opens the same path
    // next and could otherwise read an incomplete file.
    ds.reset();
    return kv::engine::openFeatureClass(path);
}

struct Read {
    std::string wkt;
    std::string note;
};

// Shapefiles read back by GDAL; KVG files (no GDAL driver) through the engine's reader, as WKB.
std::vector<Read> readBack(const std::string& path)
{
    std::vector<Read> rows;
    // GDAL allocates the WKT text and leaves it to the caller, so it is copied into a string and
    // released with CPLFree. The geometry is dereferenced unchecked and must not be null.
    auto toWkt = [](const OGRGeometry* g) {
        char* wkt = nullptr;
        g->exportToWkt(&wkt);
        std::string text = wkt;
        CPLFree(wkt);
        return text;
    };
    if (QString::fromStdString(path).endsWith(".kvg", Qt::CaseInsensitive)) {
        auto fc = kv::engine::openFeatureClass(path);
        EXPECT_TRUE(fc) << path;
        if (!fc) return rows;
        auto cursor = fc->search(nullptr);
        while (auto f = cursor->next()) {
            // Held in a local so that the bytes stay alive while GDAL parses them through the raw
            // pointer.
            const std::vector<uint8_t> wkb = f->shapeWkb();
            OGRGeometry* g = nullptr;
            OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &g, wkb.size());
            EXPECT_TRUE(g);
            if (!g) continue;
            const auto note = f->valueByName("NOTE");
            // A field value is a variant. Anything but text, such as an empty value, becomes an
            // empty note, since std::get would throw on the wrong alternative.
            rows.push_back({toWkt(g), std::holds_alternative<std::string>(note) ? std::get<std::string>(note) : ""});
            // createFromWkb hands ownership to the caller, unlike GetGeometryRef further down,
            // whose geometry still belongs to its feature.
            OGRGeometryFactory::destroyGeometry(g);
        }
        return rows;
    }
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    EXPECT_TRUE(ds) << path;
    // The expectation above records the failure but does not stop the function, so this return
    // keeps the null dataset from being used.
    if (!ds) return rows;
    OGRLayer* layer = ds->GetLayer(0);
    // GetFieldIndex gives -1 for a layer without NOTE. The rows then carry empty notes.
    const int note = layer->GetLayerDefn()->GetFieldIndex("NOTE");
    for (auto& f : *layer) rows.push_back({toWkt(f->GetGeometryRef()), note >= 0 ? f->GetFieldAsString(note) : ""});
    return rows;
}

// Area of the symmetric difference of two WKT geometries, by GEOS itself.
double difference(const std::string& a, const std::string& b)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* ga = GEOSWKTReader_read_r(h, reader, a.c_str());
    GEOSGeometry* gb = GEOSWKTReader_read_r(h, reader, b.c_str());
    // Covers the ground that lies in exactly one of the two shapes, so the start vertex, ring
    // direction and extra points on an edge do not matter. Two 10 by 10 squares shifted by 1 along
    // x give 10 + 10 = 20, equal ones give 0.
    GEOSGeometry* sym = GEOSSymDifference_r(h, ga, gb);
    double area = -1;
    GEOSArea_r(h, sym, &area);
    // The geometries belong to this context and have to go before GEOS_finish_r ends it.
    for (GEOSGeometry* g : {ga, gb, sym}) GEOSGeom_destroy_r(h, g);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return area;
}

// GEOS's own buffer of a WKT geometry, as WKT.
std::string geosBuffer(const std::string& wkt, double d, int quadrant, bool outer = false)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(h);
    GEOSGeometry* g = GEOSWKTReader_read_r(h, reader, wkt.c_str());
    // The last argument is the number of segments per quarter circle: 5 turns a buffered point
    // into a polygon of 20 sides.
    GEOSGeometry* b = GEOSBuffer_r(h, g, d, quadrant);
    if (outer) {
        // Takes the original shape out of its buffer, leaving only the ring around it. The full
        // buffer is freed before b is pointed at the ring, so the one destroy call below still
        // fits both cases.
        GEOSGeometry* cut = GEOSDifference_r(h, b, g);
        GEOSGeom_destroy_r(h, b);
        b = cut;
    }
    char* text = GEOSWKTWriter_write_r(h, writer, b);
    // Copied before GEOSFree_r releases the writer's own text.
    std::string out = text;
    GEOSFree_r(h, text);
    GEOSGeom_destroy_r(h, g);
    GEOSGeom_destroy_r(h, b);
    GEOSWKTWriter_destroy_r(h, writer);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return out;
}

// Gives each test a folder named after it and keeps that name in dir_. The path is built once in
// SetUp, so path() and qpath() lead to the same folder for the whole test, as std::string for GDAL
// and the engine and as QString for requests and Qt.
class BufferTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = kv::test::scratchDir() + "/buffer_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(QString::fromStdString(dir_));
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }
    std::string dir_;
};

// Three 10 by 10 squares, 10 apart along x, so buffers of 3 still do not touch and each output row
// can be checked alone. The inradius is 5, which the inner ring test relies on.
const char* kSquare = "POLYGON ((0 0,10 0,10 10,0 10,0 0))";
const char* kOther = "POLYGON ((20 0,30 0,30 10,20 10,20 0))";
const char* kThird = "POLYGON ((40 0,50 0,50 10,40 10,40 0))";

}  // namespace

// Walks a table of value, unit code and layer kind. The tolerance is relative, one part in 10^9,
// so 0.002 may be off by 2e-12 and 2000 by 2e-6; one fixed tolerance would be too loose for small
// results or too tight for large ones.
TEST(BufferDistanceTable, ConvertsEveryUnitIntoMapUnits)
{
    struct Case {
        double value;
        int unit;
        bool geographic;
        double expected;
    } cases[] = {
        {2, 0, false, 2},                         // unknown units on a projected layer: map units
        {2, 5, false, 2000},                      // kilometres
        {2, 1, false, 0.002},                     // millimetres
        {1, 7, false, 0.3048},                    // feet
        {1, 8, false, 0.9143999986},              // yards, the table's own factor
        {1, 9, false, 1609.3440006146},           // miles
        {1, 10, false, 1852},                     // nautical miles
        {1, 12, false, 0.0003527777},             // points
        {1, 11, false, kMetresPerDegree},         // degrees on a projected layer
        {111319.4907932736, 4, true, 1},          // metres on a geographic layer: one degree
        {111319.4907932736, 0, true, 1},          // unknown on a geographic layer: metres
        {1, 11, true, 1},                         // degrees stay degrees
        {3, 13, false, 3},                        // a code outside the table: unchanged
        {3, -1, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BufferDistanceInMapUnits(c.value, c.unit, c.geographic), c.expected, 1e-9 * std::abs(c.expected))
            << "unit " << c.unit << (c.geographic ? " geographic" : " projected");
    // The second argument is map units' size as a divisor: 10 / 2.0 = 5. With unit code 0 the
    // division is left out and 10 comes back.
    EXPECT_DOUBLE_EQ(ConvertBufferDistance(10, 2.0, 4), 5);
    EXPECT_DOUBLE_EQ(ConvertBufferDistance(10, 2.0, 0), 10) << "unknown units are not divided either";
}

// The whole text has to be a number, apart from blanks around it. "12m" therefore gives 0 and not
// 12, and empty text or an empty value gives 0 as well.
TEST(BufferDistanceTable, FieldValuesReadAsNumbersOnlyWhenTheyAreNumbers)
{
    using kv::engine::FieldValue;
    EXPECT_EQ(DistanceOfValue(FieldValue(int64_t{7})), 7);
    EXPECT_EQ(DistanceOfValue(FieldValue(2.5)), 2.5);
    EXPECT_EQ(DistanceOfValue(FieldValue(std::string("12.5"))), 12.5);
    EXPECT_EQ(DistanceOfValue(FieldValue(std::string(" 3 "))), 3);
    EXPECT_EQ(DistanceOfValue(FieldValue(std::string("12,5"))), 0) << "a decimal comma is no number here";
    EXPECT_EQ(DistanceOfValue(FieldValue(std::string("12m"))), 0);
    EXPECT_EQ(DistanceOfValue(FieldValue(std::string())), 0);
    EXPECT_EQ(DistanceOfValue(FieldValue()), 0);
}

TEST_F(BufferTool, BuffersMatchGeosAndCarryTheAttributes)
{
    auto input = makeInput(path("lines.shp"), wkbLineString,
                           {{"LINESTRING (0 0,10 0)", 0, "first"}, {"LINESTRING (0 5,0 15,7 15)", 0, "second"}});
    ASSERT_TRUE(input);
    // Apart by name: a shapefile beside a KVG of its name would take the KVG's .dbf.
    for (const char* out : {"lines_buffer.kvg", "lines_buffer_shp.shp"}) {
        BufferRequest r;
        r.input = input.get();
        r.outputPath = qpath(out);
        r.distance = 2;
        // Set explicitly, so the result does not depend on the stored quadrant setting and can be
        // compared with GEOS at the same 30 segments.
        r.quadrant = 30;
        std::vector<int> steps;
        const BufferOutcome o = BufferFeatures(r, [&](int p) { steps.push_back(p); }, nullptr);
        ASSERT_EQ(o.result, BufferOutcome::Written) << o.message.toStdString();
        EXPECT_EQ(o.featuresWritten, 2);
        // Progress may repeat a value but must not go back, and a finished run has to end at
        // exactly 100.
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), 100);
        const auto rows = readBack(path(out));
        ASSERT_EQ(rows.size(), 2u) << out;
        EXPECT_EQ(rows[0].note, "first");
        EXPECT_EQ(rows[1].note, "second");
        // Row 0 is tested against the first line and row 1 against the second, so a swap of shapes
        // or of notes would show.
        EXPECT_LT(difference(rows[0].wkt, geosBuffer("LINESTRING (0 0,10 0)", 2, 30)), 1e-6) << out;
        EXPECT_LT(difference(rows[1].wkt, geosBuffer("LINESTRING (0 5,0 15,7 15)", 2, 30)), 1e-6) << out;
    }
}

// A request without its own segment count follows the process's Quadrant
// setting (the buffer tool's quality option); 5 when none is set.
TEST_F(BufferTool, TheQuadrantSettingShapesTheCurves)
{
    auto input = makeInput(path("pt.shp"), wkbPoint, {{"POINT (3 4)", 0, "p"}});
    ASSERT_TRUE(input);
    struct Case {
        std::optional<int64_t> setting;
        int segments;
    } cases[] = {{2, 2}, {30, 30}, {std::nullopt, 5}};
    for (const Case& c : cases) {
        // Declared outside the if so that a stored setting lives until the end of this pass, past
        // the BufferFeatures call that has to see it.
        std::optional<kv::values::ScopedStoredValue> quadrant;
        auto& store = kv::values::ValueStore::instance();
        // Remembered because the last case erases the setting. It is written back after the run,
        // so later tests find the value they would have had.
        const auto before = store.read(kv::values::kBufferQuadrant);
        if (c.setting) quadrant.emplace(kv::values::kBufferQuadrant, *c.setting);
        else
            store.eraseValue(kv::values::kBufferQuadrant);
        // The quadrant member is left untouched here, which is what makes the run turn to the
        // stored setting.
        BufferRequest r;
        r.input = input.get();
        r.distance = 10;
        r.outputPath = qpath("pt_q" + std::to_string(c.segments) + ".kvg");
        ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
        if (!c.setting && before) store.write(kv::values::kBufferQuadrant, *before);
        const auto rows = readBack(path("pt_q" + std::to_string(c.segments) + ".kvg"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_LT(difference(rows[0].wkt, geosBuffer("POINT (3 4)", 10, c.segments)), 1e-9) << c.segments;
        // Guards against a comparison that would pass for any count. At radius 10, 5 segments per
        // quarter enclose about 309.0 and 30 about 314.0, so a wrong count differs by far more
        // than 0.001.
        EXPECT_GT(difference(rows[0].wkt, geosBuffer("POINT (3 4)", 10, c.segments == 5 ? 30 : 5)), 1e-3)
            << "another segment count draws another circle";
    }
}

// The request leaves distance at its default, which has to act as 0. Polygons then come through
// unchanged with their notes, while points, having no area to copy, yield no features.
TEST_F(BufferTool, DistanceZeroCopiesPolygonsOnly)
{
    auto polygons = makeInput(path("poly.shp"), wkbPolygon, {{kSquare, 0, "a"}, {kOther, 0, "b"}});
    auto points = makeInput(path("pts.shp"), wkbPoint, {{"POINT (1 1)", 0, "p"}});
    ASSERT_TRUE(polygons && points);
    BufferRequest r;
    r.input = polygons.get();
    r.outputPath = qpath("poly_copy.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    auto rows = readBack(path("poly_copy.kvg"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_LT(difference(rows[0].wkt, kSquare), 1e-9);
    EXPECT_EQ(rows[1].note, "b");

    r.input = points.get();
    r.outputPath = qpath("pts_copy.shp");
    const BufferOutcome o = BufferFeatures(r, {}, nullptr);
    // An empty result still counts as Written. The output must exist and open, since readBack
    // records a failure if it cannot.
    ASSERT_EQ(o.result, BufferOutcome::Written);
    EXPECT_EQ(o.featuresWritten, 0);
    EXPECT_TRUE(readBack(path("pts_copy.shp")).empty()) << "an output with no features";
}

// Traces three distances through both layer kinds. For polygons -1 is skipped, 3 is buffered and 0
// is copied, giving 2 rows; for points -1 and 0 are both skipped, giving 1 row.
TEST_F(BufferTool, FieldDistancesSkipNegativesAndReadOthersAsZero)
{
    // Text field as the distance: "abc" reads as 0; the numeric field gives -1 and 3.
    auto polygons = makeInput(path("poly.shp"), wkbPolygon,
                              {{kSquare, -1, "neg"}, {kOther, 3, "three"}, {kThird, 0, "zero"}});
    auto points = makeInput(path("pts.shp"), wkbPoint,
                            {{"POINT (0 0)", -1, "neg"}, {"POINT (5 5)", 3, "three"}, {"POINT (9 9)", 0, "zero"}});
    ASSERT_TRUE(polygons && points);
    const int dist = polygons->fields()->find("DIST");
    ASSERT_GE(dist, 0);
    BufferRequest r;
    // One index serves both layers because makeInput creates the same fields in the same order.
    r.fieldIndex = dist;
    r.quadrant = 30;

    r.input = polygons.get();
    r.outputPath = qpath("poly_field.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    auto rows = readBack(path("poly_field.kvg"));
    ASSERT_EQ(rows.size(), 2u) << "the negative distance is skipped";
    EXPECT_EQ(rows[0].note, "three");
    EXPECT_LT(difference(rows[0].wkt, geosBuffer(kOther, 3, 30)), 1e-6);
    EXPECT_EQ(rows[1].note, "zero");
    EXPECT_LT(difference(rows[1].wkt, kThird), 1e-9) << "distance 0 copies the polygon";

    r.input = points.get();
    r.outputPath = qpath("pts_field.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    rows = readBack(path("pts_field.kvg"));
    ASSERT_EQ(rows.size(), 1u) << "negative and zero distances skip points";
    EXPECT_EQ(rows[0].note, "three");

    // A text field that is no number counts as 0: the polygons are copied, none skipped.
    r.input = polygons.get();
    // The notes "neg", "three" and "zero" are words and read as 0, so the row whose DIST is -1 is
    // kept this time and 3 rows come out.
    r.fieldIndex = polygons->fields()->find("NOTE");
    r.outputPath = qpath("poly_text.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    EXPECT_EQ(readBack(path("poly_text.kvg")).size(), 3u);
}

TEST_F(BufferTool, OuterAndInnerRings)
{
    auto polygons = makeInput(path("poly.shp"), wkbPolygon, {{kSquare, 0, "a"}});
    ASSERT_TRUE(polygons);
    BufferRequest r;
    r.input = polygons.get();
    r.quadrant = 30;
    r.distance = 2;

    r.type = BufferType::Outer;
    r.outputPath = qpath("outer.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    auto rows = readBack(path("outer.kvg"));
    ASSERT_EQ(rows.size(), 1u);
    // The ring outside the square: four strips of 10 by 2 plus rounded corners, about 92.6 in
    // area, with the square itself cut out.
    EXPECT_LT(difference(rows[0].wkt, geosBuffer(kSquare, 2, 30, true)), 1e-6);

    // Inner: the band inside the outline, the square less its shrunk copy.
    r.type = BufferType::Inner;
    r.outputPath = qpath("inner.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    rows = readBack(path("inner.kvg"));
    ASSERT_EQ(rows.size(), 1u);
    // The distance stays positive for an inner buffer. Shrinking by 2 on each side leaves a 6 by 6
    // hole, so the band has an area of 100 - 36 = 64.
    EXPECT_LT(difference(rows[0].wkt, "POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 8,8 8,8 2,2 2))"), 1e-6);

    // Wider than the inradius: the shrunk copy is empty and the whole polygon is written.
    r.distance = 6;
    r.outputPath = qpath("inner_wide.kvg");
    ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written);
    rows = readBack(path("inner_wide.kvg"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_LT(difference(rows[0].wkt, kSquare), 1e-9);
}

// Covers three ways to end without a result: cancelled with no earlier output, cancelled over an
// earlier output, and failed. The cancelled runs raise the flag from the progress callback, so
// they stop after work has begun.
TEST_F(BufferTool, ACancelledOrFailedRunLeavesNoOutput)
{
    auto polygons = makeInput(path("poly.shp"), wkbPolygon, {{kSquare, 0, "a"}, {kOther, 0, "b"}});
    ASSERT_TRUE(polygons);
    // A file of the user's that shares the output's base name stays.
    QFile mine(qpath("cancelled.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    std::atomic<bool> cancel{false};
    BufferRequest r;
    r.input = polygons.get();
    r.distance = 1;
    for (const char* out : {"cancelled.shp", "cancelled.kvg"}) {
        r.outputPath = qpath(out);
        // The previous pass left the flag set, and a run given a set flag would be cancelled from
        // the start.
        cancel = false;
        // Cancel requested while the first feature is under way.
        const BufferOutcome o = BufferFeatures(r, [&](int p) { if (p > 0) cancel = true; }, &cancel);
        EXPECT_EQ(o.result, BufferOutcome::Cancelled) << out;
        // The pattern also catches a shapefile's companion files, such as .shx and .dbf, so only
        // the user's text file may remain.
        const QStringList left = QDir(QString::fromStdString(dir_)).entryList({"cancelled.*"}, QDir::Files);
        EXPECT_EQ(left.join(", ").toStdString(), "cancelled.txt") << out;
    }

    // Over an older output of that name, a cancelled run leaves the older set as it was, byte for byte.
    for (const char* out : {"older_set.shp", "older.kvg"}) {
        r.outputPath = qpath(out);
        ASSERT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Written) << out;
        // Drops the extension; ".shp" and ".kvg" both have 4 characters. The stem then selects the
        // complete file set of the older output.
        const QString stem = qpath(out).chopped(4);
        std::map<QString, QByteArray> before;
        for (const QString& n : QDir(QString::fromStdString(dir_)).entryList({QFileInfo(stem).fileName() + ".*"}, QDir::Files)) {
            QFile f(QDir(QString::fromStdString(dir_)).filePath(n));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            before[n] = f.readAll();
        }
        cancel = false;
        // A different distance from the older run's 1, so that any file taken over from the
        // cancelled run would differ in its bytes.
        r.distance = 2;
        const BufferOutcome o = BufferFeatures(r, [&](int p) { if (p > 0) cancel = true; }, &cancel);
        // Put back for the next pass, whose older output is again made with 1.
        r.distance = 1;
        EXPECT_EQ(o.result, BufferOutcome::Cancelled) << out;
        std::map<QString, QByteArray> after;
        for (const QString& n : QDir(QString::fromStdString(dir_)).entryList({QFileInfo(stem).fileName() + ".*"}, QDir::Files)) {
            QFile f(QDir(QString::fromStdString(dir_)).filePath(n));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            after[n] = f.readAll();
        }
        // The maps are keyed by file name, so a file that was added or has gone missing counts as
        // a difference too, not just changed bytes.
        EXPECT_TRUE(before == after) << out << ": the older output was replaced by the cancelled run's";
        EXPECT_EQ(readBack(path(out)).size(), 2u) << out;
    }

    // This folder is not created by the test, so the output cannot be opened. The message has to
    // name the file.
    r.outputPath = qpath("no_such_folder/out.shp");
    const BufferOutcome failed = BufferFeatures(r, {}, nullptr);
    EXPECT_EQ(failed.result, BufferOutcome::Failed);
    EXPECT_TRUE(failed.message.contains("out.shp")) << failed.message.toStdString();

    r.outputPath = qpath("other.txt");
    EXPECT_EQ(BufferFeatures(r, {}, nullptr).result, BufferOutcome::Failed) << "only KVG files and shapefiles";
    // The extension has to be refused without leaving an empty file behind.
    EXPECT_FALSE(QFileInfo::exists(qpath("other.txt")));
}
