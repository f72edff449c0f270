// A layer's attribute table open while a join is made or removed from the map
// contents: the window shows the layer's fields as they are after each step,
// and a window closed meanwhile shows them when it is opened again.
#include <QComboBox>
#include <QDialog>
#include <QFile>

#include "engine/data/IFeature.h"
#include "engine/sources/IJoins.h"
#include "engine/data/ITableSource.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "tables/CDlgDBTable.h"
#include "tests/tables/TableWindowFixture.h"

using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Runs the join commands as a user would and compares the table window before and after. The
// fixture writes a small CSV file, adds it to the table contents and leaves a responder that
// answers the join dialog, so a test only has to run the command. For the layer, run() marks its
// node and starts the command, and cell() reads a value by feature and heading. The stand-alone
// table test goes through the table contents instead, with its own helpers, but relies on the same
// file and dialog answers.
class JoinedTableWindowTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        const QString csv = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/drinks.csv");
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("iso_a2,drink\nFR,wine\nDE,beer\n");
        // Closed before the file is added, so that the buffered text is on disk when it is read.
        f.close();
        kv::panes::TableContentsPane()->AddTableFiles({csv});
        // The join dialog, answered with the key field of both sides.
        UiSeam::setDialogResponder([](QDialog& d) {
            auto* table = d.findChild<QComboBox*>(QStringLiteral("joinTable"));
            auto* own = d.findChild<QComboBox*>(QStringLiteral("joinField"));
            auto* other = d.findChild<QComboBox*>(QStringLiteral("tableField"));
            // A dialog without these three boxes is not the join dialog and is cancelled.
            if (!table || !own || !other) return int(kv::framework::IDCANCEL);
            // The table is chosen before its field, so the field is looked up in the list as it
            // stands after that choice.
            table->setCurrentIndex(table->findText(QStringLiteral("drinks")));
            own->setCurrentIndex(own->findText(QStringLiteral("iso_a2")));
            other->setCurrentIndex(other->findText(QStringLiteral("iso_a2")));
            return int(kv::framework::IDOK);
        });
    }
    void run(int id)
    {
        // Earlier marks are cleared so that the command applies to the countries layer alone.
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(countries.get()));
        // A failed assertion leaves only this helper, not the calling test, which therefore checks
        // the outcome itself.
        ASSERT_TRUE(pane->CommandEnabled(id));
        pane->RunCommand(id);
    }
    // The text of a feature's row under a heading, as the window draws it.
    static QString cell(CDlgTable* window, int32_t feature, const QString& heading)
    {
        const int column = columnOf(window, heading);
        const int row = window->RowOfKey(feature);
        // Row 0 holds the headings, so a feature's row is at least 1. The marker text keeps a
        // missing cell apart from an empty one.
        if (column < 0 || row < 1) return QStringLiteral("<no cell>");
        // The row is brought into view and drawn first, because the texts are read for the rows in
        // view.
        window->grid()->ScrollToCell(row, column);
        draw(window);
        return window->grid()->GetCellText(row, column);
    }

    kv::framework::ScopedResponders responders;
};

}  // namespace

TEST_F(JoinedTableWindowTest, TheOpenTableFollowsAJoinMadeAndRemoved)
{
    // The feature is found by its code and kept by its id, since its row in the grid is looked up
    // anew for each reading.
    int32_t france = -1;
    auto cursor = countries.query<IFeatureLayer>()->featureClass()->search(nullptr);
    while (auto f = cursor->next())
        if (kv::engine::toText(f->valueByName("iso_a2")) == "FR") france = f->oid();
    ASSERT_GE(france, 0);

    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    // The count before the join is the baseline for both later comparisons.
    const int own = window->grid()->GetColumnCount();
    ASSERT_EQ(cell(window, france, QStringLiteral("name_long")), QStringLiteral("France"));
    EXPECT_EQ(columnOf(window, QStringLiteral("drink")), -1);

    run(ID_LAYER_CREATE_JOIN);
    ASSERT_EQ(kv::com::query<ILayerJoins>(countries.get())->joinCount(), 1);
    draw(window);
    // Two more columns, as many as drinks.csv has fields: its key column comes along with drink.
    EXPECT_EQ(window->grid()->GetColumnCount(), own + 2);
    EXPECT_EQ(cell(window, france, QStringLiteral("drink")), QStringLiteral("wine"));
    // The layer's own values must still stand under their headings after the columns changed.
    EXPECT_EQ(cell(window, france, QStringLiteral("name_long")), QStringLiteral("France"));

    // Removed again: the joined columns go, and the window draws what is left.
    run(ID_LAYER_REMOVE_JOIN_FIRST);
    draw(window);
    EXPECT_EQ(window->grid()->GetColumnCount(), own);
    EXPECT_EQ(columnOf(window, QStringLiteral("drink")), -1);
    EXPECT_EQ(cell(window, france, QStringLiteral("name_long")), QStringLiteral("France"));
}

TEST_F(JoinedTableWindowTest, AWindowClosedDuringAJoinShowsTheJoinedFieldsWhenOpenedAgain)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    const int own = window->grid()->GetColumnCount();
    window->close();
    // Closing keeps the window object, which is why the pointer can still be used and compared
    // below.
    ASSERT_TRUE(window->closed());

    run(ID_LAYER_CREATE_JOIN);
    // The same window comes back, so it has to take up the fields that changed while it was
    // closed.
    ASSERT_EQ(openTable(countries.get()), window);
    EXPECT_EQ(window->grid()->GetColumnCount(), own + 2);
    EXPECT_GT(columnOf(window, QStringLiteral("drink")), 0);

    window->close();
    // The same again in the other direction: the join goes while the window is closed.
    run(ID_LAYER_REMOVE_ALL_JOINS);
    ASSERT_EQ(openTable(countries.get()), window);
    EXPECT_EQ(window->grid()->GetColumnCount(), own);
    EXPECT_EQ(columnOf(window, QStringLiteral("drink")), -1);
}

TEST_F(JoinedTableWindowTest, AStandAloneTableJoinedInTheTableContentsShowsTheJoinedFields)
{
    const QString places = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/places.csv");
    QFile f(places);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("iso_a2,place\nIT,Rome\nFR,Paris\n");
    f.close();
    CWorkSpaceTableBar* tables = kv::panes::TableContentsPane();
    tables->AddTableFiles({places});
    // Marks the table's row of the table contents.
    const auto mark = [&] {
        // The tables stand two levels below the root. The tree is walked at each call, so the
        // lambda also works after the document is reopened.
        QTreeWidgetItem* root = tables->tree()->root();
        kv::panes::ClearMarks(tables->tree());
        for (int i = 0; i < root->childCount(); ++i)
            for (int j = 0; j < root->child(i)->childCount(); ++j)
                if (root->child(i)->child(j)->text(0) == QStringLiteral("places.csv")) kv::panes::MarkItem(root->child(i)->child(j));
        // Null when no table was marked, so callers assert on the result.
        return kv::com::query<ITableSource>(tables->tree()->GetFirstSelectedSource().get());
    };
    ASSERT_TRUE(mark());
    tables->RunCommand(ID_TABLES_OPEN_TABLE);
    CDlgDBTable* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible()) window = t;
    ASSERT_TRUE(window);
    // The text under a heading in a row, as the window draws it.
    const auto cell = [&](int row, const QString& heading) {
        // Sized and drawn before reading, so that the first rows have their texts.
        window->resize(700, 400);
        window->grab();
        CKvgrid* grid = window->grid();
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            if (grid->GetCellText(0, c) == heading) return grid->GetCellText(row, c);
        return QStringLiteral("<no column>");
    };
    // Row 2 is the second record, FR, because row 0 is the heading.
    ASSERT_EQ(cell(2, QStringLiteral("place")), QStringLiteral("Paris"));
    EXPECT_EQ(cell(2, QStringLiteral("drink")), QStringLiteral("<no column>"));
    EXPECT_FALSE(tables->CommandEnabled(ID_LAYER_REMOVE_ALL_JOINS));

    // Cleared first, so that the modified flag seen after the command comes from the join.
    program.doc->SetModifiedFlag(false);
    ASSERT_TRUE(tables->CommandEnabled(ID_LAYER_CREATE_JOIN));
    tables->RunCommand(ID_LAYER_CREATE_JOIN);
    EXPECT_TRUE(program.doc->IsModified());
    // FR in places.csv meets FR in drinks.csv, which gives wine.
    EXPECT_EQ(cell(2, QStringLiteral("drink")), QStringLiteral("wine"));
    // A row without a matching record shows no joined value.
    EXPECT_EQ(cell(1, QStringLiteral("drink")), QStringLiteral("<NULL>"));
    // IT has no record in drinks.csv, yet its row stays with its own values.
    EXPECT_EQ(cell(1, QStringLiteral("place")), QStringLiteral("Rome"));

    // The join is kept with the table in the document.
    ASSERT_TRUE(saveAndReopen(QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/tablejoin.kvd")));
    // Reopening loads the document anew, so the source is fetched again from the tree.
    auto reopened = mark();
    ASSERT_TRUE(reopened);
    auto joined = kv::com::query<ITable>(reopened->dataset().get());
    ASSERT_TRUE(joined);
    EXPECT_GE(joined->tableFields()->find("drink"), 0);
    // Rows of the dataset count from 0 here: FR is row 1, though it is row 2 in the window.
    EXPECT_EQ(kv::engine::toText(joined->row(1)->value(joined->tableFields()->find("drink"))), "wine");

    // Removing the join ("Join" of the Remove list) takes its fields away.
    ASSERT_TRUE(tables->CommandEnabled(ID_LAYER_REMOVE_JOIN_FIRST));
    tables->RunCommand(ID_LAYER_REMOVE_JOIN_FIRST);
    // The dataset is asked for again, so that the check sees what the source gives after the
    // removal.
    joined = kv::com::query<ITable>(reopened->dataset().get());
    ASSERT_TRUE(joined);
    EXPECT_LT(joined->tableFields()->find("drink"), 0);
    // With its only join gone, the table has nothing left to remove and the command is disabled.
    EXPECT_FALSE(tables->CommandEnabled(ID_LAYER_REMOVE_ALL_JOINS));
}
