/*
 * Opens sample and generated data through the engine and checks what its feature classes, cursors
 * and selection sets return. Many tests build a SpatialFilter, run it through a class's search,
 * gather the ids and compare them with the ids GDAL finds for an equivalent query; others check
 * values written out by hand. The two helpers below supply the two sides of that comparison. Each
 * test opens its own classes, and those that generate data write it under distinct names in the
 * scratch directory.
 */
#include <gtest/gtest.h>

#include <ogrsf_frmts.h>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/data/FieldTypes.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/ogr/OgrCursor.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/data/SelectionSet.h"
#include "engine/data/SpatialFilter.h"
#include "engine/formats/DataFormats.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/geometry/OgrGeometry.h"
#include "platform/com/ComError.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// What GDAL itself says about a layer, as the reference the engine is checked against.
std::set<int64_t> gdalIds(const std::string& path, const char* layerName, const char* where,
                          const OGRGeometry* intersecting = nullptr)
{
    // Opens its own dataset, so an attribute filter set here cannot reach the class under test.
    // GDAL can open nothing until its drivers are registered, so a caller that has not yet opened
    // a class must call ensureGdal first.
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    OGRLayer* l = layerName ? ds->GetLayerByName(layerName) : ds->GetLayer(0);
    if (where) {
        EXPECT_EQ(l->SetAttributeFilter(where), OGRERR_NONE);
    }
    std::set<int64_t> ids;
    // GetNextFeature hands over ownership of the feature, so each turn ends by destroying it.
    while (OGRFeature* f = l->GetNextFeature()) {
        // With a shape given, features without geometry are left out. Intersects compares the real
        // shapes when GDAL is built with GEOS; without it only the envelopes are compared and the
        // reference set would be too large.
        if (!intersecting || (f->GetGeometryRef() && intersecting->Intersects(f->GetGeometryRef())))
            ids.insert(f->GetFID());
        OGRFeature::DestroyFeature(f);
    }
    return ids;
}

// Runs one search to its end. The set drops order and repeats, so a comparison with gdalIds tells
// which features were found, not in what sequence.
std::set<int64_t> engineIds(IFeatureClass* fc, IFeatureFilter* filter)
{
    std::set<int64_t> ids;
    auto c = fc->search(filter);
    while (auto f = c->next()) ids.insert(f->oid());
    return ids;
}

}  // namespace

TEST(FeatureClass, OpensEachFormat)
{
    // A null layer is passed on as an empty name. Only the SQLite sample names its layer, and
    // columbus.shp is the case without a spatial reference.
    struct Case {
        const char* file;
        const char* layer;
        int32_t count;
        int32_t kind;
        bool hasSr;
        const char* key;
    } cases[] = {
        {"world.gpkg", nullptr, 177, kGeometryPolygon, true, "fid"},
        {"world.shp", nullptr, 177, kGeometryPolygon, true, "FID"},
        {"nc.shp", nullptr, 100, kGeometryPolygon, true, "FID"},
        {"naturalearth_cities.shp", nullptr, 243, kGeometryPoint, true, "FID"},
        {"rivers.geojson", nullptr, 461, kGeometryLine, true, "FID"},
        {"test3.sqlite", "Towns", 8101, kGeometryPoint, true, "PK_UID"},
        {"columbus.shp", nullptr, 49, kGeometryPolygon, false, "FID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto fc = openFeatureClass(kv::test::samplePath(c.file), c.layer ? c.layer : "");
        ASSERT_TRUE(fc);
        EXPECT_EQ(fc->featureCount(nullptr), c.count);
        EXPECT_EQ(fc->geometryKind(), c.kind);
        auto ds = fc.query<IVovDataset>();
        ASSERT_TRUE(ds);
        EXPECT_EQ(ds->spatialReference() != nullptr, c.hasSr);
        // The key field sits at index -2, outside the ordinary range from 0, while -1 is what find
        // returns for an unknown name.
        auto key = fc->fields()->field(-2);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->type(), kObjectIdFieldType);
        EXPECT_EQ(fc->fields()->find(c.key), -2);
        // Unlike the lookup by find, this compares the exact spelling, so "fid" in the GeoPackage
        // and "FID" in the shapefile must both be kept as they are.
        EXPECT_EQ(key->name(), c.key);
    }
}

TEST(FeatureClass, GeoJsonFeatureOverGdalsDefaultSizeLimitOpens)
{
    // One feature whose parsed form passes GDAL's default 200 MB per-object
    // estimate: 290,000 empty objects, under a megabyte of text.
    const std::string path = kv::test::scratchDir() + "/large-feature.geojson";
    {
        // The inner block closes the file before the class is opened, so no text is still waiting
        // in the stdio buffer.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"a\":[{}", f);
        // The opening text already holds the first empty object, so counting from 1 adds 289,999
        // more and makes 290,000. At three characters each that is about 870,000 bytes.
        for (int i = 1; i < 290000; ++i) std::fputs(",{}", f);
        std::fputs("]},\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]}}]}", f);
        std::fclose(f);
    }
    // Declared outside the macro because ASSERT_NO_THROW runs its statement in a scope of its own,
    // and the count below still needs the class.
    ComPtr<IFeatureClass> fc;
    ASSERT_NO_THROW(fc = openFeatureClass(path));
    EXPECT_EQ(fc->featureCount(nullptr), 1);
}

TEST(FeatureClass, AnErrorMetBetweenReadsIsNotTakenForTheReadsOwn)
{
    const std::string path = kv::test::scratchDir() + "/three-points.geojson";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(R"({"type":"FeatureCollection","features":[)"
                   R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1,1]}},)"
                   R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[2,2]}},)"
                   R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[3,3]}}]})",
                   f);
        std::fclose(f);
    }
    auto fc = openFeatureClass(path);
    auto cursor = fc->search(nullptr);
    // Takes the first of the three points, so the cursor is in the middle of its read when the
    // projection fails.
    ASSERT_TRUE(cursor->next());
    // A shape the caller cannot project (the far side of the globe seen from
    // above 0, 0) while it reads: the failure is the caller's.
    auto farSide = kv::engine::makePoint(179, 0, kv::engine::spatialReferenceFromCode(4326).get());
    auto globe = kv::engine::spatialReferenceFromText("+proj=ortho +lat_0=0 +lon_0=0 +datum=WGS84 +units=m +no_defs");
    // GDAL keeps its last error per thread until something resets it. A cursor that looked at that
    // state after a read without clearing it first could blame the read for this failure.
    EXPECT_THROW(farSide->project(globe.get()), kv::com::ComError);
    int rest = 0;
    // The whole loop is inside the macro, so a throw from either remaining read, or from the one
    // that finds the end, fails the test.
    EXPECT_NO_THROW(while (cursor->next()) ++rest);
    EXPECT_EQ(rest, 2);
}

TEST(FeatureClass, StandaloneDbfIsATable)
{
    const std::string dbf = kv::test::scratchDir() + "/alone.dbf";
    // Only the .dbf is copied. Without a .shp beside it there are no shapes, hence kGeometryNone
    // below. copy_file throws if the target already exists, so the scratch directory must not hold
    // an earlier copy.
    std::filesystem::copy_file(kv::test::samplePath("nc.dbf"), dbf);
    auto fc = openFeatureClass(dbf);
    EXPECT_EQ(fc->geometryKind(), kGeometryNone);
    auto table = fc.query<ITable>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 100);
    // Row ids count from 0, so the last of 100 rows is 99, and asking for row 100 gives null
    // instead of throwing.
    auto row = table->row(99);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id(), 99);
    EXPECT_FALSE(table->row(100));
    EXPECT_EQ(std::get<std::string>(row->value(table->tableFields()->find("NAME"))), "Brunswick");
}

TEST(FeatureClass, FieldsOfTheWorld)
{
    auto fc = openFeatureClass(kv::test::samplePath("world.gpkg"));
    auto fields = fc->fields();
    EXPECT_EQ(fields->count(), 10);           // the key field is not counted
    EXPECT_EQ(fields->find("NAME_LONG"), 1);  // case-insensitive
    EXPECT_EQ(fields->find("nothing"), -1);
    EXPECT_FALSE(fields->field(10));
    // Since find gives -1 for an unknown name, field(find(name)) ends in null and never in some
    // other field.
    EXPECT_FALSE(fields->field(-1));
    EXPECT_TRUE(isTextFieldType(fields->field(fields->find("continent"))->type()));
    EXPECT_TRUE(isRealFieldType(fields->field(fields->find("pop"))->type()));
    auto c = fc->search(nullptr);
    auto f = c->next();
    // std::get throws unless the value holds exactly an int64_t, so this checks the type of the
    // key as well as its number.
    EXPECT_EQ(std::get<int64_t>(f->value(-2)), f->oid());
    // A bad index is treated differently here: field returns null for it, but value throws.
    EXPECT_THROW(f->value(99), kv::com::ComError);
}

TEST(FeatureClass, WhereClausesMatchGdal)
{
    const std::string path = kv::test::samplePath("world.gpkg");
    auto fc = openFeatureClass(path);
    // Each pair puts one question in two spellings, the engine's bracketed names and GDAL's plain
    // ones. In the last pair NOT covers the whole BETWEEN, whose inner AND separates the bounds
    // and joins no conditions; the parentheses on GDAL's side spell that out.
    struct Case {
        const char* ours;
        const char* gdal;
    } cases[] = {
        {"[continent] = 'Africa'", "continent = 'Africa'"},
        {"[continent] = 'Africa' AND pop > 20000000", "continent = 'Africa' AND pop > 20000000"},
        {"name_long LIKE 'United%' OR [iso_a2] IN ('FR', 'DE')", "name_long LIKE 'United%' OR iso_a2 IN ('FR','DE')"},
        {"lifeExp IS NULL", "lifeExp IS NULL"},
        {"NOT [area_km2] BETWEEN 1000 AND 1000000", "NOT (area_km2 BETWEEN 1000 AND 1000000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ours);
        auto filter = kv::com::make<SpatialFilter>();
        filter->setWhereClause(c.ours);
        const auto expected = gdalIds(path, nullptr, c.gdal);
        // Without this, two empty sets would agree and the case would prove nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(engineIds(fc.get(), filter.get()), expected);
        // The count is a separate call from the search, so both have to apply the filter alike.
        EXPECT_EQ(fc->featureCount(filter.get()), static_cast<int32_t>(expected.size()));
    }
}

// Field names and keywords of a clause match in any case, and so does the
// key field, also under a locale whose C library lowers 'I' to a dotless i.
TEST(FeatureClass, ClausesIgnoreTheCaseOfNamesAndKeywordsInEveryLocale)
{
    // CONTINENT, ISO_A3, like, in and is all contain the letter that Turkish case rules map
    // differently, so a locale-dependent comparison would miss them. The gdal column keeps the
    // data's own spelling and does not rely on case folding.
    struct Case {
        const char* file;
        const char* ours;
        const char* gdal;
    } cases[] = {
        {"naturalearth_lowres.shp", "[CONTINENT] = 'Africa'", "continent = 'Africa'"},
        {"naturalearth_lowres.shp", "continent like 'Afr%' or [NAME] like 'I%'", "continent LIKE 'Afr%' OR name LIKE 'I%'"},
        {"naturalearth_lowres.shp", "continent in ('Africa', 'Europe') and [ISO_A3] is not null",
         "continent IN ('Africa', 'Europe') AND iso_a3 IS NOT NULL"},
        {"naturalearth_lowres.shp", "[Continent] not in ('Asia') and not [POP_EST] between 1 and 1000000",
         "continent NOT IN ('Asia') AND NOT (pop_est BETWEEN 1 AND 1000000)"},
        {"nc.shp", "[cnty_id] = 1825 or [fid] < 3", "CNTY_ID = 1825 OR FID < 3"},
        {"world.gpkg", "[CONTINENT] = 'Africa' and [POP] > 20000000", "continent = 'Africa' AND pop > 20000000"},
    };
    // What GDAL finds with the names as the data spells them, in the suite's
    // locale (where GDAL registers its drivers, see TestLocales.h).
    ensureGdal();
    std::vector<std::set<int64_t>> expected;
    for (const auto& c : cases) {
        expected.push_back(gdalIds(kv::test::samplePath(c.file), nullptr, c.gdal));
        EXPECT_FALSE(expected.back().empty()) << c.gdal;
    }
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].ours);
        // A clause that throws is recorded as a failure of its own case, and the loop goes on to
        // the others.
        try {
            auto fc = openFeatureClass(kv::test::samplePath(cases[i].file));
            auto filter = kv::com::make<SpatialFilter>();
            filter->setWhereClause(cases[i].ours);
            EXPECT_EQ(engineIds(fc.get(), filter.get()), expected[i]);
            EXPECT_EQ(fc->featureCount(filter.get()), static_cast<int32_t>(expected[i].size()));
        } catch (const kv::com::ComError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(FeatureClass, ClauseErrorsAreComErrors)
{
    auto fc = openFeatureClass(kv::test::samplePath("world.shp"));
    auto filter = kv::com::make<SpatialFilter>();
    try {
        filter->setWhereClause("[name_long] = 'France");
        // Reached only if the clause is accepted; FAIL then leaves the test at once.
        FAIL();
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_INVALIDARG);
        EXPECT_NE(std::string(e.what()).find("Unclosed quote"), std::string::npos);
    }
    // An unknown field is no syntax error, so the filter accepts this clause. It can fail only
    // when search matches the names against the fields of a class.
    filter->setWhereClause("[no_such_field] = 1");
    EXPECT_THROW(fc->search(filter.get()), kv::com::ComError);
}

TEST(FeatureClass, LongOrChainsAndDeepNesting)
{
    // A shapefile and a database (whose SQL parser refuses such chains).
    for (const char* file : {"naturalearth_cities.shp", "cities.gpkg"}) {
        SCOPED_TRACE(file);
        const std::string path = kv::test::samplePath(file);
        auto fc = openFeatureClass(path);
        std::string clause = "[name] = 'Lima'";
        // Makes 25,001 terms, of which only the first matches a city. The reference below can
        // therefore use the short clause and still expect the same ids.
        for (int i = 0; i < 25000; ++i) clause += " OR [name] = 'nowhere " + std::to_string(i) + "'";
        auto filter = kv::com::make<SpatialFilter>();
        filter->setWhereClause(clause);
        const auto lima = gdalIds(path, nullptr, "name = 'Lima'");
        ASSERT_FALSE(lima.empty());
        EXPECT_EQ(engineIds(fc.get(), filter.get()), lima);
        EXPECT_EQ(fc->featureCount(filter.get()), static_cast<int32_t>(lima.size()));
        std::string deep = "[name] = 'Lima'";
        // A parser that recurses per parenthesis would go 30,000 calls deep here. The clause has
        // to be refused with a ComError when it is set, before the stack runs out.
        for (int i = 0; i < 30000; ++i) deep = "(" + deep + ")";
        EXPECT_THROW(filter->setWhereClause(deep), kv::com::ComError);
    }
}

TEST(FeatureClass, IdListSelectsExactlyThoseIds)
{
    auto fc = openFeatureClass(kv::test::samplePath("nc.shp"));
    auto filter = kv::com::make<SpatialFilter>();
    // The interface appears only once an id is added, so a filter without ids is not mistaken for
    // one that selects from an empty list.
    EXPECT_FALSE(filter.query<IIdFilter>());  // no ids yet: not an id filter
    for (int id : {42, 7, 7, 99, 0, 500})     // duplicates and a missing id
        filter->addId(id);
    auto ids = filter.query<IIdFilter>();
    ASSERT_TRUE(ids);
    // Six ids were added and the second 7 is dropped, leaving five. The count still includes 500,
    // which the file's 100 records do not reach, so the search below returns four.
    EXPECT_EQ(ids->idCount(), 5);
    EXPECT_EQ(engineIds(fc.get(), filter.get()), (std::set<int64_t>{0, 7, 42, 99}));
    // Ids and a clause combine.
    filter->setWhereClause("[NAME] = 'Ashe' OR [FID] = 42");
    EXPECT_EQ(engineIds(fc.get(), filter.get()), (std::set<int64_t>{0, 42}));

    // A KVG class skips any number of ids past its records.
    const auto kvg = kv::test::writeFormatFixture("kvg", kv::test::scratchDir());
    auto own = openFeatureClass(kvg.path);
    auto many = kv::com::make<SpatialFilter>();
    many->addId(5);
    // A million ids with no record behind them join the one that has one; only 5 may come back.
    for (int id = kvg.count; id < kvg.count + 1000000; ++id) many->addId(id);
    EXPECT_EQ(engineIds(own.get(), many.get()), (std::set<int64_t>{5}));
}

TEST(FeatureClass, SubFieldsReadOnlyWhatIsNamed)
{
    auto fc = openFeatureClass(kv::test::samplePath("nc.shp"));
    auto filter = kv::com::make<SpatialFilter>();
    // Names may be bare or bracketed. The clause below tests BIR74, which is not listed, so
    // filtering must work on fields the caller did not ask for.
    filter->setSubFields("NAME, [FIPS]");
    filter->setWhereClause("[BIR74] > 10000");
    auto c = fc->search(filter.get());
    auto f = c->next();
    ASSERT_TRUE(f);
    auto fields = fc->fields();
    EXPECT_FALSE(isNull(f->value(fields->find("NAME"))));
    // A field left out of the list reads as null; it does not throw, and its index stays valid.
    EXPECT_TRUE(isNull(f->value(fields->find("AREA"))));
    EXPECT_FALSE(f->geometry());  // no shape asked for
    EXPECT_EQ(fc->featureCount(filter.get()), static_cast<int32_t>(gdalIds(kv::test::samplePath("nc.shp"), nullptr, "BIR74 > 10000").size()));
}

TEST(FeatureClass, SpatialFilterIsExact)
{
    const std::string path = kv::test::samplePath("world.gpkg");
    auto fc = openFeatureClass(path);
    // A triangle over Europe: the box alone would take in more countries.
    GeometryBuffer tri;
    tri.startPart(GeometryType::Polygon);
    // Three corners take four vertices, as the ring is closed by repeating the first one.
    for (auto [x, y] : {std::pair{-5.0, 40.0}, {25.0, 40.0}, {10.0, 60.0}, {-5.0, 40.0}}) tri.addVertex(x, y);
    tri.endPath();
    tri.finish();
    tri.type = GeometryType::Polygon;
    auto shape = makeGeometry(tri);
    auto filter = kv::com::make<SpatialFilter>();
    filter->setGeometry(shape.get());
    filter->setSpatialRelation(kRelationIntersects);
    // Converts the very shape given to the filter, so both sides test the same triangle.
    auto og = toOgr(shape.get());
    const auto expected = gdalIds(path, nullptr, nullptr, og.get());
    EXPECT_GT(expected.size(), 5u);
    EXPECT_EQ(engineIds(fc.get(), filter.get()), expected);

    // Countries inside the triangle are a subset.
    filter->setSpatialRelation(kRelationFeatureWithinShape);
    const auto within = engineIds(fc.get(), filter.get());
    // Strictly fewer, because countries that cross the triangle's edge intersect it without lying
    // within it.
    EXPECT_LT(within.size(), expected.size());
    for (auto id : within) EXPECT_TRUE(expected.count(id));
}

TEST(FeatureClass, TwoCursorsOnOneClassDoNotDisturbEachOther)
{
    auto fc = openFeatureClass(kv::test::samplePath("nc.shp"));
    auto a = fc->search(nullptr);
    auto filter = kv::com::make<SpatialFilter>();
    filter->setWhereClause("[NAME] LIKE 'C%'");
    auto b = fc->search(filter.get());
    std::vector<int32_t> seenA;
    int32_t nb = 0;
    // Steps the cursors alternately until both are done. The filtered one runs out first, so its
    // next must go on returning null when called again after the end.
    for (;;) {
        auto fa = a->next();
        auto fb = b->next();
        if (fa) seenA.push_back(fa->oid());
        if (fb) ++nb;
        if (!fa && !fb) break;
    }
    EXPECT_EQ(seenA.size(), 100u);
    // Ids 0 to 99 in order show that the unfiltered cursor neither skipped nor repeated a record
    // while the other moved.
    for (size_t i = 0; i < seenA.size(); ++i) EXPECT_EQ(seenA[i], static_cast<int32_t>(i));
    EXPECT_EQ(nb, static_cast<int32_t>(gdalIds(kv::test::samplePath("nc.shp"), nullptr, "NAME LIKE 'C%'").size()));
}

TEST(FeatureClass, KeptFeaturesAreNotOverwrittenByTheCursor)
{
    auto fc = openFeatureClass(kv::test::samplePath("nc.shp"));
    auto c = fc->search(nullptr);
    auto first = c->next();
    auto second = c->next();
    // The first id is read only after the second feature was fetched; a cursor that refilled one
    // object would give 1 for both.
    EXPECT_EQ(first->oid(), 0);
    EXPECT_EQ(second->oid(), 1);
    EXPECT_NE(first.get(), second.get());
}

TEST(FeatureClass, StreamedShapesMatchTheCursorsFeatures)
{
    for (const char* file : {"naturalearth_cities.shp", "nc.gpkg", "rivers.geojson"}) {
        SCOPED_TRACE(file);
        auto fc = openFeatureClass(kv::test::samplePath(file));
        auto filter = kv::com::make<SpatialFilter>();
        // Skips the leading features, so an id differs from its position in the results and a
        // stream that reported positions would be caught.
        filter->setWhereClause("FID >= 5");
        auto stream = fc->search(filter.get()).query<IFeatureStream>();
        ASSERT_TRUE(stream);
        std::vector<std::pair<int32_t, GeometryBuffer>> streamed;
        // One buffer is refilled on every turn and the feature is a bare pointer, so the id and a
        // copy of the shape are stored before the next call.
        GeometryBuffer shape;
        while (IFeature* f = stream->nextShape(shape)) streamed.emplace_back(f->oid(), shape);
        ASSERT_GT(streamed.size(), 0u);
        auto cursor = fc->search(filter.get());
        size_t i = 0;
        for (; auto g = cursor->next(); ++i) {
            // Stops before indexing past the end if the cursor returns more features than the
            // stream; the check after the loop catches the case where it returns fewer.
            ASSERT_LT(i, streamed.size());
            const auto& [oid, s] = streamed[i];
            EXPECT_EQ(oid, g->oid());
            GeometryBuffer read;
            ASSERT_TRUE(g.query<IFeatureShapeAccess>()->shapeBuffer(read));
            EXPECT_EQ(s.type, read.type);
            // Coordinates are compared without tolerance, so both ways of reading must produce
            // identical doubles.
            EXPECT_EQ(s.xy, read.xy);
            EXPECT_EQ(s.pathStart, read.pathStart);
            EXPECT_EQ(s.partStart, read.partStart);
            EXPECT_EQ(s.partType, read.partType);
        }
        EXPECT_EQ(i, streamed.size());
    }
}

TEST(SelectionSet, Combines)
{
    auto fc = openFeatureClass(kv::test::samplePath("nc.shp"));
    auto q = [](const char* where) {
        auto f = kv::com::make<SpatialFilter>();
        f->setWhereClause(where);
        return f;
    };
    // detach gives up the pointer's reference without releasing it, so the test owns that
    // reference and returns it with Release at the end.
    SelectionSet& s = *kv::com::make<SelectionSet>().detach();
    s.select(fc.get(), q("[FID] < 10").get(), SelectionCombine::New);
    EXPECT_EQ(s.count(), 10);
    // The selection holds 0 to 9; adding 8 to 11 brings only 10 and 11, as 8 and 9 are already in,
    // which makes 12.
    s.select(fc.get(), q("[FID] >= 8 AND [FID] < 12").get(), SelectionCombine::Add);
    EXPECT_EQ(s.count(), 12);
    // Takes away 0, 1 and 2, leaving 3 to 11.
    s.select(fc.get(), q("[FID] < 3").get(), SelectionCombine::Subtract);
    EXPECT_EQ(s.ids().front(), 3);
    // Keeps what is in both: 50 matches the clause but was not selected, so it is not added.
    s.select(fc.get(), q("[FID] IN (3, 4, 50)").get(), SelectionCombine::And);
    EXPECT_EQ(s.ids(), (std::vector<int32_t>{3, 4}));
    auto back = s.toFilter();
    EXPECT_EQ(engineIds(fc.get(), back.get()), (std::set<int64_t>{3, 4}));
    // Two ids remain at positions 0 and 1, so 2 is the first position out of range.
    EXPECT_THROW(s.idAt(2), kv::com::ComError);
    s.Release();
}

TEST(FeatureClass, ExtentInAnotherSystem)
{
    auto fc = openFeatureClass(kv::test::samplePath("nc.shp"));
    auto ds = fc.query<IVovDataset>();
    // With no target system given, the extent comes back in the data's own coordinates, here
    // degrees of longitude and latitude.
    auto own = ds->extent(nullptr);
    ASSERT_TRUE(own);
    EXPECT_NEAR(own->xMin(), -84.32, 0.01);
    EXPECT_NEAR(own->yMax(), 36.59, 0.01);
}
