// The coordinate systems of PROJ's database as the picker lists and finds them,
// and the datum operations PROJ offers between two systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/geometry/CoordinateSystemCatalog.h"
#include "engine/geometry/DatumOperations.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/AsciiChars.h"
#include "tests/support/TestLocales.h"

using namespace kv::engine;
using kv::com::ComPtr;

TEST(CoordinateSystemCatalog, ListsGeographicAndProjectedSystemsOfEveryAuthorityByArea)
{
    const auto& all = coordinateSystemCatalog();
    ASSERT_GT(all.size(), 5000u);
    const auto has = [&](const char* auth, const char* code) {
        return std::any_of(all.begin(), all.end(),
                           [&](const CoordinateSystemEntry& e) { return e.authority == auth && e.code == code; });
    };
    EXPECT_TRUE(has("EPSG", "4326"));
    EXPECT_TRUE(has("EPSG", "3035"));
    EXPECT_TRUE(has("ESRI", "54009"));   // Mollweide of the other authority
    EXPECT_TRUE(has("IGNF", "LAMB93"));  // codes that are not numbers
    // Geographic systems come first, then projected ones, each sorted by area group.
    const auto firstProjected = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.projected; });
    EXPECT_TRUE(std::none_of(firstProjected, all.end(), [](const auto& e) { return !e.projected; }));
    EXPECT_TRUE(std::is_sorted(all.begin(), firstProjected,
                               [](const auto& a, const auto& b) { return a.areaGroup < b.areaGroup; }));
    const auto laea = std::find_if(all.begin(), all.end(), [](const auto& e) { return e.authorityCode() == "EPSG:3035"; });
    EXPECT_EQ(laea->areaGroup, "Europe");
    EXPECT_TRUE(laea->projected);
}

TEST(CoordinateSystemCatalog, FindsByCodeAuthorityCodeAndWordsOfTheName)
{
    struct Case {
        const char* typed;
        const char* first;
    };
    const Case cases[] = {
        {"3035", "EPSG:3035"},
        {" 3035 ", "EPSG:3035"},
        {"epsg:4326", "EPSG:4326"},
        {"ESRI:54009", "ESRI:54009"},
        {"laea europe", "EPSG:3035"},
        {"IGNF:LAMB93", "IGNF:LAMB93"},
    };
    for (const Case& c : cases) {
        const auto found = searchCoordinateSystems(c.typed);
        ASSERT_FALSE(found.empty()) << c.typed;
        EXPECT_EQ(found.front()->authorityCode(), c.first) << c.typed;
    }
    EXPECT_EQ(searchCoordinateSystems("3035").front()->name, "ETRS89-extended / LAEA Europe");
    // Every hit of a word search holds all the words.
    for (const auto* e : searchCoordinateSystems("utm 33N", 50)) {
        const std::string n = kv::com::asciiLowered(e->name);
        EXPECT_NE(n.find("utm"), std::string::npos) << e->name;
        EXPECT_NE(n.find("33n"), std::string::npos) << e->name;
    }
    EXPECT_TRUE(searchCoordinateSystems("").empty());
    EXPECT_TRUE(searchCoordinateSystems("no such system anywhere").empty());
    EXPECT_LE(searchCoordinateSystems("WGS", 7).size(), 7u);
    // An entry becomes a working system of the right kind.
    auto laea = spatialReferenceFromEntry(*searchCoordinateSystems("3035").front());
    ASSERT_TRUE(laea.query<IProjectedCoordinateSystem>());
    EXPECT_EQ(laea->code(), 3035);
}

// Authorities and words match in any case under a locale whose C library
// lowers 'I' to a dotless i too.
TEST(CoordinateSystemCatalog, FindsInAnyCaseUnderEveryLocale)
{
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    for (const auto& [typed, first] : {std::pair{"ignf:lamb93", "IGNF:LAMB93"}, std::pair{"israeli tm", "EPSG:2039"}}) {
        const auto found = searchCoordinateSystems(typed);
        ASSERT_FALSE(found.empty()) << typed;
        EXPECT_EQ(found.front()->authorityCode(), first) << typed;
    }
}

TEST(DatumOperations, ListsPROJsCandidatesAndTheChosenOneIsUsedByTheConverter)
{
    auto codes = makeSpatialReferenceCodeFactory();
    auto nad27 = codes->createGeographicCoordinateSystem(4267);
    auto wgs84 = codes->createGeographicCoordinateSystem(4326);
    std::string error;
    const auto ops = listDatumOperations(nad27.get(), wgs84.get(), &error);
    ASSERT_GT(ops.size(), 3u) << error;
    // Usable ones first, each with its PROJ text.
    const auto firstUnusable = std::find_if(ops.begin(), ops.end(), [](const auto& o) { return !o.usable; });
    EXPECT_TRUE(std::all_of(firstUnusable, ops.end(), [](const auto& o) { return !o.usable; }));
    const auto canada = std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.code == "1172"; });
    const auto conus = std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.code == "1173"; });
    ASSERT_NE(canada, ops.end());
    ASSERT_NE(conus, ops.end());
    EXPECT_EQ(canada->authority, "EPSG");
    EXPECT_EQ(canada->name, "NAD27 to WGS 84 (3)");
    EXPECT_DOUBLE_EQ(canada->accuracy, 20.0);
    EXPECT_TRUE(canada->hasArea);
    EXPECT_NE(canada->area.find("Canada"), std::string::npos);
    EXPECT_TRUE(canada->usable);

    // A point in Kansas: the default conversion, and the two chosen operations
    // (their shifts differ by some metres), both ways round.
    const auto convert = [&](const DatumOperation* chosen, bool reversed) {
        auto t = makeCoordinateTransformer();
        t->setSource(reversed ? wgs84.get() : nad27.get());
        t->setTarget(reversed ? nad27.get() : wgs84.get());
        if (chosen) {
            auto datum = makeGeographicTransform();
            datum->setSourceGCS(nad27.get());
            datum->setTargetGCS(wgs84.get());
            datum->setOperation(chosen->pipeline);
            t->addTransformation(datum.get());
        }
        double xy[] = {-98.0, 38.5};
        EXPECT_EQ(t->transform(1, xy), 0);
        return std::pair(xy[0], xy[1]);
    };
    // Expected values: cs2cs with the operation's +towgs84 (x=-10 y=158 z=187; x=-8 y=160 z=176).
    const auto byCanada = convert(&*canada, false);
    const auto byConus = convert(&*conus, false);
    EXPECT_NE(byCanada, byConus);
    const auto helmert = [&](double dx, double dy, double dz) {
        auto datum = makeGeographicTransform();
        datum->setSourceGCS(nad27.get());
        datum->setTargetGCS(wgs84.get());
        auto list = datum->parameterInfo();
        list->parameter(0)->setValue(dx);
        list->parameter(1)->setValue(dy);
        list->parameter(2)->setValue(dz);
        double xy[] = {-98.0, 38.5};
        EXPECT_TRUE(datum->transformPoints(true, 1, xy));
        return std::pair(xy[0], xy[1]);
    };
    EXPECT_NEAR(byCanada.first, helmert(-10, 158, 187).first, 1e-9);
    EXPECT_NEAR(byCanada.second, helmert(-10, 158, 187).second, 1e-9);
    EXPECT_NEAR(byConus.first, helmert(-8, 160, 176).first, 1e-9);
    EXPECT_NEAR(byConus.second, helmert(-8, 160, 176).second, 1e-9);
    // What PROJ picks by itself differs from the Canadian operation here.
    const auto byDefault = convert(nullptr, false);
    EXPECT_GT(std::hypot(byDefault.first - byCanada.first, byDefault.second - byCanada.second), 1e-6);
    // The same transformation serves the way back.
    auto back = makeCoordinateTransformer();
    back->setSource(wgs84.get());
    back->setTarget(nad27.get());
    auto datum = makeGeographicTransform();
    datum->setSourceGCS(nad27.get());
    datum->setTargetGCS(wgs84.get());
    datum->setOperation(canada->pipeline);
    back->addTransformation(datum.get());
    double xy[] = {byCanada.first, byCanada.second};
    ASSERT_EQ(back->transform(1, xy), 0);
    EXPECT_NEAR(xy[0], -98.0, 1e-8);
    EXPECT_NEAR(xy[1], 38.5, 1e-8);
}
