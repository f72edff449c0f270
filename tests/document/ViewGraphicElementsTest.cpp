// Graphic elements on the map: the field a layer is labelled with, the Label
// tool, the marker of Go To XY, the arrange commands of the element menu and
// the graphics in a print of the map.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "common/graphics/GraphicElements.h"
#include "document/MapViewPrinting.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMap.h"
#include "engine/carto/ISymbol.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/document/PrintedMapSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// One square (x0, y0, size) of a GeoJSON layer whose single feature has the properties given as JSON.
ComPtr<IFeatureLayer> squareWith(const char* name, const char* properties, double x0, double y0, double size)
{
    // %2 and %3 are the lower corner, %4 and %5 the upper one, and the ring repeats its first
    // point as GeoJSON requires. With 100, 100 and size 100 the square runs from 100 to 200 both
    // ways. The properties go in first, so a text containing %2 to %5 would have the numbers put
    // into it.
    const QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":%1,"geometry":{"type":"Polygon","coordinates":[[[%2,%3],[%4,%3],[%4,%5],[%2,%5],[%2,%3]]]}}]})")
                             .arg(QString::fromUtf8(properties))
                             .arg(x0)
                             .arg(y0)
                             .arg(x0 + size)
                             .arg(y0 + size);
    return kv::test::geojsonLayer(name, json);
}

struct ViewGraphicElements : kv::test::ShownViewFixture {
    ComPtr<IGraphicsLayer> graphics;
    void SetUp() override
    {
        ShownViewFixture::SetUp();
        graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
    }
    // Each layer is added on top of the one before, so the last of the list is the first in the
    // map. The zoom follows and sets the same extent whatever the layers cover, which keeps the
    // tests' positions valid.
    void show(std::initializer_list<ComPtr<IFeatureLayer>> layers)
    {
        for (auto& l : layers) view->GetActiveMap().query<ILayerGroup>()->add(l.query<IMapLayer>().get());
        view->ZoomToExtent({0, 0, 600, 400}, false);
    }
    // Rounds to a whole pixel as a click does, so converting back gives a position up to half a
    // pixel off.
    QPoint device(double x, double y) const
    {
        const QPointF p = view->displayTransformation()->mapToDevice(x, y);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }
    // The element at i must be a text element, since its text interface is used unchecked.
    std::string textOf(int32_t i) { return graphics->element(i).query<ITextElement>()->text(); }
};

}  // namespace

TEST_F(ViewGraphicElements, TheLabelFieldIsTheLastNameFieldElseTheLastTextFieldElseTheFirst)
{
    struct Case {
        const char* properties;
        const char* field;
    };
    // The first row has two name fields and the later one wins. In the fourth, kind and other are
    // text and no field is a name, so the later, other, is taken. The last has numbers alone and
    // falls back to its first field.
    const Case cases[] = {
        {R"({"id":1,"NAME_A":"a","kind":"k","NAME_B":"b","n":2})", "NAME_B"},
        // Upper case wins; a name in lower case still comes before other text.
        {R"({"id":1,"NAME_A":"a","name_long":"l","kind":"k"})", "NAME_A"},
        {R"({"id":1,"kind":"k","name":"lower","other":"o","n":2})", "name"},
        {R"({"id":1,"kind":"k","other":"o","n":2})", "other"},
        {R"({"id":1,"n":2})", "id"},
    };
    int i = 0;
    for (const Case& c : cases) {
        auto layer = squareWith(("fields" + std::to_string(i++)).c_str(), c.properties, 0, 0, 10);
        EXPECT_EQ(view->GetLabelFieldName(layer.get()), c.field) << c.properties;
    }
}

TEST_F(ViewGraphicElements, TheLabelToolLabelsTheFirstLayerThatGivesATextAtTheClick)
{
    // The layer listed first has no text at the point (an empty name); the next one has.
    auto empty = squareWith("unnamed", R"({"NAME":""})", 100, 100, 100);
    // All three squares cover the same ground, so the layer order and the texts alone decide which
    // label appears.
    auto named = squareWith("named", R"({"NAME":"Tarn"})", 100, 100, 100);
    auto last = squareWith("later", R"({"NAME":"Later"})", 100, 100, 100);
    show({last, named, empty});  // added last: first in the list
    // New elements go to the end, so the count before the click is also the index of the label it
    // makes.
    const int32_t before = graphics->count();
    const QPoint at = device(150, 150);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(textOf(before), "Tarn");
    const WKSPoint anchor = graphics->element(before).query<ITextElement>()->anchor();
    // The anchor is compared with the clicked pixel converted back to the map, not with 150,
    // because device() has rounded it.
    const WKSPoint clicked = view->displayTransformation()->deviceToMap(at.x(), at.y());
    EXPECT_NEAR(anchor.x, clicked.x, 1e-9);
    EXPECT_NEAR(anchor.y, clicked.y, 1e-9);

    // Beside every feature nothing is labelled; a hidden layer gives nothing.
    const QPoint beside = device(500, 350);
    EXPECT_FALSE(view->LabelFeatureAt(beside.x(), beside.y()));
    named.query<IMapLayer>()->setVisible(false);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    // The unnamed layer still has no text and the named one is now hidden, so the search goes on
    // to the third.
    EXPECT_EQ(textOf(before + 1), "Later");
}

TEST_F(ViewGraphicElements, TheMarkerOfGoToXYAndTheArrangeCommandsOfTheSelection)
{
    view->ZoomToExtent({0, 0, 600, 400}, false);
    view->AddPointGraphicAt(120, 80);
    view->AddPointGraphicAt(300, 200);
    ASSERT_EQ(graphics->count(), 2);
    auto first = graphics->element(0).query<IMarkerElement>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->position().x, 120);
    EXPECT_EQ(first->position().y, 80);

    // Asks for a command's state the way a menu does before it opens. A command whose state nobody
    // sets counts as disabled.
    auto enabled = [this](int id) {
        kv::framework::CmdUI ui(id);
        view->OnUpdateCmdUI(ui);
        return ui.enabled().value_or(false);
    };
    auto selection = graphics.query<IElementSelection>();
    EXPECT_FALSE(enabled(ID_ALIGN_LEFT));
    selection->select(graphics->element(0).get());
    EXPECT_FALSE(enabled(ID_ALIGN_LEFT)) << "aligning needs two elements";
    EXPECT_TRUE(enabled(ID_BRING_TO_FRONT));
    // Adds to the selection, which now holds both markers, the fewest that can be aligned.
    selection->select(graphics->element(1).get());
    ASSERT_TRUE(enabled(ID_ALIGN_LEFT));
    ASSERT_TRUE(view->OnCmdMsg(ID_ALIGN_LEFT));
    // Only the equality of the left edges is checked, not which of the two markers moved.
    EXPECT_NEAR(graphics->element(0)->bounds().minx, graphics->element(1)->bounds().minx, 1e-6);
    ASSERT_TRUE(view->OnCmdMsg(ID_ARRANGE_GROUP));
    // The group takes the place of its two members in the layer and is itself selected, which is
    // what enables ungrouping below.
    EXPECT_EQ(graphics->count(), 1);
    EXPECT_TRUE(enabled(ID_ARRANGE_UNGROUP));
}

TEST_F(ViewGraphicElements, PropertiesChangeTheSelectedElementOnlyWhenAccepted)
{
    kv::framework::ScopedResponders responders;
    auto layer = squareWith("props", R"({"NAME":"Tarn"})", 100, 100, 100);
    show({layer});
    const QPoint at = device(150, 150);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    auto element = graphics->element(graphics->count() - 1);
    graphics.query<IElementSelection>()->select(element.get());

    // Installs the reply to the next properties dialog: fill in three fields, then close it with
    // the given button. The values are captured by copy because the reply runs after this lambda
    // has returned. The fields are found by object name, so renaming one in the dialog breaks the
    // test here.
    auto answer = [](const char* text, double size, double x, int button) {
        kv::framework::UiSeam::setDialogResponder([=](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("text"))->setText(QString::fromUtf8(text));
            d.findChild<QDoubleSpinBox*>(QStringLiteral("fontSize"))->setValue(size);
            d.findChild<QDoubleSpinBox*>(QStringLiteral("x"))->setValue(x);
            return button;
        });
    };
    // The fields are changed and then the dialog is cancelled, so a dialog that wrote to the
    // element while typing would be caught.
    answer("Cancelled", 30, 10, kv::framework::IDCANCEL);
    // The command counts as handled even though the user cancelled.
    ASSERT_TRUE(view->OnCmdMsg(ID_ARRANGE_PROPERTIES));
    EXPECT_EQ(element.query<ITextElement>()->text(), "Tarn");

    answer("Lake Tarn", 24, 120.5, kv::framework::IDOK);
    ASSERT_TRUE(view->OnCmdMsg(ID_ARRANGE_PROPERTIES));
    EXPECT_EQ(element.query<ITextElement>()->text(), "Lake Tarn");
    EXPECT_EQ(element.query<IElementFont>()->font().size, 24);
    EXPECT_EQ(element.query<ITextElement>()->anchor().x, 120.5);
}

TEST_F(ViewGraphicElements, ANewLabelHasItsMapBoundsBeforeTheMapDrawsIt)
{
    auto layer = squareWith("small", R"({"NAME":"Tarn"})", 1, 1, 2);
    show({layer});
    // A hundred pixels a map unit: a label measured in pixels would be far too big.
    view->ZoomToExtent({0, 0, 6, 4}, false);
    const QPoint at = device(2, 2);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    auto label = graphics->element(graphics->count() - 1);
    // Taken before anything in this test draws the map, so these are the bounds given to the label
    // when it was added.
    const WKSEnvelope added = label->bounds();
    // At this scale a label 30 pixels wide is 0.3 map units across. Taking the pixels for map
    // units would make it 30 and fail here.
    EXPECT_LT(added.maxx - added.minx, 2);
    ASSERT_FALSE(view->RenderMapImage().isNull());  // draws the elements themselves
    const WKSEnvelope drawn = label->bounds();
    // Drawing measures the text again; the same numbers mean that the label does not jump or
    // change size when it first appears.
    EXPECT_NEAR(added.minx, drawn.minx, 1e-9);
    EXPECT_NEAR(added.maxx, drawn.maxx, 1e-9);
    EXPECT_NEAR(added.miny, drawn.miny, 1e-9);

    // Zooming to it shows the label, centred, at a scale that fits its size.
    view->ZoomToExtent({0, 0, 6, 4}, false);
    // A second label, added after the drawing above, so the zoom has to work from the bounds it
    // got when it was added.
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    auto fresh = graphics->element(graphics->count() - 1);
    graphics.query<IElementSelection>()->select(fresh.get());
    ASSERT_TRUE(view->OnCmdMsg(ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS));
    const WKSEnvelope shown = view->displayTransformation()->visibleBounds();
    // The label was placed at map x 2. The tolerance is one pixel at this scale, which covers the
    // rounding of the click.
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, 2, 0.01);
    // The view was 6 units wide before; showing less than 2 proves that it zoomed in and did not
    // merely pan.
    EXPECT_LT(shown.maxx - shown.minx, 2);
}

TEST_F(ViewGraphicElements, TheLabelToolHasTheDrawingToolsPointer)
{
    view->SelectBuiltInTool(ID_DRAW_LABEL);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_DRAW_LABEL);
    const QCursor cursor = view->mapControl()->widget()->cursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << "a pointer of our own, not a system shape";
    // The hot spot is the pixel of the picture that counts as the pointer's position, so a wrong
    // one would set labels beside the click.
    EXPECT_EQ(cursor.hotSpot(), QPoint(10, 10));
    EXPECT_FALSE(cursor.pixmap().isNull());
}

TEST_F(ViewGraphicElements, ConvertToGraphicsTurnsTheSelectedShapeIntoAPolygon)
{
    view->ZoomToExtent({0, 0, 600, 400}, false);
    auto box = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    box->setGeometry(kv::engine::makeEnvelope(100, 100, 200, 150).query<IGeometry>().get());
    graphics->add(box.get());
    kv::framework::CmdUI ui(ID_CONVERT_TO_GRAPHICS);
    view->OnUpdateCmdUI(ui);
    EXPECT_FALSE(ui.enabled().value_or(false)) << "nothing selected";
    graphics.query<IElementSelection>()->select(box.get());
    // A fresh object, because the first already carries the disabled state from before the
    // selection.
    kv::framework::CmdUI selected(ID_CONVERT_TO_GRAPHICS);
    view->OnUpdateCmdUI(selected);
    ASSERT_TRUE(selected.enabled().value_or(false));
    ASSERT_TRUE(view->OnCmdMsg(ID_CONVERT_TO_GRAPHICS));
    // Still one element: the polygon replaces the rectangle and is not added beside it.
    ASSERT_EQ(graphics->count(), 1);
    EXPECT_TRUE(graphics->element(0).query<IGeometryElement>()) << "a polygon in the rectangle's place";
    const WKSEnvelope b = graphics->element(0)->bounds();
    // The left and top edges of the rectangle given above, so the conversion kept its place and
    // size.
    EXPECT_NEAR(b.minx, 100, 1e-9);
    EXPECT_NEAR(b.maxy, 150, 1e-9);
}

namespace {

// Allows for blended edge pixels. White paper has enough red but fails on green and blue.
bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
// The blue outline of the selection's handles on the screen.
bool handleBlue(QRgb c) { return qRed(c) < 60 && qGreen(c) > 90 && qGreen(c) < 150 && qBlue(c) > 180; }

}  // namespace

TEST_F(ViewGraphicElements, APrintOfTheMapShowsItsGraphicsWithoutTheSelectionHandles)
{
    view->ZoomToExtent({0, 0, 600, 400}, false);
    const WKSEnvelope shown = view->displayTransformation()->visibleBounds();
    const double cx = (shown.minx + shown.maxx) / 2, cy = (shown.miny + shown.maxy) / 2;
    auto marker = kv::test::RedSquareMarkerAt(cx, cy, 24);
    graphics->add(marker.get());
    // Selected on purpose: on the screen this marker has handles, so their absence below says
    // something about printing.
    graphics.query<IElementSelection>()->select(marker.get());

    // The print of the view's map at twice the screen's resolution, on a
    // page of the window's shape: the map's centre is the page's.
    const QRect frame = view->displayTransformation()->deviceFrame();
    // Twice the frame each way keeps the window's proportions, so the centre of the map falls on
    // the centre of the page.
    QImage page(frame.size() * 2, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill the colour checks could meet chance
    // values.
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the page's pixels are read.
        QPainter painter(&page);
        MapViewPrinting::RenderForPrinting(painter, page.rect(), 192, view->controlDisplay().get(),
                                           view->GetActiveMap().get());
    }
    EXPECT_TRUE(reddish(page.pixel(page.width() / 2, page.height() / 2))) << "the marker drawn on the map is printed";
    // 24 points at 192 dots per inch are 64 pixels: the square's edges lie
    // 32 pixels either side of its centre.
    EXPECT_TRUE(reddish(page.pixel(page.width() / 2 + 28, page.height() / 2)));
    // 36 is 4 pixels outside the edge at 32, as 28 is 4 inside. A marker drawn for half the
    // resolution would end at 16 and fail the check at 28, so the pair pins the size from both
    // sides.
    EXPECT_FALSE(reddish(page.pixel(page.width() / 2 + 36, page.height() / 2)));
    int handles = 0;
    // The whole page is searched, so the check does not depend on where handles would be drawn.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) handles += handleBlue(page.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(handles, 0) << "the handles of the selected marker belong to the screen";
}
