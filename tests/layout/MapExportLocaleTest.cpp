// A document's map exports from the command line to the same picture under a
// Turkish locale (whose C library lowers 'I' to a dotless i) as under C: the
// picture's ending in capitals names its format, and a renderer and a
// definition query find the field they name in capitals.
#include <QFile>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/TestLocales.h"

using kv::com::ComPtr;
using kv::test::LayoutProgram;

namespace {

ComPtr<ISymbol> continentFill(uint32_t colorref)
{
    auto f = kv::com::make<kv::engine::SimpleFillSymbol>();
    f->setColor(colorref);
    f->setOutline(nullptr);
    return ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(f.get())));
}

// The main map of the document at path, written by the program's command line
// at the screen's resolution (the size of the map window it was saved from).
QImage exportedMap(const QString& path, const QString& picture)
{
    QFile::remove(picture);
    CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/xm"), path, picture, QStringLiteral("96")});
    EXPECT_FALSE(app.InitInstance()) << "the program ends after exporting";
    app.ExitInstance();
    return QImage(picture, "BMP");  // a .dib file is a bitmap
}

}  // namespace

TEST_F(LayoutProgram, TheMapExportsTheSamePictureUnderTurkishAsUnderC)
{
    {
        kv::test::TurkishLocale probe;
        if (!probe.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    }
    // Countries in a fill per continent; the data spells the field "continent".
    auto countries = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    countries->setFeatureClass(kv::engine::openFeatureClass(kv::test::samplePath("naturalearth_lowres.shp")).get());
    auto continents = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    continents->setField("CONTINENT");
    continents->addValue("Africa", "Africa", continentFill(0x00FF00).get());
    continents->addValue("Europe", "Europe", continentFill(0xFF0000).get());
    continents->addValue("South America", "South America", continentFill(0x00FFFF).get());
    continents->setDefaultSymbol(continentFill(0x808080).get());
    countries->setRenderer(continents.query<IFeatureRenderer>().get());
    countries->setDefinitionQuery("[CONTINENT] <> 'Antarctica'");
    auto map = program.view->GetActiveMap();
    map.query<ILayerGroup>()->add(countries.query<IMapLayer>().get());
    if (auto full = map->fullExtent()) program.view->controlDisplay()->transformation()->setVisibleExtent(full.get());
    const QString path = kv::test::savedPath("continents.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    program.app->ExitInstance();
    program.app.reset();

    QImage plain, turkish;
    {
        kv::test::ScopedLocale c({"C"}, QLocale::c());
        plain = exportedMap(path, kv::test::savedPath("continents-c.DIB"));
    }
    {
        kv::test::TurkishLocale tr;
        turkish = exportedMap(path, kv::test::savedPath("continents-tr.DIB"));
    }
    ASSERT_FALSE(plain.isNull()) << "the map was exported under C";
    // Each continent of the renderer shows in its own fill.
    int africa = 0, europe = 0, southAmerica = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb p = plain.pixel(x, y) & 0xFFFFFF;
            africa += p == 0x00FF00;
            europe += p == 0x0000FF;
            southAmerica += p == 0xFFFF00;
        }
    EXPECT_GT(africa, 100);
    EXPECT_GT(europe, 20);
    EXPECT_GT(southAmerica, 100);
    ASSERT_FALSE(turkish.isNull()) << "the map was exported under Turkish";
    EXPECT_TRUE(turkish == plain) << "the pictures differ";
}
