// The view's scroll bars against the extent of the map, and the full extent
// they are measured on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <functional>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "platform/com/Activation.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using kv::test::sample;

struct ScrollFixture : kv::test::ShownViewFixture {
    void draw()
    {
        view->mapControl()->drawNow();
        QCoreApplication::processEvents();
    }
    // Off: disabled, and the thumb fills the track (no stale position shown).
    static void expectOff(QScrollBar* bar)
    {
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_EQ(bar->minimum(), bar->maximum());
    }
    void expectBothOn()
    {
        EXPECT_TRUE(view->horizontalBar()->isEnabled());
        EXPECT_TRUE(view->verticalBar()->isEnabled());
        EXPECT_GT(view->horizontalBar()->maximum(), 0);
        EXPECT_GT(view->verticalBar()->maximum(), 0);
    }
    void expectBothOff()
    {
        expectOff(view->horizontalBar());
        expectOff(view->verticalBar());
    }
};

}  // namespace

TEST_F(ScrollFixture, BarsAreOffWheneverTheWholeMapIsShown)
{
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("world.gpkg"), true));
    // Every way of showing the whole map: with the margin of the command, the
    // exact fit of the control, and zoomed out further.
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"full extent command", [&] { view->FullExtent(); }},
        {"control fit", [&] { view->mapControl()->zoomToFullExtent(); }},
        {"zoomed out", [&] {
             view->FullExtent();
             view->FixedZoom(0.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->FullExtent();
        view->FixedZoom(4);  // zoomed in first: the bars are on
        draw();
        expectBothOn();
        c.show();
        draw();
        expectBothOff();
    }
}

TEST_F(ScrollFixture, BarsAreOffInFixedExtentModeAndScrollingIsRefused)
{
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("world.gpkg"), true));
    view->FullExtent();
    view->FixedZoom(4);
    draw();
    expectBothOn();
    view->GetMapFrame(-99)->FixedScale = -1;
    draw();
    expectBothOff();
    const WKSEnvelope before = view->displayTransformation()->visibleBounds();
    view->OnScroll(false, 3);
    view->OnScroll(true, 3);
    draw();
    const WKSEnvelope after = view->displayTransformation()->visibleBounds();
    EXPECT_EQ(after.minx, before.minx);
    EXPECT_EQ(after.maxy, before.maxy);
}

TEST_F(ScrollFixture, ScrollingPansOverTheMapAndStopsAtItsEdges)
{
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("world.gpkg"), true));
    view->FullExtent();
    view->FixedZoom(4);
    draw();
    QScrollBar* h = view->horizontalBar();
    QScrollBar* v = view->verticalBar();
    ASSERT_TRUE(h->isEnabled());
    auto t = view->displayTransformation();
    const WKSEnvelope full = view->GetActiveMap()->fullExtent()->extent2D();
    const double px = t->mapUnitsPerPixel() * 2;
    // Home: the left edge of the map at the left edge of the window.
    view->OnScroll(false, 6);
    draw();
    EXPECT_NEAR(t->visibleBounds().minx, full.minx, px);
    EXPECT_EQ(h->value(), 0);
    // End: the right edge of the map at the right of the window; a page
    // further stays there.
    for (int code : {7, 3}) {
        view->OnScroll(false, code);
        draw();
        EXPECT_NEAR(t->visibleBounds().maxx, full.maxx, px);
        EXPECT_EQ(h->value(), h->maximum());
    }
    // The vertical bar: the top of the map, then the bottom.
    view->OnScroll(true, 6);
    draw();
    EXPECT_NEAR(t->visibleBounds().maxy, full.maxy, px);
    view->OnScroll(true, 7);
    draw();
    EXPECT_NEAR(t->visibleBounds().miny, full.miny, px);
    EXPECT_EQ(v->value(), v->maximum());
}

TEST_F(ScrollFixture, BarsFollowLayersAddedAndRemovedAfterTheyWereMeasured)
{
    // A small layer first: North Carolina fills the view.
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("nc.gpkg"), true));
    view->FullExtent();
    draw();
    expectBothOff();
    // The world beside it makes the same view a small part of the map.
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("world.gpkg"), true));
    draw();
    expectBothOn();
    // Removing it again: nothing left to scroll to.
    auto group = view->GetActiveMap().query<ILayerGroup>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->count(), 2);
    group->remove(group->layer(0).get());
    draw();
    expectBothOff();
    // Layers that arrive inside a group layer count as well.
    auto sub = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    group->add(sub.get());
    draw();
    expectBothOff();
    auto world = kv::com::make<kv::engine::FeatureLayer>();
    world->openData(kv::test::samplePath("world.gpkg"));
    sub.query<ILayerGroup>()->add(static_cast<IMapLayer*>(world.get()));
    draw();
    expectBothOn();
}
