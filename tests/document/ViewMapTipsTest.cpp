// Map tips: which layer's value the tip shows (a feature's, a raster's pixel),
// where it is not shown, and the switch kept with the layer.
#include <gtest/gtest.h>

#include <QFile>
#include <pugixml.hpp>

#include "common/controls/CToolTipEx.h"
#include "document/MapTips.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/Activation.h"
#include "tests/document/DocumentFixtures.h"

using kv::com::ComPtr;

namespace {

struct ViewMapTips : kv::test::ShownViewFixture {
    ComPtr<IFeatureLayer> upper, lower;

    void SetUp() override
    {
        ShownViewFixture::SetUp();
        lower = kv::test::squaresLayer("lower", {{0, 0, 10}, {20, 0, 4}});
        // The upper layer's square over the lower one is its third: its value is 3.
        upper = kv::test::squaresLayer("upper", {{50, 50, 1}, {60, 60, 1}, {2, 2, 4}});
        auto group = view->GetActiveMap().query<ILayerGroup>();
        group->add(lower.query<IMapLayer>().get());
        group->add(upper.query<IMapLayer>().get());
        view->ZoomToExtent({-5, -5, 30, 15}, false);
    }
    QPoint at(double x, double y) { return view->displayTransformation()->mapToDevice(x, y).toPoint(); }
    QString tipAt(double x, double y)
    {
        const QPoint p = at(x, y);
        return view->mapTips().textAt(p.x(), p.y());
    }
    static void tips(IFeatureLayer* layer, bool on) { kv::com::query<IFieldInfos>(layer)->setMapTips(on); }
};

}  // namespace

TEST_F(ViewMapTips, TheFirstLayerWithTipsOnThatHasAFeatureThereGivesTheText)
{
    // Off by default: no tip anywhere.
    EXPECT_TRUE(tipAt(3, 3).isEmpty());
    tips(lower.get(), true);
    EXPECT_EQ(tipAt(3, 3), QStringLiteral("1"));
    EXPECT_EQ(tipAt(21, 1), QStringLiteral("2"));
    EXPECT_TRUE(tipAt(15, 12).isEmpty());
    // With both on, the upper layer (first in the map's order) wins where it
    // has a feature; elsewhere the lower one still answers.
    tips(upper.get(), true);
    EXPECT_EQ(tipAt(3, 3), QStringLiteral("3"));
    EXPECT_EQ(tipAt(8, 8), QStringLiteral("1"));
    tips(lower.get(), false);
    EXPECT_TRUE(tipAt(8, 8).isEmpty());
}

TEST_F(ViewMapTips, TheTipShowsBesideARestingPointerButNotOnTheWindowsEdge)
{
    tips(lower.get(), true);
    QWidget* w = view->mapControl()->widget();
    ASSERT_TRUE(w);
    // The outermost pixel row shows nothing, even over a feature.
    view->ZoomToExtent({2, 2, 8, 8}, false);
    EXPECT_FALSE(view->mapTips().showAt(QPoint(w->width() / 2, 0)));
    EXPECT_FALSE(view->mapTips().tip() && view->mapTips().tip()->shown());
    ASSERT_TRUE(view->mapTips().showAt(QPoint(w->width() / 2, w->height() / 2)));
    ASSERT_TRUE(view->mapTips().tip());
    EXPECT_TRUE(view->mapTips().tip()->shown());
    EXPECT_EQ(view->mapTips().tip()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->mapTips().tip()->point(), w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)) + QPoint(5, -10));
    // A move hides it until the pointer rests again.
    view->mapTips().pointerMoved();
    EXPECT_FALSE(view->mapTips().tip()->shown());
}

TEST_F(ViewMapTips, ALayerWithoutDisplayFieldShowsItsNameFieldInAnyCase)
{
    // Fields as the world countries carry them: lower-case names, a text field last.
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/countries.geojson");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","id":1,)"
            R"("properties":{"iso_a2":"AO","name_long":"Angola","type":"Sovereign country"},)"
            R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}}]})");
    f.close();
    auto countries = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    countries->setFeatureClass(kv::engine::openFeatureClass(path.toStdString()).get());
    ASSERT_TRUE(countries->featureClass());
    auto group = view->GetActiveMap().query<ILayerGroup>();
    group->removeAll();
    group->add(countries.query<IMapLayer>().get());
    tips(countries.get(), true);
    ASSERT_TRUE(kv::com::query<IFieldInfos>(countries.get())->displayField().empty());
    EXPECT_EQ(tipAt(5, 5), QStringLiteral("Angola"));
}

TEST_F(ViewMapTips, TheSwitchIsKeptWithTheLayer)
{
    tips(lower.get(), true);
    pugi::xml_document doc;
    auto persist = lower.query<IPersistXML>();
    ASSERT_TRUE(persist);
    persist->Save(doc.append_child("Layer"));
    auto again = kv::test::squaresLayer("again", {{0, 0, 1}});
    again.query<IPersistXML>()->Load(doc.child("Layer"));
    EXPECT_TRUE(kv::com::query<IFieldInfos>(again.get())->mapTips());
}

namespace {

// A raster of four cells of 4 map units in a row over (0, 0) - (16, 4), the
// cell values 0 to 3 from west to east, written as an ASCII grid.
ComPtr<IRasterLayer> cellsRaster()
{
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/tip-cells.asc");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("ncols 4\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 4\nNODATA_value -9999\n0 1 2 3\n");
    f.close();
    auto layer = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    layer->open(path.toStdString());
    return layer;
}

}  // namespace

TEST_F(ViewMapTips, ARasterWithTipsOnShowsItsPixelWhichAFeatureBelowItReplaces)
{
    auto raster = cellsRaster();
    // Added last: the first layer of the map, before both feature layers.
    view->GetActiveMap().query<ILayerGroup>()->add(raster.query<IMapLayer>().get());
    auto infos = raster.query<IFieldInfos>();
    ASSERT_TRUE(infos) << "a raster layer has the map-tip switch";
    EXPECT_TRUE(tipAt(13, 2).isEmpty()) << "off by default";
    infos->setMapTips(true);
    EXPECT_TRUE(tipAt(13, 2).startsWith(QStringLiteral("Pixel Value: 3  "))) << tipAt(13, 2).toStdString();
    EXPECT_TRUE(tipAt(13, 8).isEmpty()) << "off the raster";
    // Over a feature of a layer with tips on, the feature's value replaces the pixel.
    tips(lower.get(), true);
    EXPECT_EQ(tipAt(3, 3), QStringLiteral("1"));
    EXPECT_TRUE(tipAt(13, 2).startsWith(QStringLiteral("Pixel Value: 3"))) << "no feature there";

    // The switch is kept with the layer.
    pugi::xml_document doc;
    raster.query<IPersistXML>()->Save(doc.append_child("Layer"));
    auto again = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    again.query<IPersistXML>()->Load(doc.child("Layer"));
    EXPECT_TRUE(again.query<IFieldInfos>()->mapTips());
}
