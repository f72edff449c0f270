// The selection and clipboard entries of a stand-alone table's window, in the
// shown program on a copy of a dBase table: select all, switch and clear on
// the window's own list, Copy and Copy Selected as table text, and Delete
// Selected in the table's edit session, asked first because it cannot be undone.
#include <QClipboard>
#include <QGuiApplication>

#include "tests/tables/StandaloneTableFixture.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

class StandaloneTableSelectionCommandsTest : public StandaloneTableTest {
protected:
    StandaloneTableSelectionCommandsTest() : StandaloneTableTest(QStringLiteral("dbselect")) {}

    void markRows(std::initializer_list<int> rows)
    {
        for (int row : rows) window->grid()->SetRowMark(row, true);
        window->OnGridSelChange();
    }
    std::vector<int32_t> allPositions(int32_t n)
    {
        std::vector<int32_t> all;
        for (int32_t i = 0; i < n; ++i) all.push_back(i);
        return all;
    }
};

}  // namespace

TEST_F(StandaloneTableSelectionCommandsTest, SelectAllSwitchAndClearWorkOnTheWindowsOwnList)
{
    CKvgrid* grid = window->grid();
    const int32_t n = grid->GetRowCount() - 1;
    ASSERT_EQ(n, 49);
    // Nothing selected: Clear is off, Switch selects all.
    EXPECT_FALSE(choose(kv::tables::kOptionsMenuId, ID_TABLE_CLEAR_SELECTION));
    ASSERT_TRUE(choose(kv::tables::kOptionsMenuId, ID_TABLE_SWITCH_SELECTION));
    EXPECT_EQ(window->selectedRecords(), allPositions(n));
    EXPECT_TRUE(grid->GetRowMark(1) && grid->GetRowMark(49));
    // Everything selected: Switch empties the list.
    ASSERT_TRUE(choose(kv::tables::kOptionsMenuId, ID_TABLE_SWITCH_SELECTION));
    EXPECT_TRUE(window->selectedRecords().empty());
    EXPECT_FALSE(grid->GetRowMark(1));

    // The complement of positions at both ends and in the middle.
    markRows({1, 2, 10, 49});
    ASSERT_EQ(window->selectedRecords(), (std::vector<int32_t>{0, 1, 9, 48}));
    ASSERT_TRUE(choose(kv::tables::kOptionsMenuId, ID_TABLE_SWITCH_SELECTION));
    std::vector<int32_t> expected;
    for (int32_t i = 2; i < 48; ++i)
        if (i != 9) expected.push_back(i);
    EXPECT_EQ(window->selectedRecords(), expected);
    EXPECT_FALSE(grid->GetRowMark(1));
    EXPECT_TRUE(grid->GetRowMark(3));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 49 record(s), 45 record(s) selected"));

    ASSERT_TRUE(choose(kv::tables::kOptionsMenuId, ID_TABLE_SELECT_ALL));
    EXPECT_EQ(window->selectedRecords(), allPositions(n));
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_CLEAR_SELECTION));
    EXPECT_TRUE(window->selectedRecords().empty());
    EXPECT_EQ(window->statusText(), QStringLiteral("In 49 record(s), 0 record(s) selected"));

    // Showing only the selected records, Select All and Switch are off; Clear
    // empties the highlighted records too.
    markRows({4, 6});
    window->SetShowMode(1);
    markRows({1});
    ASSERT_EQ(window->highlightedRecords(), std::vector<int32_t>{3});
    EXPECT_FALSE(choose(kv::tables::kOptionsMenuId, ID_TABLE_SELECT_ALL));
    EXPECT_FALSE(choose(kv::tables::kOptionsMenuId, ID_TABLE_SWITCH_SELECTION));
    ASSERT_TRUE(choose(kv::tables::kOptionsMenuId, ID_TABLE_CLEAR_SELECTION));
    EXPECT_TRUE(window->selectedRecords().empty());
    EXPECT_TRUE(window->highlightedRecords().empty());
    EXPECT_EQ(grid->GetRowCount(), 1);
}

TEST_F(StandaloneTableSelectionCommandsTest, CopyAndCopySelectedPutTableText)
{
    CKvgrid* grid = window->grid();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Nothing selected: Copy Selected is off and the clipboard keeps its text.
    EXPECT_FALSE(choose(kv::tables::kRecordMenuId, ID_TABLE_COPY_SELECTED));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // Copy puts the current cell's text as shown.
    grid->SetCurrentCell(3, 2);
    ASSERT_TRUE(choose(kv::tables::kCellMenuId, ID_TABLE_CELL_COPY));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), grid->GetCellText(3, 2));
    EXPECT_FALSE(grid->GetCellText(3, 2).isEmpty());

    // Copy Selected: the heading line, then the records in position order,
    // TAB between fields and CR LF after every line.
    markRows({5, 2});
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_COPY_SELECTED));
    const QString text = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    const QStringList heading = lines[0].split(QLatin1Char('\t'));
    EXPECT_TRUE(heading.contains(QStringLiteral("AREA")));
    const QStringList first = lines[1].split(QLatin1Char('\t'));
    const QStringList second = lines[2].split(QLatin1Char('\t'));
    EXPECT_EQ(first.size(), heading.size());
    EXPECT_EQ(second.size(), heading.size());
    const int area = int(heading.indexOf(QStringLiteral("AREA")));
    // The AREA column's first data column (1) holds the same values as shown.
    EXPECT_EQ(first[area].toDouble(), grid->GetCellText(2, grid->GetDisplayPosition(1)).toDouble());
    EXPECT_EQ(second[area].toDouble(), grid->GetCellText(5, grid->GetDisplayPosition(1)).toDouble());
}

TEST_F(StandaloneTableSelectionCommandsTest, DeleteSelectedAsksFirstAndDeletesInTheEditSession)
{
    markRows({3});
    // Only while the table is being edited.
    EXPECT_FALSE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_SELECTED));
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    // Starting to edit empties the window's lists.
    EXPECT_TRUE(window->selectedRecords().empty());
    EXPECT_FALSE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_SELECTED));

    CKvgrid* grid = window->grid();
    const int field = window->FieldOfDataColumn(1);
    auto valueAt = [&](int32_t position) { return window->table()->row(position)->value(field); };
    const auto third = valueAt(2), fourth = valueAt(3), beforeLast = valueAt(47);
    markRows({1, 2, 49});

    // The question says that it cannot be undone; No deletes nothing.
    QString asked;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        asked = m.text;
        return int(IDNO);
    });
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_SELECTED));
    EXPECT_EQ(asked, QStringLiteral("Delete the 3 selected record(s)? This cannot be undone."));
    EXPECT_EQ(grid->GetRowCount(), 50);
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{0, 1, 48}));

    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDYES); });
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_SELECTED));
    EXPECT_EQ(grid->GetRowCount(), 47);
    EXPECT_TRUE(window->selectedRecords().empty());
    EXPECT_EQ(window->statusText(), QStringLiteral("In 46 record(s), 0 record(s) selected"));
    // The records after the deleted ones moved up; the last one is gone.
    ASSERT_EQ(window->table()->rowCount(), 46);
    EXPECT_EQ(valueAt(0), third);
    EXPECT_EQ(valueAt(1), fourth);
    EXPECT_EQ(valueAt(45), beforeLast);
}

TEST_F(StandaloneTableSelectionCommandsTest, AFailedDeleteStopsWithItsReasonAndKeepsTheRestSelected)
{
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    markRows({1, 49});
    ASSERT_EQ(window->selectedRecords(), (std::vector<int32_t>{0, 48}));
    // A record deleted behind the window's back: the last position is gone.
    window->table()->row(5)->deleteRow();
    ASSERT_EQ(window->table()->rowCount(), 48);

    std::vector<MessageRequest> shown;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        shown.push_back(m);
        return int(IDYES);
    });
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_SELECTED));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].text.startsWith(QStringLiteral("A record could not be deleted.")));
    EXPECT_EQ(shown[1].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
    // Nothing more was deleted; the records still there stay selected.
    EXPECT_EQ(window->table()->rowCount(), 48);
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{0});
    EXPECT_TRUE(window->grid()->GetRowMark(1));
}

TEST_F(StandaloneTableSelectionCommandsTest, CutPasteAndDeleteWriteTheCurrentCellWhileEditing)
{
    CKvgrid* grid = window->grid();
    const int column = grid->GetDisplayPosition(1);
    const int field = window->FieldOfDataColumn(1);
    grid->SetCurrentCell(2, column);
    // Only while the table is being edited.
    EXPECT_FALSE(choose(kv::tables::kCellMenuId, ID_TABLE_CELL_PASTE));
    EXPECT_FALSE(choose(kv::tables::kCellMenuId, ID_TABLE_CELL_DELETE));
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    window->grab();
    grid->SetCurrentCell(2, column);

    // Paste writes the clipboard's whole text into the one cell.
    QGuiApplication::clipboard()->setText(QStringLiteral("7.25"));
    ASSERT_TRUE(choose(kv::tables::kCellMenuId, ID_TABLE_CELL_PASTE));
    EXPECT_EQ(window->table()->row(1)->value(field), kv::engine::FieldValue(7.25));

    // Cut copies the shown text, then empties the cell.
    const QString shown = grid->GetCellText(2, column);
    ASSERT_TRUE(choose(kv::tables::kCellMenuId, ID_TABLE_CELL_CUT));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
    EXPECT_TRUE(kv::engine::isNull(window->table()->row(1)->value(field)));
}

TEST_F(StandaloneTableSelectionCommandsTest, SelectUnselectAndTheHighlightedRecordCommands)
{
    CKvgrid* grid = window->grid();
    auto rightClickRow = [&](int row) {
        window->OnGridClick(2, row, 0);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    };
    // Select/Unselect turns the clicked record's mark over in the window's list.
    rightClickRow(4);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{3});
    EXPECT_TRUE(grid->GetRowMark(4));
    rightClickRow(8);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    rightClickRow(2);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    rightClickRow(6);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    rightClickRow(4);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    EXPECT_FALSE(grid->GetRowMark(4));
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{1, 5, 7}));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 49 record(s), 3 record(s) selected"));
    // The highlighted-record commands belong to the Selected view.
    EXPECT_FALSE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_HIGHLIGHTED));

    window->SetShowMode(1);
    ASSERT_EQ(grid->GetRowCount(), 4);
    EXPECT_FALSE(choose(kv::tables::kRecordMenuId, ID_TABLE_UNSELECT_HIGHLIGHTED));
    // Select Highlighted highlights the clicked row; Select/Unselect on an
    // unmarked row only highlights it too.
    rightClickRow(1);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_HIGHLIGHTED));
    rightClickRow(3);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    EXPECT_EQ(window->highlightedRecords(), (std::vector<int32_t>{1, 7}));
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{1, 5, 7}));
    // Select/Unselect on a marked row unselects its record: its row goes.
    rightClickRow(3);
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_SELECT_UNSELECT));
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(window->highlightedRecords(), std::vector<int32_t>{1});
    EXPECT_EQ(grid->GetRowCount(), 3);
    // Unselect Highlighted unmarks every row and keeps the selection.
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_UNSELECT_HIGHLIGHTED));
    EXPECT_TRUE(window->highlightedRecords().empty());
    EXPECT_FALSE(grid->GetRowMark(1));
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{1, 5}));
}

TEST_F(StandaloneTableSelectionCommandsTest, DeleteHighlightedKeepsTheOtherSelectedRecords)
{
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    const int field = window->FieldOfDataColumn(1);
    auto valueAt = [&](int32_t position) { return window->table()->row(position)->value(field); };
    const auto second = valueAt(1), seventh = valueAt(6), eighth = valueAt(7);
    // Selected 1, 2, 5, 7; highlighted 2 and 5.
    markRows({2, 3, 6, 8});
    window->SetShowMode(1);
    for (int row : {2, 3}) window->grid()->SetRowMark(row, true);
    window->OnGridSelChange();
    ASSERT_EQ(window->highlightedRecords(), (std::vector<int32_t>{2, 5}));

    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDNO); });
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_HIGHLIGHTED));
    EXPECT_EQ(window->table()->rowCount(), 49);
    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDYES); });
    ASSERT_TRUE(choose(kv::tables::kRecordMenuId, ID_TABLE_DELETE_HIGHLIGHTED));
    ASSERT_EQ(window->table()->rowCount(), 47);
    // 7 became 6 after the first deletion and 5 after the second.
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{1, 5}));
    EXPECT_TRUE(window->highlightedRecords().empty());
    EXPECT_EQ(valueAt(1), second);
    EXPECT_EQ(valueAt(4), seventh);
    EXPECT_EQ(valueAt(5), eighth);
    EXPECT_EQ(window->grid()->GetRowCount(), 3);
}
