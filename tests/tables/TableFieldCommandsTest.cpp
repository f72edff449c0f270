// The field commands of a layer's attribute table, run from its menus in the
// shown program on a copy of the countries: Add Field shows the new column
// and the field stays with the data and its settings with the document;
// Delete Field asks first; Turn Field Off, Freeze and Properties change how
// fields are shown, and the settings stay through save and reopen.
#include <QLineEdit>
#include <QComboBox>
#include <QCheckBox>

#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IEditOperation.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/tables/AddFieldAnswer.h"
#include "tests/tables/CountriesTableFixture.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::panes;
using namespace kv::ids;

namespace {

class TableFieldCommandsTest : public CountriesTableTest {
protected:
    ComPtr<IFields> fields() const { return countries.query<IFeatureLayer>()->featureClass()->fields(); }
    ComPtr<IFieldInfos> infos() const { return countries.query<IFieldInfos>(); }
};

}  // namespace

TEST_F(TableFieldCommandsTest, AddedFieldShowsItsColumnAndStaysWithTheDocument)
{
    const int columns = window->grid()->GetColumnCount();
    answerAddField(QStringLiteral("density"), QStringLiteral("People per km2"), 4);
    ASSERT_TRUE(choose(135, ID_TABLE_ADD_FIELD));
    EXPECT_TRUE(UiSeam::messages().empty());
    EXPECT_EQ(window->grid()->GetColumnCount(), columns + 1);
    const int column = columnOf(QStringLiteral("People per km2"));
    ASSERT_GT(column, 0);
    window->grab();
    EXPECT_EQ(window->grid()->GetCellText(1, column), QStringLiteral("<NULL>"));
    const int32_t index = fields()->find("density");
    ASSERT_GE(index, 0);
    EXPECT_EQ(kv::engine::baseFieldType(fields()->field(index)->type()), kv::engine::kFieldTypeDouble);

    // Turned off, the field's column goes; both stay so after save and reopen.
    ASSERT_TRUE(chooseOnHeading(columnOf(QStringLiteral("continent")), ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(columnOf(QStringLiteral("continent")), -1);
    ASSERT_TRUE(saveAndReopen(folder + QStringLiteral("/fields.kvd")));
    countries = layers->layer(0);
    ASSERT_TRUE(countries);
    EXPECT_GE(fields()->find("density"), 0);
    EXPECT_EQ(infos()->entryByName("density")->alias(), "People per km2");
    EXPECT_TRUE(infos()->entryByName("continent")->hidden());
    window = openTable();
    ASSERT_TRUE(window);
    EXPECT_GT(columnOf(QStringLiteral("People per km2")), 0);
    EXPECT_EQ(columnOf(QStringLiteral("continent")), -1);
}

TEST_F(TableFieldCommandsTest, AddFieldRefusesNamesTheTableHas)
{
    const int columns = window->grid()->GetColumnCount();
    UiSeam::clearLog();
    // Another letter case is the same field to the data: the dialog says so
    // and stays open (this answer gives up there).
    answerAddField(QStringLiteral("POP"), {}, 2);
    ASSERT_TRUE(choose(135, ID_TABLE_ADD_FIELD));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(IDS_THERE_IS_THE_SAME_FIELD));
    EXPECT_EQ(window->grid()->GetColumnCount(), columns);
    EXPECT_EQ(fields()->find("POP"), fields()->find("pop"));

    // While the layer is being edited its fields stay as they are.
    bool started = false;
    ASSERT_EQ(countries.query<IEditOperation>()->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    EXPECT_FALSE(enabledIn(135, ID_TABLE_ADD_FIELD));
    window->OnGridClick(2, 0, columnOf(QStringLiteral("pop")));
    EXPECT_FALSE(enabledIn(141, ID_TABLE_DELETE_FIELD));
    EXPECT_EQ(countries.query<IEditOperation>()->stopEditing(), S_OK);
    EXPECT_TRUE(enabledIn(135, ID_TABLE_ADD_FIELD));
}

TEST_F(TableFieldCommandsTest, DeleteFieldAsksFirstAndSaysItCannotBeUndone)
{
    const int columns = window->grid()->GetColumnCount();
    const int column = columnOf(QStringLiteral("lifeExp"));
    ASSERT_GT(column, 0);
    // The record selectors' column is no field to delete.
    window->OnGridClick(2, 0, 0);
    EXPECT_FALSE(window->CommandEnabled(ID_TABLE_DELETE_FIELD));

    int answer = kv::framework::IDNO;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest&) { return answer; });
    UiSeam::clearLog();
    ASSERT_TRUE(chooseOnHeading(column, ID_TABLE_DELETE_FIELD));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(IDS_YOU_CAN_NOT_RESTORE_THE));
    EXPECT_GE(fields()->find("lifeExp"), 0);
    EXPECT_EQ(window->grid()->GetColumnCount(), columns);

    answer = kv::framework::IDYES;
    ASSERT_TRUE(chooseOnHeading(column, ID_TABLE_DELETE_FIELD));
    EXPECT_EQ(fields()->find("lifeExp"), -1);
    EXPECT_EQ(window->grid()->GetColumnCount(), columns - 1);
    EXPECT_EQ(columnOf(QStringLiteral("lifeExp")), -1);
}

TEST_F(TableFieldCommandsTest, TurnFieldOffAmongSelectedHeadingsLeavesTheIdentifier)
{
    CKvgrid* grid = window->grid();
    const int a = columnOf(QStringLiteral("iso_a2"));
    const int b = columnOf(QStringLiteral("name_long"));
    grid->SetColumnSelected(0, true);
    grid->SetColumnSelected(a, true);
    grid->SetColumnSelected(b, true);
    ASSERT_TRUE(chooseOnHeading(b, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(columnOf(QStringLiteral("iso_a2")), -1);
    EXPECT_EQ(columnOf(QStringLiteral("name_long")), -1);
    EXPECT_EQ(grid->GetCellText(0, 0), QStringLiteral("fid"));
    EXPECT_TRUE(infos()->entryByName("iso_a2")->hidden());
    EXPECT_FALSE(infos()->entry(kv::engine::kObjectIdFieldIndex)->hidden());
}

TEST_F(TableFieldCommandsTest, FreezeAndUnfreeze)
{
    CKvgrid* grid = window->grid();
    const int last = grid->GetColumnCount() - 1;
    ASSERT_TRUE(chooseOnHeading(1, ID_TABLE_FREEZE_FIELD));
    EXPECT_EQ(grid->GetFrozenColumnCount(), 1);
    // Freezing must leave one column unfrozen.
    window->OnGridClick(2, 0, last);
    const int frozen = grid->GetFrozenColumnCount();
    EXPECT_EQ(window->CommandEnabled(ID_TABLE_FREEZE_FIELD), last > frozen + 1);
    // On a frozen column the entry unfreezes it.
    ASSERT_TRUE(chooseOnHeading(1, ID_TABLE_FREEZE_FIELD));
    EXPECT_EQ(grid->GetFrozenColumnCount(), 0);
}

TEST_F(TableFieldCommandsTest, PropertiesGiveTheColumnItsAlias)
{
    const int column = columnOf(QStringLiteral("pop"));
    ASSERT_GT(column, 0);
    UiSeam::setDialogResponder([](QDialog& d) {
        EXPECT_EQ(findControlAs<QLineEdit>(&d, 1017)->text(), QStringLiteral("pop"));
        findControlAs<QLineEdit>(&d, 1015)->setText(QStringLiteral("Population"));
        findControlAs<QCheckBox>(&d, 6406)->setChecked(true);
        return int(kv::framework::IDOK);
    });
    ASSERT_TRUE(chooseOnHeading(column, ID_TABLE_FIELD_PROPERTIES));
    EXPECT_EQ(window->grid()->GetCellText(0, column), QStringLiteral("Population"));
    EXPECT_EQ(infos()->displayField(), "pop");
}
