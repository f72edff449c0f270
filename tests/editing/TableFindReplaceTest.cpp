// Replace All in a layer's attribute table inside an edit session: in one
// field or in every field shown, only in the selected features when only
// those are shown, each run one undo step that takes the whole run back.
#include "tests/editing/TableInSessionFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "engine/data/SpatialFilter.h"
#include "tables/CDlgFindReplace.h"

using namespace kv::ids;

namespace {

// Drives the dialog through its own widgets and reads results from the layer's feature class
// rather than the grid, so the tests compare what was stored.
class TableFindReplaceTest : public TableInSessionTest {
protected:
    // Triggers the options menu entry only when it is enabled, then looks for the dialog among the
    // window's descendants. A null menu gives an empty list, and the result is null when no dialog
    // came up, so callers assert on it.
    CDlgFindReplace* openDialog(CDlgTable* window)
    {
        std::unique_ptr<QMenu> menu(window->BuildPopupMenu(IDR_TABLE_OPTIONS_MENU));
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->data().toInt() == ID_TABLE_FIND_REPLACE && a->isEnabled()) a->trigger();
        return window->findChild<CDlgFindReplace*>();
    }
    // Sets each option on every call, so nothing carries over from an earlier run. Whole word
    // stays off, which lets "land" match inside a longer name such as "Finland".
    static void replaceAll(CDlgFindReplace* dialog, const QString& field, const QString& find, const QString& with,
                           bool matchCase)
    {
        // An empty field name picks entry 0, the choice for every field. A name the list lacks
        // gives -1, which leaves the combo without a selection.
        dialog->fieldCombo()->setCurrentIndex(field.isEmpty() ? 0 : dialog->fieldCombo()->findText(field));
        dialog->findCombo()->setEditText(find);
        dialog->replaceCombo()->setEditText(with);
        dialog->matchCaseBox()->setChecked(matchCase);
        dialog->wholeWordBox()->setChecked(false);
        dialog->replaceAllButton()->click();
    }
    // Every feature's value of the field, by identifier.
    static std::map<int32_t, std::string> values(const Layer& l, const char* field)
    {
        std::map<int32_t, std::string> out;
        // The null filter reads the whole layer, whatever is selected, so changes outside the
        // selection show up too.
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) out[f->oid()] = kv::engine::toText(f->value(f->fields()->find(field)));
        return out;
    }
    // Counts features whose value contains the text, not occurrences: a value holding it twice
    // adds one.
    static int count(const std::map<int32_t, std::string>& v, const std::string& part)
    {
        int n = 0;
        for (const auto& [id, text] : v) n += text.find(part) != std::string::npos;
        return n;
    }
};

}  // namespace

TEST_F(TableFindReplaceTest, OneColumnOrAllColumnsEachOneUndoStep)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window && window->IsEditable());
    CDlgFindReplace* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->replaceAllButton()->isEnabled());
    CEditUndoRedo* record = frame()->UndoRedo.get();
    ASSERT_TRUE(record);
    // Taken before the first run; the undo checks at the end compare whole maps with these.
    const auto names = values(countries, "name_long");
    const auto continents = values(countries, "continent");
    const auto subregions = values(countries, "subregion");
    // Without enough matches the later comparisons of counts could pass as zero against zero.
    ASSERT_GT(count(names, "land"), 5);
    ASSERT_GT(count(subregions, "Europe"), 10);

    // One column: "land" in the names only, every occurrence with match case.
    replaceAll(dialog, QStringLiteral("name_long"), QStringLiteral("land"), QStringLiteral("LAND"), true);
    // More than five features changed, yet the run adds a single step.
    EXPECT_EQ(record->stepCount(), 1);
    const auto renamed = values(countries, "name_long");
    EXPECT_EQ(count(renamed, "land"), 0);
    EXPECT_EQ(count(renamed, "LAND"), count(names, "land"));
    EXPECT_EQ(values(countries, "subregion"), subregions);

    // Every column: "europe" regardless of case, the first occurrence of each cell.
    replaceAll(dialog, {}, QStringLiteral("europe"), QStringLiteral("EU"), false);
    EXPECT_EQ(record->stepCount(), 2);
    EXPECT_EQ(count(values(countries, "continent"), "Europe"), 0);
    EXPECT_EQ(count(values(countries, "subregion"), "Europe"), 0);
    // Counting cells works because the rest of the text stays: "Western Europe" would become
    // "Western EU".
    EXPECT_EQ(count(values(countries, "subregion"), "EU"), count(subregions, "Europe"));
    EXPECT_EQ(count(values(countries, "continent"), "EU"), count(continents, "Europe"));
    // The grid shows what was stored.
    window->grab();
    CKvgrid* grid = window->grid();
    int continent = -1;
    // Row 0 holds the headings. The column stays -1 when none matches, and the assertion below
    // stops the test before it is used.
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("continent")) continent = c;
    ASSERT_GT(continent, 0);
    int first, last;
    grid->VisibleRows(first, last);
    for (int r = first; r <= last; ++r) {
        // The row's data is the feature identifier, which leads from a grid row to the value held
        // before the run.
        const int32_t id = grid->GetRowData(r);
        const std::string was = continents.at(id);
        EXPECT_EQ(grid->GetCellText(r, continent).toStdString(), was == "Europe" ? "EU" : was);
    }

    // The same text for both changes nothing and opens no step.
    replaceAll(dialog, {}, QStringLiteral("EU"), QStringLiteral("EU"), true);
    EXPECT_EQ(record->stepCount(), 2);

    // One undo takes a whole run back.
    record->Undo();
    EXPECT_EQ(values(countries, "continent"), continents);
    EXPECT_EQ(values(countries, "subregion"), subregions);
    EXPECT_EQ(values(countries, "name_long"), renamed);
    record->Undo();
    EXPECT_EQ(values(countries, "name_long"), names);
}

TEST_F(TableFindReplaceTest, OnlyTheSelectedFeaturesWhileOnlyTheyAreShown)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    const auto before = values(countries, "continent");
    std::vector<int32_t> europe;
    // Stops at three, so that further European features stay unselected and would reveal a run
    // that went too far.
    for (const auto& [id, text] : before)
        if (text == "Europe" && europe.size() < 3) europe.push_back(id);
    ASSERT_EQ(europe.size(), 3u);
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : europe) filter->addId(id);
    countries.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    // Mode 1 limits the rows to the selected features; it is set before the dialog opens.
    window->SetShowMode(1);
    CDlgFindReplace* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    replaceAll(dialog, QStringLiteral("continent"), QStringLiteral("Europe"), QStringLiteral("Old World"), true);
    const auto after = values(countries, "continent");
    // The two checks work together: each changed feature must be one of the three, and three
    // changes mean none was missed.
    int changed = 0;
    for (const auto& [id, text] : after)
        if (text != before.at(id)) {
            ++changed;
            EXPECT_NE(std::find(europe.begin(), europe.end(), id), europe.end());
        }
    EXPECT_EQ(changed, 3);
}

TEST_F(TableFindReplaceTest, ReplaceChangesTheCurrentCellAndMovesToTheNextMatch)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CDlgFindReplace* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    const auto before = values(countries, "continent");
    // Set by hand because the shared helper ends by clicking Replace All.
    dialog->fieldCombo()->setCurrentIndex(dialog->fieldCombo()->findText(QStringLiteral("continent")));
    dialog->findCombo()->setEditText(QStringLiteral("europe"));
    dialog->replaceCombo()->setEditText(QStringLiteral("EUR"));
    dialog->matchCaseBox()->setChecked(false);
    dialog->wholeWordBox()->setChecked(false);
    // The direction matters below, where the next match must lie in a greater row.
    dialog->downButton()->setChecked(true);
    // Without a current cell Replace does nothing.
    window->grid()->SetCurrentCell(-1, -1);
    dialog->replaceButton()->click();
    EXPECT_EQ(values(countries, "continent"), before);
    // Find Next stops at the first European row; Replace changes it and goes on to the next.
    dialog->findNextButton()->click();
    int row = -1, column = -1;
    window->grid()->GetCurrentCell(row, column);
    ASSERT_GT(row, 0);
    // Read before Replace, which moves the current cell away from this row.
    const int32_t first = window->grid()->GetRowData(row);
    EXPECT_EQ(before.at(first), "Europe");
    dialog->replaceButton()->click();
    int next = -1;
    window->grid()->GetCurrentCell(next, column);
    EXPECT_GT(next, row);
    const auto after = values(countries, "continent");
    EXPECT_EQ(after.at(first), "EUR");
    int changed = 0;
    for (const auto& [id, text] : after) changed += text != before.at(id);
    // A count of one shows that the next match became current without being changed.
    EXPECT_EQ(changed, 1);
    // Neither the Replace without a current cell nor Find Next added a step.
    EXPECT_EQ(frame()->UndoRedo->stepCount(), 1);
}
