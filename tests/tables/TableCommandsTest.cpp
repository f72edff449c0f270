// The commands of a layer's attribute table window, run from its popup menus
// in the shown program: the selection commands and the map sharing one
// selection, the clipboard commands, the record commands that move the map,
// and deleting highlighted records in an edit session as one undo step.
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

#include "common/data/FeatureAccess.h"
#include "document/CMapFrameData.h"
#include "document/EventSink.h"
#include "editing/CEditUndoRedo.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "tests/tables/TableTestData.h"
#include "tests/tables/TableWindowFixture.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class TableCommandsTest : public TableWindowTest {
protected:
    // Chooses a command from a popup menu of the window as the user does:
    // false when the menu does not offer it enabled.
    static bool choose(CDlgTable* window, int menuId, int id)
    {
        std::unique_ptr<QMenu> menu(window->BuildPopupMenu(menuId));
        if (!menu) return false;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || a->data().toInt() != id) continue;
            if (!a->isEnabled()) return false;
            a->trigger();
            return true;
        }
        return false;
    }
    // A right click on a row's record selector (the menu it opens is closed).
    static void rightClickRow(CDlgTable* window, int row)
    {
        window->OnGridClick(2, row, 0);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    // Counts the layer's selection events.
    void countEvents(IFeatureSelection* s)
    {
        sink = kv::com::make<EventSink<_IFeatureSelectionEvents>>([this](DISPID, DISPPARAMS*) { ++events; });
        ASSERT_TRUE(sink->advise(s));
    }
    void TearDown() override
    {
        if (sink) sink->unadvise();
        TableWindowTest::TearDown();
    }
    int events = 0;
    ComPtr<EventSink<_IFeatureSelectionEvents>> sink;
};

}  // namespace

TEST_F(TableCommandsTest, SelectionCommandsAndTheMapShareOneSelection)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    countEvents(selection.get());
    const int32_t third = grid->GetRowData(3);

    // Select/Unselect on a record selector adds its feature, then takes it out:
    // one event each, and the row's mark follows the map's selection.
    rightClickRow(window, 3);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_SELECT_UNSELECT));
    EXPECT_EQ(selectedIds(selection.get()), std::vector<int32_t>{third});
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(grid->GetRowMark(3));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 177 record(s), 1 record(s) selected"));
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_SELECT_UNSELECT));
    EXPECT_TRUE(selectedIds(selection.get()).empty());
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(grid->GetRowMark(3));
    // Nothing selected: Clear Selection and Zoom To Selected are not offered.
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_CLEAR_SELECTION));
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_ZOOM_TO_SELECTED));

    // Switch Selection inverts; twice gives the selection back.
    selectIds({third});
    events = 0;
    ASSERT_TRUE(choose(window, IDR_TABLE_OPTIONS_MENU, ID_TABLE_SWITCH_SELECTION));
    EXPECT_EQ(selection->count(), 176);
    EXPECT_EQ(grid->GetMarkedRowCount(), 176);
    EXPECT_FALSE(grid->GetRowMark(3));
    ASSERT_TRUE(choose(window, IDR_TABLE_OPTIONS_MENU, ID_TABLE_SWITCH_SELECTION));
    EXPECT_EQ(selectedIds(selection.get()), std::vector<int32_t>{third});
    ASSERT_TRUE(choose(window, IDR_TABLE_OPTIONS_MENU, ID_TABLE_SELECT_ALL));
    EXPECT_EQ(selection->count(), 177);
    EXPECT_EQ(events, 3);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_CLEAR_SELECTION));
    EXPECT_EQ(selection->count(), 0);
    EXPECT_EQ(grid->GetMarkedRowCount(), 0);
    EXPECT_EQ(events, 4);

    // Zoom To Selected shows the selected country on the map.
    selectIds({third});
    ComPtr<IDisplayTransformation> t = program.view->displayTransformation();
    ASSERT_TRUE(t);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_ZOOM_TO_SELECTED));
    ComPtr<IEnvelope> shown = t->visibleExtent();
    ComPtr<IEnvelope> country = GetLayerSelectionEnvelope(countries.query<IFeatureLayer>().get());
    ASSERT_TRUE(shown && country);
    const WKSEnvelope s = shown->extent2D(), c = country->extent2D();
    EXPECT_LE(s.minx, c.minx);
    EXPECT_GE(s.maxx, c.maxx);
    EXPECT_LT(s.maxx - s.minx, 3 * std::max(c.maxx - c.minx, c.maxy - c.miny) + 1);

    // In Selected, the marks highlight; the highlight commands act on them.
    selectIds({grid->GetRowData(10), grid->GetRowData(11), grid->GetRowData(12)});
    window->SetShowMode(1);
    ASSERT_EQ(grid->GetRowCount(), 4);
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_SELECT_HIGHLIGHTED));
    const int32_t highlighted = grid->GetRowData(2);
    grid->SetRowMark(2, true);
    window->OnGridSelChange();
    events = 0;
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_UNSELECT_HIGHLIGHTED));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(selection->count(), 2);
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_TRUE(window->highlighted().empty());
    EXPECT_EQ(grid->GetMarkedRowCount(), 0);
    grid->SetRowMark(1, true);
    window->OnGridSelChange();
    const int32_t kept = grid->GetRowData(1);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_SELECT_HIGHLIGHTED));
    EXPECT_EQ(selectedIds(selection.get()), std::vector<int32_t>{kept});
    EXPECT_EQ(grid->GetRowCount(), 2);
    EXPECT_NE(kept, highlighted);
}

TEST_F(TableCommandsTest, CopySelectedPutsTheRecordsOnTheClipboardNullsIncluded)
{
    ComPtr<IMapLayer> places = addPlaces();
    ASSERT_TRUE(places);
    CDlgTable* window = openTable(places.get());
    ASSERT_TRUE(window);
    selection = places.query<IFeatureSelection>();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Nothing selected: nothing to copy.
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_COPY_SELECTED));
    selectIds({1, 2});
    rightClickRow(window, 1);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_COPY_SELECTED));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "fid\tNAME\tAREA\tPOP\r\n1\tAlba\t12.5\t300\r\n2\tBrin\t\t\r\n");
    // Copy on a cell copies its text as shown.
    window->OnGridClick(2, 3, 1);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    ASSERT_TRUE(choose(window, IDR_TABLE_CELL_MENU, ID_TABLE_CELL_COPY));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Cora"));
    // Outside an edit session the cell cannot be cut, pasted or emptied.
    for (int id : {ID_TABLE_CELL_CUT, ID_TABLE_CELL_PASTE, ID_TABLE_CELL_DELETE})
        EXPECT_FALSE(window->CommandEnabled(id)) << id;
}

TEST_F(TableCommandsTest, RecordCommandsMoveTheMapToTheFeatureAndKeepItsHyperlink)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    ComPtr<IDisplayTransformation> t = program.view->displayTransformation();
    ASSERT_TRUE(t);
    const int32_t key = window->grid()->GetRowData(4);
    selectIds({key});
    ComPtr<IEnvelope> country = GetLayerSelectionEnvelope(countries.query<IFeatureLayer>().get());
    selection->clear();
    ASSERT_TRUE(country);
    const WKSEnvelope c = country->extent2D();

    rightClickRow(window, 4);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_ZOOM_TO));
    WKSEnvelope s = t->visibleExtent()->extent2D();
    EXPECT_LE(s.minx, c.minx);
    EXPECT_GE(s.maxy, c.maxy);
    EXPECT_LT(s.maxx - s.minx, 3 * std::max(c.maxx - c.minx, c.maxy - c.miny) + 1);
    // Pan To keeps the scale and centres the map on the feature.
    t->setCentre(0, 0);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_PAN_TO));
    EXPECT_NEAR(t->centre().x, (c.minx + c.maxx) / 2, 1e-6);
    EXPECT_NEAR(t->centre().y, (c.miny + c.maxy) / 2, 1e-6);
    EXPECT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_FLASH));
    // The identify pane is not there: Identify is not offered.
    EXPECT_FALSE(window->CommandEnabled(ID_MAP_IDENTIFY));
    // A fixed scale refuses the zooms; a kept extent refuses panning too.
    CMapFrameData* frame = program.view->GetMapFrame(-99);
    frame->FixedScale = 1000000;
    selectIds({key});
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_ZOOM_TO));
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_ZOOM_TO_SELECTED));
    EXPECT_TRUE(window->CommandEnabled(ID_TABLE_PAN_TO));
    EXPECT_TRUE(window->CommandEnabled(ID_TABLE_FLASH));
    frame->FixedScale = -1;
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_PAN_TO));
    frame->FixedScale = 0;
    selection->clear();

    // Add To Hyperlink stores the link text with the feature; nothing opens it.
    kv::framework::UiSeam::setDialogResponder([](QDialog& d) {
        for (auto* edit : d.findChildren<QLineEdit*>())
            if (kv::framework::controlId(edit) == 1013) edit->setText(QStringLiteral(" example.org/country "));
        return int(kv::framework::IDOK);
    });
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_ADD_TO_HYPERLINK));
    auto links = countries.query<ILayerHyperlinks>();
    ASSERT_EQ(links->count(key), 1);
    EXPECT_EQ(links->link(key, 0), "http://example.org/country");
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(TableCommandsTest, HighlightedRecordsAreDeletedInTheEditSessionAsOneUndoStep)
{
    ComPtr<IMapLayer> places = addPlaces();
    ASSERT_TRUE(places);
    places->setName("places");
    ASSERT_TRUE(program.frame->router()->execute(ID_EDITOR_START_EDITING));
    CMapFrameData* frame = program.view->GetMapFrame(-99);
    ASSERT_TRUE(frame && frame->IsEditing && frame->UndoRedo);
    CDlgTable* window = openTable(places.get());
    ASSERT_TRUE(window);
    selection = places.query<IFeatureSelection>();
    auto features = places.query<IFeatureLayer>()->featureClass();
    selectIds({1, 2, 3});
    window->SetShowMode(1);
    ASSERT_EQ(window->grid()->GetRowCount(), 4);
    window->grid()->SetRowMark(1, true);
    window->grid()->SetRowMark(3, true);
    window->OnGridSelChange();
    const int32_t steps = frame->UndoRedo->stepCount();
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_DELETE_HIGHLIGHTED));
    EXPECT_EQ(features->featureCount(nullptr), 1);
    EXPECT_EQ(selectedIds(selection.get()), std::vector<int32_t>{2});
    EXPECT_EQ(window->grid()->GetRowCount(), 2);
    EXPECT_EQ(frame->UndoRedo->stepCount(), steps + 1);
    // One undo brings both back.
    frame->UndoRedo->Undo();
    EXPECT_EQ(features->featureCount(nullptr), 3);

    // Delete Selected takes the selected features out as one step as well.
    selectIds({1, 3});
    window->SetShowMode(0);
    ASSERT_TRUE(choose(window, IDR_TABLE_RECORD_MENU, ID_TABLE_DELETE_SELECTED));
    EXPECT_EQ(features->featureCount(nullptr), 1);
    EXPECT_EQ(window->grid()->GetRowCount(), 2);
    frame->UndoRedo->Undo();
    EXPECT_EQ(features->featureCount(nullptr), 3);
    kv::framework::UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    program.frame->router()->execute(ID_EDITOR_STOP_EDITING);
}

TEST_F(TableCommandsTest, PasteWritesDownTheColumnAndStopsAtARefusedValue)
{
    ComPtr<IMapLayer> places = addPlaces();
    ASSERT_TRUE(places);
    places->setName("places");
    ASSERT_TRUE(program.frame->router()->execute(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(places.get());
    ASSERT_TRUE(window);
    const int name = columnOf(window, QStringLiteral("NAME"));
    const int pop = columnOf(window, QStringLiteral("POP"));
    ASSERT_GT(name, 0);
    ASSERT_GT(pop, 0);
    auto column = [&](int c) {
        QStringList shown;
        for (int row = 1; row <= 3; ++row) shown << window->grid()->GetCellText(row, c);
        return shown;
    };
    const QStringList pops = column(pop);
    // The values go down the column into the records.
    window->grid()->SetCurrentCell(1, name);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\r\nz\r\n"));
    ASSERT_TRUE(choose(window, IDR_TABLE_CELL_MENU, ID_TABLE_CELL_PASTE));
    EXPECT_EQ(column(name), (QStringList{"x", "y", "z"}));
    // "abc" is no whole number: the first value is written, the rest are not.
    kv::framework::UiSeam::clearLog();
    kv::framework::UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDOK); });
    window->grid()->SetCurrentCell(1, pop);
    QGuiApplication::clipboard()->setText(QStringLiteral("5\tabc\t7"));
    ASSERT_TRUE(choose(window, IDR_TABLE_CELL_MENU, ID_TABLE_CELL_PASTE));
    EXPECT_EQ(column(pop), (QStringList{"5", pops[1], pops[2]}));
    EXPECT_FALSE(kv::framework::UiSeam::messages().empty());
    // Cut copies the cell's text and empties it.
    window->grid()->SetCurrentCell(3, name);
    ASSERT_TRUE(choose(window, IDR_TABLE_CELL_MENU, ID_TABLE_CELL_CUT));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("z"));
    EXPECT_EQ(window->grid()->GetCellText(3, name), QString());
    kv::framework::UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    program.frame->router()->execute(ID_EDITOR_STOP_EDITING);
}
