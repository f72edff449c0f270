// Export Data of a stand-alone table's own window, as the program wires it:
// the comma-separated text reads in a spreadsheet program as the table holds
// it (texts quoted with inner quotes doubled, nulls as empty cells, numbers
// with a point whatever the user's locale).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTreeWidget>
#include <clocale>

#include "app/CKestrava3App.h"
#include "common/data/FeatureAccess.h"
#include "engine/sources/DbfTableFill.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/RegisterTableWindows.h"
#include "tables/TableWindow.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

// Takes a small dBase table through the shown program: it is added to the table contents, opened
// in its window, exported to text from that window's menu, exported to dBase from the contents
// pane, and last shown in its Properties sheet. The steps build on each other, as the table must
// be in the tree before it can be marked, and marked before the pane's commands act on it. File
// choices, dialogs and messages are answered by responders installed ahead of the command that
// raises them. The written files are then read back and compared with the rows the test made.
TEST(ExportData, TextFromTheTableWindowReadsAsTheTableHoldsIt)
{
    kv::framework::ScopedResponders responders;
    kv::tables::RegisterTableWindows();
    CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    CWorkSpaceTableBar* pane = kv::panes::TableContentsPane();
    ASSERT_TRUE(pane);
    const QDir dir(QString::fromStdString(kv::test::scratchDir()));

    // A dBase table with a text, a real and a whole-number field.
    const QString table = dir.filePath("towns.dbf");
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    fields->add(kv::com::make<kv::engine::FieldDefinition>("NAME", kv::engine::kFieldTypeText, 40).query<IField>());
    fields->add(kv::com::make<kv::engine::FieldDefinition>("SHARE", kv::engine::kFieldTypeDouble, 19, 3).query<IField>());
    fields->add(kv::com::make<kv::engine::FieldDefinition>("N", kv::engine::kFieldTypeInt32, 9).query<IField>());
    // Each row tries something different: plain values, a text with both quotes and a comma beside
    // negative numbers, and a row of nulls, which default-made values stand for.
    const std::vector<std::vector<kv::engine::FieldValue>> rows = {
        {std::string("Avon"), 12.5, int64_t(7)},
        {std::string("say \"hi\", then"), -0.25, int64_t(-3)},
        {kv::engine::FieldValue{}, kv::engine::FieldValue{}, kv::engine::FieldValue{}},
    };
    size_t next = 0;
    std::string why;
    ASSERT_EQ(kv::engine::fillNewDbfTable(
                  table.toStdString(), fields.get(),
                  [&](std::vector<kv::engine::FieldValue>& v) {
                      // Returning false once the rows are used up ends the fill; until then each
                      // call hands over the next row.
                      if (next == rows.size()) return false;
                      v = rows[next++];
                      return true;
                  },
                  [] { return true; }, &why),
              kv::engine::DbfTableFill::Written)
        << why;

    UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {table}, 1};
    });
    pane->RunCommand(ID_TABLES_ADD_FROM_FILE);
    // The commands act on marked rows, so the table, first child of the first top row, is made the
    // only one.
    kv::panes::ClearMarks(pane->tree());
    kv::panes::MarkItem(pane->tree()->root()->child(0)->child(0));
    pane->RunCommand(ID_TABLES_OPEN_TABLE);
    CDlgDBTable* window = nullptr;
    // The command returns no window, so it is looked for among the top-level widgets; hidden ones
    // are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible()) window = t;
    ASSERT_TRUE(window);

    // Under a decimal-comma locale, the numbers still have a point.
    const QLocale before;
    // Kept as a string of its own, because the text setlocale points to may be overwritten by the
    // next call.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // Both settings are changed since Qt's formatting follows its default locale and the C
    // library's printf family follows LC_NUMERIC. Either could turn 12.5 into 12,5, which would
    // split the value over two cells.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString out = dir.filePath("towns.csv");
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* edit = findControlAs<QLineEdit>(&d, 1015);
        if (!edit) return int(kv::framework::IDCANCEL);
        edit->setText(out);
        return int(kv::framework::IDOK);
    });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    std::unique_ptr<QMenu> menu(window->BuildPopupMenu(kv::tables::kOptionsMenuId));
    QAction* entry = nullptr;
    // If the window gave no menu the loop runs over an empty list, and the assertion below reports
    // the missing entry.
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->data().toInt() == ID_TABLE_EXPORT_DATA) entry = a;
    ASSERT_TRUE(entry && entry->isEnabled()) << "Export Data of the table window";
    entry->trigger();
    // Restored only after the trigger, so the whole export must run under the German settings; the
    // file is read right afterwards, so it must also be complete by then.
    QLocale::setDefault(before);
    std::setlocale(LC_NUMERIC, cBefore.c_str());

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing written";
    // Compared byte for byte, line ends included. SHARE keeps three decimals in the table, yet
    // 12.5 comes out without padding zeros, and the three nulls leave just the two commas between
    // them.
    EXPECT_EQ(file.readAll(), QByteArray("NAME,SHARE,N\r\n"
                                         "\"Avon\",12.5,7\r\n"
                                         "\"say \"\"hi\"\", then\",-0.25,-3\r\n"
                                         ",,\r\n"));

    // The table contents' Export of the same table to dBase: every record, none marked in its window.
    const QString copy = dir.filePath("towns_copy.dbf");
    // Stays at minus one if the dialog never appears or lacks a control, so the check for one
    // choice fails then too.
    int choices = -1;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* edit = findControlAs<QLineEdit>(&d, 1015);
        auto* choice = findControlAs<QComboBox>(&d, 1130);
        if (!edit || !choice) return int(kv::framework::IDCANCEL);
        choices = choice->count();
        edit->setText(copy);
        return int(kv::framework::IDOK);
    });
    kv::panes::ClearMarks(pane->tree());
    EXPECT_FALSE(pane->CommandEnabled(ID_TABLES_EXPORT_TABLE)) << "no table chosen";
    kv::panes::MarkItem(pane->tree()->root()->child(0)->child(0));
    ASSERT_TRUE(pane->CommandEnabled(ID_TABLES_EXPORT_TABLE));
    pane->RunCommand(ID_TABLES_EXPORT_TABLE);
    EXPECT_EQ(choices, 1) << "all records only";
    kv::com::ComPtr<ITableSource> written = OpenTableFile(copy);
    // A file that did not open gives a null table here, so the assertion reports it before
    // anything is read from it.
    auto copied = written ? kv::com::query<ITable>(written->dataset().get()) : kv::com::ComPtr<ITable>();
    ASSERT_TRUE(copied) << "no dBase table written";
    ASSERT_EQ(copied->rowCount(), 3);
    // Rows count from zero, so this is the second one. Its quotes are single again: doubling
    // belongs to the text format and must not reach the dBase copy.
    EXPECT_EQ(kv::engine::toText(copied->row(1)->value(copied->tableFields()->find("NAME"))), "say \"hi\", then");
    EXPECT_EQ(kv::engine::toText(copied->row(1)->value(copied->tableFields()->find("SHARE"))), "-0.25");

    // Its Properties: the sheet titled with the table's name as layers' sheets are, listing its three fields.
    QStringList shown;
    // Title and field count go into one list, so a sheet that never opened or has no fields tree
    // leaves it short and fails the single comparison below.
    UiSeam::setDialogResponder([&](QDialog& d) {
        shown << d.windowTitle();
        if (auto* fields = d.findChild<QTreeWidget*>(QStringLiteral("fields")))
            shown << QString::number(fields->topLevelItemCount());
        return int(kv::framework::IDCANCEL);
    });
    ASSERT_TRUE(pane->CommandEnabled(ID_TABLES_TABLE_PROPERTIES));
    pane->RunCommand(ID_TABLES_TABLE_PROPERTIES);
    UiSeam::setDialogResponder({});
    EXPECT_EQ(shown, QStringList({QStringLiteral("towns  Properties"), QStringLiteral("3")}));
    // The folder is set on the class, not on this program object, so it is emptied again for
    // whatever runs next.
    CKestrava3App::SetProgramFolder({});
}
