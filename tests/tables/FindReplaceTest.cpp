// Find and Replace in the attribute table windows: the match and replacement
// rules, the scan from the current cell in either direction without wrapping,
// the field restriction, and Replace All on a stand-alone table in its session.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "common/strings/LocalizedStrings.h"
#include "tables/CDlgDBTable.h"
#include "tables/CDlgFindReplace.h"
#include "tables/FindReplaceRules.h"
#include "tests/tables/StandaloneTableFixture.h"
#include "tests/tables/TableWindowFixture.h"

using namespace kv::ids;

TEST(FindReplaceRulesTest, MatchingAndReplacingByCaseAndWholeWord)
{
    struct Case {
        const char* cell;
        const char* find;
        bool whole, matchCase, matches;
        const char* replaced;  // with "o" as the replacement
    };
    const std::vector<Case> cases = {
        {"", "", false, false, true, "o"},
        {"x", "", false, false, false, ""},
        {"France", "an", false, true, true, "Froce"},
        {"FRANCE", "an", false, true, false, ""},
        {"A-a-a", "a", false, false, true, "o-a-a"},
        {"a-a-A", "a", false, true, true, "o-o-A"},
        {"france", "France", true, false, true, "o"},
        {"france", "France", true, true, false, ""},
        {"France!", "France", true, false, false, ""},
    };
    for (const Case& c : cases) {
        const QString cell = QString::fromUtf8(c.cell), find = QString::fromUtf8(c.find);
        EXPECT_EQ(FindReplaceMatches(cell, find, c.whole, c.matchCase), c.matches) << c.cell << " / " << c.find;
        if (c.matches)
            EXPECT_EQ(FindReplaceResult(cell, find, QStringLiteral("o"), c.whole, c.matchCase), QString::fromUtf8(c.replaced))
                << c.cell << " / " << c.find;
    }
}

namespace {

class FindNextTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        window = openTable(countries.get());
        ASSERT_TRUE(window);
        std::unique_ptr<QMenu> menu(window->BuildPopupMenu(IDR_TABLE_OPTIONS_MENU));
        ASSERT_TRUE(menu);
        QAction* command = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_TABLE_FIND_REPLACE) command = a;
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        dialog = window->findChild<CDlgFindReplace*>();
        ASSERT_TRUE(dialog && dialog->isVisible());
        kv::framework::UiSeam::setMessageResponder([this](const kv::framework::MessageRequest& r) {
            messages << r.text;
            return int(kv::framework::IDOK);
        });
    }
    // Finds the text from the cell as the user does; the cell made current after.
    std::pair<int, int> findNext(int row, int column, const QString& text, bool down, const QString& field = {})
    {
        window->grid()->SetCurrentCell(row, column);
        dialog->findCombo()->setEditText(text);
        dialog->fieldCombo()->setCurrentIndex(field.isEmpty() ? 0 : dialog->fieldCombo()->findText(field));
        (down ? dialog->downButton() : dialog->upButton())->setChecked(true);
        dialog->findNextButton()->click();
        int r = -1, c = -1;
        window->grid()->GetCurrentCell(r, c);
        return {r, c};
    }
    QString cell(int row, int column) { return window->grid()->GetCellText(row, column); }

    CDlgTable* window = nullptr;
    CDlgFindReplace* dialog = nullptr;
    QStringList messages;
};

}  // namespace

TEST_F(FindNextTest, ScansFromTheCurrentCellEachWayWithoutWrapping)
{
    CKvgrid* grid = window->grid();
    const int last = grid->GetColumnCount() - 1;
    // Nothing can be replaced outside an edit session.
    EXPECT_FALSE(dialog->replaceButton()->isEnabled());
    EXPECT_FALSE(dialog->replaceAllButton()->isEnabled());
    dialog->matchCaseBox()->setChecked(true);
    dialog->wholeWordBox()->setChecked(true);

    // Down from the last column goes on in column 1 of the next row.
    const QString second = cell(2, 1);
    EXPECT_EQ(findNext(1, last, second, true), std::make_pair(2, 1));
    // Up from column 1 goes on in the last column of the row above.
    window->grab();
    const QString aboveLast = cell(2, last);
    ASSERT_FALSE(aboveLast.isEmpty());
    EXPECT_EQ(findNext(3, 1, aboveLast, false), std::make_pair(2, last));
    EXPECT_TRUE(messages.isEmpty());

    // Far from the page in view, in a column of the field chosen.
    const int name = columnOf(window, QStringLiteral("name_long"));
    dialog->wholeWordBox()->setChecked(false);
    dialog->matchCaseBox()->setChecked(false);
    const auto found = findNext(0, 0, QStringLiteral("zimbab"), true, QStringLiteral("name_long"));
    EXPECT_EQ(found.second, name);
    EXPECT_GT(found.first, 20);
    window->grab();
    EXPECT_EQ(cell(found.first, name), QStringLiteral("Zimbabwe"));

    // Past the last row: no wrap, the search says it has completed and the cell stays.
    EXPECT_EQ(findNext(found.first, name, QStringLiteral("zimbab"), true), found);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LoadLocalizedString(IDS_SEARCH_HAS_COMPLETED));
    // The field restriction holds when the text stands only in another column.
    EXPECT_EQ(findNext(0, 0, QStringLiteral("Oceania"), true, QStringLiteral("name_long")), std::make_pair(-1, -1));
    EXPECT_EQ(messages.size(), 2);
    // Histories: the text once, newest first.
    EXPECT_EQ(dialog->findCombo()->itemText(0), QStringLiteral("Oceania"));
    EXPECT_EQ(dialog->findCombo()->findText(QStringLiteral("zimbab")), 1);
}

namespace {
class DBTableReplaceTest : public StandaloneTableTest {
protected:
    DBTableReplaceTest() : StandaloneTableTest(QStringLiteral("find-replace")) {}
};
}  // namespace

TEST_F(DBTableReplaceTest, ReplaceAllChangesTheCellsOfOneColumnInTheSession)
{
    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    ASSERT_TRUE(choose(IDR_TABLE_OPTIONS_MENU, ID_TABLE_FIND_REPLACE));
    auto* dialog = window->findChild<CDlgFindReplace*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->replaceAllButton()->isEnabled());
    CKvgrid* grid = window->grid();
    // Tall enough that every row is drawn.
    window->resize(900, 2400);
    window->grab();
    int neig = -1;
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("NEIG")) neig = c;
    ASSERT_GT(neig, 0);
    // Other columns hold the text too; they stay.
    auto fivesElsewhere = [&] {
        int n = 0;
        for (int r = 1; r < grid->GetRowCount(); ++r)
            for (int c = 1; c < grid->GetColumnCount(); ++c) n += c != neig && grid->GetCellText(r, c) == QStringLiteral("5");
        return n;
    };
    window->grab();
    const int before = fivesElsewhere();
    ASSERT_GT(before, 0);
    dialog->fieldCombo()->setCurrentIndex(dialog->fieldCombo()->findText(QStringLiteral("NEIG")));
    dialog->findCombo()->setEditText(QStringLiteral("5"));
    dialog->replaceCombo()->setEditText(QStringLiteral("105"));
    dialog->wholeWordBox()->setChecked(true);
    dialog->replaceAllButton()->click();
    window->grab();
    std::vector<int> shown;
    for (int r = 1; r < grid->GetRowCount(); ++r) {
        EXPECT_NE(grid->GetCellText(r, neig), QStringLiteral("5"));
        if (grid->GetCellText(r, neig) == QStringLiteral("105")) shown.push_back(r);
    }
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(fivesElsewhere(), before);
}

TEST_F(DBTableReplaceTest, ReplaceFollowsTheEditSessionWhenTheDialogIsShownAgain)
{
    ASSERT_FALSE(window->editing());
    ASSERT_TRUE(choose(IDR_TABLE_OPTIONS_MENU, ID_TABLE_FIND_REPLACE));
    auto* dialog = window->findChild<CDlgFindReplace*>();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->replaceAllButton()->isEnabled());
    dialog->reject();
    ASSERT_FALSE(dialog->isVisible());

    pane->RunCommand(ID_TABLES_START_EDITING);
    ASSERT_TRUE(window->editing());
    ASSERT_TRUE(choose(IDR_TABLE_OPTIONS_MENU, ID_TABLE_FIND_REPLACE));
    EXPECT_EQ(window->findChild<CDlgFindReplace*>(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->replaceButton()->isEnabled());
    EXPECT_TRUE(dialog->replaceAllButton()->isEnabled());
    EXPECT_TRUE(dialog->replaceCombo()->isEnabled());
}
