// The map image on the clipboard with the frame's mask, the direction arrows
// and the dirty-area report.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/HeardAutomationEvents.h"

using kv::com::ComPtr;

namespace {

struct ViewMapImage : kv::test::ShownViewFixture {
    void SetUp() override
    {
        ShownViewFixture::SetUp();
        // One square larger than what is shown: the whole map is drawn over.
        auto layer = kv::test::squaresLayer("cover", {{-100, -100, 200}});
        view->GetActiveMap().query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
        view->ZoomToExtent({-10, -10, 10, 10}, false);
    }
    void mask(std::vector<MaskPoint> points, std::vector<int32_t> counts)
    {
        CMapFrameData* f = view->GetMapFrame(-99);
        f->MaskPoints = std::move(points);
        f->MaskPointCounts = std::move(counts);
        f->Mask = !f->MaskPoints.empty();
    }
};

}  // namespace

TEST_F(ViewMapImage, TheMaskTakesRingsOfThreePointsOrMoreInTheirOrder)
{
    EXPECT_TRUE(view->CreateMaskRegion().isEmpty());
    auto t = view->displayTransformation();
    // A ring of two points first: skipped, and the square after it still reads its own points.
    mask({{-9, -9}, {9, 9}, {-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {2, 4});
    const QPainterPath region = view->CreateMaskRegion();
    EXPECT_TRUE(region.contains(t->mapToDevice(0, 0)));
    EXPECT_FALSE(region.contains(t->mapToDevice(-8, -8)));
    EXPECT_FALSE(region.contains(t->mapToDevice(7, 0)));
}

TEST_F(ViewMapImage, CopyToClipboardPutsTheMapClippedByTheMask)
{
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(view->OnCmdMsg(kv::ids::ID_VIEW_COPY_TO_CLIPBOARD));
    QImage whole = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.size(), view->mapControl()->widget()->size());
    auto t = view->displayTransformation();
    const QPoint centre = t->mapToDevice(0, 0).toPoint(), corner = t->mapToDevice(-8, -8).toPoint();
    const QRgb fill = whole.pixel(centre);
    EXPECT_NE(fill, qRgb(255, 255, 255)) << "the square covers the map";
    EXPECT_EQ(whole.pixel(corner), fill);

    mask({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {4});
    view->OnCopyToClipboard();
    const QImage masked = QGuiApplication::clipboard()->image();
    EXPECT_EQ(masked.pixel(centre), fill);
    EXPECT_EQ(masked.pixel(corner), qRgb(255, 255, 255)) << "outside the mask only the background shows";
}

TEST_F(ViewMapImage, ArrowsAndDirtyAreas)
{
    // At 0 degrees the tip lies 20 pixels above the point, the base 5 pixels left and right.
    view->AddDirectionArrow(100, 100, 0);
    ASSERT_EQ(view->directionArrows().size(), 1u);
    const auto& arrow = view->directionArrows()[0];
    EXPECT_EQ(arrow[0], QPoint(100, 80));
    EXPECT_EQ(arrow[1], QPoint(95, 100));
    EXPECT_EQ(arrow[2], QPoint(105, 100));
    view->AddDirectionArrow(100, 100, 90);
    EXPECT_EQ(view->directionArrows()[1][0], QPoint(80, 100));
    view->ClearDirectionArrows();
    EXPECT_TRUE(view->directionArrows().empty());

    // A point reports a box of 6 pixels around it; another shape its envelope.
    std::vector<WKSEnvelope> reported;
    {
        kv::test::HeardAutomationEvents automation;
        automation.onDirtyArea = [&](IEnvelope* e) { reported.push_back(e->extent2D()); };
        view->FireDirtyArea(kv::engine::makePoint(1, 2).get());
        view->FireDirtyArea(kv::engine::makeEnvelope(1, 2, 3, 4).query<IGeometry>().get());
        view->FireDirtyArea(nullptr);
    }
    ASSERT_EQ(reported.size(), 2u);
    const double pixel = view->displayTransformation()->mapUnitsPerPixel();
    EXPECT_NEAR(reported[0].maxx - reported[0].minx, 6 * pixel, pixel * 0.01);
    EXPECT_NEAR(reported[0].maxy - reported[0].miny, 6 * pixel, pixel * 0.01);
    EXPECT_NEAR((reported[0].minx + reported[0].maxx) / 2, 1, pixel);
    EXPECT_DOUBLE_EQ(reported[1].maxx, 3);
}
