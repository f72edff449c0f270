// The vertex pane over the map view's edit sketch: its columns follow the
// sketch's Z and M, a typed coordinate moves the vertex, Insert puts the
// midpoint of a segment in, and deleting every vertex of a part removes it.
#include "tests/editing/EditSessionFixture.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "editing/CEditList.h"
#include "editing/CVertexWnd.h"
#include "editing/EditPanes.h"
#include "engine/display/IDisplayTransformation.h"

namespace {

class VertexPaneTest : public EditSessionTest {
protected:
    IGeometryEditTool* sketch() { return program.view->editState().geometryEditTool().get(); }
    // A sketch of the kind whose parts hold the given vertices.
    CVertexWnd* show(int kind, bool z, bool m, const std::vector<std::vector<SketchVertex>>& parts)
    {
        sketch()->startSketch(kind, z, m, nullptr);
        for (const auto& part : parts) {
            for (const SketchVertex& v : part) sketch()->insertVertex(-1, -1, v);
            sketch()->finishPart();
        }
        // Vertex Properties of the sketch's context menu.
        EXPECT_TRUE(run(kv::ids::ID_EDITOR_VERTEX_PROPERTIES));
        return kv::editing::VertexPane();
    }
    static QStringList headers(CVertexWnd* p)
    {
        QStringList out;
        for (int c = 0; c < p->vertexList()->columnCount(); ++c) out << p->vertexList()->headerItem()->text(c);
        return out;
    }
    static void selectRows(CVertexWnd* p, std::vector<int> rows)
    {
        p->vertexList()->clearSelection();
        for (int r : rows) p->vertexList()->topLevelItem(r)->setSelected(true);
    }
    static void type(CEditList* list, int row, int column, const QString& text)
    {
        gxEditCell* box = list->EditSubItem(row, column);
        ASSERT_TRUE(box);
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(VertexPaneTest, ColumnsFollowZAndMAndATypedValueMovesTheVertex)
{
    ASSERT_TRUE(program.view->editState().geometryEditTool());
    struct Case {
        bool z, m;
        QStringList headers;
        int column;  // typed into
        double SketchVertex::*changed;
    };
    const Case cases[] = {
        {false, false, {"#", "X", "Y"}, 2, &SketchVertex::y},
        {true, true, {"#", "X", "Y", "Z", "M"}, 4, &SketchVertex::m},
        {true, false, {"#", "X", "Y", "Z"}, 3, &SketchVertex::z},
        // Without Z, column 3 is M.
        {false, true, {"#", "X", "Y", "M"}, 3, &SketchVertex::m},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.join(",").toStdString());
        CVertexWnd* p = show(2, c.z, c.m, {{{1, 2, 3, 4}, {12.5, 20, 30, 40}}});
        ASSERT_TRUE(p);
        EXPECT_EQ(headers(p), c.headers);
        ASSERT_EQ(p->vertexList()->topLevelItemCount(), 2);
        // Coordinates are shown without trailing zeros.
        EXPECT_EQ(p->vertexList()->CellText(1, 1), "12.5");
        EXPECT_EQ(p->countLabel()->text(), LoadLocalizedString(kv::ids::IDS_COUNT_N).replace("%d", "2"));
        SketchVertex before = sketch()->vertex(0, 1);
        type(p->vertexList(), 1, c.column, "-7.25");
        SketchVertex after = sketch()->vertex(0, 1);
        EXPECT_EQ(after.*c.changed, -7.25);
        before.*c.changed = -7.25;
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(p->vertexList()->CellText(1, c.column), "-7.25");
        // A text that is no number leaves the vertex and the cell as they were.
        type(p->vertexList(), 1, c.column, "west");
        EXPECT_EQ(sketch()->vertex(0, 1).*c.changed, -7.25);
        EXPECT_EQ(p->vertexList()->CellText(1, c.column), "-7.25");
    }
}

TEST_F(VertexPaneTest, InsertPutsTheMidpointInWhereTheRowsAllow)
{
    CVertexWnd* p = show(2, true, true, {{{0, 0, 10, 100}, {10, 20, 30, 300}, {20, 0, 50, 500}}});
    ASSERT_TRUE(p);
    struct Enabling {
        std::vector<int> rows;
        bool before, after;
    };
    // No row chosen: After takes the first segment, Before has none.
    const Enabling enabling[] = {
        {{0}, false, true}, {{1}, true, true}, {{2}, true, false}, {{0, 1}, false, false}, {{}, false, true}};
    for (const Enabling& e : enabling) {
        selectRows(p, e.rows);
        const std::string rows = e.rows.empty() ? "none" : std::to_string(e.rows.front()) + " of " + std::to_string(e.rows.size());
        EXPECT_EQ(p->IsCommandEnabled(CVertexWnd::kInsertBefore), e.before) << rows;
        EXPECT_EQ(p->IsCommandEnabled(CVertexWnd::kInsertAfter), e.after) << rows;
    }
    selectRows(p, {1});
    p->RunCommand(CVertexWnd::kInsertBefore);
    ASSERT_EQ(sketch()->vertexCount(0), 4);
    const SketchVertex mid = sketch()->vertex(0, 1);
    EXPECT_EQ(std::vector<double>({mid.x, mid.y, mid.z, mid.m}), std::vector<double>({5, 10, 20, 200}));
    EXPECT_EQ(p->vertexList()->topLevelItemCount(), 4);
    EXPECT_EQ(p->selectedRows(), std::vector<int>{1});
    p->RunCommand(CVertexWnd::kInsertAfter);
    const SketchVertex quarter = sketch()->vertex(0, 2);
    EXPECT_EQ(std::vector<double>({quarter.x, quarter.y, quarter.z, quarter.m}), std::vector<double>({7.5, 15, 25, 250}));
    EXPECT_EQ(p->selectedRows(), std::vector<int>{2});
    // With no row chosen After puts the midpoint of the first segment in.
    selectRows(p, {});
    p->RunCommand(CVertexWnd::kInsertAfter);
    ASSERT_EQ(sketch()->vertexCount(0), 6);
    EXPECT_EQ(sketch()->vertex(0, 1).x, 2.5);
    EXPECT_EQ(p->selectedRows(), std::vector<int>{1});
    // A multipoint takes points in between as well; Delete needs two points left.
    p = show(257, false, false, {{{0, 0, 0, 0}, {10, 10, 0, 0}}});
    selectRows(p, {1});
    EXPECT_TRUE(p->IsCommandEnabled(CVertexWnd::kInsertBefore));
    EXPECT_TRUE(p->IsCommandEnabled(CVertexWnd::kInsertAfter) == false) << "row 1 is the last";
    p->RunCommand(CVertexWnd::kInsertBefore);
    EXPECT_EQ(sketch()->vertexCount(0), 3);
    EXPECT_EQ(sketch()->vertex(0, 1).x, 5);
    // A point sketch refuses both.
    p = show(1, false, false, {{{1, 1, 0, 0}}});
    selectRows(p, {0});
    EXPECT_FALSE(p->IsCommandEnabled(CVertexWnd::kInsertBefore));
    EXPECT_FALSE(p->IsCommandEnabled(CVertexWnd::kInsertAfter));
    EXPECT_FALSE(p->IsCommandEnabled(CVertexWnd::kDeleteVertices));
}

TEST_F(VertexPaneTest, DeletingEveryVertexOfAPartRemovesThePart)
{
    CVertexWnd* p = show(2, false, false, {{{0, 0, 0, 0}, {1, 1, 0, 0}}, {{5, 5, 0, 0}, {6, 6, 0, 0}, {7, 5, 0, 0}}});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->partList()->count(), 2);
    EXPECT_EQ(p->selectedPart(), 1);
    // Some vertices: the rows are renumbered.
    selectRows(p, {0});
    p->RunCommand(CVertexWnd::kDeleteVertices);
    EXPECT_EQ(sketch()->vertexCount(1), 2);
    EXPECT_EQ(p->vertexList()->CellText(0, 0), "0");
    EXPECT_EQ(p->vertexList()->CellText(1, 0), "1");
    EXPECT_EQ(p->vertexList()->CellText(0, 1), "6");
    // Every vertex: the part goes and the one before it is shown.
    selectRows(p, {0, 1});
    p->RunCommand(CVertexWnd::kDeleteVertices);
    EXPECT_EQ(sketch()->partCount(), 1);
    EXPECT_EQ(p->partList()->count(), 1);
    EXPECT_EQ(p->selectedPart(), 0);
    EXPECT_EQ(p->vertexList()->topLevelItemCount(), 2);
    // The part Delete is refused while one part is listed.
    EXPECT_FALSE(p->IsCommandEnabled(CVertexWnd::kDeletePart));
    // The last part of a line keeps Finish Sketch only with two vertices.
    EXPECT_TRUE(p->finishButton()->isEnabled());
    selectRows(p, {1});
    p->RunCommand(CVertexWnd::kDeleteVertices);
    EXPECT_FALSE(p->finishButton()->isEnabled());
}

// The sketch changed on the map or by the sketch menu (the same geometry
// editor): the rows follow, so a typed value and Delete act on the vertices
// as they are now, also after the pane was closed meanwhile.
TEST_F(VertexPaneTest, RowsFollowChangesOfTheSketchMadeElsewhere)
{
    CVertexWnd* p = show(2, false, false, {{{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}}});
    ASSERT_TRUE(p);
    // A vertex inserted on the map.
    sketch()->insertVertex(0, 1, SketchVertex{5, 5, 0, 0});
    QApplication::processEvents();
    ASSERT_EQ(p->vertexList()->topLevelItemCount(), 4);
    EXPECT_EQ(p->vertexList()->CellText(1, 1), "5");
    EXPECT_EQ(p->vertexList()->CellText(3, 0), "3");
    EXPECT_EQ(p->countLabel()->text(), LoadLocalizedString(kv::ids::IDS_COUNT_N).replace("%d", "4"));
    type(p->vertexList(), 1, 1, "6");
    EXPECT_EQ(sketch()->vertex(0, 1).x, 6);
    EXPECT_EQ(sketch()->vertex(0, 2).x, 10) << "the vertex the row showed before the insertion stays";
    // A vertex removed on the map: Delete takes the vertex the row shows now.
    sketch()->removeVertex(0, 0);
    QApplication::processEvents();
    ASSERT_EQ(p->vertexList()->topLevelItemCount(), 3);
    selectRows(p, {0});
    p->RunCommand(CVertexWnd::kDeleteVertices);
    ASSERT_EQ(sketch()->vertexCount(0), 2);
    EXPECT_EQ(sketch()->vertex(0, 0).x, 10);
    EXPECT_EQ(sketch()->vertex(0, 1).x, 20);
    // Changes while the pane is closed show when it opens again.
    auto* dock = qobject_cast<QDockWidget*>(p->parentWidget());
    ASSERT_TRUE(dock);
    dock->hide();
    sketch()->insertVertex(0, -1, SketchVertex{30, 0, 0, 0});
    sketch()->finishPart();
    sketch()->insertVertex(-1, -1, SketchVertex{50, 50, 0, 0});
    QApplication::processEvents();
    dock->show();
    QApplication::processEvents();
    EXPECT_EQ(p->partList()->count(), 2);
    p->partList()->setCurrentRow(0);
    EXPECT_EQ(p->vertexList()->topLevelItemCount(), 3);
    EXPECT_EQ(p->vertexList()->CellText(2, 1), "30");
}

// Delete in the part list removes the part; the Finish Sketch button runs
// the command only where the menu offers it and shows what the task left.
TEST_F(VertexPaneTest, PartDeleteKeyAndFinishSketchShowTheSketchAsItIs)
{
    CVertexWnd* p = show(2, false, false, {{{0, 0, 0, 0}, {1, 1, 0, 0}}, {{5, 5, 0, 0}, {6, 6, 0, 0}}});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->partList()->count(), 2);
    p->partList()->setCurrentRow(1);
    QTest::keyClick(p->partList(), Qt::Key_Delete);
    EXPECT_EQ(sketch()->partCount(), 1);
    EXPECT_EQ(p->partList()->count(), 1);
    // One part left: the key does nothing.
    QTest::keyClick(p->partList(), Qt::Key_Delete);
    EXPECT_EQ(sketch()->partCount(), 1);

    // Outside an edit session no task takes the sketch: it stays, and so do the rows.
    EXPECT_FALSE(enabled(kv::ids::ID_SKETCH_FINISH));
    p->finishButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(sketch()->partCount(), 1);
    EXPECT_EQ(p->partList()->count(), 1);
    EXPECT_EQ(p->vertexList()->topLevelItemCount(), 2);
    EXPECT_TRUE(p->finishButton()->isEnabled());
}

// Closing the pane takes its highlight off the map: the map window is
// painted again without it.
TEST_F(VertexPaneTest, ClosingThePaneRedrawsTheMap)
{
    addCopy("nc.gpkg", "alpha");
    ASSERT_TRUE(run(kv::ids::ID_EDITOR_START_EDITING));
    CVertexWnd* p = show(2, false, false, {{{0, 0, 0, 0}, {1, 1, 0, 0}}});
    ASSERT_TRUE(p);
    selectRows(p, {1});
    auto* dock = qobject_cast<QDockWidget*>(p->parentWidget());
    ASSERT_TRUE(dock);
    // Floating, so that closing it leaves the map window's size alone.
    dock->setFloating(true);
    QApplication::processEvents();
    QWidget* map = program.view->mapControl()->widget();
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    map->installEventFilter(&paints);
    QApplication::processEvents();
    paints.count = 0;
    dock->close();
    QApplication::processEvents();
    map->removeEventFilter(&paints);
    EXPECT_GT(paints.count, 0);
}

// A refresh of the map view that drops what was drawn (bit 0) refills the
// open pane from the sketch at once; a plain refresh leaves the rows to the
// pane's own following of the sketch.
TEST_F(VertexPaneTest, ARefreshOfTheMapViewRefillsTheOpenPane)
{
    CVertexWnd* p = show(2, false, false, {{{0, 0, 0, 0}, {10, 0, 0, 0}}});
    ASSERT_TRUE(p);
    QApplication::processEvents();
    ASSERT_EQ(p->vertexList()->CellText(1, 1), "10");
    // Moved where the pane does not see it before the event loop turns.
    sketch()->moveVertex(0, 1, SketchVertex{12.5, 0, 0, 0});
    program.view->RefreshActiveView(0);
    EXPECT_EQ(p->vertexList()->CellText(1, 1), "10") << "a plain refresh leaves the rows";
    program.view->RefreshActiveView(1);
    EXPECT_EQ(p->vertexList()->CellText(1, 1), "12.5");
    // Closed, the pane is not filled by the refresh; it shows the sketch when opened.
    auto* dock = qobject_cast<QDockWidget*>(p->parentWidget());
    ASSERT_TRUE(dock);
    dock->hide();
    sketch()->moveVertex(0, 1, SketchVertex{14, 0, 0, 0});
    program.view->RefreshActiveView(1);
    EXPECT_EQ(p->vertexList()->CellText(1, 1), "12.5");
    dock->show();
    QApplication::processEvents();
    EXPECT_EQ(p->vertexList()->CellText(1, 1), "14");
}

// The rows chosen in the pane are highlighted on the map over the sketch:
// the chosen part's lines and the chosen vertices in the highlight colour,
// the other vertices in their own.
TEST_F(VertexPaneTest, TheChosenPartAndRowsAreHighlightedOnTheMap)
{
    addCopy("nc.gpkg", "alpha");
    ASSERT_TRUE(run(kv::ids::ID_EDITOR_START_EDITING));
    auto t = program.view->displayTransformation();
    ASSERT_TRUE(t);
    // Three vertices well inside the window.
    const WKSPoint a = t->deviceToMap(60, 60), b = t->deviceToMap(160, 60), c = t->deviceToMap(160, 140);
    CVertexWnd* p = show(2, false, false, {{{a.x, a.y, 0, 0}, {b.x, b.y, 0, 0}, {c.x, c.y, 0, 0}}});
    ASSERT_TRUE(p);
    QApplication::processEvents();
    QWidget* map = program.view->mapControl()->widget();
    const QColor highlight(0, 200, 255);
    auto pixel = [&](double x, double y, QPoint offset = {}) {
        const QImage image = map->grab().toImage();
        const QPointF d = t->mapToDevice(x, y);
        return image.pixelColor(QPoint(qRound(d.x()), qRound(d.y())) + offset);
    };
    const WKSPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // The map draws on a worker and then its overlays: a slow build needs a
    // moment before the picture shows what was chosen.
    auto shows = [&](const WKSPoint& at, QPoint offset = {}) {
        return QTest::qWaitFor([&] { return pixel(at.x, at.y, offset) == highlight; }, 5000);
    };
    // Nothing chosen: no highlight anywhere on the sketch.
    p->partList()->setCurrentRow(-1);
    QApplication::processEvents();
    EXPECT_NE(pixel(b.x, b.y), highlight);
    EXPECT_NE(pixel(mid.x, mid.y), highlight);

    // The part chosen: its lines; its second row chosen: that vertex only.
    p->partList()->setCurrentRow(0);
    selectRows(p, {1});
    QApplication::processEvents();
    ASSERT_TRUE(p->parentWidget()->isVisible());
    ASSERT_EQ(p->selectedPart(), 0);
    ASSERT_EQ(p->selectedRows(), std::vector<int>{1});
    ASSERT_TRUE(program.view->editState().editEnvironment() && program.view->editState().editEnvironment()->currentTask());
    EXPECT_TRUE(shows(mid)) << "the chosen part's line";
    EXPECT_TRUE(shows(b)) << "the chosen vertex";
    EXPECT_TRUE(shows(b, {4, 0})) << "drawn larger than a vertex";
    EXPECT_NE(pixel(a.x, a.y), highlight) << "a vertex not chosen";
    selectRows(p, {0});
    QApplication::processEvents();
    EXPECT_TRUE(shows(a));
    EXPECT_NE(pixel(b.x, b.y), highlight);
}
