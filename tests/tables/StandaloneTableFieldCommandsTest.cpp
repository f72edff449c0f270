// The field and tool entries of a stand-alone table's window, in the shown
// program on a copy of a dBase table: Add Field shows the new column; the
// statistics tool gets the positions of the rows marked in the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include "app/CKestrava3App.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/RegisterTableWindows.h"
#include "tables/TableToolServices.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/tables/AddFieldAnswer.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

class StandaloneTableFieldCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::tables::RegisterTableWindows();
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        pane = kv::panes::TableContentsPane();
        ASSERT_TRUE(pane);
        const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/dbfields");
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/columbus.dbf");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("columbus.dbf")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        UiSeam::setFileResponder([path](const FileDialogRequest&) { return FileDialogResult{true, {path}, 1}; });
        pane->RunCommand(ID_TABLES_ADD_FROM_FILE);
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(pane->tree()->root()->child(0)->child(0));
        pane->RunCommand(ID_TABLES_OPEN_TABLE);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible()) window = t;
        ASSERT_TRUE(window);
        window->resize(700, 400);
        window->grab();
    }
    void TearDown() override
    {
        delete menu;
        tableToolServices() = {};
        CKestrava3App::SetProgramFolder({});
    }
    bool choose(int menuId, int id)
    {
        delete menu;
        menu = window->BuildPopupMenu(menuId);
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->data().toInt() == id && a->isEnabled()) {
                a->trigger();
                return true;
            }
        return false;
    }

    ScopedResponders responders;
    kv::test::ShownProgram program;
    CWorkSpaceTableBar* pane = nullptr;
    CDlgDBTable* window = nullptr;
    QPointer<QMenu> menu;
};

}  // namespace

TEST_F(StandaloneTableFieldCommandsTest, AddFieldShowsTheNewColumn)
{
    const int columns = window->grid()->GetColumnCount();
    answerAddField(QStringLiteral("NOTE"), {}, 0);
    ASSERT_TRUE(choose(135, ID_TABLE_ADD_FIELD));
    EXPECT_EQ(window->grid()->GetColumnCount(), columns + 1);
    EXPECT_GE(window->table()->tableFields()->find("NOTE"), 0);
    EXPECT_EQ(window->grid()->GetCellText(0, columns), QStringLiteral("NOTE"));
}

TEST_F(StandaloneTableFieldCommandsTest, StatisticsGetTheMarkedRows)
{
    std::vector<int32_t> rows{-1};
    tableToolServices().tableStatistics = [&](IUnknown*, int32_t, const std::vector<int32_t>& r) { rows = r; };
    int numeric = -1;
    for (int c = 1; c < window->grid()->GetColumnCount() && numeric < 0; ++c)
        if (window->grid()->GetColumnKind(window->grid()->GetDataColumn(c)) != 0) numeric = c;
    ASSERT_GT(numeric, 0);
    window->OnGridClick(2, 0, numeric);
    ASSERT_TRUE(choose(141, ID_TABLE_STATISTICS));
    EXPECT_TRUE(rows.empty());
    // The marks are those the grid keeps with its rows.
    window->grid()->SetRowMark(3, true);
    window->grid()->SetRowMark(5, true);
    window->OnGridClick(2, 0, numeric);
    ASSERT_TRUE(choose(141, ID_TABLE_STATISTICS));
    EXPECT_EQ(rows, (std::vector<int32_t>{window->grid()->GetRowData(3), window->grid()->GetRowData(5)}));
}

TEST_F(StandaloneTableFieldCommandsTest, TurnFieldOffLeavesTheFieldOutOfTheColumns)
{
    CKvgrid& grid = *window->grid();
    const int columns = grid.GetColumnCount();
    const QString second = grid.GetCellText(0, 2);
    const int field = window->FieldOfColumn(1);
    ASSERT_GE(field, 0);
    window->OnGridClick(2, 0, 1);
    ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(grid.GetColumnCount(), columns - 1);
    EXPECT_EQ(grid.GetCellText(0, 1), second);
    ASSERT_EQ(window->hiddenFieldInfos().size(), 1u);
    EXPECT_EQ(window->hiddenFieldInfos()[0].index, field);

    // Selected headings all go, whichever heading was clicked.
    grid.SetColumnSelected(1, true);
    grid.SetColumnSelected(3, true);
    window->OnGridClick(2, 0, 2);
    ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(grid.GetColumnCount(), columns - 3);
    EXPECT_EQ(window->hiddenFieldInfos().size(), 3u);
    EXPECT_EQ(grid.GetSelectedColumnCount(), 0);

    // A frozen field is unfrozen as it goes.
    window->OnGridClick(2, 0, 1);
    ASSERT_TRUE(choose(141, ID_TABLE_FREEZE_FIELD));
    ASSERT_EQ(grid.GetFrozenColumnCount(), 1);
    window->OnGridClick(2, 0, 1);
    ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(grid.GetFrozenColumnCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), columns - 4);

    // The last field shown is not offered.
    while (grid.GetColumnCount() > 2) {
        window->OnGridClick(2, 0, 1);
        ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    }
    window->OnGridClick(2, 0, 1);
    EXPECT_FALSE(choose(141, ID_TABLE_TURN_FIELD_OFF));
}

TEST_F(StandaloneTableFieldCommandsTest, ADatasetOpenedForEditingKeepsItsValueAndCountFields)
{
    answerAddField(QStringLiteral("Count"), {}, 2);
    ASSERT_TRUE(choose(135, ID_TABLE_ADD_FIELD));
    const int column = window->grid()->GetColumnCount() - 1;
    ASSERT_EQ(window->grid()->GetCellText(0, column), QStringLiteral("Count"));
    auto deleteOffered = [&](int c) {
        window->OnGridClick(2, 0, c);
        delete menu;
        menu = window->BuildPopupMenu(141);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_TABLE_DELETE_FIELD) return a->isEnabled();
        return false;
    };
    EXPECT_TRUE(deleteOffered(column));
    window->SetDataset(window->table().get());
    EXPECT_FALSE(deleteOffered(column));
    EXPECT_TRUE(deleteOffered(1));
    window->SetDataset(nullptr);
}
