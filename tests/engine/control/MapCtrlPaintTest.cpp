// The control's window is painted from the drawn picture, which is drawn in
// place drawing after drawing; the requests of one navigation make one drawing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/control/MapCtrl.h"
#include "engine/control/MapCtrlEventSink.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

class DrawCounter : public MapCtrlEventSink {
public:
    int finished = 0;
    void onDrawFinished() override { ++finished; }
};

class MapCtrlPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerCartoClasses();
            return true;
        }();
        (void)registered;
        ctrl = MapCtrl::create();
        ctrl->widget()->resize(300, 150);
        map = kv::com::make<Map>();
        auto world = kv::com::make<FeatureLayer>();
        world->openData(kv::test::samplePath("world.gpkg"));
        map->add(static_cast<IMapLayer*>(world.get()));
        ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
        counter = kv::com::make<DrawCounter>();
        ComPtr<IConnectionPoint> cp;
        ctrl.query<IConnectionPointContainer>()->FindConnectionPoint(_IMapCtrlEvents::iid, cp.put());
        link = kv::com::Connection(cp, static_cast<_IMapCtrlEvents*>(counter.get()));
        ctrl->drawNow();
    }
    QImage windowImage()
    {
        QImage img(ctrl->widget()->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        ctrl->widget()->render(&img);
        return img;
    }
    ComPtr<IMapCtrl> ctrl;
    ComPtr<Map> map;
    ComPtr<DrawCounter> counter;
    kv::com::Connection link;
};

}  // namespace

TEST_F(MapCtrlPaint, TheWindowShowsThePictureAndFillsWhatItDoesNotCover)
{
    const QImage picture = ctrl->picture();
    ASSERT_EQ(picture.size(), QSize(300, 150));
    EXPECT_EQ(windowImage(), picture);

    // Grown, not drawn again yet: the view keeps its centre and scale, so the
    // picture sits where its map now lies, in the middle; the strips around
    // it show the background colour (never what was in the window before).
    ctrl->setBackColor(0x0000FF);  // red; asks for a drawing, not run here
    ctrl->widget()->resize(340, 170);
    const QImage grown = windowImage();
    EXPECT_EQ(grown.copy(20, 10, 300, 150), picture);
    for (QPoint p : {QPoint(10, 80), QPoint(330, 80), QPoint(170, 5), QPoint(170, 165), QPoint(339, 169)})
        EXPECT_EQ(grown.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
}

TEST_F(MapCtrlPaint, EachDrawingReusesTheBackBufferButAKeptPictureStaysAsItWas)
{
    const uchar* buffer = ctrl->picture().constBits();
    ctrl->setExtent({-20, -10, 40, 20});
    ctrl->drawNow();
    EXPECT_EQ(ctrl->picture().constBits(), buffer) << "a drawing of the same size copies no picture";

    // A caller that keeps a picture keeps what it showed.
    const QImage kept = ctrl->picture();
    const QImage keptCopy = kept.copy();
    ctrl->setExtent({100, 0, 160, 30});
    ctrl->drawNow();
    EXPECT_EQ(kept, keptCopy);
    EXPECT_NE(ctrl->picture(), keptCopy);
    EXPECT_EQ(windowImage(), ctrl->picture());
}

TEST_F(MapCtrlPaint, TheRequestsOfOneNavigationMakeOneDrawing)
{
    // Lets the drawings asked for so far start and end.
    auto settle = [&] {
        for (int i = 0; i < 500 && (i < 5 || ctrl->isDrawing()); ++i) QTest::qWait(10);
    };
    ctrl->widget()->show();
    settle();  // showing the window may ask for a drawing of its own
    counter->finished = 0;
    ctrl->setMapScale(ctrl->mapScale() / 2);
    ctrl->panBy(5, 0);
    ctrl->refresh();
    ctrl->setBackColor(0xEEEEEE);
    settle();
    EXPECT_EQ(counter->finished, 1);
    EXPECT_FALSE(ctrl->isDrawing());
}
