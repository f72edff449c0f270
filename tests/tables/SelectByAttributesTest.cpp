// Select By Attributes in the shown program: opened from the Selection menu
// and from a table window, its field and value lists, the clause it builds,
// the four selection modes, clauses it refuses, and expression files.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/controls/CLayerComboBox.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelByAtt.h"
#include "tables/ExpressionFile.h"
#include "tables/SelectionToolWindows.h"
#include "tests/tables/SelectionToolsFixture.h"

using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

class SelectByAttributesTest : public SelectionToolsTest {
protected:
    CDlgSelByAtt* open()
    {
        EXPECT_TRUE(commandEnabled(ID_SELECTION_BY_ATTRIBUTES));
        EXPECT_TRUE(run(ID_SELECTION_BY_ATTRIBUTES));
        auto* dlg = kv::tables::FindSelectByAttributes(program.view);
        if (dlg) EXPECT_TRUE(dlg->isVisible());
        return dlg;
    }
    void chooseLayer(CDlgSelByAtt* dlg, IMapLayer* layer) { chooseLayerIn(dlg, 1093, layer); }
    void chooseField(CDlgSelByAtt* dlg, const QString& text)
    {
        auto* fields = control<QListWidget>(dlg, 1011);
        const auto found = fields->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        fields->setCurrentItem(found.front());
    }
    void setClause(CDlgSelByAtt* dlg, const QString& clause)
    {
        control<QPlainTextEdit>(dlg, 1013)->setPlainText(clause);
    }
    void query(CDlgSelByAtt* dlg, int mode)
    {
        control<QComboBox>(dlg, 1094)->setCurrentIndex(mode);
        auto* button = control<QPushButton>(dlg, 8910);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    QString result(CDlgSelByAtt* dlg) { return control<QLabel>(dlg, 1172)->text(); }
    QString clause(CDlgSelByAtt* dlg) { return control<QPlainTextEdit>(dlg, 1013)->toPlainText(); }
};

}  // namespace

TEST_F(SelectByAttributesTest, OpensOnceFromTheMenuAndOnTheTableWindowsLayer)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    // The first layer of the map is chosen, its statement head shown.
    auto* combo = control<CLayerComboBox>(dlg, 1093);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_TRUE(kv::com::sameObject(combo->GetComboLayer().get(), people.get()));
    EXPECT_EQ(control<QLabel>(dlg, 1136)->text(), "SELECT * FROM people WHERE");
    // The key field first (item data -2), then the fields in order.
    auto* fields = control<QListWidget>(dlg, 1011);
    EXPECT_EQ(texts(fields), (std::vector<QString>{"[fid]", "[NAME]", "[AGE]", "[POINTS]"}));
    EXPECT_EQ(fields->item(0)->data(Qt::UserRole).toInt(), -2);
    EXPECT_FALSE(control<QPushButton>(dlg, 8910)->isEnabled());

    // The countries' table window opens the same window on its own layer.
    ASSERT_TRUE(choose(135, ID_SELECTION_BY_ATTRIBUTES));
    EXPECT_EQ(kv::tables::FindSelectByAttributes(program.view), dlg);
    EXPECT_TRUE(kv::com::sameObject(combo->GetComboLayer().get(), countries.get()));
    EXPECT_EQ(control<QLabel>(dlg, 1136)->text(), "SELECT * FROM world WHERE");
    EXPECT_TRUE(fields->findItems("[continent]", Qt::MatchExactly).size() == 1);

    // Close hides it; the menu shows the same window again, its layer kept.
    control<QPushButton>(dlg, 2)->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(open(), dlg);
    EXPECT_TRUE(kv::com::sameObject(combo->GetComboLayer().get(), countries.get()));
}

TEST_F(SelectByAttributesTest, ListsDistinctValuesQuotedAndSortedWithListAllPastTheLimit)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    auto* values = control<QListWidget>(dlg, 1012);
    auto* listAll = control<QPushButton>(dlg, 8906);

    chooseField(dlg, "[AGE]");
    // Numbers bare and in order; NULL of a number field as an empty entry.
    EXPECT_EQ(texts(values), (std::vector<QString>{"", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_FALSE(listAll->isEnabled());

    chooseField(dlg, "[NAME]");
    ASSERT_EQ(values->count(), CDlgSelByAtt::kDefaultListLimit);
    EXPECT_TRUE(listAll->isEnabled());
    // Inner quotes doubled: each value is one literal of the clause.
    EXPECT_EQ(values->findItems("'O''Neil'", Qt::MatchExactly).size(), 1);
    EXPECT_EQ(values->findItems("'x'' OR ''1''=''1'", Qt::MatchExactly).size(), 1);
    listAll->click();
    EXPECT_EQ(values->count(), kPeople);
    EXPECT_FALSE(listAll->isEnabled());

    // Go to: apostrophes dropped, case ignored.
    control<QLineEdit>(dlg, 1512)->setText("o'ne");
    ASSERT_TRUE(values->currentItem());
    EXPECT_EQ(values->currentItem()->text(), "'O''Neil'");
}

TEST_F(SelectByAttributesTest, BuildsTheClauseFromListsAndButtonsAndSelectsExactlyTheQuotedValue)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    auto* fields = control<QListWidget>(dlg, 1011);
    auto* values = control<QListWidget>(dlg, 1012);
    chooseField(dlg, "[NAME]");
    Q_EMIT fields->itemDoubleClicked(fields->currentItem());
    control<QPushButton>(dlg, 1075)->click();  // =
    const auto hostile = values->findItems("'x'' OR ''1''=''1'", Qt::MatchExactly);
    ASSERT_EQ(hostile.size(), 1);
    values->setCurrentItem(hostile.front());
    Q_EMIT values->itemDoubleClicked(hostile.front());
    EXPECT_EQ(clause(dlg), "[NAME] = 'x'' OR ''1''=''1'");

    query(dlg, 0);
    // One person, not every row: the value stayed a literal.
    EXPECT_EQ(selectedIdsOf(people.get()), std::vector<int32_t>{2});
    EXPECT_EQ(result(dlg), "1 record(s) found");
}

TEST_F(SelectByAttributesTest, InsertsOperatorsWithBlanksWhereNeeded)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    auto* edit = control<QPlainTextEdit>(dlg, 1013);
    struct Case {
        const char* before;
        int start, end;
        int button;
        const char* after;
        bool selectedAfter;
    } cases[] = {
        {"[NAME]", 6, 6, 1075, "[NAME] =", false},
        {"[NAME]5", 6, 6, 1075, "[NAME] =5", false},
        {"[NAME]50", 6, 6, 1075, "[NAME] = 50", false},
        {"[A]", 3, 3, 1083, "[A]%", false},
        {"A = 1", 0, 5, 1085, "(A = 1)", true},
        {"", 0, 0, 1080, "AND", false},
    };
    for (const Case& c : cases) {
        edit->setPlainText(QString::fromLatin1(c.before));
        QTextCursor caret = edit->textCursor();
        caret.setPosition(c.start);
        caret.setPosition(c.end, QTextCursor::KeepAnchor);
        edit->setTextCursor(caret);
        control<QPushButton>(dlg, c.button)->click();
        EXPECT_EQ(edit->toPlainText(), QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(edit->textCursor().hasSelection(), c.selectedAfter) << c.before;
        if (c.selectedAfter) EXPECT_EQ(edit->textCursor().selectedText(), QString::fromLatin1(c.after));
    }
    // Clear empties the clause and disables what needs one.
    control<QPushButton>(dlg, 8907)->click();
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    for (int id : {8907, 8909, 8910}) EXPECT_FALSE(control<QPushButton>(dlg, id)->isEnabled()) << id;
}

TEST_F(SelectByAttributesTest, CombinesWithTheSelectionInTheFourModes)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    setClause(dlg, "[AGE] = 3");
    query(dlg, 0);
    EXPECT_EQ(selectedCount(people.get()), 31);
    // Append: the label counts the whole selection, not what the clause found.
    setClause(dlg, "[AGE] = 4 OR [AGE] = 3");
    query(dlg, 1);
    EXPECT_EQ(selectedCount(people.get()), 62);
    EXPECT_EQ(result(dlg), "62 record(s) found");
    // Remove from: those found leave the selection.
    setClause(dlg, "[POINTS] < 100");
    query(dlg, 2);
    EXPECT_EQ(selectedCount(people.get()), 42);
    // Select from: only those found that were selected stay.
    setClause(dlg, "[AGE] = 4");
    query(dlg, 3);
    EXPECT_EQ(selectedCount(people.get()), 21);
    // The countries' selection was never touched.
    EXPECT_EQ(selectedCount(countries.get()), 0);
}

TEST_F(SelectByAttributesTest, RefusesBadClausesWithAMessageAndKeepsTheSelection)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    setClause(dlg, "[AGE] = 2");
    query(dlg, 0);
    const std::vector<int32_t> before = selectedIdsOf(people.get());
    ASSERT_EQ(before.size(), 31u);
    std::vector<QString> asked, details;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        asked.push_back(r.text);
        details.push_back(r.details);
        return kv::framework::IDOK;
    });
    const char* bad[] = {
        "[AGE] =",                        // no value
        "[NAME] = 'O'Neil'",              // the inner quote not doubled
        "[SALARY] > 10",                  // no such field
        "[AGE] = 1; DELETE FROM people",  // a second statement
        "[AGE] = 1 OR 1=1) --",           // unbalanced
        "[NAME] = 'a",                    // unclosed
        "sqlite_version() = '3'",         // a function of the data's SQL
    };
    for (int mode = 0; mode < 4; ++mode) {
        for (const char* clause : bad) {
            asked.clear();
            details.clear();
            setClause(dlg, QString::fromLatin1(clause));
            query(dlg, mode);
            ASSERT_EQ(asked.size(), 1u) << clause;
            // Words in the message; the result code and interface behind Details.
            EXPECT_FALSE(asked.back().contains(QLatin1String("0x"))) << asked.back().toStdString();
            EXPECT_FALSE(asked.back().contains(QLatin1Char('{'))) << asked.back().toStdString();
            EXPECT_TRUE(details.back().contains(QLatin1String("0x8"))) << clause;
            EXPECT_EQ(selectedIdsOf(people.get()), before) << clause << " mode " << mode;
        }
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().contains("selection is unchanged"));
}

TEST_F(SelectByAttributesTest, SavesAndLoadsTheClauseThroughExpressionFiles)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    const QString path = folder + "/query";
    kv::framework::FileDialogRequest asked;
    UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& r) {
        asked = r;
        return kv::framework::FileDialogResult{true, {path}, 1};
    });
    setClause(dlg, "[NAME] LIKE 'P1%'");
    control<QPushButton>(dlg, 8909)->click();
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.fileName, "SQL.exp");
    EXPECT_EQ(kv::tables::ReadExpressionFile(path + ".exp").text, "[NAME] LIKE 'P1%'");

    control<QPushButton>(dlg, 8907)->click();
    control<QPushButton>(dlg, 8908)->click();
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(clause(dlg), "[NAME] LIKE 'P1%'");
    EXPECT_TRUE(control<QPushButton>(dlg, 8910)->isEnabled());
    query(dlg, 0);
    EXPECT_EQ(selectedCount(people.get()), 110);  // P10-P19, P100-P199
}

TEST_F(SelectByAttributesTest, FollowsSelectableFlagsAndLayerChanges)
{
    CDlgSelByAtt* dlg = open();
    ASSERT_TRUE(dlg);
    auto* combo = control<CLayerComboBox>(dlg, 1093);
    control<QCheckBox>(dlg, 8903)->click();
    EXPECT_EQ(combo->count(), 2);
    // A flag changed elsewhere: the next tick of the timer lists the layers again.
    people.query<IFeatureSelection>()->setSelectable(false);
    dlg->OnTimer(IDT_SELECT_BY_ATTRIBUTES);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_TRUE(kv::com::sameObject(combo->GetComboLayer().get(), countries.get()));
    control<QCheckBox>(dlg, 8903)->click();
    EXPECT_EQ(combo->count(), 2);

    // A layer removed from the map leaves the list when the view says so.
    chooseLayer(dlg, countries.get());
    layers->remove(people.get());
    kv::framework::sendMessage(dlg, kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_TRUE(kv::com::sameObject(combo->GetComboLayer().get(), countries.get()));
}
