// The geoprocessing tools and the Spatial Join on several workers over the
// sample's cities (171,075 points) and its countries, as the Geoprocessing
// Tool runs them: the layers of the map, read through reading copies, the
// input's selected features where the sample is cut down, snapped to the
// topology tolerance the dialog proposes for the map, each run repeated. The
// workers share the overlay layer's shapes, and a shape snapped to the grid
// came with a GEOS factory of its own whose count two threads must not touch
// at once: the runs used to end the program. A run on several workers writes
// what one worker writes.
#include <charconv>
#include <gtest/gtest.h>

#include <QLocale>
#include <functional>
#include <string>
#include <vector>

#include "common/data/FeatureAccess.h"
#include "common/values/ValueStore.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/data/SpatialFilter.h"
#include "engine/formats/DataFormats.h"
#include "engine/geometry/ISpatialReference.h"
#include "tests/app/AppTestSupport.h"
#include "tools/ClipFeatures.h"
#include "tools/OverlayFeatures.h"
#include "tools/ReadingCopy.h"
#include "tools/SpatialJoin.h"
#include "tools/TopologyTolerance.h"

using kv::com::ComPtr;
using namespace kv::tools;

namespace geoprocessing_workers_test {

// The cities the overlays take (the first ones, selected in the map as a user
// selects them). With the countries' snapped shapes shared by the workers, as
// they were, 10,000 ended the run on two cores every time (6 of 6; 5,000 left
// it to chance, 40,000 cost four times as long to learn the same).
constexpr int kCities = 10000;

// A written layer's rows as text: the named fields of each feature and the
// size of its shape, in order.
std::vector<std::string> rowsOf(const QString& path, const std::vector<std::string>& fields)
{
    std::vector<std::string> rows;
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return rows;
    std::vector<int32_t> at;
    for (const std::string& f : fields) {
        at.push_back(fc->fields()->find(f));
        EXPECT_GE(at.back(), 0) << f << " in " << path.toStdString();
    }
    auto cursor = fc->search(nullptr);
    while (auto feature = cursor->next()) {
        std::string row;
        for (int32_t i : at) {
            const kv::engine::FieldValue v = i >= 0 ? feature->value(i) : kv::engine::FieldValue();
            if (const auto* t = std::get_if<std::string>(&v)) row += *t;
            else if (const auto* n = std::get_if<int64_t>(&v)) row += std::to_string(*n);
            else if (const auto* d = std::get_if<double>(&v)) row += std::to_string(int64_t(*d));
            row += '|';
        }
        row += std::to_string(feature->shapeWkb().size());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The sample's cities, countries and North Carolina counties added to the map
// of the program, and the tolerance the Geoprocessing Tool proposes for it set
// as the tool sets it for a run.
class GeoprocessingWorkers : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app_ = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
        ASSERT_TRUE(app_->InitInstance());
        CMainFrame* frame = app_->mainFrame();
        addSampleLayer(frame, "cities.gpkg");
        addSampleLayer(frame, "world.gpkg");
        addSampleLayer(frame, "nc.gpkg");
        CKestrava3View* view = frame->mapViewWnd();
        group_ = kv::com::query<ILayerGroup>(view->GetActiveMap());
        citiesLayer_ = layer("cities");
        ASSERT_TRUE(citiesLayer_ && layer("world") && layer("nc"));
        ASSERT_EQ(citiesLayer_->featureClass()->featureCount(nullptr), 171075);
        // The dialog reads through copies with handles of their own.
        cities_ = ReadingCopyOf(citiesLayer_->featureClass().get());
        countries_ = ReadingCopyOf(layer("world")->featureClass().get());
        counties_ = ReadingCopyOf(layer("nc")->featureClass().get());
        ASSERT_TRUE(cities_ && countries_ && counties_);

        const double metres = view->document()->GetMetersPerMapUnit();
        bool number = false;
        const double typed = QLocale::c().toDouble(TopologyToleranceText(metres), &number);
        ASSERT_TRUE(number);
        ComPtr<ISpatialReference> data;
        if (auto ds = kv::com::query<IVovDataset>(cities_.get())) data = ds->spatialReference();
        const double grid = ToleranceInDataUnits(typed, metres, data.get());
        ASSERT_GT(grid, 0);
        tolerance_ = std::make_unique<kv::values::ScopedStoredValue>(kv::values::kTopologyFuzzyTolerance, grid);
        dir_ = QString::fromStdString(kv::test::scratchDir());
    }
    void TearDown() override
    {
        tolerance_.reset();
        cities_ = countries_ = counties_ = nullptr;
        citiesLayer_ = nullptr;
        group_ = nullptr;
        if (app_) app_->ExitInstance();
        app_.reset();
        AppTest::TearDown();
    }
    ComPtr<IFeatureLayer> layer(const std::string& name)
    {
        for (int32_t i = 0; i < group_->count(); ++i)
            if (group_->layer(i)->name() == name) return group_->layer(i).query<IFeatureLayer>();
        return nullptr;
    }
    // The first kCities cities, selected on the map's layer; the run takes the selection as the dialog does.
    ComPtr<IFeatureFilter> selectedCities()
    {
        auto selection = citiesLayer_.query<IFeatureSelection>();
        EXPECT_TRUE(selection);
        if (!selection) return nullptr;
        auto first = kv::com::make<kv::engine::SpatialFilter>();
        first->setWhereClause("fid <= " + std::to_string(kCities));
        selection->select(first.get(), 0);
        EXPECT_EQ(selection->count(), kCities);
        return GetSelectionFilter(selection.get());
    }
    // The run on one worker, then twice on several (more than the cores of a
    // small machine): each writes what the one worker wrote.
    void expectSameOnSeveralWorkers(const char* name, const std::function<GeoOutcome(const QString&)>& run,
                                    const std::vector<std::string>& fields, size_t atLeast)
    {
        std::vector<std::string> one;
        for (const unsigned workers : {1u, 4u, 6u}) {
            const GeoWorkerCountScope scope(workers);
            const QString out = dir_ + "/" + name + "_" + QString::number(workers) + ".shp";
            const GeoOutcome outcome = run(out);
            ASSERT_EQ(outcome.result, GeoOutcome::Written) << name << ": " << outcome.message.toStdString();
            const std::vector<std::string> rows = rowsOf(out, fields);
            ASSERT_EQ(rows.size(), size_t(outcome.featuresWritten)) << name;
            if (workers == 1) {
                one = rows;
                EXPECT_GE(one.size(), atLeast) << name;
            } else {
                EXPECT_EQ(rows, one) << name << " on " << workers << " workers";
            }
        }
    }

    std::unique_ptr<CKestrava3App> app_;
    ComPtr<ILayerGroup> group_;
    ComPtr<IFeatureLayer> citiesLayer_;
    ComPtr<IFeatureClass> cities_, countries_, counties_;
    std::unique_ptr<kv::values::ScopedStoredValue> tolerance_;
    QString dir_;
    GeoControl control_;
};

}  // namespace geoprocessing_workers_test

using namespace geoprocessing_workers_test;

TEST_F(GeoprocessingWorkers, IntersectOfTheCitiesWithTheCountries)
{
    ComPtr<IFeatureFilter> selected = selectedCities();
    expectSameOnSeveralWorkers(
        "intersect",
        [&](const QString& out) {
            return OverlayFeatures({OverlayKind::Intersect, {cities_.get(), selected.get()}, {countries_.get()}, out},
                                   control_);
        },
        {"name", "admin1", "name_long"}, size_t(kCities) / 2);
}

// By one selected country, Australia (the most of the selected cities lie
// there): the workers clip with that one snapped shape, not a union of several.
TEST_F(GeoprocessingWorkers, ClipOfTheCitiesByOneCountry)
{
    ComPtr<IFeatureFilter> selected = selectedCities();
    auto countrySelection = layer("world").query<IFeatureSelection>();
    ASSERT_TRUE(countrySelection);
    auto australia = kv::com::make<kv::engine::SpatialFilter>();
    australia->setWhereClause("iso_a2 = 'AU'");
    countrySelection->select(australia.get(), 0);
    ASSERT_EQ(countrySelection->count(), 1);
    ComPtr<IFeatureFilter> oneCountry = GetSelectionFilter(countrySelection.get());
    expectSameOnSeveralWorkers(
        "clip",
        [&](const QString& out) {
            return ClipFeatures({{cities_.get(), selected.get()}, {countries_.get(), oneCountry.get()}, out}, control_);
        },
        {"name", "admin1"}, 3000);
}

// Both sides polygons: the countries against the counties (in another
// coordinate system), then the counties against the countries, every county
// meeting the one United States shape on every worker.
TEST_F(GeoprocessingWorkers, UnionOfTheCountriesAndTheCounties)
{
    expectSameOnSeveralWorkers(
        "union",
        [&](const QString& out) {
            return OverlayFeatures({OverlayKind::Union, {countries_.get()}, {counties_.get()}, out}, control_);
        },
        {"name_long", "NAME"}, 177 + 100);
}

// All the cities counted in each country: the cities read in ranges on every
// thread, each thread with its own copies of the countries.
TEST_F(GeoprocessingWorkers, SpatialJoinCountsTheCitiesOfEachCountry)
{
    std::vector<std::string> one;
    for (const int threads : {1, 4, 6}) {
        SpatialJoinRequest request;
        request.source = countries_.get();
        request.join = cities_.get();
        request.relation = JoinRelation::Contains;
        request.threads = threads;
        request.outputPath = dir_ + "/counted_" + QString::number(threads) + ".kvg";
        const SpatialJoinOutcome outcome = RunSpatialJoin(request, {}, nullptr);
        ASSERT_EQ(outcome.result, SpatialJoinOutcome::Written) << outcome.message.toStdString();
        const std::vector<std::string> rows = rowsOf(request.outputPath, {"name_long", "Count"});
        if (threads == 1) one = rows;
        else
            EXPECT_EQ(rows, one) << "on " << threads << " threads";
    }
    ASSERT_EQ(one.size(), 177u);
    int64_t counted = 0;
    for (const std::string& row : one) {
        int64_t n = 0;
        std::from_chars(row.data() + row.find('|') + 1, row.data() + row.size(), n);
        counted += n;
    }
    EXPECT_GT(counted, 150000) << "most cities lie in some country";
}
