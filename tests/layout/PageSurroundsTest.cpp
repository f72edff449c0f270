// The legend, north arrow, scale bar and scale text on the page, the Insert
// commands that place them (and texts and pictures) in the middle of what
// the user sees, and the page with them saved and reopened.
#include <climits>
#include <cmath>

#include <QBuffer>
#include <QFile>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "app/CMainFrame.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::framework::FileDialogRequest;
using kv::framework::FileDialogResult;
using kv::framework::UiSeam;
using kv::test::LayoutProgram;

namespace {

// The device rectangle of a page box (millimetres) in a picture of the page at dpi.
QRect pixelsOf(CLayoutView* layout, const WKSEnvelope& box, double dpi)
{
    // The height is taken without its sign, so it does not matter which way the page's y runs
    // between top and bottom. k is pixels per millimetre: 300 / 25.4 is about 11.81.
    const double h = std::abs(layout->pageRect().top - layout->pageRect().bottom), k = dpi / 25.4;
    // Page boxes are measured up from the sheet's lower edge, picture rows down from its upper
    // one, so maxy gives the top row. On A4 at 300 dpi a box with maxy 277 starts (297 - 277) *
    // 11.81 = 236 rows down. The casts cut off fractions, so an edge may be a pixel out.
    return QRect(QPoint(int(box.minx * k), int((h - box.maxy) * k)), QPoint(int(box.maxx * k), int((h - box.miny) * k)));
}

// Darker than middle grey. The pale pixels at the smoothed edges of letters do not count, which
// makes a measured height slightly smaller than the drawn one.
bool inked(QRgb c) { return qGray(c) < 128; }

// The height in pixels of the first line of ink from the top of an area.
int firstLineHeight(const QImage& image, const QRect& area)
{
    // Cut to the picture, since pixels outside it cannot be read. If nothing is left the loop does
    // not run and the result is 0.
    const QRect r = area & image.rect();
    int first = -1;
    // The line starts at the first row with ink and ends at the first row after it without any:
    // ink in rows 10 to 55 and none in row 56 gives 56 - 10 = 46. One empty row is enough to end
    // it, so parts of a letter that stand apart count together only if other letters fill the gap.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        bool any = false;
        for (int x = r.left(); x <= r.right() && !any; ++x) any = inked(image.pixel(x, y));
        if (any && first < 0) first = y;
        if (!any && first >= 0) return y - first;
    }
    // Reached when there is no ink at all, or when the ink goes on to the last row; that row is
    // then counted in, hence the 1.
    return first < 0 ? 0 : r.bottom() + 1 - first;
}

QString scratchFile(const char* name) { return QString::fromStdString(kv::test::scratchDir()) + QLatin1Char('/') + name; }

// Returns the element with the lowest index that offers the interface, or an empty pointer if
// there is none. The interface is given as a value, so the tests can look for several kinds in a
// loop.
ComPtr<IMapElement> findFirst(IGraphicsLayer* layer, const IID& iid)
{
    for (int32_t i = 0; i < layer->count(); ++i) {
        void* pv = nullptr;
        auto e = layer->element(i);
        if (SUCCEEDED(e->QueryInterface(iid, &pv)) && pv) {
            // A successful QueryInterface adds a reference. It is given back at once because just
            // the answer matters; e keeps the element alive.
            static_cast<IUnknown*>(pv)->Release();
            return e;
        }
    }
    return {};
}

}  // namespace

TEST_F(LayoutProgram, TheLegendHasARowForEachLayerAndEachOfItsClasses)
{
    paintPage();
    // The same legend pointer is used while layers come and go below, so the row counts show that
    // it reads the map's layers at each call and keeps no list of its own from the start.
    auto legend = findFirst(layout->graphicsLayer().get(), ILegendElement::iid).query<ILegendElement>();
    ASSERT_TRUE(legend);
    // Squares: its name and its one symbol.
    EXPECT_EQ(legend->rowCount(), 2);
    auto layers = program.view->GetActiveMap().query<ILayerGroup>();
    // A second layer with one symbol adds two rows, its name and its symbol: 2 + 2 = 4.
    auto roads = kv::test::squaresLayer("Roads", {{5, 5, 2}});
    layers->add(roads.query<IMapLayer>().get());
    EXPECT_EQ(legend->rowCount(), 4) << "a new layer shows at once";
    roads.query<IMapLayer>()->setVisible(false);
    EXPECT_EQ(legend->rowCount(), 2) << "a hidden layer is not on the map, nor in its legend";
    layers->remove(roads.query<IMapLayer>().get());
    EXPECT_EQ(legend->rowCount(), 2);
    const QImage page = paintPage();
    const WKSEnvelope b = findFirst(layout->graphicsLayer().get(), ILegendElement::iid)->bounds();
    // The rectangle is given as left, top, right, bottom; the page's y runs upwards, so maxy is
    // the top.
    const QRect box = layout->PageToDeviceRect({b.minx, b.maxy, b.maxx, b.miny, 0});
    // Nearly all that is not white counts, with a limit of 250, because small type in the window's
    // zoom may be drawn in pale greys.
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) dark += qGray(page.pixel(x, y)) < 250;
    EXPECT_GT(dark, 30) << "the rows are drawn in the legend's box";
    // Fifty layers are all in it.
    for (int i = 0; i < 49; ++i) layers->add(kv::test::squaresLayer("More", {{double(i), 0, 1}}).query<IMapLayer>().get());
    // The 49 new layers and the squares make 50 layers of two rows, that is 100.
    EXPECT_EQ(legend->rowCount(), 100);
}

TEST_F(LayoutProgram, InsertCommandsPlaceTheirElementsInTheMiddleOfTheVisiblePage)
{
    // A new element's properties open at once: accepted as they open.
    kv::framework::ScopedResponders responders;
    // Answers OK without pressing anything in the dialog, so the insert command goes on with the
    // values the dialog opened with.
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    // Takes the page back to the state before it is set up. The commands are disabled until
    // paintPage sets it up again.
    layout->ResetLayout();
    for (int id : {kv::ids::ID_INSERT_LEGEND, kv::ids::ID_INSERT_NORTH_ARROW, kv::ids::ID_INSERT_SCALE_BAR,
                   kv::ids::ID_INSERT_SCALE_TEXT, kv::ids::ID_DRAW_PICTURE})
        EXPECT_FALSE(enabled(id)) << id << ": the page is not set up yet";
    paintPage();
    // Look at a corner of the page: new elements come where the user looks.
    layout->SetVisibleArea(true, false, {20, 120, 100, 60, layout->visibleArea().zoom});
    // Read back instead of using the area asked for, whose centre would be (60, 90), so that the
    // checks hold for what the view really shows.
    const CKvVovRect v = layout->visibleArea();
    const double cx = (v.left + v.right) / 2, cy = (v.top + v.bottom) / 2;
    struct Case {
        int id;
        IID kind;
        bool hangs;  // top-left corner at the centre, else centred there
    };
    const Case cases[] = {{kv::ids::ID_INSERT_LEGEND, ILegendElement::iid, true},
                          {kv::ids::ID_INSERT_NORTH_ARROW, INorthArrowElement::iid, false},
                          {kv::ids::ID_INSERT_SCALE_BAR, IScaleBarElement::iid, true},
                          {kv::ids::ID_INSERT_SCALE_TEXT, IScaleTextElement::iid, true}};
    auto layer = layout->graphicsLayer();
    // On the default page the map's frame is the element at index 1. Other tests here count on the
    // same order.
    auto frame = layer->element(1);
    for (const Case& c : cases) {
        ASSERT_TRUE(enabled(c.id)) << c.id;
        // The count before is also the index of the new element, since elements are added at the
        // end.
        const int before = layer->count();
        ASSERT_TRUE(run(c.id));
        ASSERT_EQ(layer->count(), before + 1) << c.id;
        auto added = layer->element(before);
        void* pv = nullptr;
        ASSERT_EQ(added->QueryInterface(c.kind, &pv), S_OK) << c.id;
        static_cast<IUnknown*>(pv)->Release();
        const WKSEnvelope b = added->bounds();
        // A hanging element has its upper left corner at the centre of the view, so its minx and
        // maxy are compared. For the others it is the middle of the bounds.
        if (c.hangs) {
            EXPECT_NEAR(b.minx, cx, 1e-9) << c.id;
            EXPECT_NEAR(b.maxy, cy, 1e-9) << c.id;
        } else {
            EXPECT_NEAR((b.minx + b.maxx) / 2, cx, 1e-9) << c.id;
            EXPECT_NEAR((b.miny + b.maxy) / 2, cy, 1e-9) << c.id;
        }
        EXPECT_LT(b.maxx - b.minx, v.right - v.left) << c.id << ": smaller than the view, not page-sized";
        EXPECT_EQ(added.query<IMapSurround>()->mapFrame().get(), frame.get()) << c.id;
        auto selection = layer.query<IElementSelection>();
        ASSERT_EQ(selection->selectedCount(), 1);
        EXPECT_EQ(selection->selected(0).get(), added.get());
    }
    // The scale text is worded as soon as it is inserted, without a paint in between, because it
    // is already bound to the frame.
    EXPECT_FALSE(findFirst(layer.get(), IScaleTextElement::iid).query<IScaleTextElement>()->text().empty());

    // On an A4 sheet shown whole a legend hangs from the sheet's middle.
    ASSERT_TRUE(run(kv::ids::ID_LAYOUT_FULL_EXTENT));
    const int before = layer->count();
    ASSERT_TRUE(run(kv::ids::ID_INSERT_LEGEND));
    // With the whole sheet shown the centre of the view is that of the sheet: 210 / 2 = 105 and
    // 297 / 2 = 148.5 mm.
    const WKSEnvelope legend = layer->element(before)->bounds();
    EXPECT_NEAR(legend.minx, 105, 1e-9);
    EXPECT_NEAR(legend.maxy, 148.5, 1e-9);
}

TEST_F(LayoutProgram, ATitleIsWordedWhereItIsDrawnAndAPictureComesFromItsFile)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    auto layer = layout->graphicsLayer();
    const int before = layer->count();
    ASSERT_TRUE(enabled(kv::ids::ID_DRAW_TEXT));
    ASSERT_TRUE(drawText(layout->rect().center(), QStringLiteral("Rivers of the north")));
    ASSERT_EQ(layer->count(), before + 1);
    EXPECT_EQ(layer->element(before).query<ITextElement>()->text(), "Rivers of the north");

    // A PNG twice as wide as high keeps its shape.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = scratchFile("logo.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    // The name ends in .png but the content is plain text, so it has to be the content that
    // decides whether a picture is inserted.
    const QString bad = scratchFile("notes.png");
    {
        QFile f(bad);
        // The file lives in a block of its own: leaving it closes the file, so the text is on the
        // disk before the command reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are notes, not a picture");
    }
    QString answer = bad;
    // The answer is captured by reference, so the same responder gives the bad file to the first
    // run and the good one to the second.
    UiSeam::setFileResponder([&](const FileDialogRequest&) {
        FileDialogResult r;
        r.accepted = true;
        r.files << answer;
        return r;
    });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDOK; });
    // Emptied so that the count of messages below is that of the refused picture alone.
    UiSeam::clearLog();
    // The command itself still counts as run. The refusal shows in the unchanged count and in one
    // message that names the file.
    ASSERT_TRUE(run(kv::ids::ID_DRAW_PICTURE));
    EXPECT_EQ(layer->count(), before + 1) << "a file that holds no picture is refused";
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(QStringLiteral("notes.png")));
    answer = png;
    ASSERT_TRUE(run(kv::ids::ID_DRAW_PICTURE));
    ASSERT_EQ(layer->count(), before + 2);
    auto picture = layer->element(before + 1);
    ASSERT_TRUE(picture.query<IPictureElement>());
    const WKSEnvelope b = picture->bounds();
    // 40 by 20 pixels give a ratio of 2, whatever size the picture takes on the page.
    EXPECT_NEAR((b.maxx - b.minx) / (b.maxy - b.miny), 2.0, 1e-9);
    const CKvVovRect v = layout->visibleArea();
    EXPECT_NEAR((b.minx + b.maxx) / 2, (v.left + v.right) / 2, 1e-9);
    const QImage page = paintPage();
    const QRect r = layout->PageToDeviceRect({b.minx, b.maxy, b.maxx, b.miny, 0});
    EXPECT_EQ(page.pixelColor(r.center()), QColor(Qt::blue)) << "the picture is on the page";
}

TEST_F(LayoutProgram, ThePageWithItsSurroundsAndPicturesReopensBoundToItsFrame)
{
    paintPage();
    // Goes in by its path, so no file dialog is needed. The function in the argument writes the
    // file first and then hands over its name.
    layout->InsertPictureFile([] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString path = scratchFile("mark.png");
        image.save(path, "PNG");
        return path;
    }());
    auto layer = layout->graphicsLayer();
    auto bar = findFirst(layer.get(), IScaleBarElement::iid).query<IScaleBarElement>();
    bar->setStyle(kScaleBarSingle);
    bar->setDivisions(2);
    // Read after the style and divisions are set, so it is the length that belongs to the bar as
    // it is saved.
    const double length = bar->barLength();
    const int count = layer->count();
    const QString path = scratchFile("surrounds.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // The picture's file may go: the document keeps the picture.
    QFile::remove(scratchFile("mark.png"));

    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    paintPage();
    // Opening replaces the page's content, so the layer is fetched again. The old pointers would
    // still show the elements from before, and the checks would say nothing about the file.
    layer = layout->graphicsLayer();
    ASSERT_EQ(layer->count(), count);
    auto frame = layer->element(1);
    ASSERT_TRUE(frame.query<IMapFrameElement>());
    // A pointer to a frame cannot be stored in a file, so the link has to be made anew on loading.
    // Comparing with the frame in the reloaded layer shows that it leads to the new frame and not
    // to the one from before.
    for (const IID& iid : {INorthArrowElement::iid, IScaleBarElement::iid, ILegendElement::iid}) {
        auto e = findFirst(layer.get(), iid);
        ASSERT_TRUE(e);
        EXPECT_EQ(e.query<IMapSurround>()->mapFrame().get(), frame.get()) << "bound again to the loaded frame";
    }
    auto back = findFirst(layer.get(), IScaleBarElement::iid).query<IScaleBarElement>();
    EXPECT_EQ(back->style(), kScaleBarSingle);
    EXPECT_EQ(back->divisions(), 2);
    EXPECT_NEAR(back->barLength(), length, 1e-9);
    EXPECT_EQ(findFirst(layer.get(), ILegendElement::iid).query<ILegendElement>()->rowCount(), 2);
    // The format is asked for after the file has been removed, so it has to come from the
    // document.
    EXPECT_EQ(findFirst(layer.get(), IPictureElement::iid).query<IPictureElement>()->pictureFormat(), "png");
}

TEST_F(LayoutProgram, TheLegendShowsMarkersAndLinesAtTheirSize)
{
    paintPage();
    auto layers = program.view->GetActiveMap().query<ILayerGroup>();
    auto points = kv::test::geojsonLayer(
        "Wells", QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[5,5]}}]})"));
    auto lines = kv::test::geojsonLayer(
        "Roads", QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[9,9]]}}]})"));
    layers->add(points.query<IMapLayer>().get());
    layers->add(lines.query<IMapLayer>().get());
    auto legend = findFirst(layout->graphicsLayer().get(), ILegendElement::iid);
    ASSERT_TRUE(legend);
    // Room enough that the legend is drawn at its own size, on a page at 200 %.
    legend->setGeometry(kv::engine::makeEnvelope(20, 20, 120, 170).get());
    // The top of this area, 175 mm, lies just above the legend's upper edge at 170, so its first
    // rows are in view when the scale is set.
    layout->SetVisibleArea(true, false, {20, 175, 120, 115, layout->visibleArea().zoom});
    layout->SetPaperScale(200);
    const QImage page = paintPage();
    // At 200 % the legend, 150 mm high, can reach beyond the window. The box is cut to the picture
    // because its pixels are read one by one.
    const QRect box = layout->PageToDeviceRect({20, 170, 120, 20, 0}).intersected(page.rect());
    // The default symbols: a dark red marker of 5 points, a blue line of 1 point.
    int red = 0, blue = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            // The limits take in shades near the two symbol colours and leave out black type and
            // white paper. Each comparison adds 0 or 1 to its count.
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 140 && c.green() < 80 && c.blue() < 80;
            blue += c.blue() > 140 && c.red() < 90 && c.green() < 140;
        }
    // 5 points at 200 % are 13 pixels across; 1 point is 2 pixels thick.
    EXPECT_GT(red, 60) << "the marker";
    // At 2 pixels thick, a sample line some 15 pixels long is enough to pass, so the check asks
    // for the thickness and a visible length, not for an exact drawing.
    EXPECT_GT(blue, 30) << "the line";
}

TEST_F(LayoutProgram, OnThePageTheDrawButtonOffersTheShapesAndPictureAndOnTheMapItsToolsAgain)
{
    paintPage();
    // The Draw toolbar's button with the menu of shapes and Picture.
    QToolButton* button = nullptr;
    // The menu is found by its object name, which holds the menu's id, and the button is the
    // menu's parent widget. Changing either breaks the search, and the assertion below then stops
    // the test.
    for (QMenu* m : program.frame->findChildren<QMenu*>(QStringLiteral("toolMenu%1").arg(kv::ids::IDR_DRAW_RECTANGLE_MENU)))
        if (auto* b = qobject_cast<QToolButton*>(m->parentWidget())) button = b;
    ASSERT_TRUE(button);
    auto* router = program.frame->router();
    // The button's face is its default action, asked for anew at each call so that it follows the
    // updates.
    auto face = [&] { return kv::framework::CommandRouter::commandId(button->defaultAction()); };
    // The action is updated by hand, so that the check does not have to wait for the program's own
    // updates.
    router->updateAction(router->action(kv::ids::ID_DRAW_RECTANGLE));
    EXPECT_EQ(face(), kv::ids::ID_DRAW_RECTANGLE) << "the shapes draw on the page";
    EXPECT_TRUE(button->isEnabled());
    for (int id : {kv::ids::ID_DRAW_ELLIPSE, kv::ids::ID_DRAW_POLYGON, kv::ids::ID_DRAW_PICTURE})
        EXPECT_TRUE(enabled(id)) << id << " is within reach";

    program.frame->OnMapView();
    // Updates Picture and not Rectangle, and the face must still be the rectangle: updating
    // another entry of the menu does not put that entry on the button.
    router->updateAction(router->action(kv::ids::ID_DRAW_PICTURE));
    EXPECT_EQ(face(), kv::ids::ID_DRAW_RECTANGLE) << "on the map the shapes are there too";
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(LayoutProgram, PastedSurroundsFollowTheFrameOfTheirMapAtOnce)
{
    kv::framework::ScopedResponders responders;
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    paintPage();
    auto layer = layout->graphicsLayer();
    auto selection = layer.query<IElementSelection>();
    const auto frames = layout->CollectMapFrameElements();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(run(kv::ids::ID_DRAW_SELECT_GRAPHICS));
    struct Case {
        int insert;
        // When false, the surround is cut from its frame and given an id that no map has before it
        // is copied, so the paste cannot find a frame by the id and has to take the current map's.
        bool knownMap;  // else its map id names no frame: the current map's frame
    };
    const Case cases[] = {
        {kv::ids::ID_INSERT_LEGEND, true},     {kv::ids::ID_INSERT_SCALE_BAR, true},
        {kv::ids::ID_INSERT_SCALE_TEXT, true}, {kv::ids::ID_INSERT_NORTH_ARROW, true},
        {kv::ids::ID_INSERT_SCALE_BAR, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run(c.insert)) << c.insert;
        auto inserted = layer->element(layer->count() - 1);
        ASSERT_TRUE(inserted.query<IMapSurround>()) << c.insert;
        if (!c.knownMap) {
            // Both links are taken away, the direct one to the frame and the id of the map. With
            // either of them left, the case would not reach the choice of the current map's frame.
            inserted.query<IMapSurround>()->setMapFrame(nullptr);
            inserted.query<IMapFrameBinding>()->setMapId(4711);
        }
        selection->clearSelection();
        // Copy works on the selection, so the inserted surround must be the one thing in it.
        selection->select(inserted.get());
        ASSERT_TRUE(run(kv::ids::ID_EDIT_COPY)) << c.insert;
        ASSERT_TRUE(run(kv::ids::ID_EDIT_PASTE)) << c.insert;
        auto pasted = layer->element(layer->count() - 1);
        // If the paste added nothing, the last element would still be the inserted one, and the
        // check of its frame would pass for the wrong element.
        ASSERT_NE(pasted.get(), inserted.get()) << c.insert;
        auto surround = pasted.query<IMapSurround>();
        ASSERT_TRUE(surround) << c.insert;
        EXPECT_EQ(surround->mapFrame().get(), frames.front().get()) << c.insert << ": bound before any reopening";
    }
}

TEST_F(LayoutProgram, RemovingAMapFrameTakesItsUnboundSurroundsToo)
{
    kv::framework::ScopedResponders responders;
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    paintPage();
    ASSERT_TRUE(run(kv::ids::ID_INSERT_MAP_FRAME));
    ASSERT_EQ(program.view->frameCount(), 2);
    CMapFrameData* second = program.view->GetMapFrame(1);
    ASSERT_TRUE(second);
    // The removal needs an element for the second map on the page. One is added here if inserting
    // the map frame did not already place it.
    if (layout->CollectMapFrameElements().size() < 2) layout->AddMapFrameElement(second->Map.get());
    auto layer = layout->graphicsLayer();
    ASSERT_TRUE(run(kv::ids::ID_INSERT_SCALE_BAR));
    ASSERT_TRUE(run(kv::ids::ID_INSERT_NORTH_ARROW));
    // Elements are added at the end, so the scale bar is the last but one and the north arrow the
    // last.
    auto ofSecond = layer->element(layer->count() - 2), ofFirst = layer->element(layer->count() - 1);
    // Not bound to any frame, one with the second map's id, one with the first's.
    ofSecond.query<IMapSurround>()->setMapFrame(nullptr);
    // With no frame set, the map's id is all that tells whose surround this is, so the removal has
    // to go by the id as well as by the frame.
    ofSecond.query<IMapFrameBinding>()->setMapId(second->MapID);
    ofFirst.query<IMapSurround>()->setMapFrame(nullptr);
    ofFirst.query<IMapFrameBinding>()->setMapId(program.view->GetMapFrame(0)->MapID);
    ASSERT_GT(layout->RemoveMapFrameElement(second->Map.get(), true), 0);
    // A negative index means that the element is no longer in the layer. The pointer may still be
    // used to ask, as ofSecond holds its own reference to the removed element.
    EXPECT_LT(layer->indexOf(ofSecond.get()), 0) << "the removed map's scale bar goes";
    EXPECT_GE(layer->indexOf(ofFirst.get()), 0) << "the other map's north arrow stays";
}

TEST_F(LayoutProgram, LegendsTakeTheRoomTheirTypeNeedsOnPaper)
{
    // A new element's properties open at once: accepted as they open.
    kv::framework::ScopedResponders responders;
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    paintPage();
    auto layer = layout->graphicsLayer();
    // Rendering and measuring must use the same resolution. At 300 dpi 11 points are 11 / 72 *
    // 300, about 46 pixels; the 8 allowed either way are close to 2 points, so type of clearly
    // another size fails.
    constexpr double dpi = 300;
    // The legend's title is of 12 points: about 11 points of ink from the top
    // of its capitals to the foot of its "g", 46 pixels at 300 dots per inch.
    auto titleInk = [&](IMapElement* legend) {
        // Rendered at a fixed resolution, so the window's zoom does not matter. The box is then
        // taken in by 8 pixels, about 0.7 mm: with the outline in it, its sides would put ink in
        // row after row and the title's height could not be told.
        const QImage page = layout->RenderPageImage(dpi);
        // Inside the legend's outline.
        return firstLineHeight(page, pixelsOf(layout, legend->bounds(), dpi).adjusted(8, 8, -8, -8));
    };
    auto sheetLegend = findFirst(layer.get(), ILegendElement::iid);
    ASSERT_TRUE(sheetLegend);
    EXPECT_NEAR(titleInk(sheetLegend.get()), 46, 8) << "the default page's legend";

    ASSERT_TRUE(run(kv::ids::ID_INSERT_LEGEND));
    auto inserted = layer->element(layer->count() - 1);
    ASSERT_TRUE(inserted.query<ILegendElement>());
    EXPECT_NEAR(titleInk(inserted.get()), 46, 8) << "an inserted legend";
}

TEST_F(LayoutProgram, AScaleBarsDistancesAndUnitLieWholeInsideItsBounds)
{
    // A new element's properties open at once: accepted as they open.
    kv::framework::ScopedResponders responders;
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    paintPage();
    // About 10,000 km across three quarters of the bar's box (368 degrees of
    // the equator across the frame): the longest distance and "Kilometers"
    // after it need more than the rest.
    ASSERT_TRUE(layout->UpdateMapFrame({-184.15, -184.15, 184.15, 184.15}));
    ASSERT_TRUE(run(kv::ids::ID_INSERT_SCALE_BAR));
    auto layer = layout->graphicsLayer();
    auto bar = layer->element(layer->count() - 1);
    ASSERT_TRUE(bar.query<IScaleBarElement>());
    // Kilometres are asked for first, since the rest of the test rests on the long name of that
    // unit standing after the bar.
    EXPECT_EQ(bar.query<IScaleBarElement>()->shownUnits(), kScaleBarUnitsKilometres);
    constexpr double dpi = 300;
    const QImage page = layout->RenderPageImage(dpi);
    const QRect box = pixelsOf(layout, bar->bounds(), dpi);
    // The ink around the bar, its box widened on both sides.
    int left = INT_MAX, right = -1;
    // The search goes 60 pixels, about 5 mm, beyond the box on both sides, so ink that spills out
    // is found instead of being left out of the measurement. The rows stay within the box.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left() - 60; x <= box.right() + 60; ++x)
            if (page.rect().contains(x, y) && inked(page.pixel(x, y))) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, 0) << "the bar is drawn";
    // One pixel is allowed on the left because pixelsOf cuts off fractions.
    EXPECT_GE(left, box.left() - 1);
    EXPECT_GT(right, box.left() + box.width() / 2) << "the unit's name is drawn after the bar";
    // Four pixels, about 0.3 mm, must stay free at the right. A name cut off at the box would have
    // ink right up to the edge and so fail, even though none of it lies outside.
    EXPECT_LE(right, box.right() - 4) << "the unit's name ends inside the box, not cut off at its edge";
}
