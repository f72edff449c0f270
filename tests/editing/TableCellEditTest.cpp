// Editing a cell of a layer's attribute table in an edit session: the value
// goes into the feature as one undo step and the cell shows it as stored; a
// value the field refuses changes nothing and says so.
#include "tests/editing/TableInSessionFixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/strings/LocalizedStrings.h"
#include "editing/CAttWnd.h"
#include "editing/CEditList.h"
#include "editing/EditPanes.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "tables/CDlgTable.h"
#include "tests/support/ModalMessageBox.h"

using namespace kv::ids;
using kv::engine::FieldValue;

namespace {

std::string labelledPoints(const char* driver, const std::string& path);

class TableCellEditTest : public TableInSessionTest {
protected:
    // A copy of the sample countries edited in a session, their table open,
    // and the column of their "pop" field.
    void openCountries()
    {
        countries = addCopy("world.gpkg", "countries");
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        window = openTable(countries.get());
        ASSERT_TRUE(window);
        grid = window->grid();
        pop = columnNamed(grid, QStringLiteral("pop"));
        ASSERT_GT(pop, 0);
    }
    // The display position of the field's column; -1 when none shows it.
    static int columnNamed(CKvgrid* cells, const QString& field)
    {
        for (int c = 1; c < cells->GetColumnCount(); ++c)
            if (cells->GetCellText(0, c) == field) return c;
        return -1;
    }

    // Labelled points in a shapefile of a folder of its own, added to the map
    // and edited, their table open, and the column of their "label" field.
    void editLabels(const char* name, Layer& points, CDlgTable*& table, int& label)
    {
        const std::string folder = kv::test::scratchDir() + "/" + name + std::to_string(++copies);
        QDir().mkpath(QString::fromStdString(folder));
        const std::string path = labelledPoints("ESRI Shapefile", folder + "/labels.shp");
        ASSERT_FALSE(path.empty());
        points = addFile(path, "points");
        ASSERT_TRUE(points);
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        table = openTable(points.get());
        ASSERT_TRUE(table);
        label = columnNamed(table->grid(), QStringLiteral("label"));
        ASSERT_GT(label, 0);
    }
    // The Attributes pane opened on the layer's feature, and the row of its
    // "label" field in the pane's list.
    void labelInPane(const Layer& points, int32_t key, CEditList*& list, int& row)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        filter->addId(key);
        points.query<IFeatureSelection>()->select(filter.query<IFeatureFilter>().get(), 0);
        ASSERT_TRUE(run(ID_EDITOR_EDIT_ATTRIBUTES));
        CAttWnd* pane = kv::editing::AttributePane();
        ASSERT_TRUE(pane);
        QTreeWidget* tree = pane->tree();
        ASSERT_GT(tree->topLevelItemCount(), 0);
        ASSERT_GT(tree->topLevelItem(0)->childCount(), 0);
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        list = pane->fieldList();
        row = -1;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (list->CellText(r, 0) == QStringLiteral("label")) row = r;
        ASSERT_GE(row, 0);
    }

    Layer countries;
    CDlgTable* window = nullptr;
    CKvgrid* grid = nullptr;
    int pop = -1;
};

}  // namespace

TEST_F(TableCellEditTest, ACellEditIsOneUndoStepAndShowsTheStoredValue)
{
    ASSERT_NO_FATAL_FAILURE(openCountries());
    ASSERT_TRUE(window->IsEditable());
    ASSERT_TRUE(grid->IsEditable());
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
    ASSERT_NO_FATAL_FAILURE(openCountries());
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

// Edit > Undo with the table open: each step brings the rows it touched up
// to date. A step whose row is out of view reads nothing and leaves the page
// in view as read; after every step the cells in view show the data, and
// after the last one the edited features hold their first values again.
TEST_F(TableCellEditTest, UndoStepsFollowOnlyTheRowsTheyTouch)
{
    ASSERT_NO_FATAL_FAILURE(openCountries());
    const int popData = grid->GetDataColumn(pop);
    int firstShown = 0, lastShown = 0;
    grid->VisibleRows(firstShown, lastShown);
    const int last = grid->GetRowCount() - 1;
    ASSERT_GT(last, lastShown + 10);
    ASSERT_FALSE(window->pageCache().holdsRow(last));

    // Steps in view and out of it, in turn; the first value of each feature kept.
    const std::vector<int> rows = {2, last, 3, last - 1, 2};
    std::map<int32_t, FieldValue> first;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t key = grid->GetRowData(rows[i]);
        first.emplace(key, valueOf(countries, key, "pop"));
        grid->SetCellText(rows[i], pop, QString::number(1000 + int(i)));
        ASSERT_EQ(valueOf(countries, key, "pop"), FieldValue(1000.0 + double(i)));
    }
    window->grab();
    ASSERT_EQ(frame()->UndoRedo->stepCount(), int(rows.size()));

    for (size_t i = rows.size(); i-- > 0;) {
        SCOPED_TRACE(rows[i]);
        ASSERT_TRUE(window->pageCache().holdsRow(firstShown));
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        if (rows[i] > lastShown)
            EXPECT_TRUE(window->pageCache().holdsRow(firstShown)) << "a step out of view read the page again";
        QApplication::processEvents();
        window->grab();
        for (int r = firstShown; r <= lastShown; ++r)
            EXPECT_EQ(grid->GetCellText(r, pop), window->FormatCell(popData, valueOf(countries, grid->GetRowData(r), "pop"))) << r;
    }
    for (const auto& [key, value] : first) EXPECT_EQ(valueOf(countries, key, "pop"), value) << key;
    // The rows out of view show theirs once scrolled to.
    grid->ScrollToCell(last, pop);
    window->grab();
    EXPECT_EQ(grid->GetCellText(last, pop), window->FormatCell(popData, first[grid->GetRowData(last)]));

    answers["countries"] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
}

namespace {

// Two points of a layer of the format whose text field "label" holds 8
// characters; a shapefile keeps its texts in UTF-8.
std::string labelledPoints(const char* driver, const std::string& path)
{
    // Registered here: the test may be the first of its process to write a file.
    GDALAllRegister();
    GDALDriver* d = GetGDALDriverManager()->GetDriverByName(driver);
    GDALDatasetUniquePtr ds(d ? d->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
    if (!ds) return {};
    const char* utf8[] = {"ENCODING=UTF-8", nullptr};
    OGRLayer* layer = ds->CreateLayer("points", nullptr, wkbPoint, const_cast<char**>(utf8));
    OGRFieldDefn label("label", OFTString);
    label.SetWidth(8);
    layer->CreateField(&label);
    for (double x : {1.0, 2.0}) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField("label", "short");
        OGRPoint p(x, x);
        f.SetGeometry(&p);
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    return path;
}

}  // namespace

// A text longer than its field holds is refused with the field's size, in
// the table window and in the Attributes pane, in a shapefile as in a
// GeoPackage; a text that fits is written.
TEST_F(TableCellEditTest, ATextLongerThanItsFieldSaysHowManyCharactersTheFieldHolds)
{
    struct Case {
        const char* driver;
        const char* file;
    };
    for (const Case c : {Case{"GPKG", "labels.gpkg"}, Case{"ESRI Shapefile", "labels.shp"}}) {
        SCOPED_TRACE(c.driver);
        const std::string folder = kv::test::scratchDir() + "/" + c.driver[0] + std::to_string(++copies);
        QDir().mkpath(QString::fromStdString(folder));
        const std::string path = labelledPoints(c.driver, folder + "/" + c.file);
        ASSERT_FALSE(path.empty());
        QString reason;
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        Layer points;
        auto group = map.query<ILayerGroup>();
        for (int i = 0; i < group->count(); ++i)
            if (std::none_of(added.begin(), added.end(), [&](const Layer& l) { return l.get() == group->layer(i).get(); }))
                points = group->layer(i);
        ASSERT_TRUE(points);
        points->setName("points");
        added.push_back(points);
        paths[points.get()] = path;
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        CDlgTable* table = openTable(points.get());
        ASSERT_TRUE(table);
        CKvgrid* cells = table->grid();
        const int label = columnNamed(cells, QStringLiteral("label"));
        ASSERT_GT(label, 0);
        const int32_t key = cells->GetRowData(1);
        const QString refused = QStringLiteral("The text has 13 characters, but the field label holds 8 characters.");

        messages.clear();
        cells->SetCellText(1, label, QStringLiteral("much too long"));
        EXPECT_EQ(messages, std::vector<std::string>{refused.toStdString()});
        EXPECT_EQ(valueOf(points, key, "label"), FieldValue(std::string("short")));
        EXPECT_EQ(cells->GetCellText(1, label), QStringLiteral("short"));
        messages.clear();
        cells->SetCellText(1, label, QStringLiteral("eight ok"));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(valueOf(points, key, "label"), FieldValue(std::string("eight ok")));

        // The Attributes pane on the same feature.
        CEditList* list = nullptr;
        int row = -1;
        ASSERT_NO_FATAL_FAILURE(labelInPane(points, key, list, row));
        messages.clear();
        gxEditCell* box = list->EditSubItem(row, 1);
        ASSERT_TRUE(box);
        box->setText(QStringLiteral("much too long"));
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(messages, std::vector<std::string>{refused.toStdString()});
        EXPECT_EQ(valueOf(points, key, "label"), FieldValue(std::string("eight ok")));
        EXPECT_EQ(list->CellText(row, 1), QStringLiteral("eight ok"));

        answers["points"] = kv::framework::IDNO;
        ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
        map.query<ILayerGroup>()->remove(points.get());
    }
}

// A shapefile measures its UTF-8 texts in bytes: a text of few characters
// but more bytes than its field holds, typed key by key into the table's cell
// and into the Attributes pane, is refused with the data's own words (how
// many bytes, how many the field holds) as the message, and nothing is written.
TEST_F(TableCellEditTest, ATextOfMoreBytesThanItsShapefileFieldHoldsIsRefusedInItsOwnWords)
{
    Layer points;
    CDlgTable* table = nullptr;
    int label = -1;
    ASSERT_NO_FATAL_FAILURE(editLabels("bytes", points, table, label));
    CKvgrid* cells = table->grid();
    const int32_t key = cells->GetRowData(1);
    // Three characters of three bytes each.
    const QString typed = QString::fromUtf8("\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad");
    const std::vector<std::string> refused{"The text has 9 bytes, but the field label holds 8 bytes."};
    auto typeKeys = [&](QWidget* into) {
        for (const QChar ch : typed) QTest::sendKeyEvent(QTest::Click, into, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(into, Qt::Key_Return);
        QApplication::processEvents();
    };

    QTableView* view = cells->view();
    table->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(table));
    const QModelIndex index = view->model()->index(0, cells->GetDataColumn(label) - 1);
    messages.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTest::keyClick(view, Qt::Key_F2);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
    ASSERT_TRUE(editor);
    typeKeys(editor);
    EXPECT_EQ(messages, refused);
    EXPECT_EQ(valueOf(points, key, "label"), FieldValue(std::string("short")));
    if (cells->IsEditingCell()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();

    // The Attributes pane on the same feature.
    CEditList* list = nullptr;
    int row = -1;
    ASSERT_NO_FATAL_FAILURE(labelInPane(points, key, list, row));
    messages.clear();
    gxEditCell* box = list->EditSubItem(row, 1);
    ASSERT_TRUE(box);
    typeKeys(box);
    EXPECT_EQ(messages, refused);
    EXPECT_EQ(valueOf(points, key, "label"), FieldValue(std::string("short")));
    EXPECT_EQ(list->CellText(row, 1), QStringLiteral("short"));
    if (list->editor()) QTest::keyClick(list->editor(), Qt::Key_Escape);
}

// A text too long for its cell's field, ended with Enter or Tab in the
// cell's editor, is refused with a real message box (its own event loop
// takes the focus from the editor): the editor stays open with what was
// typed, for correction, and nothing is written. Escape then drops it; a
// correction ended with Tab is written and the cursor moves on; the focus
// leaving ends the editor after a second refusal. Rows read again while
// the message is up take the editor along, and nothing is written.
TEST_F(TableCellEditTest, ARefusedCellKeepsWhatWasTypedForCorrection)
{
    Layer points;
    CDlgTable* table = nullptr;
    int label = -1;
    ASSERT_NO_FATAL_FAILURE(editLabels("refused", points, table, label));
    CKvgrid* cells = table->grid();
    const int32_t key = cells->GetRowData(1);
    QTableView* view = cells->view();
    table->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(table));
    const QString tooLong = QStringLiteral("much too long");
    const std::string refused = "The text has 13 characters, but the field label holds 8 characters.";
    kv::test::ModalMessageBoxes real;

    struct Case {
        const char* what;
        Qt::Key end;                          // ends the too long text
        std::function<void()> whileTold;      // runs while the message is up
        std::function<void(QLineEdit*)> then; // what the user does next; none: the editor went
        const char* stored;                   // label afterwards
        size_t told;                          // messages in all
    };
    const Case cases[] = {
        {"enter, then escape", Qt::Key_Return, {}, [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, "short", 1},
        {"tab, then corrected with tab", Qt::Key_Tab, {},
         [](QLineEdit* e) {
             QTest::keyClicks(e, QStringLiteral("eight ok"));
             QTest::keyClick(e, Qt::Key_Tab);
         },
         "eight ok", 1},
        {"enter, then the focus leaves", Qt::Key_Return, {},
         [view](QLineEdit*) {
             const QModelIndex other = view->model()->index(1, 0);
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(other).center());
         },
         "eight ok", 2},
        {"rows read again while told", Qt::Key_Return, [] { kv::panes::MapContentsPane()->RefreshTableWindows(1); }, {},
         "eight ok", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::processEvents();
        const QModelIndex index = view->model()->index(0, cells->GetDataColumn(label) - 1);
        const FieldValue before = valueOf(points, key, "label");
        const int steps0 = frame()->UndoRedo->stepCount();
        messages.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::keyClick(view, Qt::Key_F2);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, tooLong);
        real.meanwhile = c.whileTold;
        QTest::keyClick(editor, c.end);
        real.meanwhile = {};
        QApplication::processEvents();
        ASSERT_EQ(messages, std::vector<std::string>{refused});
        EXPECT_EQ(valueOf(points, key, "label"), before);
        if (c.then) {
            ASSERT_TRUE(editor) << "the editor went with the refusal";
            EXPECT_EQ(view->indexWidget(index), editor.data());
            EXPECT_EQ(editor->text(), tooLong);
            EXPECT_TRUE(editor->hasFocus());
            EXPECT_EQ(cells->GetCellText(1, label), QString::fromStdString(kv::engine::toText(before)));
            c.then(editor);
            QApplication::processEvents();
        }
        EXPECT_EQ(view->indexWidget(index), nullptr);
        EXPECT_EQ(messages.size(), c.told);
        EXPECT_EQ(valueOf(points, key, "label"), FieldValue(std::string(c.stored)));
        EXPECT_EQ(cells->GetCellText(1, label), QString::fromLatin1(c.stored));
        EXPECT_EQ(frame()->UndoRedo->stepCount() - steps0, FieldValue(std::string(c.stored)) == before ? 0 : 1);
        // Tab moved on to the next cell.
        if (c.end == Qt::Key_Tab) EXPECT_NE(view->currentIndex(), index);
        if (cells->IsEditingCell()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}
