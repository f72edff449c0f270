// Editing a cell of a layer's attribute table in an edit session: the value
// goes into the feature as one undo step and the cell shows it as stored; a
// value the field refuses changes nothing and says so.
#include "tests/editing/TableInSessionFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include "common/strings/LocalizedStrings.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "tables/CDlgTable.h"

using namespace kv::ids;
using kv::engine::FieldValue;

namespace {

class TableCellEditTest : public TableInSessionTest {};

}  // namespace

TEST_F(TableCellEditTest, ACellEditIsOneUndoStepAndShowsTheStoredValue)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->IsEditable());
    CKvgrid* grid = window->grid();
    ASSERT_TRUE(grid->IsEditable());
    int pop = -1;
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("pop")) pop = c;
    ASSERT_GT(pop, 0);
    const int32_t key = grid->GetRowData(2);
    const FieldValue before = valueOf(countries, key, "pop");
    CEditUndoRedo* record = frame()->UndoRedo.get();
    ASSERT_TRUE(record);

    // An edit ends: written as typed the user's way, shown as the page shows values.
    grid->SetCellText(2, pop, QStringLiteral("1234.5"));
    EXPECT_EQ(valueOf(countries, key, "pop"), FieldValue(1234.5));
    EXPECT_EQ(record->stepCount(), 1);
    const QString shown = window->FormatCell(grid->GetDataColumn(pop), FieldValue(1234.5));
    EXPECT_EQ(window->CachedText(2, grid->GetDataColumn(pop)), shown);
    EXPECT_EQ(grid->GetCellText(2, pop), shown);
    EXPECT_TRUE(messages.empty());

    // A text the number field refuses: told, and nothing changes.
    grid->SetCellText(2, pop, QStringLiteral("lots"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(QString::fromStdString(messages[0]), LoadLocalizedString(IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY));
    EXPECT_EQ(valueOf(countries, key, "pop"), FieldValue(1234.5));
    EXPECT_EQ(grid->GetCellText(2, pop), shown);
    EXPECT_EQ(record->stepCount(), 1);

    // Undo takes the edit back; reloaded as undo reloads them, the window shows the old value.
    record->Undo();
    EXPECT_EQ(valueOf(countries, key, "pop"), before);
    kv::panes::MapContentsPane()->RefreshTableWindows(1);
    window->grab();
    ASSERT_EQ(grid->GetRowData(2), key);
    EXPECT_EQ(grid->GetCellText(2, pop), window->FormatCell(grid->GetDataColumn(pop), before));

    // Out of the session the cells cannot be written.
    answers["countries"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    EXPECT_FALSE(window->IsEditable());
    EXPECT_FALSE(grid->IsEditable());
    EXPECT_EQ(valueOf(countries, key, "pop"), before);
}

TEST_F(TableCellEditTest, TheInPlaceEditorStartsWithTheRealAsTheCellShowsIt)
{
    auto countries = addCopy("world.gpkg", "countries");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    int pop = -1;
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("pop")) pop = c;
    ASSERT_GT(pop, 0);
    grid->SetCellText(2, pop, QStringLiteral("3.1"));
    ASSERT_EQ(valueOf(countries, grid->GetRowData(2), "pop"), FieldValue(3.1));

    // The cell shows the value as the field's number format does.
    ASSERT_EQ(grid->GetCellText(2, pop), window->FormatCell(grid->GetDataColumn(pop), FieldValue(3.1)));
    // The editor opened on the cell starts with the text the user typed, not
    // the value's seventeen binary digits nor the rounded text shown, so
    // leaving it as it is keeps the value.
    QTableView* view = grid->view();
    const QModelIndex index = view->model()->index(1, grid->GetDataColumn(pop) - 1);
    view->setCurrentIndex(index);
    view->edit(index);
    QApplication::processEvents();
    QLineEdit* editor = nullptr;
    for (auto* e : view->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("3.1"));
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget*, editor));
    EXPECT_EQ(valueOf(countries, grid->GetRowData(2), "pop"), FieldValue(3.1));
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));

    answers["countries"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
}
