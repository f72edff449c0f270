// The frame's snapping environment made by the edit session, the snapping
// pane in its dock and the map view's Snap Tolerance tool, through the
// program's own commands, widgets and mouse events.
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cmath>

#include "document/EditingServices.h"
#include "editing/CCheckListCtrl.h"
#include "editing/CDlgSnap.h"
#include "editing/SnapPane.h"
#include "engine/control/MeasureTools.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"
#include "tests/editing/EditSessionFixture.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class Snapping : public EditSessionTest {
protected:
    void SetUp() override
    {
        EditSessionTest::SetUp();
        saved = mapViewSettings();
    }
    void TearDown() override
    {
        EditSessionTest::TearDown();
        static_cast<MapViewSettings&>(mapViewSettings()) = saved;
    }
    ComPtr<ISnapEnvironment> snapping() { return program.view->GetLayerSnap(); }
    std::pair<int32_t, double> entry(const Layer& layer)
    {
        int32_t type = -1;
        double tolerance = -1;
        snapping()->layerSnap(layer.query<IFeatureLayer>().get(), type, tolerance);
        return {type, tolerance};
    }
    CDlgSnap* pane() { return SnapPane(); }
    QLineEdit* toleranceEdit() { return kv::framework::findControlAs<QLineEdit>(pane(), CDlgSnap::kTolerance); }
    QComboBox* unitCombo() { return kv::framework::findControlAs<QComboBox>(pane(), CDlgSnap::kUnit); }
    // A left click on a cell of the pane's layer list.
    void clickCell(int row, int column)
    {
        CCheckListCtrl* list = pane()->layerList();
        const QRect cell = list->visualRect(list->model()->index(row, column));
        ASSERT_TRUE(cell.isValid()) << row << "," << column;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void doubleClickHeading(int column)
    {
        QHeaderView* header = pane()->layerList()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    double measureTolerance()
    {
        return program.view->builtInTool(ID_LINE_MEASUREMENT).query<IMeasureTool>()->snapTolerance();
    }
    // A mouse event of the map control's window, the left button held from press to release.
    void mouse(QEvent::Type type, QPoint at)
    {
        QWidget* map = program.view->mapControl()->widget();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), map->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &e);
    }

    MapViewSettings saved;
};

TEST_F(Snapping, TheFrameGetsItsSnappingAtItsFirstSessionAndKeepsItAcrossSessions)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    EXPECT_FALSE(snapping()) << "no snapping before the frame is edited";
    mapViewSettings().snaptolerance = 9;
    mapViewSettings().snapunit = 1;
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(frame()->IsEditing);
    ASSERT_TRUE(snapping());
    EXPECT_EQ(snapping().get(), frame()->LayerSnap.get());
    ASSERT_EQ(snapping()->layerCount(), 2);
    EXPECT_EQ(entry(a), std::make_pair(0, 9.0));
    EXPECT_EQ(entry(b), std::make_pair(0, 9.0));
    EXPECT_EQ(snapping()->toleranceUnit(), 1);

    snapping()->setLayerSnap(a.query<IFeatureLayer>().get(), kSnapVertex, 4);
    const ISnapEnvironment* first = snapping().get();
    answers["alpha"] = answers["beta"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    ASSERT_FALSE(frame()->IsEditing);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    EXPECT_EQ(snapping().get(), first);
    EXPECT_EQ(entry(a), std::make_pair(int32_t(kSnapVertex), 4.0));
}

// The document keeps a frame's snap types per feature layer in map order:
// they come back when the frame is first edited and are saved as set.
TEST_F(Snapping, TheDocumentsSnapTypesComeBackAndAreSavedAsSet)
{
    addCopy("nc.gpkg", "alpha");
    addCopy("nc.shp", "beta");
    const auto layers = FeatureLayersOfMap(map.get());
    ASSERT_EQ(layers.size(), 2u);
    frame()->SnapTypes = {kSnapEdge, kSnapVertex | kSnapEnd};
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    EXPECT_EQ(entry(layers[0]).first, kSnapEdge);
    EXPECT_EQ(entry(layers[1]).first, kSnapVertex | kSnapEnd);

    snapping()->setLayerSnap(layers[0].query<IFeatureLayer>().get(), kSnapMidpoint, 3);
    answers["alpha"] = answers["beta"] = kv::framework::IDNO;
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/snap-types.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    EXPECT_EQ(frame()->SnapTypes, (std::vector<int32_t>{kSnapMidpoint, kSnapVertex | kSnapEnd}));
}

TEST_F(Snapping, SnapSettingsShowsThePaneWithTheActiveMapsLayers)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    QDockWidget* dock = program.frame->dockPane(ID_PANE_SNAP_SETTING);
    ASSERT_TRUE(dock);
    ASSERT_TRUE(pane());
    EXPECT_EQ(dock->widget(), pane());
    EXPECT_FALSE(dock->isVisible());
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->isVisible());
    CCheckListCtrl* list = pane()->layerList();
    ASSERT_EQ(list->layerCount(), 2);
    QStringList names{list->topLevelItem(0)->text(0), list->topLevelItem(1)->text(0)};
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char(',')).toStdString(), "alpha,beta");

    // Another layer of the map: the list is emptied and, shown, lists it too.
    auto c = addCopy("nc.gpkg", "gamma");
    program.view->BroadcastToWindows(kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(list->layerCount(), 3);
    dock->hide();
    program.view->BroadcastToWindows(kv::framework::WM_KV_ACTIVE_MAP_CHANGED);
    EXPECT_EQ(list->layerCount(), 0) << "emptied also while hidden";
}

TEST_F(Snapping, CellClicksAndHeadingDoubleClicksFlipTheLayersFlags)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    toleranceEdit()->setText(QStringLiteral("6.5"));
    CCheckListCtrl* list = pane()->layerList();
    ASSERT_EQ(list->layerCount(), 2);
    const Layer rows[2] = {kv::com::sameObject(list->layerAt(0), a.get()) ? a : b, kv::com::sameObject(list->layerAt(0), a.get()) ? b : a};
    ASSERT_TRUE(kv::com::sameObject(list->layerAt(1), rows[1].get()));

    // Vertex of the first row, then Edge twice: the edge flag returns, the tolerance is written.
    snapping()->setLayerSnap(rows[0].query<IFeatureLayer>().get(), 0, 1);
    clickCell(0, 1);
    EXPECT_EQ(entry(rows[0]), std::make_pair(int32_t(kSnapVertex), 6.5));
    EXPECT_EQ(list->topLevelItem(0)->checkState(1), Qt::Checked);
    clickCell(0, 2);
    EXPECT_EQ(entry(rows[0]).first, kSnapVertex | kSnapEdge);
    EXPECT_EQ(list->topLevelItem(0)->checkState(2), Qt::Checked);
    clickCell(0, 2);
    EXPECT_EQ(entry(rows[0]).first, kSnapVertex);
    clickCell(1, 0);
    EXPECT_EQ(entry(rows[1]).first, 0) << "a click on the name changes nothing";
    clickCell(1, 3);
    clickCell(1, 4);
    EXPECT_EQ(entry(rows[1]).first, kSnapMidpoint | kSnapEnd);

    // The Vertex heading inverts each layer's own vertex flag.
    doubleClickHeading(1);
    EXPECT_EQ(entry(rows[0]).first, 0);
    EXPECT_EQ(entry(rows[1]).first, kSnapVertex | kSnapMidpoint | kSnapEnd);
    EXPECT_EQ(list->topLevelItem(1)->checkState(1), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(0)->checkState(1), Qt::Unchecked);
}

TEST_F(Snapping, TheToleranceGoesToTheLayersAndInPixelsToTheMeasureTools)
{
    auto a = addCopy("nc.gpkg", "alpha");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    snapping()->setLayerSnap(a.query<IFeatureLayer>().get(), kSnapEdge, 1);
    unitCombo()->setCurrentIndex(0);
    toleranceEdit()->clear();
    QTest::keyClicks(toleranceEdit(), QStringLiteral("12.75"));
    EXPECT_EQ(mapViewSettings().snaptolerance, 12.75);
    EXPECT_EQ(measureTolerance(), 12) << "the whole pixels";
    EXPECT_EQ(entry(a), std::make_pair(int32_t(kSnapEdge), 12.75));

    // The unit alone changes no tolerance.
    unitCombo()->setCurrentIndex(1);
    EXPECT_EQ(mapViewSettings().snapunit, 1);
    EXPECT_EQ(snapping()->toleranceUnit(), 1);
    EXPECT_EQ(entry(a), std::make_pair(int32_t(kSnapEdge), 12.75));
    // In map units the measure tools, which count pixels, are not told.
    toleranceEdit()->setText(QStringLiteral("300"));
    EXPECT_EQ(entry(a).second, 300.0);
    EXPECT_EQ(measureTolerance(), 12);
}

// The snap tips and the sketch's own snapping: program-wide, handed to the
// view's geometry editor, and shown from it whenever the pane is shown.
TEST_F(Snapping, TipsAndSketchSnappingGoToTheGeometryEditor)
{
    IGeometryEditTool* editor = program.view->m_pGeometryEditTool.get();
    ASSERT_TRUE(editor);
    editor->setSnapTips(false);
    editor->setSketchSnapMask(0);
    mapViewSettings().showsnaptip = 1;
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    auto box = [this](int id) { return kv::framework::findControlAs<QCheckBox>(pane(), id); };
    // On the box itself (the widget may be wider than its box and text).
    auto click = [&box](int id) { QTest::mouseClick(box(id), Qt::LeftButton, {}, QPoint(6, box(id)->height() / 2)); };
    EXPECT_TRUE(editor->snapTips()) << "showing the pane hands the editor the program's tips";
    EXPECT_TRUE(box(CDlgSnap::kSnapTips)->isChecked());

    click(CDlgSnap::kSnapToEdge);
    EXPECT_EQ(editor->sketchSnapMask(), 4);
    click(CDlgSnap::kSnapToVertices);
    EXPECT_EQ(editor->sketchSnapMask(), 6);
    EXPECT_EQ(mapViewSettings().snaptoediting, 6);
    click(CDlgSnap::kSnapTips);
    EXPECT_FALSE(editor->snapTips());
    EXPECT_EQ(mapViewSettings().showsnaptip, 0);

    // The editor's mask changed elsewhere: shown again, the boxes follow it.
    editor->setSketchSnapMask(2);
    program.frame->dockPane(ID_PANE_SNAP_SETTING)->hide();
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    EXPECT_FALSE(box(CDlgSnap::kSnapToEdge)->isChecked());
    EXPECT_TRUE(box(CDlgSnap::kSnapToVertices)->isChecked());
}

// The Snap Tolerance tool: a circle dragged on the map sets the program's
// tolerance (in the unit chosen) and the pane's field, which the layers take.
TEST_F(Snapping, TheSnapToleranceCircleSetsTheTolerance)
{
    auto a = addCopy("nc.gpkg", "alpha");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    // The tool has no tool object of its own; it is offered all the same.
    EXPECT_TRUE(enabled(ID_SNAP_TOLERANCE));
    ASSERT_TRUE(run(ID_SNAP_TOLERANCE));
    ASSERT_EQ(mapViewSettings().currentToolId, ID_SNAP_TOLERANCE);
    EXPECT_TRUE(checked(ID_SNAP_TOLERANCE));
    const double perPixel = program.view->displayTransformation()->mapUnitsPerPixel();
    struct Case {
        int unit;
        QPoint from, to;
        double pixels;  // the tolerance in pixels
    };
    const Case cases[] = {
        {0, {100, 100}, {130, 140}, 50},
        {0, {100, 100}, {100, 137}, 37},  // straight down: its whole length
        {0, {100, 100}, {100, 100}, 0},   // released where pressed
        {1, {100, 100}, {130, 140}, 50},
        {1, {100, 100}, {100, 100}, 0},
    };
    for (const Case& c : cases) {
        unitCombo()->setCurrentIndex(c.unit);
        mapViewSettings().snaptolerance = 5;
        mouse(QEvent::MouseButtonPress, c.from);
        mouse(QEvent::MouseMove, (c.from + c.to) / 2);
        mouse(QEvent::MouseMove, c.to);
        mouse(QEvent::MouseButtonRelease, c.to);
        const double expected = c.unit == 0 ? c.pixels : c.pixels * perPixel;
        EXPECT_NEAR(mapViewSettings().snaptolerance, expected, 1e-6 * (1 + expected)) << c.unit << " " << c.pixels;
        EXPECT_NEAR(pane()->tolerance(), expected, 1e-6 * (1 + expected));
        EXPECT_NEAR(QLocale::c().toDouble(toleranceEdit()->text()), expected, 1e-6 * (1 + expected));
        EXPECT_NEAR(entry(a).second, expected, 1e-6 * (1 + expected)) << "the listed layers take it";
    }
    // Moving without a press draws and sets nothing.
    mapViewSettings().snaptolerance = 5;
    mouse(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(mapViewSettings().snaptolerance, 5);
}

}  // namespace
