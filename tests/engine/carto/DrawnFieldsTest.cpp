// A layer's drawing reads the shape and only the fields its renderer, its
// labels and its definition query use.
#include <gtest/gtest.h>

#include <deque>

#include "CartoTestSupport.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/Labels.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/formats/DataFormats.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// Stands for a feature class and notes what each search asks for, reading
// through the real class.
class RecordingClass : public kv::com::ComObject<IFeatureClass> {
public:
    explicit RecordingClass(IFeatureClass* real) : real_(real) {}
    std::vector<std::string> asked;
    std::deque<std::vector<FieldValue>> values;  // per search, the values of the features read

    ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override
    {
        auto query = kv::com::query<IQueryFilter>(filter);
        asked.push_back(query ? query->subFields() : "*");
        values.emplace_back();
        auto cursor = kv::com::make<RecordingCursor>();
        cursor->inner = real_->search(filter);
        cursor->out = &values.back();
        return cursor;
    }
    int32_t featureCount(IFeatureFilter* filter) override { return real_->featureCount(filter); }
    int32_t geometryKind() override { return real_->geometryKind(); }
    ComPtr<IFields> fields() override { return real_->fields(); }
    ComPtr<IFeature> newFeature() override { return real_->newFeature(); }
    bool isMultiPoint() override { return real_->isMultiPoint(); }
    bool hasZ() override { return real_->hasZ(); }

private:
    // Hands on the real cursor's features, noting their values as they are read.
    struct RecordingCursor : kv::com::ComObject<IFeatureCursor> {
        ComPtr<IFeatureCursor> inner;
        std::vector<FieldValue>* out = nullptr;
        ComPtr<IFeature> next() override
        {
            auto f = inner->next();
            if (f)
                for (int32_t i = 0; i < f->fields()->count(); ++i) out->push_back(f->value(i));
            return f;
        }
    };
    ComPtr<IFeatureClass> real_;
};

}  // namespace

TEST(DrawnFields, TheShapeAndTheFieldsInUseAreReadAndNothingElse)
{
    kv::test::registerClassesOnce();
    auto real = openFeatureClass(kv::test::samplePath("world.gpkg"));
    auto recorder = kv::com::make<RecordingClass>(real.get());
    auto layer = kv::com::make<FeatureLayer>();
    layer->setFeatureClass(static_cast<IFeatureClass*>(recorder.get()));
    auto map = kv::com::make<Map>();
    map->add(static_cast<IMapLayer*>(layer.get()));
    const WKSEnvelope world{-180, -90, 180, 90};
    const int32_t continent = real->fields()->find("continent"), pop = real->fields()->find("pop");
    const int32_t name = real->fields()->find("name_long"), count = real->fields()->count();
    ASSERT_GE(continent, 0);

    // One symbol for all: the shape alone.
    kv::test::drawMap(map.get(), 360, 180, world);
    ASSERT_EQ(recorder->asked.size(), 1u);
    EXPECT_EQ(recorder->asked[0], "SHAPE");
    ASSERT_FALSE(recorder->values[0].empty());
    for (const FieldValue& v : recorder->values[0]) EXPECT_TRUE(isNull(v));

    // A symbol per continent, countries with a population, names as labels.
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("continent");
    uv->addValue("Africa", "Africa", kv::test::fillSymbol(0x00FF00).get());
    uv->setDefaultSymbol(kv::test::fillSymbol(0x0000FF).get());
    layer->setRenderer(static_cast<IFeatureRenderer*>(uv.get()));
    layer->setDefinitionQuery("pop > 0");
    auto props = layer->labels()->properties();
    props->setEnabled(true);
    props->setFieldName("name_long");
    recorder->asked.clear();
    recorder->values.clear();
    const QImage img = kv::test::drawMap(map.get(), 360, 180, world);
    ASSERT_EQ(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->asked[0], "SHAPE,continent");
    EXPECT_EQ(recorder->asked[1], "[name_long],SHAPE");
    const auto& geography = recorder->values[0];
    ASSERT_FALSE(geography.empty());
    for (size_t i = 0; i < geography.size(); ++i) {
        const int32_t field = static_cast<int32_t>(i % count);
        EXPECT_EQ(isNull(geography[i]), field != continent && field != pop) << "field " << field;
    }
    for (size_t i = 0; i < recorder->values[1].size(); ++i) {
        const int32_t field = static_cast<int32_t>(i % count);
        EXPECT_EQ(isNull(recorder->values[1][i]), field != name && field != pop) << "field " << field;
    }
    // Africa takes its own fill: the renderer saw the continent.
    // (Labels may cover any one spot: the fill is counted around it.)
    auto fillAround = [&](double x, double y, const QColor& colour) {
        const QPoint at = kv::test::devicePoint(360, 180, world, x, y);
        int n = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) n += img.pixelColor(at + QPoint(dx, dy)) == colour;
        return n;
    };
    EXPECT_GT(fillAround(3, 28, QColor(0, 255, 0)), 80);
    EXPECT_GT(fillAround(-50, -10, QColor(255, 0, 0)), 80);
}
