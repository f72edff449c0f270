// The geoprocessing operations on real files: each output is read back with
// GDAL and compared with the same GEOS calls made directly on the inputs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gdal_priv.h>
#include <geos_c.h>
#include <charconv>
#include <map>
#include <ogrsf_frmts.h>

#include "common/strings/LocalizedStrings.h"
#include "common/values/ValueStore.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "resources/ids/Ids.h"
#include "tests/support/TestSupport.h"
#include "tools/BufferFeatures.h"
#include "tools/ClipFeatures.h"
#include "tools/DissolveFeatures.h"
#include "tools/MergeFeatures.h"
#include "tools/OverlayFeatures.h"

using kv::com::ComPtr;
using namespace kv::tools;

namespace geoprocessing_test {

// One feature for makeLayer to write. The tests fill it by position as shape, name, number, so the
// order of the members must stay as it is.
struct GeoRow {
    std::string wkt;
    std::string name;  // text field "NAME"
    double pop;        // real field "POP"
};

// A shapefile written by GDAL itself, opened through the engine's format table.
ComPtr<IFeatureClass> makeLayer(const std::string& path, OGRwkbGeometryType type, const std::vector<GeoRow>& rows)
{
    // GDAL finds a driver by name only after its drivers are registered, so this call has to come
    // before the lookup.
    kv::engine::ensureGdal();
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // Zero width, height and bands with an unknown pixel type is how GDAL is asked for a dataset
    // that holds vector layers and no raster.
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRSpatialReference sr;
    sr.SetWellKnownGeogCS("WGS84");
    // UTM zone 33 north has metres as its unit, so the small offsets in the tests are lengths on
    // the ground: 0.004 is 4 mm.
    sr.SetUTM(33, TRUE);
    OGRLayer* layer = ds->CreateLayer("in", &sr, type, nullptr);
    OGRFieldDefn name("NAME", OFTString);
    layer->CreateField(&name);
    OGRFieldDefn pop("POP", OFTReal);
    // Sixteen characters with three decimals are what the dBase file stores for POP. A value of 3
    // therefore reads back as the text 3.000, which the merge test compares literally.
    pop.SetWidth(16);
    pop.SetPrecision(3);
    layer->CreateField(&pop);
    for (const GeoRow& row : rows) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* g = nullptr;
        // createFromWkt allocates the geometry, and SetGeometryDirectly hands it over to the
        // feature, which frees it. Nothing may delete g here.
        OGRGeometryFactory::createFromWkt(row.wkt.c_str(), nullptr, &g);
        f.SetGeometryDirectly(g);
        f.SetField("NAME", row.name.c_str());
        f.SetField("POP", row.pop);
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    // Closing the dataset writes out what GDAL still holds in memory. The engine opens the same
    // path on the next line, so this must happen first; the layer pointer is no longer valid
    // afterwards.
    ds.reset();
    return kv::engine::openFeatureClass(path);
}

// Numbers in WKT whatever the process locale.
std::string num(double v) { return QString::number(v, 'g', 17).toStdString(); }

// Reads the leading number of a field's text with a decimal point in any locale. Text that starts
// with no number, the empty text included, leaves the result at 0.
double parse(const std::string& text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A square with its lower left corner at (x, y), as a closed counter-clockwise ring whose first
// point is repeated at the end: square(0, 0, 1) gives POLYGON((0 0,1 0,1 1,0 1,0 0)).
std::string square(double x, double y, double size)
{
    const std::string x0 = num(x), y0 = num(y), x1 = num(x + size), y1 = num(y + size);
    return "POLYGON((" + x0 + " " + y0 + "," + x1 + " " + y0 + "," + x1 + " " + y1 + "," + x0 + " " + y1 + "," + x0 +
           " " + y0 + "))";
}

// A layer read by GDAL: its features' shapes as GEOS geometries and their fields as text.
struct GeoRead {
    // Every GeoRead has a GEOS context of its own. The shapes are made in it and the destructor
    // frees them before it ends the context; that order must be kept.
    GEOSContextHandle_t h = GEOS_init_r();
    // Runs parallel to fields: shapes[i] and fields[i] come from the same feature, in the order of
    // the file.
    std::vector<GEOSGeometry*> shapes;
    // Field name to text, without an entry for a null field. Use count() to tell a null from a
    // value, since operator[] would silently add an empty text.
    std::vector<std::map<std::string, std::string>> fields;
    std::vector<std::string> names;  // of the fields
    ~GeoRead()
    {
        for (GEOSGeometry* g : shapes) GEOSGeom_destroy_r(h, g);
        GEOS_finish_r(h);
    }
    double area(size_t i) const
    {
        // GEOS returns the area through the pointer. Lines and points have the area 0.
        double a = 0;
        GEOSArea_r(h, shapes[i], &a);
        return a;
    }
    double totalArea() const
    {
        // A plain sum over the features, so ground covered by two of them counts twice. The merge
        // case with invalid shapes relies on this, as its output features overlap.
        double sum = 0;
        for (size_t i = 0; i < shapes.size(); ++i) sum += area(i);
        return sum;
    }
};

// Fills out instead of returning it, because ASSERT macros work only in functions that return
// void. A failed ASSERT leaves this function only; the calling test goes on with an empty GeoRead.
void readLayer(const std::string& path, GeoRead& out)
{
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds) << path;
    OGRLayer* layer = ds->GetLayer(0);
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i) out.names.push_back(defn->GetFieldDefn(i)->GetNameRef());
    GEOSWKBReader* reader = GEOSWKBReader_create_r(out.h);
    for (auto& f : *layer) {
        // The geometry stays the property of the feature and lives no longer than this pass of the
        // loop, so it is copied through WKB into a geometry that belongs to out.
        OGRGeometry* g = f->GetGeometryRef();
        std::vector<unsigned char> wkb(g ? g->WkbSize() : 0);
        if (g) g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
        // A feature without a geometry still gets an entry, a null one, so that the indexes of
        // shapes and fields do not drift apart.
        out.shapes.push_back(g ? GEOSWKBReader_read_r(out.h, reader, wkb.data(), wkb.size()) : nullptr);
        std::map<std::string, std::string> values;
        // Null fields are left out of the map. That is how the dissolve test notices a group that
        // has no sum.
        for (int i = 0; i < defn->GetFieldCount(); ++i)
            if (f->IsFieldSetAndNotNull(i)) values[defn->GetFieldDefn(i)->GetNameRef()] = f->GetFieldAsString(i);
        out.fields.push_back(std::move(values));
    }
    GEOSWKBReader_destroy_r(out.h, reader);
}

// The files of a folder, for checking that a run left nothing behind.
QStringList folderEntries(const std::string& dir)
{
    // Hidden entries are listed as well, so a temporary file with a leading dot cannot escape the
    // comparison. QDir sorts by name, so two listings of an unchanged folder are equal.
    return QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Wraps a feature class for the requests that take a GeoSource, with the second member left null.
// Only the raw pointer is passed, so the ComPtr in the test has to outlive the run. BufferRequest
// takes the pointer directly.
GeoSource all(IFeatureClass* fc) { return GeoSource{fc, nullptr}; }

}  // namespace geoprocessing_test

using namespace geoprocessing_test;

// Dissolving countries by continent: as many features as GEOS's own union
// gives per continent, the same areas, and the statistics of each group.
TEST(GeoprocessingOperations, DissolveMatchesGeosUnionAndComputesStatistics)
{
    const std::string countries = kv::test::samplePath("world.shp");
    ComPtr<IFeatureClass> input = kv::engine::openFeatureClass(countries);
    ASSERT_TRUE(input);
    GeoRead source;
    readLayer(countries, source);
    // If the field is not there, find returns the end and the difference equals the number of
    // names, which the next line catches. The index serves only this check; grouping goes by the
    // field's name.
    const int continent = std::find(source.names.begin(), source.names.end(), "continent") - source.names.begin();
    ASSERT_LT(continent, static_cast<int>(source.names.size()));

    // The same GEOS calls made directly: one unary union per continent.
    std::map<std::string, std::vector<size_t>> groups;
    // Collects the indexes of the features by the text of their continent. Features without a
    // value end up together in one group.
    for (size_t i = 0; i < source.shapes.size(); ++i) groups[source.fields[i]["continent"]].push_back(i);
    std::map<std::string, double> expectedArea;
    std::map<std::string, double> expectedPop;
    std::map<std::string, int> expectedCount;
    for (const auto& [key, members] : groups) {
        std::vector<GEOSGeometry*> clones;
        for (size_t i : members) {
            // The collection built below takes ownership of its members, while the shapes in
            // source are freed by GeoRead. Cloning keeps each geometry with a single owner.
            clones.push_back(GEOSGeom_clone_r(source.h, source.shapes[i]));
            // A country without a pop value adds 0 to its group. A group made up of such countries
            // thus expects 0, which matches how a missing SUM_pop is read further down.
            expectedPop[key] += parse(source.fields[i].count("pop") ? source.fields[i]["pop"] : "0");
        }
        GEOSGeometry* c = GEOSGeom_createCollection_r(source.h, GEOS_GEOMETRYCOLLECTION, clones.data(), clones.size());
        GEOSGeometry* u = GEOSUnaryUnion_r(source.h, c);
        ASSERT_TRUE(u) << key;
        GEOSArea_r(source.h, u, &expectedArea[key]);
        expectedCount[key] = static_cast<int>(members.size());
        GEOSGeom_destroy_r(source.h, u);
        // Destroying the collection also frees the clones in it. The union is a geometry of its
        // own and was freed separately.
        GEOSGeom_destroy_r(source.h, c);
    }

    // Three entries for three situations: a sum of numbers, a count of a text field, and a field
    // with a statistic chosen but not in use.
    std::vector<FieldStatisticEntry> entries(3);
    entries[0].field = "pop";
    entries[0].used = true;
    entries[0].sum = true;
    entries[1].field = "name_long";
    entries[1].used = true;
    entries[1].count = true;
    entries[2].field = "area_km2";
    entries[2].used = false;  // chosen but not used: no column
    entries[2].max = true;
    DissolveRequest request;
    request.input = all(input.get());
    request.field = "continent";
    request.statistics = PlanDissolveStatistics(entries);
    request.outputPath = QString::fromStdString(kv::test::scratchDir()) + "/continents.shp";
    std::vector<int> seen;
    GeoControl control;
    // Collects each percentage the run reports, to be checked once it has finished.
    control.progress = [&seen](int p) { seen.push_back(p); };
    const GeoOutcome outcome = DissolveFeatures(request, control);
    ASSERT_EQ(outcome.result, GeoOutcome::Written) << outcome.message.toStdString();
    // Progress may repeat a value but must not go back, and the last value reported has to be 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);

    GeoRead out;
    readLayer(request.outputPath.toStdString(), out);
    // Shapefile field names hold at most ten characters, so COUNT_name_long arrives as COUNT_name,
    // while SUM_pop fits. The unused area_km2 entry adds no column.
    EXPECT_EQ(out.names, (std::vector<std::string>{"continent", "SUM_pop", "COUNT_name"}));
    ASSERT_EQ(out.shapes.size(), groups.size());
    // The groups may be written in any order, since each output feature is matched with its
    // expectation by its continent.
    for (size_t i = 0; i < out.shapes.size(); ++i) {
        const std::string key = out.fields[i]["continent"];
        ASSERT_TRUE(expectedArea.count(key)) << key;
        // The allowance is one millionth of the expected area. The small constant added to it
        // keeps the limit above zero for a group whose area is 0.
        EXPECT_NEAR(out.area(i), expectedArea[key], 1e-6 * expectedArea[key] + 1e-9) << key;
        // A group without any number has no sum (NULL), not 0.
        const double sum = out.fields[i].count("SUM_pop") ? parse(out.fields[i]["SUM_pop"]) : 0;
        EXPECT_NEAR(sum, expectedPop[key], 1e-6 * expectedPop[key] + 1) << key;
        EXPECT_EQ(int(parse(out.fields[i]["COUNT_name"])), expectedCount[key]) << key;
    }
}

// The statistics go to the dissolve as a list: a field name with quotes,
// semicolons or parentheses stays one name; unused fields give nothing.
TEST(GeoprocessingOperations, StatisticsPlanKeepsOrderAndNames)
{
    // Builds one entry in which the nine statistics are either all chosen or all left out, whether
    // or not the field itself is in use.
    auto entry = [](const char* field, bool used, bool allNine) {
        FieldStatisticEntry e;
        e.field = QString::fromUtf8(field);
        e.used = used;
        e.first = e.last = e.sum = e.mean = e.min = e.max = e.std = e.range = e.count = allNine;
        return e;
    };
    // SKIP has all its statistics chosen but is not in use, so only two fields count: 2 * 9 = 18
    // columns. The third name contains characters that would break a plan written as one delimited
    // text.
    std::vector<FieldStatisticEntry> entries{entry("POP", true, true), entry("SKIP", false, true),
                                             entry("A';'B(SUM)", true, true)};
    const std::vector<StatisticColumn> plan = PlanDissolveStatistics(entries);
    ASSERT_EQ(plan.size(), 18u);
    // The fixed order of the statistics within each field, the same as the order of the flags in
    // the lambda above.
    const FieldStatistic order[] = {FieldStatistic::First, FieldStatistic::Last, FieldStatistic::Sum,
                                    FieldStatistic::Mean,  FieldStatistic::Min,  FieldStatistic::Max,
                                    FieldStatistic::Std,   FieldStatistic::Range, FieldStatistic::Count};
    // The first nine columns belong to POP and the next nine to the other field. Column 11, for
    // example, is past the first nine and 11 % 9 = 2, so it is the Sum of the second name.
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].field, i < 9 ? QString("POP") : QString("A';'B(SUM)"));
        EXPECT_EQ(plan[i].statistic, order[i % 9]);
    }
    // POP loses one statistic and the third field is switched off, which leaves 9 - 1 = 8 columns.
    entries[0].sum = false;
    entries[2].used = false;
    EXPECT_EQ(PlanDissolveStatistics(entries).size(), 8u);
    // With no field in use the plan is empty, although most of the flags are still set.
    entries[0].used = false;
    EXPECT_TRUE(PlanDissolveStatistics(entries).empty());
}

// Statistics of a group on known numbers, including the standard deviation
// sqrt((nΣx²-(Σx)²)/n²), into a KVG file read back through the engine.
TEST(GeoprocessingOperations, DissolveStatisticsValues)
{
    const std::string dir = kv::test::scratchDir();
    // Group a has the POP values 2, 4 and 9 in file order, with the b feature in between, so First
    // and Last depend on the features being taken in the order of the file. Its squares start at x
    // = 0, 1 and 2 and share whole edges.
    ComPtr<IFeatureClass> input = makeLayer(dir + "/stats_in.shp", wkbPolygon,
                                            {{square(0, 0, 1), "a", 2}, {square(1, 0, 1), "a", 4},
                                             {square(5, 5, 1), "b", 10}, {square(2, 0, 1), "a", 9}});
    ASSERT_TRUE(input);
    std::vector<FieldStatisticEntry> entries(1);
    entries[0].field = "POP";
    entries[0].used = true;
    // Seven statistics, without sum and count. The expected values and names below follow the same
    // order.
    entries[0].first = entries[0].last = entries[0].mean = entries[0].min = entries[0].max = entries[0].std =
        entries[0].range = true;
    // Nothing in the request names a format apart from the ending of the output path.
    DissolveRequest request{all(input.get()), "NAME", PlanDissolveStatistics(entries),
                            QString::fromStdString(dir) + "/stats.kvg"};
    const GeoOutcome outcome = DissolveFeatures(request, {});
    ASSERT_EQ(outcome.result, GeoOutcome::Written) << outcome.message.toStdString();
    ComPtr<IFeatureClass> out = kv::engine::openFeatureClass(request.outputPath.toStdString());
    ASSERT_TRUE(out);
    // Four input features in two groups, a and b.
    ASSERT_EQ(out->featureCount(nullptr), 2);
    auto cursor = out->search(nullptr);
    // The group a is expected first, which is also the order in which the names appear in the
    // input.
    ComPtr<IFeature> a = cursor->next();
    EXPECT_EQ(std::get<std::string>(a->valueByName("NAME")), "a");
    // The values 2, 4 and 9 add up to 15, so the mean is 5 and the range 9 - 2 = 7. Their squares
    // add up to 101, so the deviation is sqrt((303 - 225) / 9), about 2.944. This divides by n,
    // not by n - 1.
    const double expected[] = {2, 9, 5, 2, 9, std::sqrt((3 * (4 + 16 + 81) - 15.0 * 15) / 9), 7};
    const char* names[] = {"FIRST_POP", "LAST_POP", "MEAN_POP", "MIN_POP", "MAX_POP", "STD_POP", "RANGE_POP"};
    // A column that is missing or holds no number becomes -1, which is none of the expected
    // values, so it fails under its own name.
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_NEAR(kv::engine::toNumber(a->valueByName(names[i])).value_or(-1), expected[i], 1e-8) << names[i];
    // Three unit squares in a row became one rectangle.
    const std::vector<uint8_t> wkb = a->shapeWkb();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size());
    double area = 0;
    GEOSArea_r(h, g, &area);
    EXPECT_NEAR(area, 3, 1e-9);
    // The area alone would also be 3 if the squares had only been collected into a multipolygon.
    // The type shows that their shared edges are gone.
    EXPECT_EQ(GEOSGeomTypeId_r(h, g), GEOS_POLYGON);
    // The geometry and the reader belong to the context, so both are freed before it is finished.
    GEOSGeom_destroy_r(h, g);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

// Intersect and union of two grids that overlap by half a cell: the output's
// features and areas match GEOS's pairwise intersections and differences.
TEST(GeoprocessingOperations, IntersectAndUnionMatchGeos)
{
    const std::string dir = kv::test::scratchDir();
    std::vector<GeoRow> left, right;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            // Here i counts columns along x and j rows along y. L7 is i = 1, j = 1 and so covers
            // 10..20 both ways. POP holds the column here, but the row in the right grid.
            left.push_back({square(i * 10, j * 10, 10), "L" + std::to_string(i * 6 + j), double(i)});
            // Sixteen cells shifted by half a cell, covering 5..45 both ways, all inside the 0..60
            // of the left grid. Each of them meets four left cells in 5 by 5 pieces, which makes
            // 64 pairs with 1600 in all.
            if (i < 4 && j < 4) right.push_back({square(i * 10 + 5, j * 10 + 5, 10), "R" + std::to_string(i * 4 + j), double(j)});
        }
    ComPtr<IFeatureClass> a = makeLayer(dir + "/grid_a.shp", wkbPolygon, left);
    ComPtr<IFeatureClass> b = makeLayer(dir + "/grid_b.shp", wkbPolygon, right);
    ASSERT_TRUE(a && b);
    // The expectation is computed from the files as GDAL reads them back, not from the WKT, so it
    // starts from the same stored coordinates as the tools.
    GeoRead ra, rb;
    readLayer(dir + "/grid_a.shp", ra);
    readLayer(dir + "/grid_b.shp", rb);
    // Direct GEOS: every intersecting pair, and what of each feature the other layer leaves.
    int pairs = 0;
    double pairArea = 0;
    // Counts the features of one layer that keep some area once every feature of the other is
    // taken away, and adds that area to the caller's sum. It adds and does not reset, so two calls
    // can share one variable.
    auto rest = [](const GeoRead& of, const GeoRead& by, double& area) {
        int n = 0;
        for (GEOSGeometry* g : of.shapes) {
            // Starts from a copy, because the shape is whittled down by one neighbour after
            // another and each intermediate result is freed, while the original stays with its
            // GeoRead.
            GEOSGeometry* left = GEOSGeom_clone_r(of.h, g);
            for (GEOSGeometry* o : by.shapes) {
                // The test uses the whole feature, not what is left of it, so it does not depend
                // on the order of the neighbours. Subtracting a neighbour that merely touches
                // takes no area away.
                if (GEOSIntersects_r(of.h, g, o) != 1) continue;
                GEOSGeometry* d = GEOSDifference_r(of.h, left, o);
                GEOSGeom_destroy_r(of.h, left);
                left = d;
            }
            double x = 0;
            GEOSArea_r(of.h, left, &x);
            // A cell that is fully covered ends up empty and does not count. The right grid covers
            // the nine left cells with i and j from 1 to 3, so 36 - 9 = 27 left cells keep a rest,
            // with 3600 - 1600 = 2000 in all.
            if (GEOSisEmpty_r(of.h, left) == 0 && x > 0) {
                ++n;
                area += x;
            }
            GEOSGeom_destroy_r(of.h, left);
        }
        return n;
    };
    for (GEOSGeometry* g : ra.shapes)
        for (GEOSGeometry* o : rb.shapes) {
            GEOSGeometry* cut = GEOSIntersection_r(ra.h, g, o);
            double x = 0;
            GEOSArea_r(ra.h, cut, &x);
            // Cells that touch only along an edge or at a corner intersect in a line or a point.
            // These have no area and must not count as overlay features.
            if (x > 0) {
                ++pairs;
                pairArea += x;
            }
            GEOSGeom_destroy_r(ra.h, cut);
        }
    double restArea = 0;
    // A union keeps the rests of both layers, so both directions are added up. Here the right grid
    // lies wholly inside the left one and contributes none.
    const int rests = rest(ra, rb, restArea) + rest(rb, ra, restArea);

    // Intersect expects the pairs alone, 64 features with an area of 1600. Union expects the rests
    // as well, 64 + 27 = 91 features with 3600, the area of the left grid.
    struct Case {
        OverlayKind kind;
        const char* file;
        int features;
        double area;
    } cases[] = {{OverlayKind::Intersect, "/ab_intersect.shp", pairs, pairArea},
                 {OverlayKind::Union, "/ab_union.shp", pairs + rests, pairArea + restArea}};
    for (const Case& c : cases) {
        OverlayRequest request{c.kind, all(a.get()), all(b.get()), QString::fromStdString(dir + c.file)};
        const GeoOutcome outcome = OverlayFeatures(request, {});
        ASSERT_EQ(outcome.result, GeoOutcome::Written) << outcome.message.toStdString();
        GeoRead out;
        readLayer(dir + c.file, out);
        // Both layers have the same field names, so those of the second get the suffix _1 and no
        // value hides another.
        EXPECT_EQ(out.names, (std::vector<std::string>{"NAME", "POP", "NAME_1", "POP_1"})) << c.file;
        EXPECT_EQ(static_cast<int>(out.shapes.size()), c.features) << c.file;
        EXPECT_NEAR(out.totalArea(), c.area, 1e-6) << c.file;
        // Each intersection carries both features' values; the cell L7 (10..20, 10..20) meets R0 in 25.
        bool found = false;
        // L7 covers 10..20 and R0 covers 5..15 both ways, so they share 10..15, which is 5 * 5 =
        // 25. The piece is looked up by both names, so its position in the output does not matter.
        for (size_t i = 0; i < out.shapes.size(); ++i)
            if (out.fields[i]["NAME"] == "L7" && out.fields[i]["NAME_1"] == "R0") {
                found = true;
                EXPECT_NEAR(out.area(i), 25, 1e-9);
            }
        EXPECT_TRUE(found) << c.file;
    }
}

// Merge: both layers' features, the first layer's fields, the second's values by name.
TEST(GeoprocessingOperations, MergeAppendsBothLayers)
{
    const std::string dir = kv::test::scratchDir();
    ComPtr<IFeatureClass> a = makeLayer(dir + "/m_a.shp", wkbLineString,
                                        {{"LINESTRING(0 0,1 1)", "a1", 1}, {"LINESTRING(1 1,2 0)", "a2", 2}});
    ComPtr<IFeatureClass> b = makeLayer(dir + "/m_b.shp", wkbLineString, {{"LINESTRING(5 5,6 6)", "b1", 3}});
    // This layer serves only the refusal at the end, as a kind of geometry that cannot be merged
    // with lines.
    ComPtr<IFeatureClass> polygons = makeLayer(dir + "/m_c.shp", wkbPolygon, {{square(0, 0, 1), "c", 0}});
    ASSERT_TRUE(a && b && polygons);
    const std::string path = dir + "/merged.shp";
    const GeoOutcome outcome = MergeFeatures({all(a.get()), all(b.get()), QString::fromStdString(path)}, {});
    ASSERT_EQ(outcome.result, GeoOutcome::Written) << outcome.message.toStdString();
    GeoRead out;
    readLayer(path, out);
    // Two features from the first layer and one from the second. The first layer comes first, so
    // b1 is at index 2.
    ASSERT_EQ(out.shapes.size(), 3u);
    EXPECT_EQ(out.fields[2]["NAME"], "b1");
    // The text shows that the decimals of the field were carried over along with the value.
    EXPECT_EQ(out.fields[2]["POP"], "3.000");
    double length = 0;
    GEOSLength_r(out.h, out.shapes[2], &length);
    EXPECT_NEAR(length, std::sqrt(2.0), 1e-12);

    // Different kinds are refused in words and nothing is written.
    const QStringList before = folderEntries(dir);
    const GeoOutcome refused =
        MergeFeatures({all(a.get()), all(polygons.get()), QString::fromStdString(dir + "/mixed.shp")}, {});
    EXPECT_EQ(refused.result, GeoOutcome::Failed);
    EXPECT_FALSE(refused.message.isEmpty());
    EXPECT_EQ(folderEntries(dir), before);
}

// Merge works to the topology tolerance like the other operations: a vertex of
// the second layer 4 mm off the first layer's falls onto it, and a sliver
// thinner than the tolerance is not written. Without a tolerance both stay.
TEST(GeoprocessingOperations, MergeSnapsToTheTopologyTolerance)
{
    const std::string dir = kv::test::scratchDir();
    // The first square ends at x = 10 and the second layer's starts at 10.004, a gap of 4 mm. The
    // sliver in the second layer is 2 mm wide and lies far from both.
    ComPtr<IFeatureClass> a = makeLayer(dir + "/mt_a.shp", wkbPolygon, {{square(0, 0, 10), "a", 1}});
    ComPtr<IFeatureClass> b = makeLayer(dir + "/mt_b.shp", wkbPolygon,
                                        {{square(10.004, 0, 10), "b", 2},
                                         {"POLYGON((30 0,30.002 0,30.002 10,30 10,30 0))", "sliver", 3}});
    ASSERT_TRUE(a && b);
    // With a tolerance of 0 all three features stay and the second square keeps its 10.004. With
    // 0.01 the 0.004 gap closes to 10.0 and the sliver, only 0.002 wide, drops out, which leaves
    // two.
    struct Case {
        double tolerance;
        size_t features;
        double secondMinX;
    } cases[] = {{0.0, 2 + 1, 10.004}, {0.01, 2, 10.0}};
    for (const Case& c : cases) {
        // The tolerance reaches the merge through the value store, as the request has no member
        // for it. The object lives until the end of this pass, so it covers the run below.
        kv::values::ScopedStoredValue tolerance(kv::values::kTopologyFuzzyTolerance, c.tolerance);
        // The feature count, 3 or 2, keeps the two outputs apart, so the second run does not
        // replace the first one's file.
        const std::string path = dir + "/merged_tol" + std::to_string(c.features) + ".shp";
        const GeoOutcome outcome = MergeFeatures({all(a.get()), all(b.get()), QString::fromStdString(path)}, {});
        ASSERT_EQ(outcome.result, GeoOutcome::Written) << outcome.message.toStdString();
        GeoRead out;
        readLayer(path, out);
        ASSERT_EQ(out.shapes.size(), c.features) << c.tolerance;
        EXPECT_EQ(out.fields[1]["NAME"], "b");
        double minX = 0;
        GEOSGeom_getXMin_r(out.h, out.shapes[1], &minX);
        // This allows only a few units in the last place: the snapped vertex has to land on the
        // neighbour's coordinate, not just near it.
        EXPECT_DOUBLE_EQ(minX, c.secondMinX) << c.tolerance;
        // The snapped neighbours share their edge: no gap between them.
        GEOSGeometry* both = GEOSUnion_r(out.h, out.shapes[0], out.shapes[1]);
        // Shapes that share an edge unite into one polygon. A remaining gap leaves a multipolygon
        // with two parts.
        EXPECT_EQ(GEOSGetNumGeometries_r(out.h, both), c.tolerance > 0 ? 1 : 2) << c.tolerance;
        GEOSGeom_destroy_r(out.h, both);
    }
}

// A cancelled or refused run leaves no output and no temporary files, and an
// older file at the chosen path stays byte for byte.
TEST(GeoprocessingOperations, CancelAndRefusalLeaveNothingBehind)
{
    // A folder of its own, because the test compares the complete listing and files from elsewhere
    // would disturb it.
    const std::string dir = kv::test::scratchDir() + "/cancel";
    QDir().mkpath(QString::fromStdString(dir));
    std::vector<GeoRow> rows;
    // A grid of 20 by 20 squares with their corners one unit apart. At a size of 1.5 each overlaps
    // its neighbours, so both dissolve and intersect have real work to do. The seven names make
    // seven groups.
    for (int i = 0; i < 400; ++i) rows.push_back({square(i % 20, i / 20, 1.5), "n" + std::to_string(i % 7), 1});
    ComPtr<IFeatureClass> input = makeLayer(dir + "/in.shp", wkbPolygon, rows);
    ComPtr<IFeatureClass> points = makeLayer(dir + "/pts.shp", wkbPoint, {{"POINT(1 1)", "p", 1}});
    ASSERT_TRUE(input && points);
    // The file that is already at the output path of every run. It is plain text, so any rewriting
    // of it would change its bytes.
    const QString old = QString::fromStdString(dir) + "/out.kvg";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older file");
    }
    const QStringList before = folderEntries(dir);
    std::atomic<bool> cancel{false};
    int cancelAt = 0;  // progress at which Cancel is pressed: while computing, or while writing
    GeoControl control;
    control.cancel = &cancel;
    // Captures cancelAt by reference, so every case can set its own moment. It compares with >=
    // because the reported progress may jump past the exact number.
    control.progress = [&cancel, &cancelAt](int p) {
        if (p >= cancelAt) cancel = true;
    };
    // The runs are stored as functions and start only inside the loop, after the flag and the
    // threshold have been set for the case. The two that should fail get an empty control and so
    // cannot end as cancelled.
    struct Case {
        const char* what;
        int cancelAt;
        std::function<GeoOutcome()> run;
        GeoOutcome::Result result;
    } cases[] = {
        {"dissolve cancelled computing", 40,
         [&] { return DissolveFeatures({all(input.get()), "NAME", {}, old}, control); }, GeoOutcome::Cancelled},
        {"dissolve cancelled writing", 92,
         [&] { return DissolveFeatures({all(input.get()), "NAME", {}, old}, control); }, GeoOutcome::Cancelled},
        {"intersect cancelled computing", 40,
         [&] { return OverlayFeatures({OverlayKind::Intersect, all(input.get()), all(input.get()), old}, control); },
         GeoOutcome::Cancelled},
        {"intersect cancelled writing", 95,
         [&] { return OverlayFeatures({OverlayKind::Intersect, all(input.get()), all(input.get()), old}, control); },
         GeoOutcome::Cancelled},
        {"points into KVG", 0, [&] { return DissolveFeatures({all(points.get()), "NAME", {}, old}, {}); },
         GeoOutcome::Failed},
        {"no such field", 0, [&] { return DissolveFeatures({all(input.get()), "MISSING", {}, old}, {}); },
         GeoOutcome::Failed},
    };
    for (const Case& c : cases) {
        // The previous case leaves the flag set, and without this reset the next run would start
        // out cancelled.
        cancel = false;
        cancelAt = c.cancelAt;
        const GeoOutcome outcome = c.run();
        EXPECT_EQ(outcome.result, c.result) << c.what;
        // A refusal has to explain itself. A cancelled run need not, since the user asked for it.
        if (c.result == GeoOutcome::Failed) EXPECT_FALSE(outcome.message.isEmpty()) << c.what;
        // The listing compares names only, so the older file's content is checked separately
        // below.
        EXPECT_EQ(folderEntries(dir), before) << c.what;
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("an older file")) << c.what;
    }
    // Compares with the localized text itself, so the check follows whatever language the strings
    // are loaded in.
    EXPECT_EQ(DissolveFeatures({all(points.get()), "NAME", {}, old}, {}).message,
              LoadLocalizedString(kv::ids::IDS_KVG_FORMAT_DOESNT_SUPPORT_MULTI));
}

// A KVG keeps its attributes in the dBase file of its own name: one written
// beside a shapefile or a dBase table of that name is refused (both the tools'
// staged output and the engine's writer) and the other data's .dbf stays byte
// for byte. Replacing an older KVG of that name stays allowed.
TEST(GeoprocessingOperations, KvgOutputLeavesAnotherDataSetsDbfAlone)
{
    const std::string dir = kv::test::scratchDir() + "/twins";
    QDir().mkpath(QString::fromStdString(dir));
    ComPtr<IFeatureClass> input = makeLayer(dir + "/roads.shp", wkbPolygon, {{square(0, 0, 1), "a", 1}});
    ASSERT_TRUE(input);
    input = nullptr;  // the shapefile's files are closed; the runs read a copy
    // The source of the runs is a copy under another name, made of the .shp, .shx and .dbf that a
    // shapefile needs, so that no run reads from the roads files it is meant to leave alone.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dir + "/roads.shp"), QString::fromStdString(dir + "/src.shp")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dir + "/roads.shx"), QString::fromStdString(dir + "/src.shx")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dir + "/roads.dbf"), QString::fromStdString(dir + "/src.dbf")));
    // A .dbf without a .shp beside it stands for a plain attribute table.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(dir + "/roads.dbf"), QString::fromStdString(dir + "/table.dbf")));
    ComPtr<IFeatureClass> source = kv::engine::openFeatureClass(dir + "/src.shp");
    ASSERT_TRUE(source);
    // A file that cannot be opened gives an empty array. That is why the content taken at the
    // start is checked for not being empty: otherwise a missing file would equal another missing
    // file.
    auto bytes = [&](const std::string& name) {
        QFile f(QString::fromStdString(dir + "/" + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray roadsDbf = bytes("roads.dbf");
    const QByteArray tableDbf = bytes("table.dbf");
    ASSERT_FALSE(roadsDbf.isEmpty());
    // Both helpers reduce their outcome to a pair of written or not and the message, as the two
    // tools return different types and the cases need a common one.
    auto dissolve = [&](const std::string& out) {
        const GeoOutcome o = DissolveFeatures({all(source.get()), "NAME", {}, QString::fromStdString(dir + out)}, {});
        return std::make_pair(o.result == GeoOutcome::Written, o.message);
    };
    auto buffer = [&](const std::string& out) {
        BufferRequest r;
        r.input = source.get();
        r.distance = 0.5;
        r.outputPath = QString::fromStdString(dir + out);
        const BufferOutcome o = BufferFeatures(r, {}, nullptr);
        return std::make_pair(o.result == BufferOutcome::Written, o.message);
    };
    struct Case {
        const char* what;
        std::function<std::pair<bool, QString>()> run;
        // Also decides the expected result: with a name here the run must be refused and its
        // message must mention that file, with null it must write its output.
        const char* taken;  // the .dbf named in the refusal; none: written
    } cases[] = {
        {"dissolve beside a shapefile", [&] { return dissolve("/roads.kvg"); }, "roads.dbf"},
        {"buffer beside a shapefile", [&] { return buffer("/roads.kvg"); }, "roads.dbf"},
        {"dissolve beside a dBase table", [&] { return dissolve("/table.kvg"); }, "table.dbf"},
        {"buffer beside a dBase table", [&] { return buffer("/table.kvg"); }, "table.dbf"},
        {"a new KVG", [&] { return dissolve("/fresh.kvg"); }, nullptr},
        {"replacing that KVG", [&] { return buffer("/fresh.kvg"); }, nullptr},
    };
    // The order of the cases matters, because the last one replaces the fresh.kvg that the case
    // before it has written.
    for (const Case& c : cases) {
        const auto [written, message] = c.run();
        EXPECT_EQ(written, c.taken == nullptr) << c.what << ": " << message.toStdString();
        if (c.taken) EXPECT_TRUE(message.contains(QLatin1String(c.taken))) << c.what << ": " << message.toStdString();
        EXPECT_EQ(bytes("roads.dbf"), roadsDbf) << c.what;
        EXPECT_EQ(bytes("table.dbf"), tableDbf) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/roads.kvg"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/table.kvg"))) << c.what;
    }
    // Shows that a KVG really puts its attributes into the .dbf of its own name, which is what the
    // refused runs would have done to roads.dbf and table.dbf.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/fresh.dbf")));
}

// A raster the program wrote keeps its coordinate system in the .prj of its
// name, which is also where a shapefile keeps its own: a tool's shapefile
// output beside a raster of its name (Clip to roads.shp beside roads.tif) is
// refused with the file it would have taken, and the raster, its world file
// and its .prj stay byte for byte.
TEST(GeoprocessingOperations, ShapefileOutputLeavesARastersPrjAlone)
{
    const std::string dir = kv::test::scratchDir() + "/beside_raster";
    QDir().mkpath(QString::fromStdString(dir));
    ComPtr<IFeatureClass> input =
        makeLayer(dir + "/lines.shp", wkbPolygon, {{square(0, 0, 4), "a", 1}, {square(10, 0, 4), "b", 2}});
    // The clip square covers 1..13 both ways and cuts both input squares, so the run would have
    // something to write and cannot be refused for an empty result.
    ComPtr<IFeatureClass> clip = makeLayer(dir + "/clip.shp", wkbPolygon, {{square(1, 1, 12), "c", 0}});
    ASSERT_TRUE(input && clip);
    {
        // roads.tif in a geographic system, which the .prj beside it says.
        GDALDriver* tiff = kv::engine::gdalDriverNamed("GTiff");
        ASSERT_TRUE(tiff);
        std::unique_ptr<GDALDataset> raster(tiff->Create((dir + "/roads.tif").c_str(), 8, 8, 1, GDT_Byte, nullptr));
        ASSERT_TRUE(raster);
        // In GDAL's order: left edge, pixel width, rotation, top edge, rotation, pixel height,
        // negative because rows run downwards. Eight pixels of 0.5 from (5, 50) cover 5..9 across
        // and 46..50 up.
        double transform[6] = {5, 0.5, 0, 50, 0, -0.5};
        raster->SetGeoTransform(transform);
        // One value for each of the 8 * 8 pixels of the single band.
        std::vector<uint8_t> pixels(64, 7);
        ASSERT_EQ(raster->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 8, 8, pixels.data(), 8, 8, GDT_Byte, 0, 0), CE_None);
        QFile prj(QString::fromStdString(dir + "/roads.prj"));
        ASSERT_TRUE(prj.open(QIODevice::WriteOnly));
        prj.write("GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                  "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
        QFile world(QString::fromStdString(dir + "/roads.tfw"));
        ASSERT_TRUE(world.open(QIODevice::WriteOnly));
        // A world file gives the centre of the first pixel, not its corner: 5 + 0.25 = 5.25 and 50
        // - 0.25 = 49.75. It thus agrees with the transform above.
        world.write("0.5\n0\n0\n-0.5\n5.25\n49.75\n");
    }
    auto bytes = [&](const std::string& name) {
        QFile f(QString::fromStdString(dir + "/" + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Read after the block above has ended, which closed the raster and both files, so these are
    // the complete contents on disk.
    const QByteArray tif = bytes("roads.tif"), prj = bytes("roads.prj"), tfw = bytes("roads.tfw");
    ASSERT_FALSE(tif.isEmpty());
    const QString out = QString::fromStdString(dir + "/roads.shp");
    // Two tools with the same output path, so the refusal is shown to hold for more than one of
    // them.
    struct Case {
        const char* what;
        std::function<std::pair<bool, QString>()> run;
    } cases[] = {
        {"clip",
         [&] {
             const GeoOutcome o = ClipFeatures({all(input.get()), all(clip.get()), out}, {});
             return std::make_pair(o.result == GeoOutcome::Written, o.message);
         }},
        {"buffer",
         [&] {
             BufferRequest r;
             r.input = input.get();
             r.distance = 0.5;
             r.outputPath = out;
             const BufferOutcome o = BufferFeatures(r, {}, nullptr);
             return std::make_pair(o.result == BufferOutcome::Written, o.message);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [written, message] = c.run();
        EXPECT_FALSE(written);
        EXPECT_TRUE(message.contains(QStringLiteral(
            "roads.shp would overwrite roads.prj, which belongs to other data of that name; choose another name.")))
            << message.toStdString();
        EXPECT_EQ(bytes("roads.tif"), tif);
        EXPECT_EQ(bytes("roads.prj"), prj);
        EXPECT_EQ(bytes("roads.tfw"), tfw);
        // None of the shapefile's own parts may appear, not only the .shp: a run that was refused
        // halfway could leave one of the others.
        for (const char* ending : {"shp", "shx", "dbf", "cpg"})
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/roads." + ending))) << ending;
        // Looks for staged files by a part of their name. The listing includes hidden entries, so
        // a hidden one would be found too.
        EXPECT_EQ(folderEntries(dir).filter(QStringLiteral("kvsave")), QStringList{}) << "nothing staged is left";
    }
    // Nor is a .prj made beside a raster that has none: it would become the raster's system.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(dir + "/roads.prj")));
    // The same cases run once more, now without the .prj. The refusal must not depend on that file
    // being there, and no run may create it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " beside a raster without a .prj");
        const auto [written, message] = c.run();
        EXPECT_FALSE(written);
        EXPECT_TRUE(message.contains(QStringLiteral("roads.shp would overwrite roads.prj"))) << message.toStdString();
        EXPECT_EQ(bytes("roads.tif"), tif);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/roads.prj")));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/roads.shp")));
    }
}

// Clip of lines (the program's own clipping), polygons and points (GEOS) by
// two clip squares: the pieces match GEOS's intersection with the squares'
// union, attributes stay, a line wholly inside keeps its coordinates, and a
// line through both squares becomes one two-part feature.
TEST(GeoprocessingOperations, ClipMatchesGeosAndKeepsAttributes)
{
    const std::string dir = kv::test::scratchDir() + "/clip";
    QDir().mkpath(QString::fromStdString(dir));
    // The squares cover 0..10 and 20..30 in x and 0..10 in y, with a gap of 10 between them. A
    // shape that crosses the gap is therefore cut into two parts.
    ComPtr<IFeatureClass> clip =
        makeLayer(dir + "/clip.shp", wkbPolygon, {{square(0, 0, 10), "c1", 0}, {square(20, 0, 10), "c2", 0}});
    // The line called outside bends around the corner of the first square at (0, 10): its bounding
    // box overlaps the square, the line does not, so a test of boxes alone would keep it. The
    // polygon called both covers 5..25 by 2..22 and keeps 5 * 8 = 40 in each square.
    struct Case {
        OGRwkbGeometryType type;
        std::vector<GeoRow> rows;
        std::vector<std::string> kept;  // the NAMEs written, in order
    } cases[] = {
        {wkbLineString,
         {{"LINESTRING(1 1,9.123456789 9)", "inside", 1},
          {"LINESTRING(-1 5,-1 11,5 11)", "outside", 2},
          {"LINESTRING(-5 5,15 5)", "enters and leaves", 3},
          {"LINESTRING(-5 2,35 2)", "through both", 4},
          {"LINESTRING(100 100,110 110)", "far", 5}},
         {"inside", "enters and leaves", "through both"}},
        {wkbPolygon,
         {{square(2, 2, 3), "inside", 1}, {square(8, 8, 4), "corner", 2}, {square(5, 2, 20), "both", 3},
          {square(40, 40, 1), "far", 4}},
         {"inside", "corner", "both"}},
        {wkbPoint, {{"POINT(1 1)", "in", 1}, {"POINT(15 5)", "between", 2}, {"POINT(25 5)", "in too", 3}}, {"in", "in too"}},
    };
    GeoRead squares;
    readLayer(dir + "/clip.shp", squares);
    GEOSGeometry* both = GEOSGeom_createCollection_r(squares.h, GEOS_GEOMETRYCOLLECTION, squares.shapes.data(), 2);
    // The collection now owns these shapes. Emptying the list keeps the destructor of squares from
    // freeing them a second time.
    squares.shapes.clear();
    GEOSGeometry* clipUnion = GEOSUnaryUnion_r(squares.h, both);
    // Numbers the files of the cases. The lines get in0.shp, which the refusal at the end opens
    // again.
    int n = 0;
    for (const Case& c : cases) {
        const std::string in = dir + "/in" + std::to_string(n) + ".shp";
        const std::string out = dir + "/out" + std::to_string(n++) + ".shp";
        ComPtr<IFeatureClass> input = makeLayer(in, c.type, c.rows);
        ASSERT_TRUE(input && clip);
        const GeoOutcome outcome = ClipFeatures({all(input.get()), all(clip.get()), QString::fromStdString(out)}, {});
        ASSERT_EQ(outcome.result, GeoOutcome::Written) << outcome.message.toStdString();
        GeoRead source, result;
        readLayer(in, source);
        readLayer(out, result);
        ASSERT_EQ(result.shapes.size(), c.kept.size()) << in;
        // Walks through the input and the kept names together: i passes over every input feature
        // and k moves on only at a match. Output k must therefore be the k-th kept feature, in
        // input order.
        size_t k = 0;
        for (size_t i = 0; i < source.shapes.size() && k < c.kept.size(); ++i) {
            if (source.fields[i]["NAME"] != c.kept[k]) continue;
            EXPECT_EQ(result.fields[k]["NAME"], c.kept[k]);
            EXPECT_EQ(result.fields[k]["POP"], source.fields[i]["POP"]);
            GEOSGeometry* expected = GEOSIntersection_r(squares.h, source.shapes[i], clipUnion);
            // The Hausdorff distance compares where two shapes lie, whatever their starting point
            // or direction, so the program's own clipping need not order its vertices as GEOS
            // does.
            double hausdorff = -1;
            GEOSHausdorffDistance_r(squares.h, result.shapes[k], expected, &hausdorff);
            EXPECT_LT(hausdorff, 1e-9) << c.kept[k];
            // GEOS measures that distance at the vertices only, so length and area are compared
            // too. For the line through both squares the length is 10 + 10 = 20.
            double la = 0, lb = 0;
            GEOSLength_r(squares.h, result.shapes[k], &la);
            GEOSLength_r(squares.h, expected, &lb);
            EXPECT_NEAR(la, lb, 1e-9) << c.kept[k];
            double area = 0;
            GEOSArea_r(squares.h, expected, &area);
            EXPECT_NEAR(result.area(k), area, 1e-9) << c.kept[k];
            // The two pieces stay one feature with one set of attributes, instead of becoming two
            // features.
            if (c.kept[k] == "through both") EXPECT_EQ(GEOSGeomTypeId_r(result.h, result.shapes[k]), GEOS_MULTILINESTRING);
            // A tolerance of 0 demands the same vertices in the same order, so an untouched line
            // must come through without any rounding, 9.123456789 included.
            if (c.kept[k] == "inside" && c.type == wkbLineString)
                EXPECT_EQ(GEOSEqualsExact_r(squares.h, result.shapes[k], source.shapes[i], 0), 1) << "kept as it was";
            GEOSGeom_destroy_r(squares.h, expected);
            ++k;
        }
        // Fails if a kept name was not found in the input in the expected order, since the loop
        // above then ends early without comparing it.
        EXPECT_EQ(k, c.kept.size()) << in;
    }
    // Both belong to the context of squares, which ends when squares goes out of scope, so they
    // are freed before that.
    GEOSGeom_destroy_r(squares.h, clipUnion);
    GEOSGeom_destroy_r(squares.h, both);

    // An empty clip layer is refused in words; nothing is written.
    ComPtr<IFeatureClass> none = makeLayer(dir + "/none.shp", wkbPolygon, {});
    ComPtr<IFeatureClass> lines = kv::engine::openFeatureClass(dir + "/in0.shp");
    // Taken after none.shp was made, so only files from the refused run could make a difference.
    const QStringList before = folderEntries(dir);
    const GeoOutcome refused = ClipFeatures({all(lines.get()), all(none.get()), QString::fromStdString(dir + "/empty.shp")}, {});
    EXPECT_EQ(refused.result, GeoOutcome::Failed);
    EXPECT_FALSE(refused.message.isEmpty());
    EXPECT_EQ(folderEntries(dir), before);
}

namespace geoprocessing_test {

// GEOS's own answer for a layer of possibly invalid shapes: each repaired by
// MakeValid, then (with `with`) overlaid, then united; its area.
double madeValidArea(const GeoRead& in, const GEOSGeometry* with, bool intersect)
{
    std::vector<GEOSGeometry*> valid;
    // MakeValid returns a new geometry, so the shapes in the GeoRead stay invalid and can be used
    // for the next expectation.
    for (GEOSGeometry* g : in.shapes) valid.push_back(GEOSMakeValid_r(in.h, g));
    // For a union the other shape joins the collection before everything is united, so ground it
    // shares with the layer counts once. It is cloned because the collection takes its members
    // over, while the caller keeps its own.
    if (with && !intersect) valid.push_back(GEOSGeom_clone_r(in.h, with));
    GEOSGeometry* c = GEOSGeom_createCollection_r(in.h, GEOS_GEOMETRYCOLLECTION, valid.data(), valid.size());
    GEOSGeometry* u = GEOSUnaryUnion_r(in.h, c);
    GEOSGeom_destroy_r(in.h, c);
    // For an intersection the repaired shapes are united first and cut afterwards. With a null
    // second shape neither step applies and the area is that of the repaired layer alone.
    if (with && intersect) {
        GEOSGeometry* cut = GEOSIntersection_r(in.h, u, with);
        GEOSGeom_destroy_r(in.h, u);
        u = cut;
    }
    double area = 0;
    GEOSArea_r(in.h, u, &area);
    GEOSGeom_destroy_r(in.h, u);
    return area;
}

}  // namespace geoprocessing_test

// Invalid input shapes (a bow-tie ring, a ring touching itself) are repaired
// as GEOS's MakeValid repairs them, by every overlay: nothing of them goes
// missing, and the run's message counts them. A shape with nothing left to
// repair refuses the run, naming its feature.
TEST(GeoprocessingOperations, InvalidShapesAreRepairedAndCounted)
{
    const std::string dir = kv::test::scratchDir();
    // The bow-tie crosses itself at (5, 5) and has two triangles of 25 each, running in opposite
    // directions, so its signed area is 0. The second ring meets itself at (25, 10) and encloses a
    // triangular hole of 10, leaving 90. With the square of 100 the layer has 240.
    const std::vector<GeoRow> rows = {
        {"POLYGON((0 0,10 10,10 0,0 10,0 0))", "bowtie", 1},
        {"POLYGON((20 0,30 0,30 10,25 10,27 5,23 5,25 10,20 10,20 0))", "touching", 2},
        {square(40, 0, 10), "square", 3}};
    ComPtr<IFeatureClass> input = makeLayer(dir + "/invalid.shp", wkbPolygon, rows);
    // The band is 55 by 13, an area of 715. It shares 23 with the bow-tie, 71.6 with the second
    // shape and 80 with the square, 174.6 in all, so the union expects 240 + 715 - 174.6 = 780.4.
    const std::string band = "POLYGON((5 -5,60 -5,60 8,5 8,5 -5))";
    ComPtr<IFeatureClass> other = makeLayer(dir + "/band.shp", wkbPolygon, {{band, "band", 0}});
    ASSERT_TRUE(input && other);
    GeoRead source;
    readLayer(dir + "/invalid.shp", source);
    // Makes sure that the shapes are still invalid after GDAL has written them and read them back.
    // Otherwise the test would show nothing about repairing.
    ASSERT_EQ(GEOSisValid_r(source.h, source.shapes[0]), 0);
    ASSERT_EQ(GEOSisValid_r(source.h, source.shapes[1]), 0);
    GEOSWKTReader* wkt = GEOSWKTReader_create_r(source.h);
    // The band again as a GEOS geometry, needed only to compute the expected areas.
    GEOSGeometry* bandShape = GEOSWKTReader_read_r(source.h, wkt, band.c_str());
    GEOSWKTReader_destroy_r(source.h, wkt);

    const QString out = QString::fromStdString(dir);
    // The expected areas are computed while this table is built, whereas the runs start later in
    // the loop. That is why the band's geometry can be freed in between.
    struct Case {
        const char* what;
        std::function<GeoOutcome()> run;
        double area;
    } cases[] = {
        {"dissolve", [&] { return DissolveFeatures({all(input.get()), {}, {}, out + "/r_dissolve.shp"}, {}); },
         madeValidArea(source, nullptr, false)},
        {"clip", [&] { return ClipFeatures({all(input.get()), all(other.get()), out + "/r_clip.shp"}, {}); },
         madeValidArea(source, bandShape, true)},
        {"intersect",
         [&] { return OverlayFeatures({OverlayKind::Intersect, all(input.get()), all(other.get()), out + "/r_inter.shp"}, {}); },
         madeValidArea(source, bandShape, true)},
        {"union",
         [&] { return OverlayFeatures({OverlayKind::Union, all(input.get()), all(other.get()), out + "/r_union.shp"}, {}); },
         madeValidArea(source, bandShape, false)},
        {"merge", [&] { return MergeFeatures({all(input.get()), all(other.get()), out + "/r_merge.shp"}, {}); },
         // Merge unites nothing: the repaired shapes and the band side by side.
         madeValidArea(source, nullptr, false) + 55 * 13},
    };
    GEOSGeom_destroy_r(source.h, bandShape);
    int n = 0;
    for (const Case& c : cases) {
        const GeoOutcome outcome = c.run();
        ASSERT_EQ(outcome.result, GeoOutcome::Written) << c.what << ": " << outcome.message.toStdString();
        // Only the bow-tie and the self-touching ring count. The square and the band are valid and
        // must not be included.
        EXPECT_EQ(outcome.repaired, 2) << c.what;
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("2 input shapes were invalid"))) << c.what;
        GeoRead written;
        // Chooses the file by the position of the case, so these names have to follow the order of
        // the table above.
        readLayer((out + (n == 0 ? "/r_dissolve.shp" : n == 1 ? "/r_clip.shp" : n == 2 ? "/r_inter.shp"
                                       : n == 3 ? "/r_union.shp" : "/r_merge.shp")).toStdString(), written);
        ++n;
        EXPECT_NEAR(written.totalArea(), c.area, 1e-9 * c.area) << c.what;
        // Repairing the input is not enough: each shape written has to be valid as well.
        for (GEOSGeometry* g : written.shapes) EXPECT_EQ(GEOSisValid_r(written.h, g), 1) << c.what;
    }

    // Buffers: of the repaired shapes, both halves of the bow-tie included.
    BufferRequest buffer;
    buffer.input = input.get();
    buffer.outputPath = out + "/r_buffer.shp";
    buffer.distance = 0.5;
    const BufferOutcome buffered = BufferFeatures(buffer, {}, nullptr);
    ASSERT_EQ(buffered.result, BufferOutcome::Written) << buffered.message.toStdString();
    EXPECT_EQ(buffered.repaired, 2);
    EXPECT_TRUE(buffered.message.startsWith(QStringLiteral("2 input shapes were invalid")));
    GeoRead around;
    readLayer(dir + "/r_buffer.shp", around);
    // One buffer for each input feature. The bow-tie's two halves stay together in one of them,
    // and the order of the input is kept.
    ASSERT_EQ(around.shapes.size(), 3u);
    // Both triangles of the bow-tie are inside its buffer.
    GEOSGeometry* repaired = GEOSMakeValid_r(source.h, source.shapes[0]);
    // The check covers the repaired shape, both triangles of it. A buffer around just one half
    // would have a plausible area but fail here.
    EXPECT_EQ(GEOSCovers_r(around.h, around.shapes[0], repaired), 1);
    GEOSGeom_destroy_r(source.h, repaired);

    // A polygon collapsed onto a line keeps no area: the run is refused, the feature named.
    ComPtr<IFeatureClass> flat =
        makeLayer(dir + "/flat.shp", wkbPolygon, {{square(0, 0, 1), "ok", 1}, {"POLYGON((0 0,10 0,20 0,0 0))", "flat", 2}});
    ASSERT_TRUE(flat);
    // Taken after flat.shp was made, so its files belong to the expected state.
    const QStringList before = folderEntries(dir);
    // The first feature is valid, yet a single shape that cannot be repaired refuses the whole
    // run, and no partial output is written.
    const GeoOutcome refused = DissolveFeatures({all(flat.get()), {}, {}, out + "/r_flat.shp"}, {});
    EXPECT_EQ(refused.result, GeoOutcome::Failed);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("flat.shp"))) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("cannot be repaired"))) << refused.message.toStdString();
    EXPECT_EQ(folderEntries(dir), before);
}
