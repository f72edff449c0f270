// The edit tools and tasks as the user drives them: commands chosen through
// the main frame, the mouse on the map window (the map control's own events
// reach the view), the sketch written by the task, saved and read back from
// the file apart from the program.
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <set>

#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/IFrameEditing.h"
#include "document/MapViewEventSink.h"
#include "app/CKvDToolBar.h"
#include "editing/CViewEditTools.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/ControlId.h"
#include "tests/editing/EditSessionFixture.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class EditToolsOnTheMapTest : public EditSessionTest {
protected:
    CViewEditTools* tools() { return CViewEditTools::of(program.view); }
    static int currentTool() { return mapViewSettings().currentToolId; }
    IGeometryEditTool* editor() { return program.view->editState().geometryEditTool().get(); }
    ComPtr<IDisplayTransformation> t() { return program.view->displayTransformation(); }
    QWidget* window() { return program.view->mapControl()->widget(); }
    QPoint device(double x, double y)
    {
        const QPointF p = t()->mapToDevice(x, y);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }
    WKSPoint mapAt(QPoint p) { return t()->deviceToMap(p.x(), p.y()); }

    // The mouse on the map window, as the window system delivers it.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), QPointF(window()->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &e);
    }
    void moveTo(QPoint at, Qt::MouseButtons held = Qt::NoButton)
    {
        send(QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void click(QPoint at)
    {
        moveTo(at);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void doubleClick(QPoint at)
    {
        click(at);
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void drag(QPoint from, QPoint to)
    {
        moveTo(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const QPoint mid = (from + to) / 2;
        moveTo(mid, Qt::LeftButton);
        moveTo(to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    static ComPtr<IFeature> feature(const Layer& l, int32_t oid)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return f;
        return nullptr;
    }
    static std::vector<uint8_t> wkb(const Layer& l, int32_t oid)
    {
        auto f = feature(l, oid);
        return f ? f->shapeWkb() : std::vector<uint8_t>();
    }
    static int32_t count(const Layer& l) { return l.query<IFeatureLayer>()->featureClass()->featureCount(nullptr); }
    static void selectOnly(const Layer& l, int32_t oid)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        filter->addId(oid);
        l.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    }
    // The shapes the file holds, read with the data library apart from the program.
    std::vector<std::unique_ptr<OGRGeometry>> storedShapes(const Layer& l)
    {
        std::vector<std::unique_ptr<OGRGeometry>> out;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[l.get()].c_str(), GDAL_OF_VECTOR));
        if (!ds) return out;
        OGRLayer* layer = ds->GetLayer(0);
        layer->ResetReading();
        while (OGRFeature* raw = layer->GetNextFeature()) {
            std::unique_ptr<OGRFeature> f(raw);
            out.emplace_back(f->StealGeometry());
        }
        return out;
    }
    // The vertices of a stored shape (the outer ring of a polygon without
    // its closing vertex).
    static std::vector<WKSPoint> vertices(const OGRGeometry* g)
    {
        std::vector<WKSPoint> out;
        if (!g) return out;
        const OGRGeometry* flat = g;
        if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon || wkbFlatten(g->getGeometryType()) == wkbMultiLineString ||
            wkbFlatten(g->getGeometryType()) == wkbMultiPoint)
            flat = g->toGeometryCollection()->getGeometryRef(0);
        switch (wkbFlatten(flat->getGeometryType())) {
        case wkbPoint: out.push_back({flat->toPoint()->getX(), flat->toPoint()->getY()}); break;
        case wkbLineString:
            for (const auto& p : *flat->toLineString()) out.push_back({p.getX(), p.getY()});
            break;
        case wkbPolygon:
            for (const auto& p : *flat->toPolygon()->getExteriorRing()) out.push_back({p.getX(), p.getY()});
            if (out.size() > 1) out.pop_back();
            break;
        default: break;
        }
        return out;
    }
    static std::set<int32_t> selectedIds(const Layer& l)
    {
        std::set<int32_t> out;
        auto selection = l.query<IFeatureSelection>();
        for (int32_t i = 0; i < selection->count(); ++i) out.insert(selection->idAt(i));
        return out;
    }
    static std::vector<int32_t> allIds(const Layer& l)
    {
        std::vector<int32_t> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) out.push_back(f->oid());
        return out;
    }
    // The coordinate dialog of Move To and Offset answered with numbers
    // typed as the user's language writes them.
    void typeInDialog(double x, double y)
    {
        const QString tx = QLocale().toString(x, 'f', 6), ty = QLocale().toString(y, 'f', 6);
        kv::framework::UiSeam::setDialogResponder([tx, ty](QDialog& d) {
            kv::framework::findControlAs<QLineEdit>(&d, 1161)->setText(tx);
            kv::framework::findControlAs<QLineEdit>(&d, 1162)->setText(ty);
            return int(kv::framework::IDOK);
        });
    }
    void TearDown() override
    {
        kv::framework::UiSeam::setDialogResponder(nullptr);
        EditSessionTest::TearDown();
    }
    // The map shown on a frame of 600 by 400 map units, 1 unit a pixel or so.
    void showWorkArea() { program.view->ZoomToExtent({0, 0, 600, 400}, false); }

    // A right click on the map window there; the context menu that opens is
    // answered with its item of that text (none closes it). The texts of its
    // items, "(off) " before those disabled.
    QStringList rightClick(QPoint at, const QString& choose = {})
    {
        QStringList on;
        kv::framework::UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                if (a->isSeparator() || a->menu()) continue;
                on << (a->isEnabled() ? a->text() : QStringLiteral("(off) ") + a->text());
                if (a->text() == choose) chosen = a;
            }
            return chosen;
        });
        moveTo(at);
        send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        kv::framework::UiSeam::setMenuResponder(nullptr);
        return on;
    }
    int position() { return frame()->UndoRedo->position(); }
    // Whether a vertex square of the sketch is painted at the pixel (the
    // sketch's vertex colour, or the colour of its last vertex); the mouse
    // is moved away first, so that the cursor's marker covers nothing.
    bool vertexDrawnAt(QPoint p)
    {
        moveTo(device(590, 390));
        const QColor c(window()->grab().toImage().pixel(p));
        return c == QColor(0, 128, 0) || c == QColor(220, 0, 0);
    }
    // The task that the Editor toolbar's task button shows.
    int taskOnTheButton()
    {
        for (auto* b : program.frame->toolBar(IDR_EDITOR_TOOLBAR)->findChildren<QToolButton*>())
            if (b->menu() && b->menu()->objectName() == QStringLiteral("toolMenu%1").arg(IDR_EDIT_TASKS_MENU))
                return b->defaultAction() ? kv::framework::CommandRouter::commandId(b->defaultAction()) : 0;
        return -1;
    }
    // The outer ring of a stored feature as the layer holds it (without the closing vertex).
    static std::vector<WKSPoint> ringOf(const Layer& l, int32_t oid)
    {
        std::vector<WKSPoint> ring;
        auto f = feature(l, oid);
        kv::engine::GeometryBuffer b;
        if (f && kv::engine::geometryToBuffer(f->geometry().get(), b))
            for (size_t i = 0; i + 1 < b.xy.size() / 2; ++i) ring.push_back({b.xy[2 * i], b.xy[2 * i + 1]});
        return ring;
    }
    static bool holds(const std::vector<WKSPoint>& ring, WKSPoint p)
    {
        return std::any_of(ring.begin(), ring.end(),
                           [&](const WKSPoint& v) { return std::abs(v.x - p.x) < 1e-6 && std::abs(v.y - p.y) < 1e-6; });
    }
    // A square of 200 by 200 map units, the session started with it as the target.
    Layer startOnSquare()
    {
        Layer parcels = addNew("parcels", wkbPolygon, {"POLYGON ((100 100,300 100,300 300,100 300,100 100))"});
        EXPECT_TRUE(run(ID_EDITOR_START_EDITING));
        frameEditing().setEditTarget(parcels.query<IFeatureLayer>().get());
        showWorkArea();
        return parcels;
    }
};

const char* const kFormats[] = {"GPKG", "ESRI Shapefile"};

// A point, a line and a polygon drawn with the Sketch tool under Create New
// Feature, each finished by a double click as one undo step, saved and read
// back from a GeoPackage and a shapefile at the clicked places.
TEST_F(EditToolsOnTheMapTest, TheSketchToolCreatesPointsLinesAndPolygonsThatAreSaved)
{
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        const std::string tag = format[0] == 'G' ? "g" : "s";
        struct Kind {
            Layer layer;
            std::vector<QPoint> clicks;
        };
        std::vector<Kind> kinds = {
            {addNew("points" + tag, wkbPoint, {}, format), {QPoint(0, 0)}},
            {addNew("lines" + tag, wkbLineString, {}, format), {QPoint(-80, -30), QPoint(40, -50), QPoint(90, 20)}},
            {addNew("polygons" + tag, wkbPolygon, {}, format), {QPoint(-60, -40), QPoint(60, -40), QPoint(0, 50)}},
        };
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        ASSERT_TRUE(frame()->IsEditing);
        showWorkArea();
        const QPoint centre = t()->deviceFrame().center();
        std::vector<std::vector<WKSPoint>> expected;
        for (const Kind& k : kinds) {
            frameEditing().setEditTarget(k.layer.query<IFeatureLayer>().get());
            ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
            ASSERT_TRUE(enabled(ID_EDITOR_SKETCH_TOOL));
            ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
            const int steps = frame()->UndoRedo->position();
            expected.emplace_back();
            for (size_t i = 0; i < k.clicks.size(); ++i) {
                const QPoint at = centre + k.clicks[i];
                expected.back().push_back(mapAt(at));
                if (i + 1 < k.clicks.size())
                    click(at);
                else
                    doubleClick(at);
            }
            EXPECT_EQ(count(k.layer), 1) << k.layer->name();
            EXPECT_EQ(frame()->UndoRedo->position(), steps + 1) << "one undo step per finished sketch";
        }
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
        for (size_t i = 0; i < kinds.size(); ++i) {
            SCOPED_TRACE(kinds[i].layer->name());
            const auto shapes = storedShapes(kinds[i].layer);
            ASSERT_EQ(shapes.size(), 1u);
            const std::vector<WKSPoint> got = vertices(shapes[0].get());
            ASSERT_EQ(got.size(), expected[i].size());
            for (size_t v = 0; v < got.size(); ++v) {
                EXPECT_NEAR(got[v].x, expected[i][v].x, 1e-6);
                EXPECT_NEAR(got[v].y, expected[i][v].y, 1e-6);
            }
        }
        answers.clear();
        for (const auto& l : added) answers[l->name()] = kv::framework::IDNO;
        ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
        ASSERT_FALSE(frame()->IsEditing);
    }
}

// Modify Feature on a line: a vertex dragged, one inserted from the context
// menu and one deleted under the mouse, each finished with F2 as one undo
// step; each Undo gives back the stored shape byte for byte; the last shape
// is saved and read back.
TEST_F(EditToolsOnTheMapTest, ModifiedVerticesAreOneStepEachAndUndoGivesTheStoredShapeBack)
{
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        Layer lines = addNew(std::string("modify") + (format[0] == 'G' ? "g" : "s"), wkbLineString,
                             {"LINESTRING (100 100,300 100,500 100)"}, format);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        showWorkArea();
        const int32_t oid = firstOid(lines);
        selectOnly(lines, oid);
        ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
        ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
        ASSERT_EQ(editor()->vertexCount(0), 3);

        struct Step {
            const char* what;
            std::function<void()> act;
            int vertices;
        };
        const QPoint moved = device(300, 250);
        const QPoint between = device(200, 100);
        const std::vector<Step> steps = {
            {"move", [&] { drag(device(300, 100), moved); }, 3},
            {"insert", [&] {
                 program.view->ChooseContextMenu(between);
                 ASSERT_TRUE(enabled(ID_EDITOR_INSERT_VERTEX));
                 run(ID_EDITOR_INSERT_VERTEX);
             },
             4},
            {"delete", [&] {
                 moveTo(device(500, 100));
                 ASSERT_TRUE(enabled(ID_EDITOR_DELETE_VERTEX));
                 run(ID_EDITOR_DELETE_VERTEX);
             },
             3},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            const std::vector<uint8_t> before = wkb(lines, oid);
            const int position = frame()->UndoRedo->position();
            s.act();
            ASSERT_EQ(editor()->vertexCount(0), s.vertices);
            ASSERT_TRUE(run(ID_SKETCH_FINISH));
            EXPECT_EQ(frame()->UndoRedo->position(), position + 1);
            const std::vector<uint8_t> after = wkb(lines, oid);
            EXPECT_NE(after, before);
            ASSERT_TRUE(run(ID_EDIT_UNDO));
            EXPECT_EQ(wkb(lines, oid), before) << "undo gives the stored shape back byte for byte";
            ASSERT_TRUE(run(ID_EDIT_REDO));
            EXPECT_EQ(wkb(lines, oid), after);
            // The sketch is the feature as stored now.
            selectOnly(lines, oid);
            ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
            ASSERT_EQ(editor()->vertexCount(0), s.vertices);
        }
        EXPECT_TRUE(messages.empty()) << messages.front();
        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
        const auto shapes = storedShapes(lines);
        ASSERT_EQ(shapes.size(), 1u);
        const std::vector<WKSPoint> got = vertices(shapes[0].get());
        const WKSPoint m = mapAt(moved), b = mapAt(between);
        const std::vector<WKSPoint> want = {{100, 100}, {b.x, b.y}, {m.x, m.y}};
        ASSERT_EQ(got.size(), want.size());
        for (size_t v = 0; v < got.size(); ++v) {
            EXPECT_NEAR(got[v].x, want[v].x, 1e-6) << v;
            EXPECT_NEAR(got[v].y, want[v].y, 1e-6) << v;
        }
        answers.clear();
        for (const auto& l : added) answers[l->name()] = kv::framework::IDNO;
        ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    }
}

// Split Tool and Rotate Features are tools chosen by their commands, offered
// by the rules of the commands on selected features; a split made by a click
// on the selected line is one undo step and gives the mouse back to Select
// Features (for Edit); a click that splits nothing keeps the Split tool.
TEST_F(EditToolsOnTheMapTest, SplitToolAndRotateFeaturesAreToolsOfferedByTheirRules)
{
    Layer lines = addNew("splitting", wkbLineString, {"LINESTRING (100 200,500 200)", "LINESTRING (100 300,500 300)"});
    Layer areas = addNew("areas", wkbPolygon, {"POLYGON ((100 20,150 20,150 60,100 20))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    showWorkArea();
    const std::vector<int32_t> ids = allIds(lines);
    ASSERT_EQ(ids.size(), 2u);
    struct Rule {
        const char* what;
        std::function<void()> select;
        bool split, rotate;
    };
    const Rule rules[] = {
        {"nothing selected", [&] { lines.query<IFeatureSelection>()->clear(); }, false, false},
        {"two lines", [&] {
             selectOnly(lines, ids[0]);
             auto filter = kv::com::make<kv::engine::SpatialFilter>();
             filter->addId(ids[1]);
             lines.query<IFeatureSelection>()->select(filter.get(), kSelectAdd);
         },
         false, true},
        {"one polygon", [&] {
             lines.query<IFeatureSelection>()->clear();
             selectOnly(areas, firstOid(areas));
         },
         false, true},
        {"one line", [&] {
             areas.query<IFeatureSelection>()->clear();
             selectOnly(lines, ids[0]);
         },
         true, true},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.what);
        r.select();
        EXPECT_EQ(enabled(ID_EDITOR_SPLIT_TOOL), r.split);
        EXPECT_EQ(enabled(ID_EDITOR_ROTATE_FEATURES), r.rotate);
    }
    for (int id : {ID_EDITOR_ROTATE_FEATURES, ID_EDITOR_SPLIT_TOOL}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(run(id));
        EXPECT_EQ(currentTool(), id);
        EXPECT_TRUE(checked(id));
        ASSERT_TRUE(program.view->editState().currentEditTool());
        EXPECT_EQ(program.view->editState().currentEditTool().get(), tools()->tool(id).get());
        EXPECT_EQ(window()->cursor().shape(), id == ID_EDITOR_ROTATE_FEATURES ? Qt::OpenHandCursor : Qt::CrossCursor);
    }
    // Away from the line nothing is split and the tool stays.
    const int position = frame()->UndoRedo->position();
    click(device(300, 250));
    EXPECT_EQ(count(lines), 2);
    EXPECT_EQ(currentTool(), ID_EDITOR_SPLIT_TOOL);
    click(device(300, 200));
    EXPECT_EQ(count(lines), 3);
    EXPECT_EQ(frame()->UndoRedo->position(), position + 1);
    EXPECT_EQ(currentTool(), ID_EDITOR_SELECT_FEATURES);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(count(lines), 2);
}

// A tool's failure during a mouse event of the map window is told to the
// user, and nothing is written: the double click that finishes a sketch the
// layer's system cannot take, and a Scale drag that would carry a line
// beyond the pole.
TEST_F(EditToolsOnTheMapTest, AToolThatFailsOnTheMapSaysWhy)
{
    Layer areas = addNew("faraway", wkbPolygon, {});
    Layer tall = addNew("tall", wkbLineString, {"LINESTRING (0 7000000,0 9000000)"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(areas.query<IFeatureLayer>().get());
    // A map in degrees whose latitudes lie beyond the pole: no place of the
    // layers' system.
    auto degrees = kv::engine::spatialReferenceFromCode(4326);
    t()->setSpatialReference(degrees.get());
    t()->setVisibleBounds({0, 200, 600, 400});
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    const QPoint c = t()->deviceFrame().center();
    click(c + QPoint(-60, -40));
    click(c + QPoint(60, -40));
    ASSERT_TRUE(messages.empty());
    doubleClick(c + QPoint(0, 50));
    EXPECT_EQ(count(areas), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("projected"), std::string::npos) << messages[0];

    // The same words again at once are only logged (a handler failing over
    // and over); later they are told again.
    QTest::qWait(2100);
    messages.clear();
    const int32_t line = firstOid(tall);
    const std::vector<uint8_t> before = wkb(tall, line);
    selectOnly(tall, line);
    t()->setVisibleBounds({-60, 20, 60, 100});
    ASSERT_TRUE(enabled(ID_EDITOR_SCALE_TOOL));
    ASSERT_TRUE(run(ID_EDITOR_SCALE_TOOL));
    const int position = frame()->UndoRedo->position();
    // Twelve times as far from the line's middle as pressed.
    const WKSEnvelope e = feature(tall, line)->geometry()->project(degrees.get())->extent2D();
    const QPoint middle = device((e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2);
    drag(middle + QPoint(5, 0), middle + QPoint(60, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("projected"), std::string::npos) << messages[0];
    EXPECT_EQ(wkb(tall, line), before);
    EXPECT_EQ(frame()->UndoRedo->position(), position);
    EXPECT_FALSE(frame()->UndoRedo->stepOpen());
}

// Choosing another task starts its sketch empty, of the kind it draws: the
// shape drawn or loaded for the task before is no cutter, axis or new feature.
// Reshape draws a line also on a polygon layer, and writes.
TEST_F(EditToolsOnTheMapTest, EachTaskStartsAnEmptySketchOfItsKindAndReshapeWritesOnPolygons)
{
    Layer areas = addNew("squares", wkbPolygon, {"POLYGON ((100 100,300 100,300 300,100 300,100 100))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(areas.query<IFeatureLayer>().get());
    showWorkArea();
    const int32_t square = firstOid(areas);
    auto empty = [&] { return editor()->partCount() == 0 || editor()->vertexCount(editor()->partCount() - 1) == 0; };
    struct Case {
        int task;
        int kind;
    };
    for (const Case& c : {Case{ID_EDITOR_CREATE_NEW_FEATURE, 3}, Case{ID_EDITOR_CUT_FEATURES, 2},
                          Case{ID_EDITOR_MIRROR_FEATURES, 2}, Case{ID_EDITOR_SELECT_BY_POLYGON, 3},
                          Case{ID_EDITOR_RESHAPE_FEATURE, 2}}) {
        SCOPED_TRACE(c.task);
        // The square loaded by Modify Feature.
        selectOnly(areas, square);
        ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
        ASSERT_FALSE(empty());
        ASSERT_TRUE(run(c.task));
        EXPECT_TRUE(empty());
        EXPECT_EQ(editor()->geometryKind() & 0xFF, c.kind);
    }
    // A sketch half drawn for a new feature is no shape of the feature
    // modified before: Modify Feature with two selected shows that feature.
    Layer more = addNew("more", wkbPolygon, {"POLYGON ((400 100,450 100,450 150,400 100))"});
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    click(device(500, 350));
    click(device(550, 350));
    selectOnly(more, firstOid(more));
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->addId(square);
    areas.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
    ASSERT_TRUE(session()->modifiedFeature());
    EXPECT_EQ(session()->modifiedFeature()->oid(), square);
    ASSERT_GT(editor()->partCount(), 0);
    EXPECT_EQ(editor()->vertexCount(0), 4) << "the square, not the two clicks";
    more.query<IFeatureSelection>()->clear();

    // Reshape: a line from inside the square out over its top and back
    // adds a bump to it.
    selectOnly(areas, square);
    ASSERT_TRUE(run(ID_EDITOR_RESHAPE_FEATURE));
    ASSERT_TRUE(enabled(ID_EDITOR_SKETCH_TOOL));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    const int position = frame()->UndoRedo->position();
    click(device(150, 250));
    click(device(150, 350));
    click(device(250, 350));
    doubleClick(device(250, 250));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(frame()->UndoRedo->position(), position + 1);
    auto shape = feature(areas, square)->geometry();
    const WKSEnvelope e = shape->extent2D();
    EXPECT_NEAR(e.maxy, mapAt(device(150, 350)).y, 1e-6) << "the bump reaches the line";
    EXPECT_NEAR(e.miny, 100, 1e-6);
}

// Finish Sketch that the task refuses says why and keeps the sketch; Finish
// Square Sketch refused takes its corner back out.
TEST_F(EditToolsOnTheMapTest, ARefusedFinishSaysWhyAndKeepsTheSketchAsDrawn)
{
    Layer areas = addNew("refusing", wkbPolygon, {});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(areas.query<IFeatureLayer>().get());
    showWorkArea();
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    // Two vertices make no area.
    click(device(100, 100));
    doubleClick(device(200, 100));
    EXPECT_EQ(count(areas), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not finished"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("'refusing'"), std::string::npos) << messages[0];
    EXPECT_EQ(editor()->vertexCount(0), 2) << "the sketch is kept";

    // A sketch whose square corner makes a bow tie of no area, typed in.
    ASSERT_TRUE(run(ID_SKETCH_REMOVE));
    for (auto [x, y] : {std::pair<double, double>{0, 0}, {100, 0}, {60, 30}}) {
        // The mouse away from the vertices: Move To adds one.
        moveTo(device(500, 300));
        typeInDialog(x, y);
        ASSERT_TRUE(run(ID_SKETCH_MOVE_TO));
    }
    ASSERT_EQ(editor()->vertexCount(0), 3);
    messages.clear();
    ASSERT_TRUE(enabled(ID_SKETCH_FINISH_SQUARE_SKETCH));
    ASSERT_TRUE(run(ID_SKETCH_FINISH_SQUARE_SKETCH));
    EXPECT_EQ(count(areas), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not finished"), std::string::npos) << messages[0];
    ASSERT_EQ(editor()->vertexCount(0), 3) << "the corner is taken out again";
    const SketchVertex last = editor()->vertex(0, 2);
    EXPECT_EQ(last.x, 60.0);
    EXPECT_EQ(last.y, 30.0);
}

// Move To and Offset with no vertex under the mouse put the new vertex at
// the typed coordinates themselves, not at the pixel nearest them, and do
// not snap.
TEST_F(EditToolsOnTheMapTest, MoveToAndOffsetPlaceTheVertexAtTheTypedCoordinates)
{
    Layer lines = addNew("typed", wkbLineString, {"LINESTRING (120.3 210.7,480.2 215.9)"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(lines.query<IFeatureLayer>().get());
    showWorkArea();
    // Snapping to the line's vertices, far reaching.
    ISnapEnvironment* snapping = frame()->LayerSnap.get();
    ASSERT_TRUE(snapping);
    snapping->setLayerSnap(lines.query<IFeatureLayer>().get(), 2, 50.0);
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    moveTo(device(300, 350));
    typeInDialog(123.456789, 208.123456);
    ASSERT_TRUE(run(ID_SKETCH_MOVE_TO));
    ASSERT_EQ(editor()->vertexCount(0), 1);
    EXPECT_EQ(editor()->vertex(0, 0).x, 123.456789);
    EXPECT_EQ(editor()->vertex(0, 0).y, 208.123456);
    moveTo(device(300, 350));
    typeInDialog(0.25, 100.5);
    ASSERT_TRUE(run(ID_SKETCH_OFFSET));
    ASSERT_EQ(editor()->vertexCount(0), 2);
    EXPECT_EQ(editor()->vertex(0, 1).x, 123.456789 + 0.25);
    EXPECT_EQ(editor()->vertex(0, 1).y, 208.123456 + 100.5);
}

// Select Features by Polygon combines with the selection as the Selection
// Mode menu says at the time the sketch is finished.
TEST_F(EditToolsOnTheMapTest, SelectByPolygonFollowsTheSelectionMode)
{
    Layer squares = addNew("modes", wkbPolygon,
                           {"POLYGON ((100 100,150 100,150 150,100 100))", "POLYGON ((250 100,300 100,300 150,250 100))",
                            "POLYGON ((400 100,450 100,450 150,400 100))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    showWorkArea();
    const std::vector<int32_t> ids = allIds(squares);
    ASSERT_EQ(ids.size(), 3u);
    ASSERT_TRUE(run(ID_EDITOR_SELECT_BY_POLYGON));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    // A polygon around the features between two x.
    auto around = [&](double from, double to) {
        click(device(from, 80));
        click(device(to, 80));
        doubleClick(device(to, 170));
    };
    selectOnly(squares, ids[0]);
    struct Case {
        int mode;
        double from, to;
        std::set<int32_t> selected;
    };
    const Case cases[] = {
        {ID_SELECTION_MODE_APPEND, 230, 320, {ids[0], ids[1]}},
        {ID_SELECTION_MODE_REMOVE, 80, 170, {ids[1]}},
        {ID_SELECTION_MODE_NEW, 380, 470, {ids[2]}},
        {ID_SELECTION_MODE_SELECT_FROM, 230, 470, {ids[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(run(c.mode));
        around(c.from, c.to);
        EXPECT_EQ(selectedIds(squares), c.selected);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Select Features (for Edit) by a box selects the features whose shapes the
// box meets, not those whose envelope alone it meets.
TEST_F(EditToolsOnTheMapTest, TheSelectBoxMeetsShapesNotTheirEnvelopes)
{
    Layer triangles = addNew("triangles", wkbPolygon, {"POLYGON ((100 100,300 100,100 300,100 100))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    showWorkArea();
    ASSERT_EQ(currentTool(), ID_EDITOR_SELECT_FEATURES);
    const int32_t oid = firstOid(triangles);
    // Within the envelope, beyond the long side.
    drag(device(260, 260), device(290, 290));
    EXPECT_TRUE(selectedIds(triangles).empty());
    drag(device(110, 110), device(130, 130));
    EXPECT_EQ(selectedIds(triangles), std::set<int32_t>{oid});
}

// A click of Select Features (for Edit) picks one feature, on the first layer
// that has one under the pointer, also when that layer held as many or more
// selected features before: a line over a polygon never selects both.
TEST_F(EditToolsOnTheMapTest, AClickSelectsOneFeatureOnOneLayerWhateverWasSelectedBefore)
{
    Layer lines = addNew("rivers", wkbLineString, {"LINESTRING (100 200,500 200)", "LINESTRING (100 300,500 300)"});
    Layer areas = addNew("countries", wkbPolygon, {"POLYGON ((50 150,550 150,550 350,50 350,50 150))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    showWorkArea();
    ASSERT_EQ(currentTool(), ID_EDITOR_SELECT_FEATURES);
    auto total = [&] { return selectedIds(lines).size() + selectedIds(areas).size(); };
    struct Step {
        const char* what;
        std::function<void()> before;
        QPoint at;
    };
    const Step steps[] = {
        {"nothing selected", [&] { program.view->ClearSelection(); }, device(300, 200)},
        {"another feature of the same layer selected", [] {}, device(300, 300)},
        {"the same feature selected", [] {}, device(300, 300)},
        {"two features selected", [&] { drag(device(60, 160), device(540, 340)); }, device(300, 200)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        click(step.at);
        EXPECT_EQ(total(), 1u);
    }
}

// Undo and Redo while a sketch is open take back and bring again the
// sketch's own last step, and nothing that is stored: a vertex of a polygon
// being drawn, the whole sketch removed, then a vertex deleted from the shape
// being modified, with a new polygon stored just before. Only once the sketch has
// no step left does Undo reach the stored edits. A right click inside the
// shape offers Finish Sketch, which stores it.
TEST_F(EditToolsOnTheMapTest, UndoWhileASketchIsOpenTakesBackOnlyTheSketchsLastStep)
{
    Layer parcels = addNew("parcels", wkbPolygon, {"POLYGON ((100 100,300 100,300 300,100 300,100 100))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(parcels.query<IFeatureLayer>().get());
    showWorkArea();
    const int32_t square = firstOid(parcels);
    const std::vector<uint8_t> squareStored = wkb(parcels, square);

    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    const int start = position();
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    click(device(400, 50));
    click(device(550, 50));
    click(device(550, 150));
    ASSERT_EQ(editor()->vertexCount(0), 3);
    ASSERT_TRUE(enabled(ID_EDIT_UNDO));
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(editor()->vertexCount(0), 2);
    ASSERT_TRUE(enabled(ID_EDIT_REDO));
    ASSERT_TRUE(run(ID_EDIT_REDO));
    EXPECT_EQ(editor()->vertexCount(0), 3);
    // Remove Sketch is one step: one Undo brings the whole sketch back.
    ASSERT_TRUE(run(ID_SKETCH_REMOVE));
    ASSERT_EQ(editor()->partCount(), 0);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    ASSERT_EQ(editor()->partCount(), 1);
    EXPECT_EQ(editor()->vertexCount(0), 3);
    EXPECT_EQ(position(), start);
    doubleClick(device(400, 150));
    ASSERT_EQ(count(parcels), 2);
    ASSERT_EQ(position(), start + 1);

    // The square loaded by a double click of Select Features (for Edit).
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    click(device(200, 200));
    doubleClick(device(200, 200));
    ASSERT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    ASSERT_EQ(editor()->vertexCount(0), 4);
    // Delete Vertex with the mouse over the corner.
    moveTo(device(300, 300));
    ASSERT_TRUE(enabled(ID_EDITOR_DELETE_VERTEX));
    ASSERT_TRUE(run(ID_EDITOR_DELETE_VERTEX));
    ASSERT_EQ(editor()->vertexCount(0), 3);

    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(editor()->vertexCount(0), 4) << "the deleted vertex is back";
    EXPECT_EQ(count(parcels), 2) << "the new polygon stays";
    EXPECT_EQ(position(), start + 1);
    EXPECT_EQ(wkb(parcels, square), squareStored);
    ASSERT_TRUE(run(ID_EDIT_REDO));
    ASSERT_EQ(editor()->vertexCount(0), 3);

    // Inside the triangle left, away from its outline.
    const QStringList offered = rightClick(device(140, 180), QStringLiteral("Finish &Sketch"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Finish &Sketch"))) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(position(), start + 2);
    const std::vector<WKSPoint> triangle = {{100, 100}, {300, 100}, {100, 300}};
    auto ringNow = [&] {
        std::vector<WKSPoint> ring;
        auto f = feature(parcels, square);
        kv::engine::GeometryBuffer b;
        if (f && kv::engine::geometryToBuffer(f->geometry().get(), b))
            for (size_t i = 0; i + 1 < b.xy.size() / 2; ++i) ring.push_back({b.xy[2 * i], b.xy[2 * i + 1]});
        return ring;
    };
    const std::vector<WKSPoint> got = ringNow();
    ASSERT_EQ(got.size(), triangle.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].x, triangle[i].x) << i;
        EXPECT_DOUBLE_EQ(got[i].y, triangle[i].y) << i;
    }

    // With no step of the sketch left, Undo takes back the stored edits, one at a time.
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(wkb(parcels, square), squareStored);
    EXPECT_EQ(count(parcels), 2);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(count(parcels), 1);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A drag whose release falls elsewhere than the last move the window
// reported (a fast hand): what is dragged ends at the release point. A
// vertex of the shape loaded by a double click, a vertex dragged with the
// Sketch tool under Modify Feature, and a selected feature moved whole.
TEST_F(EditToolsOnTheMapTest, ADragEndsAtTheReleasePointNotAtTheLastMove)
{
    Layer parcels = addNew("parcels", wkbPolygon, {"POLYGON ((100 100,200 100,200 200,100 200,100 100))"});
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    frameEditing().setEditTarget(parcels.query<IFeatureLayer>().get());
    showWorkArea();
    const int32_t oid = firstOid(parcels);
    auto ring = [&] {
        std::set<std::pair<double, double>> out;
        kv::engine::GeometryBuffer b;
        auto f = feature(parcels, oid);
        if (f && kv::engine::geometryToBuffer(f->geometry().get(), b))
            for (size_t i = 0; i < b.xy.size() / 2; ++i) out.insert({b.xy[2 * i], b.xy[2 * i + 1]});
        return out;
    };
    // Pressed, moved part of the way with the button held, released further on.
    auto fastDrag = [&](QPoint from, QPoint last, QPoint release) {
        moveTo(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        moveTo((from + last) / 2, Qt::LeftButton);
        moveTo(last, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        // Where the corner (200, 200) is pressed, or a point inside the feature.
        WKSPoint press;
        std::function<void()> finish;
        // Whether the whole feature moves, or only the pressed corner.
        bool whole;
    };
    const Case cases[] = {
        {"a vertex of the loaded shape",
         [&] {
             ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
             click(device(150, 150));
             doubleClick(device(150, 150));
             ASSERT_EQ(editor()->vertexCount(0), 4);
         },
         {200, 200}, [] {}, false},
        {"a vertex with the Sketch tool",
         [&] {
             selectOnly(parcels, oid);
             ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
             ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
             ASSERT_EQ(editor()->vertexCount(0), 4);
         },
         {200, 200}, [&] { ASSERT_TRUE(run(ID_SKETCH_FINISH)); }, false},
        {"the selected feature",
         [&] {
             ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
             ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
             click(device(150, 150));
             ASSERT_EQ(selectedIds(parcels), std::set<int32_t>{oid});
         },
         {150, 150}, [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto before = ring();
        ASSERT_TRUE(before.count({200, 200}) || c.whole);
        const QPoint from = device(c.press.x, c.press.y);
        const QPoint last = from + QPoint(30, 20), release = from + QPoint(70, -40);
        const int steps = position();
        fastDrag(from, last, release);
        c.finish();
        EXPECT_EQ(position(), steps + 1);
        const WKSPoint a = mapAt(from), b = mapAt(release);
        std::set<std::pair<double, double>> want;
        for (const auto& [x, y] : before) {
            if (c.whole)
                want.insert({x + b.x - a.x, y + b.y - a.y});
            else
                want.insert(x == 200 && y == 200 ? std::pair{b.x, b.y} : std::pair{x, y});
        }
        const auto got = ring();
        ASSERT_EQ(got.size(), want.size());
        for (auto g = got.begin(), w = want.begin(); g != got.end(); ++g, ++w) {
            EXPECT_NEAR(g->first, w->first, 1e-6);
            EXPECT_NEAR(g->second, w->second, 1e-6);
        }
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        EXPECT_EQ(ring(), before);
    }
}

const WKSPoint kSquareCorners[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};

// Save Edits leaves the session open and the sketch drawn: a new feature's
// vertices as they are clicked, and the feature being modified, which the
// sketch goes on showing as stored.
TEST_F(EditToolsOnTheMapTest, TheSketchIsStillDrawnAfterSaveEdits)
{
    Layer parcels = startOnSquare();
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before saving" : "after Save Edits");
        const QPoint a = device(400, 50 + 200 * round), b = device(500, 50 + 200 * round);
        EXPECT_FALSE(vertexDrawnAt(a));
        click(a);
        click(b);
        ASSERT_EQ(editor()->vertexCount(0), 2);
        EXPECT_TRUE(vertexDrawnAt(a));
        EXPECT_TRUE(vertexDrawnAt(b));
        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    }
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    click(device(200, 200));
    doubleClick(device(200, 200));
    ASSERT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "modified, before saving" : "modified, after Save Edits");
        ASSERT_EQ(editor()->partCount(), 1);
        ASSERT_EQ(editor()->vertexCount(0), 4);
        for (const WKSPoint& corner : kSquareCorners) EXPECT_TRUE(vertexDrawnAt(device(corner.x, corner.y)));
        ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A double click on a feature makes Modify Feature the task, and the task
// button says so. After Save Edits the Sketch tool still works on that
// feature: the clicked vertices go into its outline; no feature is made,
// and the feature is not replaced by the clicked shape.
TEST_F(EditToolsOnTheMapTest, ModifyFeatureStandsOnTheTaskButtonAndKeepsItsFeatureAfterSave)
{
    Layer parcels = startOnSquare();
    const int32_t oid = firstOid(parcels);
    program.frame->router()->updateWatched();
    EXPECT_EQ(taskOnTheButton(), ID_EDITOR_CREATE_NEW_FEATURE);
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    click(device(200, 200));
    doubleClick(device(200, 200));
    ASSERT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    // Also once the idle update has run over the toolbar.
    program.frame->router()->updateWatched();
    EXPECT_EQ(taskOnTheButton(), ID_EDITOR_MODIFY_FEATURE);
    EXPECT_TRUE(checked(ID_EDITOR_MODIFY_FEATURE));

    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    program.frame->router()->updateWatched();
    EXPECT_EQ(taskOnTheButton(), ID_EDITOR_MODIFY_FEATURE);
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    const std::vector<QPoint> clicks = {device(50, 250), device(30, 200), device(50, 150)};
    for (QPoint p : clicks) click(p);
    for (QPoint p : clicks) EXPECT_TRUE(vertexDrawnAt(p));
    // The sketch menu of the Sketch tool.
    const QString finish = QStringLiteral("Finish &Sketch\tF2");
    const QStringList offered = rightClick(device(200, 200), finish);
    ASSERT_TRUE(offered.contains(finish)) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(count(parcels), 1) << "no new feature";
    const std::vector<WKSPoint> ring = ringOf(parcels, oid);
    EXPECT_EQ(ring.size(), 7u);
    for (const WKSPoint& corner : kSquareCorners) EXPECT_TRUE(holds(ring, corner)) << corner.x << " " << corner.y;
    for (QPoint p : clicks) EXPECT_TRUE(holds(ring, mapAt(p))) << mapAt(p).x << " " << mapAt(p).y;
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// The feature being modified, dragged whole with Select Features (for
// Edit): the sketch goes with it, so that finishing the sketch keeps the
// move (also after Save Edits, and in the file), and the Sketch tool adds to
// the moved outline.
TEST_F(EditToolsOnTheMapTest, TheModifySketchFollowsAFeatureDraggedWhole)
{
    Layer parcels = startOnSquare();
    const int32_t oid = firstOid(parcels);
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    click(device(200, 200));
    doubleClick(device(200, 200));
    ASSERT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    const QPoint from = device(200, 200), to = from + QPoint(60, -40);
    drag(from, to);
    const WKSPoint a = mapAt(from), b = mapAt(to);
    const double dx = b.x - a.x, dy = b.y - a.y;
    std::vector<WKSPoint> moved;
    for (const WKSPoint& c : kSquareCorners) moved.push_back({c.x + dx, c.y + dy});
    auto expectMoved = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<WKSPoint> ring = ringOf(parcels, oid);
        ASSERT_EQ(ring.size(), 4u);
        for (const WKSPoint& m : moved) EXPECT_TRUE(holds(ring, m)) << m.x << " " << m.y;
    };
    expectMoved("dragged");
    ASSERT_EQ(editor()->vertexCount(0), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(holds(moved, {editor()->vertex(0, i).x, editor()->vertex(0, i).y})) << i;
    for (const WKSPoint& m : moved) EXPECT_TRUE(vertexDrawnAt(device(m.x, m.y)));

    const QStringList offered = rightClick(device(200 + dx, 200 + dy), QStringLiteral("Finish &Sketch"));
    ASSERT_TRUE(offered.contains(QStringLiteral("Finish &Sketch"))) << offered.join(QStringLiteral(" | ")).toStdString();
    expectMoved("the sketch finished");
    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    expectMoved("saved");
    const auto shapes = storedShapes(parcels);
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<WKSPoint> stored = vertices(shapes[0].get());
    for (const WKSPoint& m : moved) EXPECT_TRUE(holds(stored, m)) << "in the file: " << m.x << " " << m.y;

    // A vertex clicked with the Sketch tool goes into the moved outline.
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    ASSERT_EQ(editor()->vertexCount(0), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(holds(moved, {editor()->vertex(0, i).x, editor()->vertex(0, i).y})) << i;
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// F2 and Ctrl+Delete, which the sketch menus show, finish and remove the
// sketch while the map has the keyboard; elsewhere in the window F2 stays
// the other widget's key.
TEST_F(EditToolsOnTheMapTest, F2FinishesAndCtrlDeleteRemovesTheSketchOnTheMap)
{
    Layer parcels = startOnSquare();
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    program.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.frame));
    const std::vector<QPoint> triangle = {device(400, 100), device(500, 100), device(450, 200)};
    auto draw = [&] {
        for (QPoint p : triangle) click(p);
        window()->setFocus();
        ASSERT_EQ(editor()->vertexCount(0), 3);
    };
    draw();
    QTest::keyClick(window(), Qt::Key_F2);
    EXPECT_EQ(count(parcels), 2) << "F2 finished the sketch into a new feature";

    draw();
    QTest::keyClick(window(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(editor()->partCount() > 0 ? editor()->vertexCount(0) : 0, 0) << "Ctrl+Delete removed the sketch";
    EXPECT_EQ(count(parcels), 2);

    draw();
    auto* tree = program.frame->findChild<QTreeView*>();
    ASSERT_TRUE(tree);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(count(parcels), 2) << "F2 in another widget finished nothing";
    EXPECT_EQ(editor()->vertexCount(0), 3);
}

}  // namespace
