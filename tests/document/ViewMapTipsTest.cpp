// Map tips: which layer's value the tip shows, where it is not shown, and the
// switch kept with the layer.
#include <gtest/gtest.h>

#include <QFile>
#include <pugixml.hpp>

#include "common/controls/CToolTipEx.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/DataFormats.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/persist/PersistXML.h"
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
        return view->ShowMapTip(p.x(), p.y());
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
    EXPECT_FALSE(view->ShowMapTipAt(QPoint(w->width() / 2, 0)));
    EXPECT_FALSE(view->mapTip() && view->mapTip()->shown());
    ASSERT_TRUE(view->ShowMapTipAt(QPoint(w->width() / 2, w->height() / 2)));
    ASSERT_TRUE(view->mapTip());
    EXPECT_TRUE(view->mapTip()->shown());
    EXPECT_EQ(view->mapTip()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->mapTip()->point(), w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2)) + QPoint(5, -10));
    // A move hides it until the pointer rests again.
    view->OnMapMouseMoved();
    EXPECT_FALSE(view->mapTip()->shown());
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
