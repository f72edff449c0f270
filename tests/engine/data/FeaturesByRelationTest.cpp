// Selecting features by their relation to other features on the sample
// countries and cities: a filtered source, the relation patterns by layer
// kinds, a buffer, and the refusal of shared segments with points.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/formats/DataFormats.h"
#include "engine/data/FeaturesByRelation.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

std::set<std::string> namesOf(IFeatureClass* cls, const std::vector<int32_t>& ids)
{
    std::map<int32_t, std::string> byId;
    auto cursor = cls->search(nullptr);
    while (auto f = cursor->next()) byId[f->oid()] = toText(f->valueByName("name"));
    std::set<std::string> out;
    for (int32_t id : ids) out.insert(byId.at(id));
    return out;
}

ComPtr<IFeatureFilter> whereName(const std::string& clause)
{
    auto filter = kv::com::make<SpatialFilter>();
    filter->setWhereClause(clause);
    return filter.query<IFeatureFilter>();
}

bool has(const std::set<std::string>& s, const char* name) { return s.count(name) > 0; }

}  // namespace

TEST(FeaturesByRelation, CitiesAndCountriesOfTheSampleData)
{
    auto countries = openFeatureClass(kv::test::samplePath("naturalearth_lowres.shp"));
    auto cities = openFeatureClass(kv::test::samplePath("naturalearth_cities.shp"));
    auto france = whereName("name = 'France'");

    // Cities contained by the one country the filter passes.
    SpatialRelationIndex index;
    EXPECT_EQ(addRelationSources(index, countries.get(), {.filter = france.get()}), 1);
    std::vector<int32_t> found;
    ASSERT_TRUE(findRelatedFeatures(cities.get(), index, FeatureRelation::ContainedBy, kGeometryPolygon, nullptr, found));
    auto names = namesOf(cities.get(), found);
    EXPECT_TRUE(has(names, "Paris"));
    EXPECT_FALSE(has(names, "London"));
    EXPECT_FALSE(has(names, "Brussels"));

    // Countries sharing a border segment with it: polygon against polygon.
    ASSERT_TRUE(findRelatedFeatures(countries.get(), index, FeatureRelation::ShareLineSegment, kGeometryPolygon,
                                    nullptr, found));
    names = namesOf(countries.get(), found);
    for (const char* n : {"France", "Spain", "Belgium", "Germany", "Switzerland", "Italy"})
        EXPECT_TRUE(has(names, n)) << n;
    EXPECT_FALSE(has(names, "United Kingdom"));
    EXPECT_FALSE(has(names, "Netherlands"));

    // London and Brussels as sources, widened by three degrees: the countries
    // their circles reach.
    SpatialRelationIndex near;
    auto capitals = whereName("name = 'London' OR name = 'Brussels'");
    EXPECT_EQ(addRelationSources(near, cities.get(), {.filter = capitals.get(), .buffer = true, .distance = 3}), 2);
    ASSERT_TRUE(findRelatedFeatures(countries.get(), near, FeatureRelation::Intersect, kGeometryPoint, nullptr, found));
    names = namesOf(countries.get(), found);
    for (const char* n : {"United Kingdom", "Belgium", "France", "Netherlands"}) EXPECT_TRUE(has(names, n)) << n;
    EXPECT_FALSE(has(names, "Spain"));

    // Unbuffered points share no segment with anything: refused before any work.
    SpatialRelationIndex points;
    addRelationSources(points, cities.get(), {.filter = capitals.get()});
    EXPECT_THROW(findRelatedFeatures(countries.get(), points, FeatureRelation::ShareLineSegment, kGeometryPoint,
                                     nullptr, found),
                 kv::com::ComError);

    // A run stopped from outside says so.
    int asked = 0;
    SpatialRelationIndex all;
    EXPECT_EQ(addRelationSources(all, countries.get(), {}, [&] { return ++asked < 0; }), -1);
}
