// The default page of a new document, the page's size against A4, and the
// map frame on the page: its place, its hits and the map it shows.
#include <pugixml.hpp>
#include <QKeyEvent>
#include <QTest>
#include <functional>

#include "app/CKvApp.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/display/Display.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/geometry/Geometries.h"
#include "layout/DefaultPageLayout.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::test::LayoutProgram;

namespace {

// Compares the four edges one by one, so a failure names both the box and the edge that is off.
// The tolerance of 1e-9 leaves room for rounding in the last digits of a double but not for a
// place rounded to tenths of a millimetre.
void expectBox(const WKSEnvelope& e, double minx, double miny, double maxx, double maxy, const char* what)
{
    EXPECT_NEAR(e.minx, minx, 1e-9) << what;
    EXPECT_NEAR(e.miny, miny, 1e-9) << what;
    EXPECT_NEAR(e.maxx, maxx, 1e-9) << what;
    EXPECT_NEAR(e.maxy, maxy, 1e-9) << what;
}

}  // namespace

// Pure arithmetic, so no program is started. The sheet goes in as left, top, right, bottom with y
// growing upwards, hence 297 for the top and 0 for the bottom. The expected numbers hang together,
// and a change to one share of the sheet usually moves several of them.
TEST(DefaultPageLayout, PlacesOnAnA4Sheet)
{
    const auto d = kv::layout::ComputeDefaultPageLayout({0, 297, 210, 0, 0}, 210, 297, 1.0);
    // The margin is 4 % of each side: 210 * 0.04 = 8.4 across and 297 * 0.04 = 11.88 up, taken off
    // the far edges as well (201.6 and 285.12).
    expectBox(d.border, 8.4, 11.88, 201.6, 285.12, "border");
    expectBox(d.frame, 15.75, 53.46, 194.25, 264.33, "map frame");
    // The band is the strip between the border's lower edge and the map frame's: 53.46 - 11.88 =
    // 41.58. The north arrow, scale bar and legend all lie within its height.
    EXPECT_NEAR(d.band, 41.58, 1e-9);
    // The title is anchored at the middle of the sheet's width (210 / 2) and on the map frame's
    // upper edge.
    EXPECT_NEAR(d.titleAnchor.x, 105, 1e-9);
    EXPECT_NEAR(d.titleAnchor.y, 264.33, 1e-9);
    EXPECT_EQ(d.titlePoints, 44);
    // The arrow's box is a square of three quarters of the band, 41.58 * 0.75 = 31.185, written as
    // centre plus or minus half. Its centre is halfway up the band, 11.88 + 41.58 / 2 = 32.67.
    expectBox(d.northArrow, 127.3125 - 31.185 / 2, 32.67 - 31.185 / 2, 127.3125 + 31.185 / 2, 32.67 + 31.185 / 2,
              "north arrow");
    expectBox(d.scaleBar, 24.5, 39.6, 88.9, 46.53, "scale bar");
    // The legend is the band less 10 mm below and above: 11.88 + 10 = 21.88 and 53.46 - 10 =
    // 43.46. It takes the last quarter of the frame's width, from 15.75 + 178.5 * 0.75 = 149.625
    // to the frame's right edge.
    expectBox(d.legend, 149.625, 21.88, 194.25, 43.46, "legend, inset by whole millimetres");
    // Frames of further maps start one step of 14 outside the sheet: 210 + 14 = 224 across, and
    // 297 - 14 = 283 for the upper edge.
    EXPECT_NEAR(d.firstExtraFrame.x, 224, 1e-9);
    EXPECT_NEAR(d.firstExtraFrame.y, 283, 1e-9);
    EXPECT_NEAR(d.extraFrameStep, 14, 1e-9);
    // On A3 the title grows with the sheet, in whole points.
    EXPECT_EQ(kv::layout::ComputeDefaultPageLayout({0, 420, 297, 0, 0}, 297, 420, 420.0 / 297).titlePoints, 62);
}

TEST_F(LayoutProgram, PageScaleToA4FollowsTheSheet)
{
    struct Case {
        double width, height, factor;
    };
    // The expected factor is the smaller of short side / 210 and long side / 297, whichever way
    // the sheet is turned. The A series is rounded to whole millimetres, so the two differ
    // slightly: 420 / 297 = 1.41414 against 297 / 210 = 1.41429, and 148 / 210 = 0.70476 against
    // 210 / 297 = 0.70707. The tolerance of 1e-12 tells them apart.
    const Case cases[] = {
        {210, 297, 1.0}, {297, 210, 1.0}, {297, 420, 420.0 / 297}, {148, 210, 148.0 / 210}, {420, 297, 420.0 / 297}};
    for (const Case& c : cases) {
        // Each case starts from a reset page, so the size set for the case before has no part in
        // the result.
        layout->ResetLayout();
        layout->setOwnPageSize(c.width, c.height);
        EXPECT_NEAR(layout->GetPageScaleToA4(), c.factor, 1e-12) << c.width << " x " << c.height;
    }
}

TEST_F(LayoutProgram, ANewPageHoldsItsDefaultElementsAndAFrameForEachOtherMap)
{
    // Painting is what sets the page up, so this has to come before the map is added; a map added
    // earlier would be laid out with the default page instead.
    paintPage();
    // A map added to a page that is set up gets a frame half the visible
    // area's size, centred in it.
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    program.view->AddMapFrame(second.get(), true);
    const auto v = layout->visibleArea();
    // Six default elements and the new frame, which goes to the end of the layer and so has index
    // 6.
    ASSERT_EQ(layout->graphicsLayer()->count(), 7);
    const WKSEnvelope added = layout->graphicsLayer()->element(6)->bounds();
    // Half the visible width in all means a quarter of it to each side of the centre, and the same
    // for the height.
    expectBox(added, kv::layout::CentreX(v) - kv::layout::RectWidth(v) / 4, kv::layout::CentreY(v) - kv::layout::RectHeight(v) / 4, kv::layout::CentreX(v) + kv::layout::RectWidth(v) / 4,
              kv::layout::CentreY(v) + kv::layout::RectHeight(v) / 4, "added frame");

    // A new page with three maps: border, map frame, title, north arrow,
    // scale bar, legend, then the other maps' frames.
    auto third = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    program.view->AddMapFrame(third.get(), true);
    // The reset makes the next painting build the page anew, this time with all three maps known.
    // The second map's frame therefore leaves its centred place for one beside the sheet.
    layout->ResetLayout();
    paintPage();
    auto layer = layout->graphicsLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->count(), 8);
    EXPECT_TRUE(layer->element(0).query<IRectangleElement>());
    expectBox(layer->element(0)->bounds(), 8.4, 11.88, 201.6, 285.12, "border");
    auto frame = layer->element(1).query<IMapFrameElement>();
    ASSERT_TRUE(frame);
    expectBox(layer->element(1)->bounds(), 15.75, 53.46, 194.25, 264.33, "map frame");
    // Both sides are asked for IUnknown before the pointers are compared, because COM promises one
    // pointer per object for that interface alone; pointers to two other interfaces of the same
    // object may differ.
    EXPECT_EQ(frame->map().query<IUnknown>().get(), program.view->GetActiveMap().query<IUnknown>().get());
    // With no map boundary before, the page's boundary is the frame's extent.
    EXPECT_FALSE(layout->mapBoundary().isEmpty());
    EXPECT_EQ(frame->mapExtent().minx, layout->mapBoundary().minx);
    auto title = layer->element(2).query<ITextElement>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), LoadLocalizedString(kv::ids::IDS_LAYOUT).toStdString());
    EXPECT_EQ(layer->element(2).query<IElementFont>()->font().size, 44);
    ASSERT_TRUE(layer->element(3).query<INorthArrowElement>());
    expectBox(layer->element(3)->bounds(), 127.3125 - 31.185 / 2, 32.67 - 31.185 / 2, 127.3125 + 31.185 / 2,
              32.67 + 31.185 / 2, "north arrow");
    EXPECT_DOUBLE_EQ(layer->element(3).query<IMarkerSize>()->size(), 72) << "A4: the arrow's own size";
    ASSERT_TRUE(layer->element(4).query<IScaleBarElement>());
    expectBox(layer->element(4)->bounds(), 24.5, 39.6, 88.9, 46.53, "scale bar");
    ASSERT_TRUE(layer->element(5).query<ILegendElement>());
    // The legend hangs from its place as large as its rows need, above the border.
    const WKSEnvelope legend = layer->element(5)->bounds();
    // The upper left corner is fixed while the size depends on the rows, so the other two edges
    // are held to limits: above the border's lower edge at 11.88 and no further right than the map
    // frame at 194.25.
    EXPECT_NEAR(legend.minx, 149.625, 1e-9);
    EXPECT_NEAR(legend.maxy, 43.46, 1e-9);
    EXPECT_GT(legend.miny, 11.88);
    EXPECT_LE(legend.maxx, 194.25 + 1e-9);
    // The surrounds follow the main frame.
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(layer->element(i).query<IMapSurround>()->mapFrame().get(), layer->element(1).get()) << i;
    // A length above zero shows that the bar has taken a scale from its map frame, not merely that
    // it was placed.
    EXPECT_GT(layer->element(4).query<IScaleBarElement>()->barLength(), 0);
    // The other maps' frames lie right of the sheet, stepped down diagonally.
    expectBox(layer->element(6)->bounds(), 224, 183, 324, 283, "second map");
    // One step of 14 from the second map's frame, right and down: 224 + 14 = 238 and 283 - 14 =
    // 269. Both frames measure 100 by 100.
    expectBox(layer->element(7)->bounds(), 238, 169, 338, 269, "third map");
    EXPECT_EQ(layer->element(7).query<IMapFrameElement>()->map().query<IUnknown>().get(),
              third.query<IUnknown>().get());

    // Removing a map takes its frame and the surrounds that follow it.
    ASSERT_GE(program.view->RemoveMapFrame(program.view->GetActiveMap().get()), 0);
    // Eight elements less the main frame, north arrow, scale bar and legend. The border, the title
    // and the two other frames stay in their order but move up, so the indexes used above no
    // longer hold.
    ASSERT_EQ(layer->count(), 4);
    EXPECT_TRUE(layer->element(0).query<IRectangleElement>());
    EXPECT_TRUE(layer->element(1).query<ITextElement>());
    EXPECT_TRUE(layer->element(2).query<IMapFrameElement>());
    EXPECT_TRUE(layer->element(3).query<IMapFrameElement>());
}

TEST_F(LayoutProgram, TheMapFrameShowsTheMapClippedToItsBox)
{
    // The first painting starts the frame's picture, which is drawn apart from the painting
    // itself. It has to be waited for and the page painted again before the map can be looked for
    // in the image.
    QImage page = paintPage();
    auto frame = layout->graphicsLayer()->element(1);
    frame.query<IMapFramePicture>()->waitForPicture();
    page = paintPage();
    // Page y grows upwards and device y downwards, so the rectangle is normalised before its top
    // and bottom serve as loop limits.
    const QRect box = layout->PageToDeviceRect({15.75, 264.33, 194.25, 53.46, 0}).normalized();
    // The squares fill part of the frame in their symbol's colour; the
    // frame's inside is otherwise white, the sheet outside it too.
    int coloured = 0;
    // Staying three pixels inside the box keeps the frame's own outline out of the count.
    for (int y = box.top() + 3; y < box.bottom() - 3; ++y)
        for (int x = box.left() + 3; x < box.right() - 3; ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c != Qt::white && c != Qt::black) ++coloured;
        }
    EXPECT_GT(coloured, 100) << "the map is drawn inside the frame";
    // Four pixels left of the frame lies on the empty strip between the border at 8.4 and the
    // frame at 15.75, where a map that was not clipped would leave colour.
    EXPECT_EQ(page.pixelColor(box.left() - 4, box.center().y()), QColor(Qt::white)) << "clipped to the frame";

    // Printing and export draw the same map at once on any painter.
    auto copy = ComPtr<IMapFramePicture>(frame.query<IMapFramePicture>());
    // A fresh element with the same box, map and extent, but none of the page frame's kept
    // picture. It has been given nothing to tell when a picture is ready, so its map is drawn
    // within the call to draw.
    auto element = kv::com::make<kv::engine::MapFrameElement>();
    element->setGeometry(frame->geometry().get());
    element->setMap(frame.query<IMapFrameElement>()->map().get());
    element->setMapExtent(frame.query<IMapFrameElement>()->mapExtent());
    QImage printed(layout->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the element paints just its own box, so the paper
    // has to be filled in first.
    printed.fill(Qt::white);
    {
        QPainter p(&printed);
        auto display = kv::com::make<kv::engine::Display>();
        // Sharing the page's transformation puts the map on the same pixels in both images, which
        // is what lets them be compared point by point.
        display->setTransformation(layout->pageTransformation().get());
        display->startDrawing(&p, QRect());
        element->draw(display.get(), nullptr);
        display->finishDrawing();
    }
    EXPECT_FALSE(element->drawingPicture());
    int same = 0, total = 0;
    for (int y = box.top() + 3; y < box.bottom() - 3; y += 3)
        for (int x = box.left() + 3; x < box.right() - 3; x += 3, ++total)
            if (printed.pixelColor(x, y) == page.pixelColor(x, y)) ++same;
    // More than 95 in 100 sampled points must agree, which leaves room for edges that are smoothed
    // differently. With no points at all the check fails too, as 0 is not greater than 0.
    EXPECT_GT(same, total * 95 / 100) << "the picture on the screen is the map drawn at once";
}

TEST_F(LayoutProgram, MovingTheFrameDoesNotDrawItsMapAgain)
{
    paintPage();
    auto frame = layout->graphicsLayer()->element(1);
    auto title = layout->graphicsLayer()->element(2);
    ASSERT_TRUE(frame.query<IMapFrameElement>() && title.query<ITextElement>());
    auto picture = frame.query<IMapFramePicture>();
    picture->waitForPicture();
    paintPage();
    // The starting point for what follows: the picture is finished and the last painting used it,
    // so a drawing seen later comes from the edit just made.
    EXPECT_FALSE(picture->drawingPicture());
    ASSERT_TRUE(run(kv::ids::ID_DRAW_SELECT_GRAPHICS));
    auto centreOf = [&](IMapElement* e) {
        const WKSEnvelope b = e->bounds();
        // The rectangle has no size, as both its corners are the centre, so its upper left corner
        // in device pixels is the point to click.
        return layout->PageToDeviceRect({(b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2, (b.minx + b.maxx) / 2,
                                         (b.miny + b.maxy) / 2, 0})
            .topLeft();
    };
    auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(layout, Qt::LeftButton, {}, from);
        QTest::mouseMove(layout, (from + to) / 2);
        QTest::mouseMove(layout, to);
        QTest::mouseRelease(layout, Qt::LeftButton, {}, to);
    };
    // Page edits that leave the frame's size and extent as they were.
    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    const Edit edits[] = {
        {"dragging the frame",
         [&] {
             // The click selects the element before the drag takes hold of it. Centres are worked
             // out afresh for each step, since an earlier edit may have moved the element.
             QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(frame.get()));
             drag(centreOf(frame.get()), centreOf(frame.get()) + QPoint(25, 15));
         }},
        {"dragging the title",
         [&] {
             QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(title.get()));
             drag(centreOf(title.get()), centreOf(title.get()) + QPoint(-20, 0));
         }},
        {"nudging the title",
         [&] {
             QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             QCoreApplication::sendEvent(layout, &right);
         }},
        {"undo", [&] { run(kv::ids::ID_EDIT_UNDO); }},
        {"redo", [&] { run(kv::ids::ID_EDIT_REDO); }},
    };
    const int steps = 3;
    for (const Edit& e : edits) {
        e.run();
        // Painting is the moment at which a frame that finds its picture out of date starts a new
        // one, so the check has to follow a painting.
        paintPage();
        EXPECT_FALSE(picture->drawingPicture()) << e.what << ": same size and extent, the kept picture";
    }
    // Two drags and one nudge make three steps; the selecting clicks add none, and undo followed
    // by redo leaves the count as it was. This also proves that the edits took effect, since a
    // drag that missed would pass the picture checks above.
    EXPECT_EQ(layout->undoRecord().stepCount(), steps);
    // Stretching the width by 1.2, from 178.5 to 214.2, changes the frame's size, which the kept
    // picture no longer fits.
    frame->applyTransform(QTransform::fromScale(1.2, 1.0));
    paintPage();
    EXPECT_TRUE(picture->drawingPicture()) << "a new size draws the map again";
    picture->waitForPicture();
}

TEST_F(LayoutProgram, RefreshAndClearSelectionDrawThePageMapsAfresh)
{
    paintPage();
    auto frame = layout->graphicsLayer()->element(1);
    ASSERT_TRUE(frame.query<IMapFrameElement>());
    auto picture = frame.query<IMapFramePicture>();
    picture->waitForPicture();
    paintPage();
    ASSERT_FALSE(picture->drawingPicture());

    // View > Refresh (F5) on the page.
    EXPECT_TRUE(enabled(kv::ids::ID_VIEW_REFRESH));
    ASSERT_TRUE(run(kv::ids::ID_VIEW_REFRESH));
    paintPage();
    EXPECT_TRUE(picture->drawingPicture()) << "Refresh draws the map on the page again";
    picture->waitForPicture();
    paintPage();
    // So does the Refresh of the application object that extensions are given.
    ASSERT_FALSE(picture->drawingPicture());
    // The route for extensions does not pass through the command router, so it is checked apart
    // from the menu command.
    program.app->automationObject()->refresh();
    paintPage();
    EXPECT_TRUE(picture->drawingPicture()) << "the application object's Refresh draws the page's map again";
    picture->waitForPicture();
    paintPage();

    // Clear Selection on the page: offered once something is selected.
    EXPECT_FALSE(enabled(kv::ids::ID_SELECTION_CLEAR));
    auto squares = program.view->GetActiveMap().query<ILayerGroup>()->layer(0).query<IFeatureSelection>();
    ASSERT_TRUE(squares);
    // The envelope reaches far beyond both squares of the fixture's layer, so the selection cannot
    // come out empty.
    program.view->SelectFeaturesByShape(kv::engine::makeEnvelope(-100, -100, 100, 100, nullptr).query<IGeometry>().get(),
                                        -1, false);
    ASSERT_GT(squares->count(), 0);
    EXPECT_TRUE(enabled(kv::ids::ID_SELECTION_CLEAR));
    // Selecting changes how the map looks and may have started a picture of its own. It is let
    // finish and painted, so that the drawing seen after the command is the command's doing.
    picture->waitForPicture();
    paintPage();
    ASSERT_FALSE(picture->drawingPicture());
    ASSERT_TRUE(run(kv::ids::ID_SELECTION_CLEAR));
    EXPECT_EQ(squares->count(), 0);
    paintPage();
    EXPECT_TRUE(picture->drawingPicture()) << "the page shows the map without the selection";
    picture->waitForPicture();
    EXPECT_FALSE(enabled(kv::ids::ID_SELECTION_CLEAR));
}

TEST_F(LayoutProgram, TheFramesScreenPictureCoversOnlyWhatTheViewShows)
{
    // An A0 sheet at 1000 %: the frame is many times the view.
    layout->ResetLayout();
    layout->setOwnPageSize(841, 1189);
    paintPage();
    ComPtr<IMapElement> element;
    for (const auto& e : layout->CollectMapFrameElements()) element = e;
    ASSERT_TRUE(element);
    // The picture's size and its ready callback belong to the class, not to the interface. The raw
    // pointer is good as long as element holds its reference.
    auto* frame = dynamic_cast<kv::engine::MapFrameElement*>(element.get());
    ASSERT_TRUE(frame);
    // The frame's centre is the corner of a square of the map.
    frame->setMapExtent({8, 8, 12, 12});
    layout->SetPaperScale(1000);
    const WKSEnvelope b = element->bounds();
    CKvVovRect v = layout->visibleArea();
    const double cx = (b.minx + b.maxx) / 2, cy = (b.miny + b.maxy) / 2;
    // The view keeps its width and height and is moved so that its centre falls on the frame's.
    // The zoom therefore stays at 1000 %, as the check after SetVisibleArea confirms.
    const double hw = (v.right - v.left) / 2, hh = (v.top - v.bottom) / 2;
    v.left = cx - hw;
    v.right = cx + hw;
    v.top = cy + hh;
    v.bottom = cy - hh;
    layout->SetVisibleArea(false, false, v);
    ASSERT_NEAR(layout->zoomPercent(), 1000, 5);
    const QRect device = layout->PageToDeviceRect({b.minx, b.maxy, b.maxx, b.miny, 0}).normalized();
    // The frame must cover over a hundred times the view's pixels, or the limits on the picture's
    // size would prove little. The products are taken in 64 bits because sides of this length come
    // near the range of an int.
    ASSERT_GT(qint64(device.width()) * device.height(), qint64(layout->width()) * layout->height() * 100);

    paintPage();
    frame->waitForPicture();
    const QImage pictured = paintPage();
    EXPECT_FALSE(frame->drawingPicture()) << "the picture of what is seen is kept";
    // The picture may be half as large again as the view in each direction, plus two pixels for
    // rounding: at 800 by 600 that is 1202 by 902.
    EXPECT_LE(frame->pictureSize().width(), layout->width() * 3 / 2 + 2);
    EXPECT_LE(frame->pictureSize().height(), layout->height() * 3 / 2 + 2);

    // It shows what the map drawn at once shows there.
    frame->setPictureReady(nullptr);
    const QImage direct = paintPage();
    int same = 0, total = 0, ink = 0;
    for (int y = 0; y < direct.height(); y += 3)
        for (int x = 0; x < direct.width(); x += 3, ++total) {
            same += pictured.pixel(x, y) == direct.pixel(x, y);
            // A grey value below 250 counts as ink, so paper that is nearly white is left out.
            ink += qGray(direct.pixel(x, y)) < 250;
        }
    ASSERT_GT(ink, total / 10) << "the map's square is in view";
    ASSERT_LT(ink, total * 9 / 10) << "and so is the paper beside it";
    EXPECT_GT(same, total * 97 / 100);
}

TEST(MapFrameElement, HitsInsideItsBoxAndItsHandlesWhenSelected)
{
    auto e = kv::com::make<kv::engine::MapFrameElement>();
    e->setGeometry(kv::engine::makeEnvelope(10, 20, 110, 90).get());
    struct Case {
        double x, y;
        bool selected;
        int32_t hit;
    };
    // The box runs from 10 to 110 across and 20 to 90 up, with a tolerance of 1. So x = 9.5, half
    // a unit outside, still hits, while x = 5 misses. A corner is a handle on a selected element
    // and plain body otherwise; the upper left is the first handle and the lower right is four
    // further on.
    const Case cases[] = {
        {50, 50, false, kHitBody},     {9.5, 50, false, kHitBody},   {5, 50, false, kHitMiss},
        {50, 95, false, kHitMiss},     {10, 90, true, kHitHandle},   {10, 90, false, kHitBody},
        {110, 20, true, kHitHandle + 4}, {200, 200, true, kHitMiss},
    };
    for (const Case& c : cases) EXPECT_EQ(e->hitTest(c.x, c.y, 1.0, c.selected), c.hit) << c.x << "," << c.y;
}

TEST(MapFrameElement, KeepsItsBoxExtentAndBindingThroughXmlAndRefusesABrokenBox)
{
    ::RegisterDocumentClasses();
    auto e = kv::com::make<kv::engine::MapFrameElement>();
    // These fractions are exact in binary, so a difference after loading comes from the way the
    // numbers are written or read.
    e->setGeometry(kv::engine::makeEnvelope(10.25, 20.5, 110.125, 90).get());
    e->setMapExtent({-180, -90, 180, 90});
    e->setMapId(3);
    e->setDraftMode(true);
    e->setLockLevel(2);
    pugi::xml_document doc;
    e->Save(doc.append_child("Element"));
    auto back = kv::com::make<kv::engine::MapFrameElement>();
    back->Load(doc.child("Element"));
    expectBox(back->bounds(), 10.25, 20.5, 110.125, 90, "box");
    expectBox(back->mapExtent(), -180, -90, 180, 90, "extent");
    EXPECT_EQ(back->mapId(), 3);
    EXPECT_TRUE(back->draftMode());
    EXPECT_EQ(back->lockLevel(), 2);

    // No numbers, too few, a first and third number that are equal and so leave no width, a word
    // among the numbers, and a value that parses as a double but is no place.
    for (const char* box : {"", "1 2 3", "1 2 1 5", "1 x 3 4", "nan 0 1 1"}) {
        pugi::xml_document bad;
        auto node = bad.append_child("Element");
        node.append_child("Box").text().set(box);
        auto fresh = kv::com::make<kv::engine::MapFrameElement>();
        EXPECT_THROW(fresh->Load(node), kv::com::ComError) << "\"" << box << "\"";
        // 0, 0, 100, 100 is the box of a newly made element, so a Load that throws has not stored
        // part of the broken one.
        expectBox(fresh->bounds(), 0, 0, 100, 100, "left as it was");
    }
}

TEST_F(LayoutProgram, TheCurrentMapsFrameFollowsTheMapUnlessLocked)
{
    paintPage();
    auto frame = layout->graphicsLayer()->element(1).query<IMapFrameElement>();
    ASSERT_TRUE(frame);
    // The map moved in the map view: back on the page, the frame shows it.
    program.frame->OnMapView();
    auto t = program.view->GetMapFrame(-99)->DisplayTransformation;
    t->setVisibleBounds({2, 3, 12, 9});
    // The bounds are read back and not taken as the 2, 3, 12, 9 just set, since the transformation
    // may fit them to the shape of its window.
    const WKSEnvelope shown = t->visibleBounds();
    program.frame->OnLayoutView();
    EXPECT_DOUBLE_EQ(frame->mapExtent().minx, shown.minx);
    EXPECT_DOUBLE_EQ(frame->mapExtent().maxy, shown.maxy);

    frame.query<IMapFrameLock>()->setLockLevel(1);
    // The update reports success although the locked frame ignores it, because the page's boundary
    // is still changed.
    EXPECT_TRUE(layout->UpdateMapFrame({0, 0, 100, 50}));
    EXPECT_DOUBLE_EQ(frame->mapExtent().minx, shown.minx) << "a locked frame keeps its extent";
    EXPECT_DOUBLE_EQ(layout->mapBoundary().maxx, 100) << "the page's boundary takes the new one";
}

TEST_F(LayoutProgram, SelectingAMapFrameOnThePageMakesItsMapTheActiveOne)
{
    paintPage();
    auto layer = layout->graphicsLayer();
    auto selection = layer.query<IElementSelection>();
    auto first = program.view->GetActiveMap();
    // With one map, selecting its frame changes nothing.
    selection->select(layer->element(1).get());
    EXPECT_EQ(program.view->GetActiveMap().get(), first.get());
    selection->clearSelection();

    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    program.view->AddMapFrame(second.get(), true);
    // Adding a map does not make it the active one, so the change seen after the click comes from
    // selecting its frame.
    ASSERT_TRUE(program.view->IsActiveMap(first.get()));
    auto secondFrame = layer->element(layer->count() - 1);
    ASSERT_EQ(secondFrame.query<IMapFrameElement>()->map().query<IMap>().get(), second.get());
    // A click on the second map's frame.
    const WKSEnvelope b = secondFrame->bounds();
    ASSERT_TRUE(run(kv::ids::ID_DRAW_SELECT_GRAPHICS));
    // The frame's centre is handed over as a device point, in the way a click would give it, so
    // the hit test is covered as well as the selection.
    layout->SelectElementsAt(layout->PageToDeviceRect({(b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2,
                                                       (b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2, 0})
                                 .topLeft(),
                             false);
    ASSERT_TRUE(selection->isSelected(secondFrame.get()));
    EXPECT_TRUE(program.view->IsActiveMap(second.get())) << "the selected frame's map is active";
    // Selecting the title keeps the map.
    selection->clearSelection();
    // The title belongs to no map, so selecting it must leave the second map active and not fall
    // back to the first.
    selection->select(layer->element(2).get());
    EXPECT_TRUE(program.view->IsActiveMap(second.get()));
    // Selecting the first frame goes back to the first map.
    selection->select(layer->element(1).get());
    EXPECT_TRUE(program.view->IsActiveMap(first.get()));
}
