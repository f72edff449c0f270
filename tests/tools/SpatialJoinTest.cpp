// The Spatial Join: the page and relation of two geometry kinds, the names of
// the added fields, the box gap, counts and statistics, the first container,
// the nearest feature and its distance, the closest points, a cross-check of
// the counts against GEOS's own predicate over every pair, the join class
// read in ranges on several threads against one reading, and the command's
// dialog joining the sample cities to the sample countries.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <algorithm>
#include <atomic>
#include <gdal_priv.h>
#include <geos_c.h>
#include <ogrsf_frmts.h>
#include <charconv>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/Fields.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/tools/OneThreadClass.h"
#include "tools/SpatialJoin.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::tools;
using namespace kv::ids;

TEST(SpatialJoin, PagesAndRelationsOfTheGeometryKinds)
{
    // page, kinds, relation of modes 0, 1, 2 (0: no such mode)
    struct Case {
        int source, join, page;
        int relations[3];
    } cases[] = {
        {1, 1, 0, {1, 2, 0}}, {1, 2, 1, {3, 2, 0}}, {1, 3, 2, {4, 2, 0}},
        {2, 1, 3, {3, 2, 0}}, {2, 2, 4, {3, 5, 0}}, {2, 3, 5, {3, 4, 2}},
        {3, 1, 6, {6, 2, 0}}, {3, 2, 7, {3, 2, 0}}, {3, 3, 8, {3, 4, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(JoinPageIndex(c.source, c.join), c.page);
        const int modes = c.relations[2] ? 3 : 2;
        EXPECT_EQ(JoinPageModes(c.page), modes) << c.page;
        for (int m = 0; m < modes; ++m)
            EXPECT_EQ(static_cast<int>(JoinRelationOf(c.page, m)), c.relations[m]) << "page " << c.page << " mode " << m;
    }
    EXPECT_FALSE(JoinPageHasStatistics(2)) << "polygons to points has no counting relation";
    EXPECT_EQ(JoinPageIndex(0, 1), -1);
    EXPECT_EQ(JoinPageIndex(1, 4), -1);
}

TEST(SpatialJoin, AddedFieldNamesStayUnique)
{
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    EXPECT_EQ(MakeUniqueJoinFieldName("FID", fields.get()), "FID") << "an empty collection keeps every name";
    for (const char* n : {"NAME", "Count", "count_1", "FID_1"})
        fields->add(kv::com::make<kv::engine::FieldDefinition>(n, kv::engine::kFieldTypeText, 10).query<IField>());
    const std::pair<const char*, const char*> cases[] = {
        {"Count", "Count_2"},    // Count and Count_1 (any case) are taken
        {"FID", "FID_2"},        // FID itself is never kept once there is a field; FID_1 is taken
        {"name", "name_1"},      // compared without regard to case
        {"Distance", "Distance"},
        {"Min_POP", "Min_POP"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MakeUniqueJoinFieldName(in, fields.get()).toStdString(), out) << in;
}

TEST(SpatialJoin, BoxGapDistance)
{
    struct Case {
        WKSEnvelope a, b;
        double gap;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, 0},    // overlapping
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0},   // touching
        {{0, 0, 10, 10}, {13, 0, 20, 10}, 3},   // apart in x
        {{0, 0, 10, 10}, {0, -6, 10, -2}, 2},   // apart in y
        {{0, 0, 1, 1}, {4, 5, 6, 6}, 5},        // a 3-4-5 corner gap
        {{2, 2, 2, 2}, {5, 6, 5, 6}, 5},        // two points
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EnvelopeGapDistance(c.a, c.b), c.gap);
        EXPECT_DOUBLE_EQ(EnvelopeGapDistance(c.b, c.a), c.gap);
    }
}

namespace {

struct JoinRow {
    const char* wkt;
    double v;
    const char* name;
};

// A shapefile written by GDAL with a numeric "V" and a text "NAME".
ComPtr<IFeatureClass> joinLayerOf(const std::string& path, OGRwkbGeometryType type, const std::vector<JoinRow>& rows)
{
    kv::engine::ensureGdal();
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("l", nullptr, type, nullptr);
    OGRFieldDefn v("V", OFTReal);
    layer->CreateField(&v);
    OGRFieldDefn n("NAME", OFTString);
    layer->CreateField(&n);
    for (const JoinRow& row : rows) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(row.wkt, nullptr, &g);
        f.SetGeometryDirectly(g);
        f.SetField("V", row.v);
        f.SetField("NAME", row.name);
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    ds.reset();
    return kv::engine::openFeatureClass(path);
}

using JoinValues = std::vector<std::map<std::string, kv::engine::FieldValue>>;
JoinValues readJoined(const QString& path)
{
    JoinValues rows;
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return rows;
    ComPtr<IFields> fields = fc->fields();
    auto cursor = fc->search(nullptr);
    while (auto f = cursor->next()) {
        std::map<std::string, kv::engine::FieldValue> row;
        for (int32_t i = 0; i < fields->count(); ++i) row[fields->field(i)->name()] = f->value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

double joinNum(const kv::engine::FieldValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v)) return double(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nan("");
}
std::string joinText(const kv::engine::FieldValue& v)
{
    // An empty text counts as none: a format may keep no nulls.
    const auto* t = std::get_if<std::string>(&v);
    return t && !t->empty() ? *t : std::string("<none>");
}

// Whether each area, as GEOS's MakeValid repairs it, holds each point (area
// by area); invalid (when given) receives how many areas were invalid.
std::vector<std::vector<bool>> containedAsRepaired(const std::vector<std::string>& areas,
                                                   const std::vector<std::string>& points, int* invalid)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<GEOSGeometry*> pts;
    for (const std::string& p : points) pts.push_back(GEOSWKTReader_read_r(h, reader, p.c_str()));
    std::vector<std::vector<bool>> inside;
    if (invalid) *invalid = 0;
    for (const std::string& a : areas) {
        GEOSGeometry* g = GEOSWKTReader_read_r(h, reader, a.c_str());
        if (invalid) *invalid += GEOSisValid_r(h, g) == 0;
        GEOSGeometry* valid = GEOSMakeValid_r(h, g);
        std::vector<bool> in;
        for (GEOSGeometry* p : pts) in.push_back(GEOSContains_r(h, valid, p) == 1);
        inside.push_back(std::move(in));
        GEOSGeom_destroy_r(h, valid);
        GEOSGeom_destroy_r(h, g);
    }
    for (GEOSGeometry* p : pts) GEOSGeom_destroy_r(h, p);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return inside;
}

class JoinRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = QString::fromStdString(kv::test::scratchDir()) + "/join_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(dir_).removeRecursively();
        QDir().mkpath(dir_);
        squares_ = joinLayerOf(path("squares.shp"), wkbPolygon,
                           {{"POLYGON ((0 0,10 0,10 10,0 10,0 0))", 1, "west"},
                            {"POLYGON ((5 0,20 0,20 10,5 10,5 0))", 2, "east"},
                            {"POLYGON ((100 100,110 100,110 110,100 110,100 100))", 3, "far"}});
        points_ = joinLayerOf(path("points.shp"), wkbPoint,
                          {{"POINT (2 2)", 4, "a"}, {"POINT (7 5)", 6, "b"}, {"POINT (15 5)", 11, "c"},
                           {"POINT (50 5)", 100, "d"}});
    }
    std::string path(const char* name) const { return (dir_ + "/" + name).toStdString(); }
    QString out(const char* name) const { return dir_ + "/" + name; }
    SpatialJoinOutcome run(IFeatureClass* source, IFeatureClass* join, JoinRelation relation, const char* output,
                           uint32_t statistics = 0, int threads = 0)
    {
        SpatialJoinRequest r;
        r.source = source;
        r.join = join;
        r.outputPath = out(output);
        r.relation = relation;
        r.statistics = statistics;
        r.threads = threads;
        return RunSpatialJoin(r, {}, nullptr);
    }
    QString dir_;
    ComPtr<IFeatureClass> squares_, points_;
};

}  // namespace

TEST_F(JoinRun, CountsAndStatisticsOfThePointsInside)
{
    const uint32_t all = kJoinMinimum | kJoinMaximum | kJoinAverage | kJoinSum | kJoinStdDev | kJoinVariance;
    ASSERT_EQ(run(squares_.get(), points_.get(), JoinRelation::Contains, "count.kvg", all).result,
              SpatialJoinOutcome::Written);
    const JoinValues rows = readJoined(out("count.kvg"));
    ASSERT_EQ(rows.size(), 3u);
    // west holds a (4) and b (6); east holds b (6) and c (11); far holds none.
    struct Expect {
        double count, min, max, ave, sum, var;
    } expect[] = {{2, 4, 6, 5, 10, 1}, {2, 6, 11, 8.5, 17, 6.25}};
    for (size_t i = 0; i < 2; ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(joinNum(row.at("Count")), expect[i].count) << i;
        EXPECT_DOUBLE_EQ(joinNum(row.at("Min_V")), expect[i].min) << i;
        EXPECT_DOUBLE_EQ(joinNum(row.at("Max_V")), expect[i].max) << i;
        EXPECT_DOUBLE_EQ(joinNum(row.at("Ave_V")), expect[i].ave) << i;
        EXPECT_DOUBLE_EQ(joinNum(row.at("Sum_V")), expect[i].sum) << i;
        EXPECT_DOUBLE_EQ(joinNum(row.at("Var_V")), expect[i].var) << i;
        EXPECT_DOUBLE_EQ(joinNum(row.at("SD_V")), std::sqrt(expect[i].var)) << i;
    }
    EXPECT_EQ(joinText(rows[0].at("NAME")), "west") << "the source's own attributes stay";
    EXPECT_EQ(joinNum(rows[2].at("Count")), 0);
    EXPECT_TRUE(std::isnan(joinNum(rows[2].at("Min_V")))) << "no statistics without a match";
}

TEST_F(JoinRun, FirstContainerAndNearestWithTheirDistance)
{
    // The points get the first square (in layer order) that holds them; the "FID" names it.
    ASSERT_EQ(run(points_.get(), squares_.get(), JoinRelation::Inside, "inside.kvg").result, SpatialJoinOutcome::Written);
    JoinValues rows = readJoined(out("inside.kvg"));
    ASSERT_EQ(rows.size(), 4u);
    // Both layers have NAME and V: the join's get names of their own.
    const char* expectInside[] = {"west", "west", "east", "<none>"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(joinText(rows[i].at("NAME_1")), expectInside[i]) << i;
    EXPECT_EQ(joinNum(rows[1].at("FID_1")), joinNum(rows[0].at("FID_1")));
    EXPECT_NE(joinNum(rows[2].at("FID_1")), joinNum(rows[0].at("FID_1")));
    EXPECT_EQ(joinText(rows[1].at("NAME")), "b");

    ASSERT_EQ(run(points_.get(), squares_.get(), JoinRelation::Nearest, "nearest.shp").result, SpatialJoinOutcome::Written);
    rows = readJoined(out("nearest.shp"));
    ASSERT_EQ(rows.size(), 4u);
    const std::pair<const char*, double> expectNearest[] = {{"west", 0}, {"west", 0}, {"east", 0}, {"east", 30}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(joinText(rows[i].at("NAME_1")), expectNearest[i].first) << i;
        EXPECT_DOUBLE_EQ(joinNum(rows[i].at("Distance")), expectNearest[i].second) << i;
    }
}

TEST_F(JoinRun, ClosestPointsAreCountedOnceEach)
{
    auto sites = joinLayerOf(path("sites.shp"), wkbPoint, {{"POINT (0 0)", 1, "s0"}, {"POINT (10 0)", 2, "s1"}});
    auto visits = joinLayerOf(path("visits.shp"), wkbPoint,
                          {{"POINT (1 0)", 3, "v"}, {"POINT (4 0)", 5, "v"}, {"POINT (9 1)", 7, "v"},
                           {"POINT (5 0)", 9, "tie: the first site"}});
    ASSERT_EQ(run(sites.get(), visits.get(), JoinRelation::Closest, "closest.kvg", kJoinSum).result,
              SpatialJoinOutcome::Written);
    const JoinValues rows = readJoined(out("closest.kvg"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(joinNum(rows[0].at("Count")), 3);
    EXPECT_EQ(joinNum(rows[0].at("Sum_V")), 3 + 5 + 9);
    EXPECT_EQ(joinNum(rows[1].at("Count")), 1);
    EXPECT_EQ(joinNum(rows[1].at("Sum_V")), 7);
}

// Counts of many scattered points in overlapping blobs against GEOS's own
// predicate over every pair, and the threads' result against one thread's.
TEST_F(JoinRun, CountsAgreeWithGeosOverEveryPair)
{
    // Coordinates written the C way whatever the locale (std::to_string follows it).
    auto n = [](double v) {
        char buf[32];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(0, 100);
    std::vector<std::string> blobs, points;
    std::vector<JoinRow> blobRows, pointRows;
    for (int i = 0; i < 40; ++i) {
        const double cx = at(rng), cy = at(rng), r = 3 + at(rng) / 10;
        std::string wkt = "POLYGON ((";
        for (int k = 0; k <= 24; ++k) {
            const double a = 6.283185307179586 * (k % 24) / 24, d = r * (0.7 + 0.3 * std::sin(3 * a + i));
            wkt += n(cx + d * std::cos(a)) + " " + n(cy + d * std::sin(a)) + (k < 24 ? "," : "))");
        }
        blobs.push_back(wkt);
    }
    for (int i = 0; i < 3000; ++i)
        points.push_back("POINT (" + n(at(rng)) + " " + n(at(rng)) + ")");
    for (const auto& w : blobs) blobRows.push_back({w.c_str(), 0, "blob"});
    for (size_t i = 0; i < points.size(); ++i) pointRows.push_back({points[i].c_str(), double(i % 7), "p"});
    auto blobLayer = joinLayerOf(path("blobs.shp"), wkbPolygon, blobRows);
    auto pointLayer = joinLayerOf(path("many.shp"), wkbPoint, pointRows);

    // GEOS over every pair, from the same coordinates as written.
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    std::vector<GEOSGeometry*> pg;
    for (const auto& w : points) pg.push_back(GEOSWKTReader_read_r(h, reader, w.c_str()));
    std::vector<double> expected;
    for (const auto& w : blobs) {
        GEOSGeometry* b = GEOSWKTReader_read_r(h, reader, w.c_str());
        int n = 0;
        for (GEOSGeometry* p : pg) n += GEOSContains_r(h, b, p) == 1;
        expected.push_back(n);
        GEOSGeom_destroy_r(h, b);
    }
    for (GEOSGeometry* p : pg) GEOSGeom_destroy_r(h, p);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);

    ASSERT_EQ(run(blobLayer.get(), pointLayer.get(), JoinRelation::Contains, "counted_all.kvg", kJoinSum).result,
              SpatialJoinOutcome::Written);
    ASSERT_EQ(run(blobLayer.get(), pointLayer.get(), JoinRelation::Contains, "counted_one.kvg", kJoinSum, 1).result,
              SpatialJoinOutcome::Written);
    const JoinValues many = readJoined(out("counted_all.kvg")), one = readJoined(out("counted_one.kvg"));
    ASSERT_EQ(many.size(), blobs.size());
    ASSERT_EQ(one.size(), blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i) {
        EXPECT_EQ(joinNum(many[i].at("Count")), expected[i]) << "blob " << i;
        EXPECT_EQ(joinNum(one[i].at("Count")), expected[i]) << "blob " << i;
        if (expected[i] > 0) EXPECT_EQ(joinNum(many[i].at("Sum_V")), joinNum(one[i].at("Sum_V"))) << "blob " << i;
    }
}

// A bow tie and a ring touching itself are compared as GEOS's MakeValid
// repairs them, whichever side holds them, and the repairs are counted; the
// counts and containers equal GEOS's own over every pair of repaired shapes.
TEST_F(JoinRun, InvalidShapesAreRepairedAndCounted)
{
    const char* areas[] = {"POLYGON ((0 0,10 10,10 0,0 10,0 0))",                  // bow tie
                           "POLYGON ((20 0,30 0,25 5,30 10,20 10,25 5,20 0))",     // touches itself at 25 5
                           "POLYGON ((40 0,50 0,50 10,40 10,40 0))"};              // valid
    const char* spots[] = {"POINT (2 5)",  "POINT (8 5)",  "POINT (5 2)", "POINT (25 2)",
                           "POINT (25 8)", "POINT (22 5)", "POINT (45 5)"};
    std::vector<JoinRow> areaRows, spotRows;
    for (const char* a : areas) areaRows.push_back({a, 1, "area"});
    for (size_t i = 0; i < std::size(spots); ++i) spotRows.push_back({spots[i], double(i + 1), "spot"});
    auto areaLayer = joinLayerOf(path("invalid.shp"), wkbPolygon, areaRows);
    auto spotLayer = joinLayerOf(path("spots.shp"), wkbPoint, spotRows);

    // GEOS's answer: each area made valid, each spot tested.
    const std::vector<std::string> areaTexts(std::begin(areas), std::end(areas));
    const std::vector<std::string> spotTexts(std::begin(spots), std::end(spots));
    int invalid = 0;
    const auto inside = containedAsRepaired(areaTexts, spotTexts, &invalid);
    std::vector<double> counts;
    std::vector<int> container(std::size(spots), -1);
    for (size_t a = 0; a < std::size(areas); ++a) {
        counts.push_back(double(std::count(inside[a].begin(), inside[a].end(), true)));
        for (size_t p = 0; p < std::size(spots); ++p)
            if (inside[a][p] && container[p] < 0) container[p] = int(a);
    }
    ASSERT_EQ(invalid, 2);
    ASSERT_EQ(counts, (std::vector<double>{2, 2, 1}));

    // The areas held, the spots streaming past them.
    SpatialJoinOutcome outcome = run(areaLayer.get(), spotLayer.get(), JoinRelation::Contains, "counted.kvg", kJoinSum);
    ASSERT_EQ(outcome.result, SpatialJoinOutcome::Written) << outcome.message.toStdString();
    EXPECT_EQ(outcome.repaired, 2);
    JoinValues rows = readJoined(out("counted.kvg"));
    ASSERT_EQ(rows.size(), 3u) << "no area is lost";
    for (size_t a = 0; a < 3; ++a) EXPECT_EQ(joinNum(rows[a].at("Count")), counts[a]) << a;
    EXPECT_EQ(joinNum(rows[0].at("Sum_V")), 1 + 2);

    // The areas as the join side, held: each spot's first container.
    outcome = run(spotLayer.get(), areaLayer.get(), JoinRelation::Inside, "inside.kvg");
    ASSERT_EQ(outcome.result, SpatialJoinOutcome::Written) << outcome.message.toStdString();
    EXPECT_EQ(outcome.repaired, 2);
    rows = readJoined(out("inside.kvg"));
    ASSERT_EQ(rows.size(), std::size(spots));
    for (size_t p = 0; p < rows.size(); ++p)
        EXPECT_EQ(joinText(rows[p].at("NAME_1")), container[p] >= 0 ? "area" : "<none>") << spots[p];
}

// The relations are tested on the repaired shape, not the shape as stored:
// a square with a spike (invalid, the spike a line that the repair drops)
// meets a point on the spike as stored, and not once repaired. Each way
// through the join is taken: the areas held while the points stream past
// (more points than areas), the areas as the streamed side (more areas), and
// the areas as the held join side of points.
TEST_F(JoinRun, RelationsAreTestedOnTheRepairedShape)
{
    const char* spiked = "POLYGON ((0 0,10 0,10 5,20 5,10 5,10 10,0 10,0 0))";
    const char* far = "POLYGON ((100 100,110 100,110 110,100 110,100 100))";
    const char* farther = "POLYGON ((200 200,210 200,210 210,200 210,200 200))";
    // On the spike, inside the square, nowhere.
    const char* spots[] = {"POINT (15 5)", "POINT (5 5)", "POINT (50 50)"};
    {
        // GEOS's own answer for the spike as stored and as repaired: they differ.
        GEOSContextHandle_t h = GEOS_init_r();
        GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
        GEOSGeometry* area = GEOSWKTReader_read_r(h, reader, spiked);
        GEOSGeometry* valid = GEOSMakeValid_r(h, area);
        GEOSGeometry* spot = GEOSWKTReader_read_r(h, reader, spots[0]);
        EXPECT_EQ(GEOSisValid_r(h, area), 0);
        EXPECT_EQ(GEOSIntersects_r(h, area, spot), 1) << "as stored";
        // The repair keeps the square and the spike as a line beside it: the
        // join keeps the area only.
        ASSERT_EQ(GEOSGeomTypeId_r(h, valid), GEOS_GEOMETRYCOLLECTION);
        ASSERT_EQ(GEOSGeomTypeId_r(h, GEOSGetGeometryN_r(h, valid, 0)), GEOS_POLYGON);
        EXPECT_EQ(GEOSIntersects_r(h, GEOSGetGeometryN_r(h, valid, 0), spot), 0) << "repaired";
        for (GEOSGeometry* g : {area, valid, spot}) GEOSGeom_destroy_r(h, g);
        GEOSWKTReader_destroy_r(h, reader);
        GEOS_finish_r(h);
    }
    struct Case {
        const char* what;
        std::vector<const char*> areas, points;
        bool areasAreSource;
        std::vector<double> counts;  // of the source's features, in order
    } cases[] = {
        {"areas held, points streamed", {spiked}, {spots[0], spots[1], spots[2]}, true, {1}},
        {"areas streamed, points held", {spiked, far, farther}, {spots[0], spots[1]}, true, {1, 0, 0}},
        {"points streamed, areas held", {spiked}, {spots[0], spots[1]}, false, {0, 1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        std::vector<JoinRow> areaRows, spotRows;
        for (const char* a : c.areas) areaRows.push_back({a, 1, "area"});
        for (const char* p : c.points) spotRows.push_back({p, 1, "spot"});
        const std::string areaPath = path(("areas" + std::to_string(n) + ".shp").c_str());
        const std::string spotPath = path(("spots" + std::to_string(n) + ".shp").c_str());
        auto areaLayer = joinLayerOf(areaPath, wkbPolygon, areaRows);
        auto spotLayer = joinLayerOf(spotPath, wkbPoint, spotRows);
        for (const int threads : {1, 3}) {
            const std::string output = "repaired" + std::to_string(n) + "_" + std::to_string(threads) + ".kvg";
            const SpatialJoinOutcome outcome =
                c.areasAreSource ? run(areaLayer.get(), spotLayer.get(), JoinRelation::Intersect, output.c_str(), 0, threads)
                                 : run(spotLayer.get(), areaLayer.get(), JoinRelation::Intersect, output.c_str(), 0, threads);
            ASSERT_EQ(outcome.result, SpatialJoinOutcome::Written) << c.what << ": " << outcome.message.toStdString();
            EXPECT_EQ(outcome.repaired, 1) << c.what;
            const JoinValues rows = readJoined(out(output.c_str()));
            ASSERT_EQ(rows.size(), c.counts.size()) << c.what;
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(joinNum(rows[i].at("Count")), c.counts[i]) << c.what << ", feature " << i << ", threads " << threads;
        }
    }
}

// A join class read in ranges on several threads gives what one thread
// reading it in order gives: the same counts, the same statistics to the last
// bit (the matches are added in the class's order), the same repairs. The
// points lie on outer edges and corners, on an edge two squares share, in a
// hole, on a hole's edge, on an island inside the hole, and in a bow tie; some
// records are set aside as deleted (the file not packed), among them the
// first and those at the ends of ranges.
TEST_F(JoinRun, RangesOnSeveralThreadsGiveTheCountsOfOneReading)
{
    const char* areas[] = {"POLYGON ((0 0,10 0,10 10,0 10,0 0),(3 3,7 3,7 7,3 7,3 3))",  // a square with a hole
                           "POLYGON ((4 4,6 4,6 6,4 6,4 4))",                            // an island in the hole
                           "POLYGON ((10 0,20 0,20 10,10 10,10 0))",                     // shares the edge x = 10
                           "POLYGON ((30 0,40 10,40 0,30 10,30 0))"};                    // bow tie, repaired
    const char* spots[] = {"POINT (0 5)",   "POINT (5 0)",  "POINT (0 0)",   "POINT (10 5)", "POINT (10 0)",
                           "POINT (5 5)",   "POINT (3.5 3.5)", "POINT (3 5)", "POINT (4 5)", "POINT (1 1)",
                           "POINT (8 8)",   "POINT (15 5)", "POINT (32 5)",  "POINT (38 5)", "POINT (35 5)",
                           "POINT (50 50)", "POINT (9.999999 9.999999)"};
    std::vector<JoinRow> areaRows, spotRows;
    for (const char* a : areas) areaRows.push_back({a, 0, "area"});
    std::vector<std::string> kept;  // the spots' text of the records not deleted
    // Values whose sums depend on the order they are added in.
    std::vector<double> values;
    for (int copy = 0; copy < 4; ++copy)
        for (const char* spot : spots) {
            values.push_back(1.0 / (3.0 + double(values.size())) + (copy == 2 ? 1e15 : 0.0));
            spotRows.push_back({spot, values.back(), "spot"});
        }
    auto areaLayer = joinLayerOf(path("areas.shp"), wkbPolygon, areaRows);
    const std::string spotPath = path("spots.shp");
    joinLayerOf(spotPath, wkbPoint, spotRows);
    const std::vector<GIntBig> deleted = {0, 7, 8, 15, 23, 40, 67};
    {
        const char* const options[] = {"AUTO_REPACK=NO", nullptr};
        GDALDatasetUniquePtr ds(GDALDataset::Open(spotPath.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options));
        ASSERT_TRUE(ds);
        for (GIntBig id : deleted) ASSERT_EQ(ds->GetLayer(0)->DeleteFeature(id), OGRERR_NONE) << id;
    }
    auto spotLayer = kv::engine::openFeatureClass(spotPath);
    ASSERT_TRUE(spotLayer);

    // GEOS's counts: each area made valid, each spot kept tested.
    std::vector<std::string> areaTexts(std::begin(areas), std::end(areas)), keptSpots;
    for (size_t i = 0; i < spotRows.size(); ++i)
        if (std::find(deleted.begin(), deleted.end(), GIntBig(i)) == deleted.end()) keptSpots.push_back(spotRows[i].wkt);
    std::vector<double> counts;
    for (const std::vector<bool>& in : containedAsRepaired(areaTexts, keptSpots, nullptr))
        counts.push_back(double(std::count(in.begin(), in.end(), true)));
    ASSERT_GT(counts[0], 0);
    ASSERT_GT(counts[1], 0);

    const uint32_t all = kJoinMinimum | kJoinMaximum | kJoinAverage | kJoinSum | kJoinStdDev | kJoinVariance;
    auto runWith = [&](const char* output, int threads, size_t range, std::vector<int>* shown) {
        SpatialJoinRequest r;
        r.source = areaLayer.get();
        r.join = spotLayer.get();
        r.outputPath = out(output);
        r.relation = JoinRelation::Contains;
        r.statistics = all;
        r.threads = threads;
        r.rangeFeatures = range;
        return RunSpatialJoin(r, [shown](int p) { if (shown) shown->push_back(p); }, nullptr);
    };
    const SpatialJoinOutcome one = runWith("one.kvg", 1, 0, nullptr);
    ASSERT_EQ(one.result, SpatialJoinOutcome::Written) << one.message.toStdString();
    const JoinValues ordered = readJoined(out("one.kvg"));
    ASSERT_EQ(ordered.size(), std::size(areas));
    // Ranges of 1, 4 and 9 positions: range ends on deleted records and beside them.
    for (const size_t range : {size_t(1), size_t(4), size_t(9)}) {
        std::vector<int> shown;
        const std::string name = "ranges_" + std::to_string(range) + ".kvg";
        const SpatialJoinOutcome ranged = runWith(name.c_str(), 4, range, &shown);
        ASSERT_EQ(ranged.result, SpatialJoinOutcome::Written) << ranged.message.toStdString();
        EXPECT_EQ(ranged.repaired, one.repaired) << range;
        EXPECT_EQ(ranged.repaired, 1) << "the bow tie";
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "progress never moves back";
        EXPECT_EQ(shown.empty() ? -1 : shown.back(), 100);
        const JoinValues rows = readJoined(out(name.c_str()));
        ASSERT_EQ(rows.size(), ordered.size()) << range;
        for (size_t a = 0; a < rows.size(); ++a) {
            EXPECT_EQ(joinNum(rows[a].at("Count")), counts[a]) << "area " << a << ", ranges of " << range;
            for (const char* field : {"Count", "Min_V", "Max_V", "Ave_V", "Sum_V", "SD_V", "Var_V"}) {
                const double got = joinNum(rows[a].at(field)), want = joinNum(ordered[a].at(field));
                if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << field << " of area " << a;
                else
                    EXPECT_EQ(got, want) << field << " of area " << a << ", ranges of " << range;
            }
        }
    }

    // A cancel while the ranges are read: nothing is written.
    std::atomic<bool> stop{false};
    SpatialJoinRequest r;
    r.source = areaLayer.get();
    r.join = spotLayer.get();
    r.outputPath = out("cancelled.kvg");
    r.relation = JoinRelation::Contains;
    r.threads = 4;
    r.rangeFeatures = 4;
    // The calling thread takes the ranges in order and tells the progress as
    // it takes each: once the cancel is set there, nothing more is taken (the
    // ranges ready meanwhile and those it would read itself are left).
    std::vector<int> afterCancel;
    const auto cancelInRanges = [&stop, &afterCancel](int p) {
        if (stop) afterCancel.push_back(p);
        if (p > 5) stop = true;  // the ranges' share of the progress starts past 5
    };
    EXPECT_EQ(RunSpatialJoin(r, cancelInRanges, &stop).result, SpatialJoinOutcome::Cancelled);
    EXPECT_TRUE(stop) << "cancelled while the ranges were read";
    EXPECT_TRUE(afterCancel.empty()) << "ranges taken after the cancel, the first at " << afterCancel.front() << " %";
    EXPECT_FALSE(QFile::exists(out("cancelled.kvg")));
}

// Statistics ticked on a join layer whose fields all hold text give no run
// and a message naming the statistic and the fields; without statistics the
// count goes ahead.
TEST_F(JoinRun, StatisticsOfTextFieldsAreRefusedNamingThem)
{
    kv::engine::ensureGdal();
    const std::string csvLike = path("texts.shp");
    {
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        std::unique_ptr<GDALDataset> ds(driver->Create(csvLike.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("t", nullptr, wkbPoint, nullptr);
        OGRFieldDefn pop("POP", OFTString);
        layer->CreateField(&pop);
        OGRFeature f(layer->GetLayerDefn());
        OGRPoint pt(2, 2);
        f.SetGeometry(&pt);
        f.SetField("POP", "1200");
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    auto texts = kv::engine::openFeatureClass(csvLike);
    const SpatialJoinOutcome refused = run(squares_.get(), texts.get(), JoinRelation::Contains, "refused.kvg", kJoinSum);
    EXPECT_EQ(refused.result, SpatialJoinOutcome::Failed);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("Sum"))) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("\"POP\""))) << refused.message.toStdString();
    EXPECT_FALSE(QFile::exists(out("refused.kvg"))) << "nothing written";
    const SpatialJoinOutcome counted = run(squares_.get(), texts.get(), JoinRelation::Contains, "counted.kvg");
    ASSERT_EQ(counted.result, SpatialJoinOutcome::Written) << counted.message.toStdString();
    EXPECT_EQ(joinNum(readJoined(out("counted.kvg"))[0].at("Count")), 1);
}

TEST_F(AppTest, SpatialJoinCommandJoinsCitiesToCountriesAndAddsTheResult)
{
    const QString outPath = kv::test::scratchFile("world_cities_join.kvg");
    QFile::remove(outPath);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    kv::framework::CommandRouter* router = frame->router();
    auto enabled = [router] {
        QAction* a = router->action(ID_TOOLS_SPATIAL_JOIN);
        router->updateAction(a);
        return a->isEnabled();
    };
    addSampleLayer(frame, "world.shp");
    EXPECT_FALSE(enabled()) << "one feature layer is not enough";
    addSampleLayer(frame, "naturalearth_cities.shp");
    ASSERT_TRUE(enabled());

    bool countPage = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* source = kv::framework::findControlAs<QComboBox>(&d, 1013);
        auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1234);
        if (!source || !path) return kv::framework::IDCANCEL;
        source->setCurrentIndex(source->findText("world"));
        auto* count = kv::framework::findControlAs<QRadioButton>(&d, 2333);
        countPage = count && count->isVisibleTo(&d) && count->isChecked();
        EXPECT_TRUE(path->text().endsWith("_Join.kvg")) << path->text().toStdString();
        path->setText(outPath);
        return kv::framework::IDOK;
    });
    UiSeam::clearLog();
    const int before = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count();
    router->execute(ID_TOOLS_SPATIAL_JOIN);
    UiSeam::setDialogResponder({});
    EXPECT_TRUE(countPage) << "points joined to polygons: the counting page";
    EXPECT_TRUE(UiSeam::messages().empty()) << "the result is added without a question";
    EXPECT_EQ(kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count(), before + 1);

    // Every country's count as GEOS counts the cities it contains.
    const JoinValues rows = readJoined(outPath);
    auto countries = kv::engine::openFeatureClass(kv::test::samplePath("world.shp"));
    auto cities = kv::engine::openFeatureClass(kv::test::samplePath("naturalearth_cities.shp"));
    ASSERT_TRUE(countries && cities);
    ASSERT_EQ(rows.size(), size_t(countries->featureCount(nullptr)));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    std::vector<GEOSGeometry*> points;
    for (auto c = cities->search(nullptr); auto f = c->next();) {
        const auto wkb = f->shapeWkb();
        points.push_back(GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size()));
    }
    size_t i = 0, total = 0;
    for (auto c = countries->search(nullptr); auto f = c->next(); ++i) {
        const auto wkb = f->shapeWkb();
        GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size());
        int n = 0;
        for (GEOSGeometry* p : points) n += GEOSContains_r(h, g, p) == 1;
        GEOSGeom_destroy_r(h, g);
        EXPECT_EQ(joinNum(rows[i].at("Count")), n) << "country " << i;
        total += size_t(n);
    }
    EXPECT_GT(total, 100u);
    for (GEOSGeometry* p : points) GEOSGeom_destroy_r(h, p);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    app.ExitInstance();
}

// The statistics fields of the added layer show their names in full
// ("Min_" as "Minimum_"), "Sum_" staying as it is. The two layers share
// their name but not their data: no conflict.
TEST_F(AppTest, SpatialJoinNamesItsStatisticsInFullOnTheAddedLayer)
{
    const QString outPath = kv::test::scratchFile("world_world_join.kvg");
    QFile::remove(outPath);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    // Two sources of the countries: polygons joined to polygons.
    addSampleLayer(frame, "world.shp");
    addSampleLayer(frame, "world.gpkg");
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1234);
        if (!path) return kv::framework::IDCANCEL;
        for (int box : {2309, 2313}) {
            auto* check = kv::framework::findControlAs<QCheckBox>(kv::framework::findControl(&d, 2358), box);
            EXPECT_TRUE(check && check->isEnabled()) << box;
            if (check) check->setChecked(true);
        }
        path->setText(outPath);
        return kv::framework::IDOK;
    });
    UiSeam::clearLog();
    frame->router()->execute(ID_TOOLS_SPATIAL_JOIN);
    UiSeam::setDialogResponder({});
    ComPtr<ILayerGroup> group = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap());
    ComPtr<IFieldInfos> infos;
    for (int32_t i = 0; i < group->count(); ++i)
        if (group->layer(i)->name() == "world_world_join") infos = group->layer(i).query<IFieldInfos>();
    EXPECT_TRUE(UiSeam::messages().empty()) << "two layers of one name over different data are no conflict";
    ASSERT_TRUE(infos) << "the joined file is added";
    ComPtr<IFieldInfo> minimum = infos->entryByName("Min_pop"), sum = infos->entryByName("Sum_pop");
    ASSERT_TRUE(minimum && sum);
    EXPECT_EQ(minimum->alias(), "Minimum_pop");
    EXPECT_EQ(sum->alias(), "Sum_pop");
    // The attribute file cuts names to 10 characters; the full name is shown.
    ComPtr<IFieldInfo> cut = infos->entryByName("Min_lifeEx");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->alias(), "Minimum_lifeExp") << "every numeric field's statistics";
    app.ExitInstance();
}

// Load reads join data from files into the join list only: the map keeps
// its layers, and the join runs with the loaded data.
TEST_F(AppTest, SpatialJoinLoadsJoinDataFromFiles)
{
    const QString outPath = kv::test::scratchFile("world_loaded_join.kvg");
    QFile::remove(outPath);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    addSampleLayer(frame, "nc.shp");
    auto group = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap());
    const int before = group->count();

    QString chosenJoin;
    bool countPage = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* source = kv::framework::findControlAs<QComboBox>(&d, 1013);
        auto* join = kv::framework::findControlAs<QComboBox>(&d, 1012);
        auto* load = kv::framework::findControlAs<QPushButton>(&d, 1075);
        auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1234);
        if (!source || !join || !load || !path) return kv::framework::IDCANCEL;
        source->setCurrentIndex(source->findText("world"));
        UiSeam::setFileResponder([](const kv::framework::FileDialogRequest&) {
            return kv::framework::FileDialogResult{
                true, {QString::fromStdString(kv::test::samplePath("naturalearth_cities.shp"))}, 1};
        });
        load->click();
        UiSeam::setFileResponder({});
        chosenJoin = join->currentText();
        auto* count = kv::framework::findControlAs<QRadioButton>(&d, 2333);
        countPage = count && count->isVisibleTo(&d) && count->isChecked();
        path->setText(outPath);
        return kv::framework::IDOK;
    });
    frame->router()->execute(ID_TOOLS_SPATIAL_JOIN);
    UiSeam::setDialogResponder({});
    EXPECT_EQ(chosenJoin, QStringLiteral("naturalearth_cities")) << "the loaded data is chosen";
    EXPECT_TRUE(countPage) << "points joined to polygons: the counting page";
    EXPECT_EQ(group->count(), before + 1) << "only the result joins the map";
    const JoinValues rows = readJoined(outPath);
    ASSERT_FALSE(rows.empty());
    int64_t total = 0;
    for (const auto& row : rows) total += int64_t(joinNum(row.at("Count")));
    EXPECT_GT(total, 100) << "the cities were counted";
    app.ExitInstance();
}

// Data that can be read on one thread only (an edit session's) is joined on
// the interface thread: the dialog still shows the progress and hears its
// Cancel meanwhile, and a cancelled run adds nothing.
TEST_F(AppTest, SpatialJoinOnOneThreadDataAnswersCancelUnderWay)
{
    const QString points = kv::test::scratchFile("many_points_for_join.shp");
    {
        kv::engine::ensureGdal();
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        std::unique_ptr<GDALDataset> ds(driver->Create(points.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
        ASSERT_TRUE(ds);
        OGRSpatialReference sr;
        sr.importFromEPSG(4326);
        sr.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        OGRLayer* layer = ds->CreateLayer("many_points_for_join", &sr, wkbPoint, nullptr);
        OGRFieldDefn id("ID", OFTInteger);
        layer->CreateField(&id);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> lon(-170, 170), lat(-60, 70);
        for (int i = 0; i < 40000; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            OGRPoint p(lon(random), lat(random));
            f.SetGeometry(&p);
            f.SetField("ID", i);
            ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
    }
    const QString outPath = kv::test::scratchFile("one_thread_join.kvg");
    QFile::remove(outPath);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    UiSeam::setFileResponder([points](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {points}, 1};
    });
    frame->router()->execute(ID_FILE_ADD_LAYER);
    UiSeam::setFileResponder({});
    auto group = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap());
    ASSERT_EQ(group->count(), 2);
    ComPtr<IFeatureLayer> pointLayer;
    for (int i = 0; i < group->count(); ++i)
        if (auto l = kv::com::query<IFeatureLayer>(group->layer(i)); l && l->featureClass()->geometryKind() == kGeometryPoint)
            pointLayer = l;
    ASSERT_TRUE(pointLayer);
    ComPtr<IFeatureClass> real = pointLayer->featureClass();
    // 40,000 points read at least 0.4 s: the join outlasts the dialog's 50 ms
    // between servings on the fastest machine.
    auto oneThread = kv::com::make<kv::test::OneThreadClass>(real.get(), 100);
    pointLayer->setFeatureClass(oneThread.get());

    int seenUnderWay = -1;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* source = kv::framework::findControlAs<QComboBox>(&d, 1013);
        auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1234);
        if (!source || !path) return kv::framework::IDCANCEL;
        source->setCurrentIndex(source->findText("world"));
        path->setText(outPath);
        // The user presses Cancel once the bar shows the run under way.
        auto* watch = new QTimer(&d);
        QObject::connect(watch, &QTimer::timeout, &d, [&d, &seenUnderWay, watch] {
            auto* bar = d.findChild<QProgressBar*>();
            if (!bar || bar->value() <= 0 || bar->value() >= 100) return;
            seenUnderWay = bar->value();
            watch->stop();
            d.reject();
        });
        watch->start(5);
        return kv::framework::IDOK;
    });
    frame->router()->execute(ID_TOOLS_SPATIAL_JOIN);
    UiSeam::setDialogResponder({});

    EXPECT_GT(seenUnderWay, 0) << "the dialog was not served while the run went on";
    EXPECT_EQ(oneThread->readers(), std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(group->count(), 2) << "a cancelled run adds no layer";
    EXPECT_FALSE(QFile::exists(outPath)) << "a cancelled run leaves no output";
    pointLayer->setFeatureClass(real.get());
    app.ExitInstance();
}
