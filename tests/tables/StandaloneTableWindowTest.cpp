// The table window of a stand-alone table, opened from the table contents of
// the shown program: rows by position, the window's own selected and
// highlighted lists, the editing caption, and turning a field off.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/CKestrava3App.h"
#include "common/strings/LocalizedStrings.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/RegisterTableWindows.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/ModalMessageBox.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {
class StandaloneTableWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::tables::RegisterTableWindows();
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        pane = kv::panes::TableContentsPane();
        ASSERT_TRUE(pane);
        const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/t");
        QDir().mkpath(dir);
        path = dir + QStringLiteral("/columbus.dbf");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("columbus.dbf")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        UiSeam::setFileResponder([this](const FileDialogRequest&) { return FileDialogResult{true, {path}, 1}; });
        pane->RunCommand(ID_TABLES_ADD_FROM_FILE);
    }
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    CDlgDBTable* openTable()
    {
        QTreeWidgetItem* table = pane->tree()->root()->child(0)->child(0);
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(table);
        EXPECT_TRUE(pane->CommandEnabled(ID_TABLES_OPEN_TABLE));
        pane->RunCommand(ID_TABLES_OPEN_TABLE);
        CDlgDBTable* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible()) window = t;
        if (window) {
            window->resize(700, 400);
            window->grab();
        }
        return window;
    }

    ScopedResponders responders;
    kv::test::ShownProgram program;
    CWorkSpaceTableBar* pane = nullptr;
    QString path;
};
}  // namespace

TEST_F(StandaloneTableWindowTest, OpenShowsTheRowsByPositionAndKeepsItsOwnSelection)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - columbus"));
    CKvgrid* grid = window->grid();
    EXPECT_EQ(grid->GetRowCount(), 50);
    EXPECT_EQ(grid->GetRowData(1), 0);
    EXPECT_EQ(grid->GetRowData(49), 48);
    EXPECT_EQ(grid->GetCellText(0, 1), QStringLiteral("AREA"));
    EXPECT_FALSE(grid->GetCellText(1, 1).isEmpty());
    EXPECT_EQ(window->statusText(), QStringLiteral("In 49 record(s), 0 record(s) selected"));

    // Marks become the window's selected records.
    grid->SetRowMark(3, true);
    grid->SetRowMark(7, true);
    window->OnGridSelChange();
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 49 record(s), 2 record(s) selected"));
    // Selected shows those two; marks there highlight.
    window->SetShowMode(1);
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(grid->GetRowData(2), 6);
    EXPECT_EQ(grid->GetCellText(2, 1), window->pageCache().text(2, 1));
    grid->SetRowMark(2, true);
    window->OnGridSelChange();
    EXPECT_EQ(window->highlightedRecords(), std::vector<int32_t>{6});
    EXPECT_EQ(window->selectedRecords(), (std::vector<int32_t>{2, 6}));
    window->SetShowMode(0);
    EXPECT_TRUE(grid->GetRowMark(3) && grid->GetRowMark(7));

    // Open again shows the same window; the pane keeps it when closed.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(openTable(), window);
}

TEST_F(StandaloneTableWindowTest, EditingCaptionAndTurningAFieldOff)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    pane->RunCommand(ID_TABLES_START_EDITING);
    EXPECT_TRUE(window->editing());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - columbus (Editing)"));
    // The rows are read through the session now.
    EXPECT_EQ(window->grid()->GetRowCount(), 50);
    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDNO); });
    pane->RunCommand(ID_TABLES_STOP_EDITING);
    EXPECT_FALSE(window->editing());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - columbus"));

    // Ctrl + click on a heading turns the field off; the table keeps the choice.
    const int columns = window->grid()->GetColumnCount();
    window->OnGridHeadingClick(1, 0, 1, Qt::ControlModifier);
    EXPECT_EQ(window->grid()->GetColumnCount(), columns - 1);
    EXPECT_EQ(window->grid()->GetCellText(0, 1), QStringLiteral("PERIMETER"));
    window->ReloadGrid(true);
    EXPECT_EQ(window->grid()->GetCellText(0, 1), QStringLiteral("PERIMETER"));
}

TEST_F(StandaloneTableWindowTest, SortCommandsOrderTheRowsByPosition)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    // Sort Descending from the field menu of the AREA heading.
    window->OnGridClick(2, 0, 1);
    QAction* chosen = nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_TABLE_SORT_DESCENDING) chosen = a;
    ASSERT_TRUE(chosen && chosen->isEnabled());
    chosen->trigger();
    EXPECT_EQ(grid->GetSortColumn(), 1);
    EXPECT_FALSE(grid->IsSortAscending());
    window->grab();
    // The rows hold their positions still; the areas now descend.
    std::vector<int32_t> keys = grid->rowKeys();
    std::sort(keys.begin(), keys.end());
    for (int32_t i = 0; i < 49; ++i) ASSERT_EQ(keys[size_t(i)], i);
    double previous = 1e300;
    for (int row = 1; row <= 10; ++row) {
        const double area = grid->GetCellText(row, 1).toDouble();
        EXPECT_LE(area, previous) << row;
        previous = area;
    }
}

TEST_F(StandaloneTableWindowTest, ADatasetsFirstTwoColumnsAreNotEditedInPlace)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    bool cancel = true;
    window->OnGridBeforeEdit(1, 1, cancel);
    EXPECT_FALSE(cancel);
    window->SetDataset(window->table().get());
    for (int column : {1, 2}) {
        window->OnGridBeforeEdit(1, window->grid()->GetDisplayPosition(column), cancel);
        EXPECT_TRUE(cancel) << column;
    }
    window->OnGridBeforeEdit(1, window->grid()->GetDisplayPosition(3), cancel);
    EXPECT_FALSE(cancel);
}

TEST_F(StandaloneTableWindowTest, CtrlZAndCtrlYTakeBackAndMakeAgainTheTablesOwnEdit)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    const auto cell = [&] {
        window->grab();
        return window->grid()->GetCellText(1, 1);
    };
    const QString before = cell();
    ASSERT_TRUE(window->WriteCellText(1, 1, QStringLiteral("7")));
    const QString written = cell();
    ASSERT_NE(written, before);

    // The keys as the user types them in the window (the window active, as a
    // click makes it): the frame's shortcuts are offered them first, and the
    // map's Undo and Redo must not take them.
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    std::vector<int> routed;
    QObject::connect(program.frame->router(), &kv::framework::CommandRouter::commandRouted, window,
                     [&](int id, bool) { routed.push_back(id); });
    const auto press = [&](Qt::Key key) { QTest::keyClick(window->grid()->view(), key, Qt::ControlModifier); };
    press(Qt::Key_Z);
    EXPECT_EQ(cell(), before);
    press(Qt::Key_Y);
    EXPECT_EQ(cell(), written);
    // Nothing more to make again: the row stays as it is.
    press(Qt::Key_Y);
    EXPECT_EQ(cell(), written);
    EXPECT_TRUE(routed.empty());

    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDNO); });
    pane->RunCommand(ID_TABLES_STOP_EDITING);
}

TEST_F(StandaloneTableWindowTest, TheStarButtonAddsARecordAtTheEndWhileEditing)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    QPushButton* star = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("*")) star = b;
    ASSERT_TRUE(star);
    EXPECT_FALSE(star->isVisible());
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    ASSERT_TRUE(star->isVisible());

    CKvgrid* grid = window->grid();
    int row = 0, column = 0;
    star->click();
    EXPECT_EQ(window->table()->rowCount(), 50);
    ASSERT_EQ(grid->GetRowCount(), 51);
    grid->GetCurrentCell(row, column);
    EXPECT_EQ(row, 50);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(grid->GetRowData(50), 49);

    // Shown among the selected records, the new one is selected so that it shows.
    window->SetShowMode(1);
    ASSERT_EQ(grid->GetRowCount(), 1);
    star->click();
    EXPECT_EQ(window->table()->rowCount(), 51);
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{50});
    ASSERT_EQ(grid->GetRowCount(), 2);
    grid->GetCurrentCell(row, column);
    EXPECT_EQ(row, 1);

    // A raster's attribute table takes no new records: the button goes.
    window->SetDataset(window->table().get());
    window->SetEditing(true);
    EXPECT_FALSE(star->isVisible());
    window->SetDataset(nullptr);
    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDNO); });
    pane->RunCommand(ID_TABLES_STOP_EDITING);
    EXPECT_FALSE(star->isVisible());
    // Not saved: the table has its records as before.
    EXPECT_EQ(window->table()->rowCount(), 49);
}

// Export in the table contents' menu of a table: the Export Data dialog of
// the program writes the file the user names; the rows marked in the table's
// open window are offered first, and with no window all records go.
TEST_F(StandaloneTableWindowTest, ExportInTheTableContentsWritesTheFile)
{
    QTreeWidgetItem* table = pane->tree()->root()->child(0)->child(0);
    const QString dir = QFileInfo(path).absolutePath();
    QString out;
    int offered = -1, choices = -1;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* combo = findControlAs<QComboBox>(&d, 1130);
        auto* edit = findControlAs<QLineEdit>(&d, 1015);
        if (!combo || !edit) return int(IDCANCEL);
        choices = combo->count();
        offered = combo->currentIndex();
        edit->setText(out);
        return int(IDOK);
    });
    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDNO); });
    // Through the table's context menu, as the user chooses it.
    const auto exportAs = [&](const QString& name) {
        out = dir + QLatin1Char('/') + name;
        QFile::remove(out);
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(table);
        std::unique_ptr<QMenu> menu(pane->BuildContextMenu(table));
        QAction* item = nullptr;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->data().toInt() == ID_TABLES_EXPORT_TABLE) item = a;
        if (!item || !item->isEnabled()) return QList<QByteArray>();
        item->trigger();
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) return QList<QByteArray>();
        return file.readAll().split('\n');
    };

    // No window: every record, and only "all" to choose.
    QList<QByteArray> lines = exportAs(QStringLiteral("every.txt"));
    ASSERT_FALSE(lines.isEmpty()) << "nothing written";
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(lines.size(), 51) << "header, 49 records, nothing after the last line end";
    EXPECT_TRUE(lines[0].startsWith("AREA,"));

    // Two rows marked in the open window: they are offered first and written.
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    window->grid()->SetRowMark(3, true);
    window->grid()->SetRowMark(7, true);
    window->OnGridSelChange();
    // The records' POLYID (whole numbers) tell which rows were written.
    int shown = -1;
    for (int c = 1; c < window->grid()->GetColumnCount(); ++c)
        if (window->grid()->GetCellText(0, c) == QLatin1String("POLYID")) shown = c;
    ASSERT_GT(shown, 0);
    const QStringList expected{window->grid()->GetCellText(3, shown), window->grid()->GetCellText(7, shown)};
    lines = exportAs(QStringLiteral("marked.txt"));
    ASSERT_FALSE(lines.isEmpty()) << "nothing written";
    EXPECT_EQ(offered, 1) << "the marked records chosen";
    ASSERT_EQ(lines.size(), 4);
    const int written = int(lines[0].trimmed().split(',').indexOf("POLYID"));
    ASSERT_GE(written, 0) << lines[0].toStdString();
    QStringList got;
    for (int k : {1, 2}) got << QString::fromLatin1(lines[k].trimmed().split(',').value(written));
    EXPECT_EQ(got, expected);
}

// Letters typed into a number cell and ended with Enter are refused with a
// real message box (its own event loop takes the focus from the editor): the
// editor keeps them for correction and the row is as it was; a number typed
// over them and ended with Tab is written, and the cursor moves on.
TEST_F(StandaloneTableWindowTest, ARefusedCellKeepsWhatWasTypedForCorrection)
{
    CDlgDBTable* window = openTable();
    ASSERT_TRUE(window);
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    CKvgrid* grid = window->grid();
    QTableView* view = grid->view();
    const QModelIndex index = view->model()->index(0, grid->GetDataColumn(1) - 1);
    window->grab();
    // The window active, as a click on it makes it.
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    const QString before = grid->GetCellText(1, 1);
    {
        kv::test::ModalMessageBoxes real;
        UiSeam::clearLog();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::keyClick(view, Qt::Key_F2);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("lots"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(UiSeam::messages().size(), 1u);
        EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY));
        ASSERT_TRUE(editor) << "the editor went with the refusal";
        EXPECT_EQ(view->indexWidget(index), editor.data());
        EXPECT_EQ(editor->text(), QStringLiteral("lots"));
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(grid->GetCellText(1, 1), before);

        QTest::keyClicks(editor, QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(view->indexWidget(index), nullptr);
        EXPECT_NE(view->currentIndex(), index);
        EXPECT_EQ(UiSeam::messages().size(), 1u);
        if (grid->IsEditingCell()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    window->grab();
    EXPECT_EQ(grid->GetCellText(1, 1), QStringLiteral("7"));
    UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDNO); });
    pane->RunCommand(ID_TABLES_STOP_EDITING);
}
