// A layer draws by the fields its renderer and its definition query name in
// whatever case, under a locale whose C library lowers 'I' to a dotless i too.
#include <gtest/gtest.h>

#include "CartoTestSupport.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;

TEST(FieldNameCase, RendererAndDefinitionQueryFindTheirFieldsInEveryLocale)
{
    kv::test::registerClassesOnce();
    ensureGdal();  // in the suite's locale, see TestLocales.h
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    // The data names its field "continent".
    auto layer = kv::test::featureLayer("naturalearth_lowres.shp");
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("CONTINENT");
    uv->addValue("Africa", "Africa", kv::test::fillSymbol(0x00FF00).get());
    uv->setDefaultSymbol(kv::test::fillSymbol(0xFF0000).get());
    layer->setRenderer(static_cast<IFeatureRenderer*>(uv.get()));
    layer->setDefinitionQuery("[CONTINENT] in ('Africa', 'South America')");
    auto map = kv::com::make<Map>();
    map->add(static_cast<IMapLayer*>(layer.get()));
    const QImage img = kv::test::drawMap(map.get(), 360, 180, kv::test::kWorld);
    auto at = [&](double x, double y) { return img.pixelColor(kv::test::devicePoint(360, 180, kv::test::kWorld, x, y)); };
    EXPECT_EQ(at(3, 28), QColor(0, 255, 0)) << "Africa in its own fill";
    EXPECT_EQ(at(-50, -10), QColor(0, 0, 255)) << "South America in the other fill";
    EXPECT_EQ(at(90, 60), QColor(Qt::white)) << "Asia left out by the definition query";
}
