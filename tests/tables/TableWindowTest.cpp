// The attribute table of a feature layer, opened from the map contents of
// the shown program: rows page by page, All and Selected, and the grid's
// marks and the layer's selection kept as one.
#include <QApplication>
#include <QDockWidget>
#include <functional>
#include <memory>
#include <QFile>
#include <QRegularExpression>
#include <QWindow>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include "app/CMainFrame.h"
#include "document/EventSink.h"
#include "engine/carto/ILayerExtras.h"
#include "tests/tables/TableWindowFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

TEST_F(TableWindowTest, OpenTableShowsTheLayersRowsPageByPage)
{
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_OPEN_TABLE) && !node(countries.get()));
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - world"));
    CKvgrid* grid = window->grid();
    EXPECT_EQ(grid->GetRowCount(), 178);
    EXPECT_EQ(window->statusText(), QStringLiteral("In 177 record(s), 0 record(s) selected"));
    // Column 0 shows the identifiers; the fields follow with their names.
    EXPECT_EQ(grid->GetCellText(0, 0), QStringLiteral("fid"));
    EXPECT_EQ(grid->GetCellText(0, 1), QStringLiteral("iso_a2"));
    EXPECT_EQ(grid->GetColumnWidth(0), 52);
    // Only the rows in view (and three more) were read.
    const auto& cache = window->pageCache();
    EXPECT_EQ(cache.firstCachedRow(), 1);
    EXPECT_GT(cache.count(), 3);
    EXPECT_LT(cache.count(), 60);
    EXPECT_EQ(grid->GetCellText(1, 0), QString::number(grid->GetRowData(1)));
    EXPECT_FALSE(grid->GetCellText(1, 2).isEmpty());
    // A GeoPackage keeps no decimals for its reals: they show their digits, not a rounding.
    ASSERT_EQ(grid->GetCellText(0, 9), QStringLiteral("lifeExp"));
    ASSERT_EQ(grid->GetRowData(1), 1);
    EXPECT_EQ(grid->GetCellText(1, 9), QStringLiteral("69.96"));
    EXPECT_EQ(grid->GetCellText(1, 8), QStringLiteral("885806"));
    EXPECT_TRUE(grid->GetCellText(170, 2).isEmpty());
    // A record selector far from view shows its key without reading the rows there.
    EXPECT_EQ(grid->GetCellText(170, 0), QString::number(grid->GetRowData(170)));
    EXPECT_TRUE(cache.holdsRow(1));
    EXPECT_FALSE(cache.holdsRow(170));
    // Scrolling to the end reads the last page.
    grid->ScrollToCell(177, 1);
    window->grab();
    EXPECT_TRUE(cache.holdsRow(177));
    EXPECT_FALSE(grid->GetCellText(177, 2).isEmpty());
    EXPECT_FALSE(cache.holdsRow(1));

    // Open Table again shows the same window.
    pane->RunCommand(ID_LAYER_OPEN_TABLE);
    EXPECT_EQ(pane->tableWindows().size(), 1u);
    // Enter and Escape do not close it; Close hides it, and the pane keeps it.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        EXPECT_TRUE(window->isVisible());
    }
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(pane->FindTableWindow(countries.get()), window);
    // Removing the layer destroys its window.
    QPointer<CDlgTable> gone(window);
    layers->remove(countries.get());
    settle();
    EXPECT_FALSE(gone);
    EXPECT_TRUE(pane->tableWindows().empty());
}

TEST_F(TableWindowTest, TableWindowsStayAboveTheMainFrameWhereverThePaneIs)
{
    auto places = addPlaces();
    QDockWidget* dock = program.frame->dockPane(ID_PANE_MAP_CONTENTS);
    ASSERT_TRUE(dock);
    for (const bool floating : {false, true}) {
        dock->setFloating(floating);
        QApplication::processEvents();
        CDlgTable* window = openTable(floating ? places.get() : countries.get());
        ASSERT_TRUE(window) << floating;
        ASSERT_TRUE(window->windowHandle()) << floating;
        // The window manager keeps a window above the one it is transient for
        // only when it is of a dialog's or a tool's kind; an ordinary window
        // falls behind the frame at the next click on it.
        const Qt::WindowType kind = window->windowHandle()->type();
        EXPECT_TRUE(kind == Qt::Dialog || kind == Qt::Tool) << floating << " kind " << int(kind);
        EXPECT_EQ(window->windowHandle()->transientParent(), program.frame->windowHandle())
            << (floating ? "opened from a floating pane" : "opened from the docked pane");
    }
    dock->setFloating(false);
}

TEST_F(TableWindowTest, TheTablesHelpNamesTheCommandsTheMenusOffer)
{
    QFile page(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data/Help/ENU/tables.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll()).simplified();
    QStringList named;
    static const QRegularExpression chosen(QStringLiteral("choose <b>([^<]+)</b>(?: or <b>([^<]+)</b>)?"));
    for (auto it = chosen.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        for (int i = 1; i <= 2; ++i)
            if (!m.captured(i).isEmpty()) named << m.captured(i);
    }
    ASSERT_GE(named.size(), 3) << "Open Table, Sort Ascending and Sort Descending";

    QStringList offered;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) collect(a->menu());
            else if (!a->isSeparator())
                offered << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        }
    };
    // The layer's menu in the map contents, and the menu of a heading of its table.
    ClearMarks(tree);
    MarkItem(node(countries.get()));
    std::unique_ptr<QMenu> layerMenu(pane->BuildContextMenu());
    ASSERT_TRUE(layerMenu);
    collect(layerMenu.get());
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    for (QMenu* old : window->findChildren<QMenu*>()) delete old;
    window->OnGridClick(2, 0, 1);
    for (QMenu* menu : window->findChildren<QMenu*>()) collect(menu);
    for (QMenu* menu : window->findChildren<QMenu*>()) delete menu;
    for (const QString& name : named) EXPECT_TRUE(offered.contains(name)) << name.toStdString();
}

TEST_F(TableWindowTest, MarksAndTheMapSelectionAreOne)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    int events = 0;
    auto sink = kv::com::make<EventSink<_IFeatureSelectionEvents>>([&](DISPID, DISPPARAMS*) { ++events; });
    ASSERT_TRUE(sink->advise(selection.get()));

    // Marking rows selects their features, in one selection change.
    grid->SetRowMark(2, true);
    grid->SetRowMark(5, true);
    window->OnGridSelChange();
    EXPECT_EQ(events, 1);
    std::vector<int32_t> expected = {grid->GetRowData(2), grid->GetRowData(5)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selectedIds(selection.get()), expected);
    // The window's own change did not come back to it as a reload.
    EXPECT_TRUE(grid->GetRowMark(2) && grid->GetRowMark(5));
    EXPECT_EQ(grid->GetMarkedRowCount(), 2);
    EXPECT_EQ(window->statusText(), QStringLiteral("In 177 record(s), 2 record(s) selected"));

    // A selection made on the map marks the rows.
    selectIds({grid->GetRowData(10), grid->GetRowData(11), grid->GetRowData(12)});
    EXPECT_EQ(grid->GetMarkedRowCount(), 3);
    EXPECT_TRUE(grid->GetRowMark(10) && grid->GetRowMark(11) && grid->GetRowMark(12));
    EXPECT_FALSE(grid->GetRowMark(2));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 177 record(s), 3 record(s) selected"));

    // Selected shows those rows only; marks there highlight and leave the selection.
    const int32_t first = grid->GetRowData(10);
    window->SetShowMode(1);
    EXPECT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetRowData(1), first);
    events = 0;
    grid->SetRowMark(1, true);
    window->OnGridSelChange();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(window->highlighted(), std::vector<int32_t>{first});
    EXPECT_EQ(selection->count(), 3);
    // Back to All, clearing the marks clears the selection.
    window->SetShowMode(0);
    EXPECT_EQ(grid->GetRowCount(), 178);
    EXPECT_EQ(grid->GetMarkedRowCount(), 3);
    grid->ClearMarks();
    window->OnGridSelChange();
    EXPECT_EQ(selection->count(), 0);
    sink->unadvise();
}

TEST_F(TableWindowTest, RowsPutInAnotherOrderShowTheirOwnTextsAndMarks)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    const QString firstName = grid->GetCellText(1, 2);
    // The rows in reverse order, as a sort puts them.
    std::vector<int32_t> reversed(grid->rowKeys().rbegin(), grid->rowKeys().rend());
    ASSERT_TRUE(grid->ReorderRowsByKeys(reversed));
    window->grab();
    // The page in view is read again for the rows now there.
    EXPECT_EQ(grid->GetCellText(1, 0), QString::number(reversed.front()));
    EXPECT_EQ(grid->GetCellText(2, 0), QString::number(reversed[1]));
    EXPECT_NE(grid->GetCellText(1, 2), firstName);
    // A selection made on the map marks the rows that now hold its features.
    selectIds({reversed[0], reversed[3]});
    EXPECT_EQ(grid->GetMarkedRowCount(), 2);
    EXPECT_TRUE(grid->GetRowMark(1) && grid->GetRowMark(4));
    EXPECT_FALSE(grid->GetRowMark(177));
}

TEST_F(TableWindowTest, HiddenWindowReloadsWhenShownAgain)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    window->SetShowMode(1);
    EXPECT_EQ(window->grid()->GetRowCount(), 1);
    window->close();
    selectIds({1, 2, 3, 4});
    // Nothing is read while hidden.
    EXPECT_EQ(window->grid()->GetRowCount(), 1);
    EXPECT_TRUE(window->reloadPending());
    pane->RunCommand(ID_LAYER_OPEN_TABLE);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->grid()->GetRowCount(), 5);
    EXPECT_FALSE(window->reloadPending());
    // The window follows the selection again once shown.
    selectIds({7});
    EXPECT_EQ(window->grid()->GetRowCount(), 2);
}

TEST_F(TableWindowTest, ColumnsAreRebuiltWhenTheLayersDataChanges)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->grid()->GetCellText(0, 1), QStringLiteral("iso_a2"));
    auto repair = countries.query<ILayerSourceRepair>();
    ASSERT_TRUE(repair);
    repair->setDataSource(kv::test::samplePath("nc.shp"));
    // A reload that keeps the columns still rebuilds them for other data.
    window->ReloadTableGrid(false);
    EXPECT_EQ(window->grid()->GetCellText(0, 1), QStringLiteral("AREA"));
    EXPECT_EQ(window->grid()->GetRowCount(), 101);
    // The counties' areas keep decimals: a real-number column.
    EXPECT_EQ(window->grid()->GetColumnKind(1), 2);
}

TEST_F(TableWindowTest, PopupMenusCarryEveryTableCommandDisabledUntilItsFamilyExists)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    const std::map<int, std::vector<int>> menus = {
        {IDR_TABLE_OPTIONS_MENU,
         {ID_TABLE_FIND_REPLACE, ID_SELECTION_BY_ATTRIBUTES, ID_TABLE_SELECT_ALL, ID_TABLE_CLEAR_SELECTION,
          ID_TABLE_SWITCH_SELECTION, ID_TABLE_ADD_FIELD, ID_TABLE_EXPORT_DATA, ID_TABLE_ADD_TO_LAYOUT}},
        {IDR_TABLE_CELL_MENU, {ID_TABLE_CELL_CUT, ID_TABLE_CELL_COPY, ID_TABLE_CELL_PASTE, ID_TABLE_CELL_DELETE}},
        {IDR_TABLE_FIELD_MENU,
         {ID_TABLE_SORT_ASCENDING, ID_TABLE_SORT_DESCENDING, ID_TABLE_STATISTICS, ID_TABLE_SUMMARIZE,
          ID_TABLE_FIELD_CALCULATOR, ID_TABLE_FREEZE_FIELD, ID_TABLE_TURN_FIELD_OFF, ID_TABLE_DELETE_FIELD,
          ID_TABLE_FIELD_PROPERTIES}},
        {IDR_TABLE_RECORD_MENU,
         {ID_TABLE_FLASH, ID_TABLE_ZOOM_TO, ID_TABLE_PAN_TO, ID_MAP_IDENTIFY, ID_TABLE_SELECT_UNSELECT,
          ID_TABLE_CLEAR_SELECTION, ID_TABLE_ZOOM_TO_SELECTED, ID_TABLE_DELETE_SELECTED, ID_TABLE_COPY_SELECTED,
          ID_TABLE_ZOOM_TO_HIGHLIGHTED, ID_TABLE_SELECT_HIGHLIGHTED, ID_TABLE_UNSELECT_HIGHLIGHTED,
          ID_TABLE_DELETE_HIGHLIGHTED, ID_TABLE_ADD_TO_HYPERLINK}},
    };
    for (const auto& [menuId, ids] : menus) {
        std::unique_ptr<QMenu> menu(window->BuildPopupMenu(menuId));
        ASSERT_TRUE(menu) << menuId;
        std::vector<int> found;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                found.push_back(a->data().toInt());
                EXPECT_EQ(a->isEnabled(), window->CommandEnabled(a->data().toInt())) << a->data().toInt();
            }
        EXPECT_EQ(found, ids) << menuId;
    }
}

TEST_F(TableWindowTest, RightClicksOpenTheMenuOfWhatWasClickedAndTheRecordBoxMoves)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    // The popup menu shown now, by one of its commands.
    auto shownMenuHas = [](int id) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
                for (QAction* a : menu->actions())
                    if (a->data().toInt() == id) {
                        menu->close();
                        return true;
                    }
                menu->close();
            }
        return false;
    };
    window->OnGridClick(2, 0, 0);
    EXPECT_TRUE(shownMenuHas(ID_TABLE_SORT_ASCENDING));
    window->OnGridClick(2, 4, 0);
    EXPECT_EQ(window->clickedRow(), 4);
    EXPECT_TRUE(shownMenuHas(ID_TABLE_SELECT_UNSELECT));
    window->OnGridClick(2, 4, 2);
    EXPECT_TRUE(shownMenuHas(ID_TABLE_CELL_PASTE));
    int row = 0, column = 0;
    window->grid()->GetCurrentCell(row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 2);
    // Beyond the fields nothing opens.
    window->OnGridClick(2, 4, window->grid()->GetColumnCount());
    EXPECT_FALSE(shownMenuHas(ID_TABLE_CELL_PASTE));

    std::vector<QString> messages;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        messages.push_back(r.text);
        return int(kv::framework::IDOK);
    });
    window->GoToRecord(QStringLiteral("177"));
    window->grid()->GetCurrentCell(row, column);
    EXPECT_EQ(row, 177);
    window->GoToRecord(QStringLiteral("0"));
    EXPECT_TRUE(messages.empty());
    window->GoToRecord(QStringLiteral("178"));
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Record number exceeded!")});
}

// A layer whose data has no attribute fields (the sample rivers) still
// shows its records: the record column and the count, its Options offered.
TEST_F(TableWindowTest, ALayerWithoutAttributeFieldsShowsItsRecords)
{
    auto rivers = add("rivers.geojson");
    ASSERT_TRUE(rivers);
    CDlgTable* window = openTable(rivers.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    EXPECT_EQ(grid->GetRowCount(), 462);
    EXPECT_EQ(window->statusText(), QStringLiteral("In 461 record(s), 0 record(s) selected"));
    EXPECT_EQ(grid->GetCellText(1, 0), QString::number(grid->GetRowData(1)));
    EXPECT_EQ(grid->GetCellText(461, 0), QString::number(grid->GetRowData(461)));
}
