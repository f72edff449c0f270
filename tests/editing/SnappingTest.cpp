// The frame's snapping environment made by the edit session, the snapping
// pane in its dock and the map view's Snap Tolerance tool, through the
// program's own commands, widgets and mouse events.
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "document/MapEditState.h"
#include "common/layers/LayerFunctions.h"
#include "app/CMainFrame.h"
#include "editing/CCheckListCtrl.h"
#include "editing/CDlgSnap.h"
#include "editing/SnapPane.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "engine/control/MeasureTools.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"
#include "platform/registry/RegistryKey.h"
#include "tests/app/ShownProgram.h"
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
    // The fourth vertex of the first ring of the layer's first feature, read from its file.
    OGRPoint firstRingVertex(const Layer& l)
    {
        OGRPoint corner;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR));
        EXPECT_TRUE(ds);
        if (!ds) return corner;
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
        EXPECT_TRUE(f && f->GetGeometryRef());
        if (!f || !f->GetGeometryRef()) return corner;
        const OGRGeometry* g = f->GetGeometryRef();
        const OGRPolygon* polygon = wkbFlatten(g->getGeometryType()) == wkbMultiPolygon
                                        ? g->toMultiPolygon()->getGeometryRef(0)
                                        : g->toPolygon();
        EXPECT_GT(polygon->getExteriorRing()->getNumPoints(), 5);
        polygon->getExteriorRing()->getPoint(3, &corner);
        return corner;
    }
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

    // The pointer moves over the map window with no button held.
    void hover(QPoint at)
    {
        QWidget* map = program.view->mapControl()->widget();
        QMouseEvent e(QEvent::MouseMove, QPointF(at), map->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &e);
    }

    MapViewSettings saved;
};

TEST_F(Snapping, TheFrameHasItsSnappingFromTheStartAndKeepsItAcrossSessions)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    ASSERT_TRUE(snapping()) << "the frame is made with its snapping";
    EXPECT_EQ(snapping().get(), frame()->LayerSnap.get());
    const ISnapEnvironment* first = snapping().get();
    // Set before the frame is edited, kept by the sessions.
    snapping()->setLayerSnap(a.query<IFeatureLayer>().get(), kSnapVertex, 4);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(frame()->IsEditing);
    EXPECT_EQ(snapping().get(), first);
    EXPECT_EQ(entry(a), std::make_pair(int32_t(kSnapVertex), 4.0));
    EXPECT_EQ(entry(b).first, 0);

    snapping()->setLayerSnap(b.query<IFeatureLayer>().get(), kSnapEdge, 6);
    answers["alpha"] = answers["beta"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    ASSERT_FALSE(frame()->IsEditing);
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    EXPECT_EQ(snapping().get(), first);
    EXPECT_EQ(entry(a), std::make_pair(int32_t(kSnapVertex), 4.0));
    EXPECT_EQ(entry(b), std::make_pair(int32_t(kSnapEdge), 6.0));
}

// The frame's snapping follows the map's layers while the pane is closed: a
// layer added is listed at once, and one removed with the map contents'
// Remove is never snapped to again.
TEST_F(Snapping, ALayerRemovedFromTheMapIsNeverSnappedToAndAnAddedOneIsListed)
{
    auto a = addCopy("nc.gpkg", "alpha");
    ASSERT_FALSE(pane() && pane()->isVisible());
    auto listed = [&](const Layer& l) {
        for (int32_t i = 0; i < snapping()->layerCount(); ++i)
            if (kv::com::sameObject(snapping()->layer(i), l)) return true;
        return false;
    };
    EXPECT_TRUE(listed(a));
    auto b = addCopy("nc.gpkg", "beta");
    EXPECT_TRUE(listed(b)) << "an added layer is listed";
    EXPECT_EQ(snapping()->layerCount(), 2);

    // Vertex snapping on beta only; a point beside one of its vertices snaps.
    snapping()->setLayerSnap(b.query<IFeatureLayer>().get(), kSnapVertex, 10);
    OGRPoint corner;
    ASSERT_NO_FATAL_FAILURE(corner = firstRingVertex(b));
    const double vx = corner.getX(), vy = corner.getY();
    program.view->ZoomToExtent({vx - 0.01, vy - 0.01, vx + 0.01, vy + 0.01}, false);
    auto t = program.view->displayTransformation();
    ASSERT_TRUE(t);
    SnapHit hit;
    const double near = 2 * t->mapUnitsPerPixel();
    ASSERT_TRUE(snapping()->snap(vx + near, vy, t.get(), hit));
    EXPECT_EQ(hit.layerName, "beta");

    // Removed as a user removes it.
    CWorkSpaceBar* contents = kv::panes::MapContentsPane();
    ASSERT_TRUE(contents);
    kv::panes::ClearMarks(contents->tree());
    kv::panes::MarkItem(kv::panes::FindItemNode(contents->tree(), b.get(), nullptr, true));
    ASSERT_TRUE(contents->CommandEnabled(ID_LAYER_REMOVE));
    contents->RunCommand(ID_LAYER_REMOVE);
    QCoreApplication::processEvents();
    ASSERT_FALSE(FindLayerParent(map.get(), b.get(), true));
    EXPECT_FALSE(listed(b));
    EXPECT_EQ(snapping()->layerCount(), 1);
    SnapHit none;
    EXPECT_FALSE(snapping()->snap(vx + near, vy, t.get(), none)) << none.layerName;
}

// The document keeps each feature layer's snap type and tolerance in map
// order. They come back with it, before the frame is ever edited, and the
// pane shows and changes them then. A document of an earlier version kept
// the types alone: its layers take the program's tolerance.
TEST_F(Snapping, TheDocumentsSnappingComesBackAndThePaneWorksBeforeEditing)
{
    addCopy("nc.gpkg", "alpha");
    addCopy("nc.shp", "beta");
    auto layers = FeatureLayersOfMap(map.get());
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_TRUE(snapping()) << "the frame is made with its snapping";
    snapping()->setLayerSnap(layers[0].query<IFeatureLayer>().get(), kSnapEdge, 3.5);
    snapping()->setLayerSnap(layers[1].query<IFeatureLayer>().get(), kSnapVertex | kSnapEnd, 12.25);
    const QString folder = QString::fromStdString(kv::test::scratchDir());
    const QString path = folder + QStringLiteral("/snapping.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    EXPECT_EQ(frame()->SnapTypes, (std::vector<int32_t>{kSnapEdge, kSnapVertex | kSnapEnd}));
    EXPECT_EQ(frame()->SnapTolerances, (std::vector<double>{3.5, 12.25}));
    // The same document as the earlier versions wrote it: no tolerances.
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(saved.readAll());
    saved.close();
    ASSERT_EQ(text.count(QStringLiteral("<SnapType ")), 2) << "the tolerance goes beside the type";
    text.remove(QRegularExpression(QStringLiteral(" Tolerance=\"[^\"]*\"")));
    ASSERT_EQ(text.count(QStringLiteral("<SnapType>")), 2);
    const QString earlier = folder + QStringLiteral("/snapping-earlier.kvd");
    QFile older(earlier);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
    older.write(text.toUtf8());
    older.close();

    mapViewSettings().snaptolerance = 9;
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    layers = FeatureLayersOfMap(program.view->GetActiveMap().get());
    ASSERT_EQ(layers.size(), 2u);
    ASSERT_FALSE(frame()->IsEditing);
    EXPECT_EQ(entry(layers[0]), std::make_pair(int32_t(kSnapEdge), 3.5));
    EXPECT_EQ(entry(layers[1]), std::make_pair(int32_t(kSnapVertex | kSnapEnd), 12.25));
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    CCheckListCtrl* list = pane()->layerList();
    ASSERT_EQ(list->layerCount(), 2);
    const int first = kv::com::sameObject(list->layerAt(0), layers[0].get()) ? 0 : 1;
    ASSERT_TRUE(kv::com::sameObject(list->layerAt(first), layers[0].get()));
    const int second = 1 - first;
    // Columns: Vertex, Edge, Mid, End.
    const Qt::CheckState shownFirst[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Unchecked};
    const Qt::CheckState shownSecond[] = {Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked};
    for (int column = 1; column <= 4; ++column) {
        EXPECT_EQ(list->topLevelItem(first)->checkState(column), shownFirst[column - 1]) << column;
        EXPECT_EQ(list->topLevelItem(second)->checkState(column), shownSecond[column - 1]) << column;
    }
    clickCell(first, 1);
    EXPECT_EQ(entry(layers[0]).first, kSnapEdge | kSnapVertex) << "a click works before editing";
    EXPECT_EQ(list->topLevelItem(first)->checkState(1), Qt::Checked);
    program.doc->SetModifiedFlag(false);

    ASSERT_TRUE(program.app->OpenDocumentFile(earlier));
    layers = FeatureLayersOfMap(program.view->GetActiveMap().get());
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(entry(layers[0]), std::make_pair(int32_t(kSnapEdge), 9.0));
    EXPECT_EQ(entry(layers[1]), std::make_pair(int32_t(kSnapVertex | kSnapEnd), 9.0));
}

// Snapping in the running program: the Sketch tool chosen by its command, a
// layer's vertex snapping set in the pane; a click near a vertex of a
// feature puts the sketch vertex on it, a click farther than the tolerance
// where it was made. The snap tip shows on the status bar while the tips
// are on.
TEST_F(Snapping, TheSketchToolSnapsToAVertexWithinTheToleranceSetInThePane)
{
    auto a = addCopy("nc.gpkg", "alpha");
    // A vertex inside the first ring of the first county.
    OGRPoint corner;
    ASSERT_NO_FATAL_FAILURE(corner = firstRingVertex(a));
    const double x = corner.getX(), y = corner.getY();
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    ASSERT_EQ(mapViewSettings().currentToolId, ID_EDITOR_SKETCH_TOOL);
    ASSERT_TRUE(program.view->editState().currentEditTool());

    // Vertex snapping for the layer, 7 pixels, set in the pane.
    ASSERT_TRUE(run(ID_EDITOR_SNAP_SETTINGS));
    QCoreApplication::processEvents();
    unitCombo()->setCurrentIndex(0);
    toleranceEdit()->setText(QStringLiteral("7"));
    ASSERT_EQ(pane()->layerList()->layerCount(), 1);
    clickCell(0, 1);
    ASSERT_EQ(entry(a), std::make_pair(int32_t(kSnapVertex), 7.0));

    program.view->ZoomToExtent({x - 0.002, y - 0.002, x + 0.002, y + 0.002}, false);
    QCoreApplication::processEvents();
    auto t = program.view->displayTransformation();
    ASSERT_TRUE(t);

    const QPointF exact = t->mapToDevice(x, y);
    const QPoint vertex(qRound(exact.x()), qRound(exact.y()));
    // The tip leads the status bar while the pointer is near the vertex.
    ASSERT_TRUE(program.view->editState().geometryEditTool()->snapTips()) << "the program's tips are on from the start";
    hover(vertex + QPoint(3, 2));
    EXPECT_TRUE(program.frame->GetPaneText(0).startsWith(QStringLiteral("Vertex: alpha"))) << program.frame->GetPaneText(0).toStdString();

    IGeometryEditTool* editor = program.view->editState().geometryEditTool().get();
    mouse(QEvent::MouseButtonPress, vertex + QPoint(3, 2));
    mouse(QEvent::MouseButtonRelease, vertex + QPoint(3, 2));
    ASSERT_EQ(editor->partCount(), 1);
    ASSERT_EQ(editor->vertexCount(0), 1);
    EXPECT_NEAR(editor->vertex(0, 0).x, x, 1e-9);
    EXPECT_NEAR(editor->vertex(0, 0).y, y, 1e-9);

    // Beyond the tolerance the vertex goes where the click was.
    const QPoint far = vertex + QPoint(15, 0);
    hover(far);
    EXPECT_FALSE(program.frame->GetPaneText(0).contains(QStringLiteral("Vertex:"))) << program.frame->GetPaneText(0).toStdString();
    mouse(QEvent::MouseButtonPress, far);
    mouse(QEvent::MouseButtonRelease, far);
    ASSERT_EQ(editor->vertexCount(0), 2);
    const WKSPoint clicked = t->deviceToMap(far.x(), far.y());
    EXPECT_NEAR(editor->vertex(0, 1).x, clicked.x, 1e-9);
    EXPECT_NEAR(editor->vertex(0, 1).y, clicked.y, 1e-9);
    EXPECT_GT(std::hypot(editor->vertex(0, 1).x - x, editor->vertex(0, 1).y - y), 7 * t->mapUnitsPerPixel());

    // Tips off in the pane: the status bar names no snap.
    auto* tips = kv::framework::findControlAs<QCheckBox>(pane(), CDlgSnap::kSnapTips);
    ASSERT_TRUE(tips->isChecked());
    QTest::mouseClick(tips, Qt::LeftButton, {}, QPoint(6, tips->height() / 2));
    ASSERT_FALSE(editor->snapTips());
    hover(vertex + QPoint(3, 2));
    EXPECT_FALSE(program.frame->GetPaneText(0).contains(QStringLiteral("Vertex:"))) << program.frame->GetPaneText(0).toStdString();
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
    IGeometryEditTool* editor = program.view->editState().geometryEditTool().get();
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

// The user's snap tips and sketch snapping, kept in the settings, reach the
// geometry editor when the program starts, and a snapping pane the stored
// layout shows during the start catches up once the start is finished.
TEST(SnappingAtStartUp, TheKeptSketchSettingsReachTheEditorAndAPaneShownDuringTheStart)
{
    CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
    const std::string customKey = std::string(kProfileKey) + "\\Custom";
    {
        kv::registry::Key custom = kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, customKey);
        ASSERT_TRUE(custom);
        ASSERT_TRUE(custom.setDword("showsnaptip", 1));
        ASSERT_TRUE(custom.setDword("snaptoediting", 6));
    }
    {
        kv::test::ShownProgram program;
        ASSERT_TRUE(program.start());
        IGeometryEditTool* editor = program.view->editState().geometryEditTool().get();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->snapTips());
        EXPECT_EQ(editor->sketchSnapMask(), 6) << "the kept mask, not the editor's own";

        // The pane shown while the program is still starting lists nothing yet.
        program.app->startupFinished = false;
        QDockWidget* dock = program.frame->dockPane(ID_PANE_SNAP_SETTING);
        ASSERT_TRUE(dock);
        dock->show();
        QCoreApplication::processEvents();
        auto box = [](int id) { return kv::framework::findControlAs<QCheckBox>(SnapPane(), id); };
        EXPECT_FALSE(box(CDlgSnap::kSnapToEdge)->isChecked());
        program.app->FinishStartup();
        EXPECT_TRUE(box(CDlgSnap::kSnapTips)->isChecked());
        EXPECT_TRUE(box(CDlgSnap::kSnapToEdge)->isChecked());
        EXPECT_TRUE(box(CDlgSnap::kSnapToVertices)->isChecked());
        EXPECT_EQ(editor->sketchSnapMask(), 6);
    }
    // The program wrote its settings back at its end: the next start is the usual one.
    kv::registry::Key custom = kv::registry::Key::open(kv::registry::HKEY_CURRENT_USER, customKey, kv::registry::KEY_ALL_ACCESS);
    if (custom) custom.setDword("snaptoediting", 0);
    CKestrava3App::SetProgramFolder({});
}

}  // namespace
