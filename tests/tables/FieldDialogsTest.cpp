// Field Properties, run through the dialog seam as a user fills it: the type
// rows of a field, and what OK writes into a layer's field display settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/control/NavigationTools.h"
#include "engine/control/NumberFormatEditor.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgFieldProp.h"

using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// The result is used unchecked by the tests, so the id has to belong to a line edit of the dialog
// at hand.
QLineEdit* edit(QDialog& d, int id) { return findControlAs<QLineEdit>(&d, id); }

// A small IFieldInfos over a table of settings, as a layer keeps it.
struct Infos : kv::com::ComObject<IFieldInfos> {
    // Both pointers are borrowed and start out unset. LayerFields fills them right after creating
    // the object, and apart from the map tips pair the methods rely on them.
    kv::engine::FieldInfoTable* t;
    IFields* f;
    std::string displayField() override { return t->displayField; }
    void setDisplayField(const std::string& n) override { t->displayField = n; }
    bool mapTips() override { return false; }
    void setMapTips(bool) override {}
    kv::com::ComPtr<IUnknown> fieldCollection() override { return kv::com::ComPtr<IUnknown>(f); }
    // Both lookups go to the shared table, so a test that later reads the table directly sees what
    // the dialog wrote through this interface.
    kv::com::ComPtr<IFieldInfo> entry(int32_t i) override { return t->entry(f, i); }
    kv::com::ComPtr<IFieldInfo> entryByName(const std::string& n) override { return t->entryByName(f, n); }
};

// A text field NAME and a double field POP with their display settings.
struct LayerFields {
    // The order of the members matters: they are destroyed in reverse, so the reference to infos
    // goes before the table and the fields it points into.
    kv::com::ComPtr<kv::engine::FieldsEdit> fields = kv::com::make<kv::engine::FieldsEdit>();
    kv::engine::FieldInfoTable table;
    kv::com::ComPtr<Infos> infos = kv::com::make<Infos>();
    // The order of adding fixes the positions the tests use: field(0) is NAME, field(1) is POP.
    // Since infos keeps the address of this object's own table, a copied LayerFields would still
    // share infos with its source and write into the source's table.
    LayerFields()
    {
        fields->add(kv::com::make<kv::engine::FieldDefinition>("NAME", kv::engine::kFieldTypeText, 40));
        fields->add(kv::com::make<kv::engine::FieldDefinition>("POP", kv::engine::kFieldTypeDouble, 19, 2));
        infos->t = &table;
        infos->f = fields.get();
    }
};

}  // namespace

TEST(FieldPropertiesDialog, TypeRows)
{
    namespace kvt = kv::engine;
    struct Case {
        int32_t type, length, precision;
        uint32_t text;  // 0: empty
        // 0 for no rows, 1 for the length alone, 2 for the length followed by the precision.
        int rows;
    };
    const Case cases[] = {
        {kvt::kFieldTypeText, 40, 0, IDS_TEXT, 1},
        {kvt::kFieldTypeVarWideText | kvt::kFieldTypeFlag, 40, 0, IDS_TEXT, 1},
        {kvt::kFieldTypeInt16, 4, 0, IDS_SHORT, 1},
        {kvt::kFieldTypeInt32, 9, 0, IDS_LONG, 1},
        {kvt::kFieldTypeSingle, 13, 11, IDS_FLOAT, 2},
        {kvt::kFieldTypeDouble, 19, 11, IDS_DOUBLE, 2},
        {kvt::kFieldTypeDate, 8, 0, IDS_DATE, 1},
        {kvt::kFieldTypeBool, 1, 0, IDS_LOGICAL, 1},
        {kvt::kFieldTypeNumeric, 10, 0, IDS_LONG, 1},
        {kvt::kFieldTypeDecimal, 10, 3, IDS_DOUBLE, 2},
        {kvt::kObjectIdFieldType, 9, 0, 0, 0},
        {kvt::kFieldTypeInt64, 19, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto d = CDlgFieldProp::DescribeFieldType(c.type, c.length, c.precision);
        // Qt treats a null and an empty QString as equal, so a type without a text may return
        // either.
        EXPECT_EQ(d.text, c.text ? LoadLocalizedString(c.text) : QString()) << c.type;
        // Has to be an ASSERT, since the rows are indexed below. A wrong count ends the whole
        // test, and the cases after it are not run.
        ASSERT_EQ(int(d.rows.size()), c.rows) << c.type;
        if (c.rows > 0) {
            EXPECT_EQ(d.rows[0].first, LoadLocalizedString(IDS_FIELD_LENGTH));
            EXPECT_EQ(d.rows[0].second, QString::number(c.length));
        }
        if (c.rows > 1) {
            EXPECT_EQ(d.rows[1].first, LoadLocalizedString(IDS_FIELD_PRECISION));
            EXPECT_EQ(d.rows[1].second, QString::number(c.precision));
        }
    }
}

TEST(FieldPropertiesDialog, OkWritesAliasAndPrimaryDisplayField)
{
    kv::framework::ScopedResponders scope;
    LayerFields layer;
    auto& fields = layer.fields;
    auto& table = layer.table;
    auto& infos = layer.infos;
    // NAME holds the role at first, which is why the check box for POP is expected to be unticked.
    table.displayField = "NAME";

    // POP: shown with its rows, made the display field with an alias; OK.
    UiSeam::setDialogResponder([&](QDialog& d) {
        EXPECT_EQ(edit(d, 1017)->text(), "POP");
        EXPECT_EQ(edit(d, 1016)->text(), LoadLocalizedString(IDS_DOUBLE));
        EXPECT_EQ(findControlAs<QTreeWidget>(&d, 1355)->topLevelItemCount(), 2);
        // No alias has been set yet, and the box offers the field's own name.
        EXPECT_EQ(edit(d, 1015)->text(), "POP");
        auto* primary = findControlAs<QCheckBox>(&d, 6406);
        EXPECT_TRUE(primary->isEnabled());
        EXPECT_FALSE(primary->isChecked());
        primary->setChecked(true);
        edit(d, 1015)->setText(QStringLiteral("Population"));
        return int(kv::framework::IDOK);
    });
    {
        // The inner block destroys the dialog before the settings are read, so the checks below
        // see what outlasts it.
        CDlgFieldProp dlg(nullptr, infos.get(), fields->field(1).get(), nullptr);
        ASSERT_EQ(dlg.DoModal(), kv::framework::IDOK);
    }
    EXPECT_EQ(table.displayField, "POP");
    EXPECT_EQ(table.entryByName(fields.get(), "POP")->alias(), "Population");

    // Cancel changes nothing.
    UiSeam::setDialogResponder([&](QDialog& d) {
        // Ticked now because the first run stored POP as the display field; this part depends on
        // that run. Both controls are then changed, so a Cancel that wrote either one would show.
        EXPECT_TRUE(findControlAs<QCheckBox>(&d, 6406)->isChecked());
        findControlAs<QCheckBox>(&d, 6406)->setChecked(false);
        edit(d, 1015)->setText(QStringLiteral("Other"));
        return int(kv::framework::IDCANCEL);
    });
    {
        CDlgFieldProp dlg(nullptr, infos.get(), fields->field(1).get(), nullptr);
        dlg.DoModal();
    }
    EXPECT_EQ(table.displayField, "POP");
    EXPECT_EQ(table.entryByName(fields.get(), "POP")->alias(), "Population");

    // Without display settings the check box is off and OK writes nothing.
    UiSeam::setDialogResponder([&](QDialog& d) {
        EXPECT_FALSE(findControlAs<QCheckBox>(&d, 6406)->isEnabled());
        // Unlike the run with settings, where the box held the field's name, the alias is empty
        // here.
        EXPECT_EQ(edit(d, 1015)->text(), "");
        return int(kv::framework::IDOK);
    });
    CDlgFieldProp bare(nullptr, nullptr, fields->field(0).get(), nullptr);
    EXPECT_EQ(bare.DoModal(), kv::framework::IDOK);
}

TEST(FieldPropertiesDialog, NumberFormatChosenWithTheButtonStaysAfterCancel)
{
    kv::framework::ScopedResponders scope;
    kv::engine::registerControlClasses();
    LayerFields layer;
    auto& fields = layer.fields;
    auto& table = layer.table;
    auto& infos = layer.infos;

    QString shownName;
    // One responder serves two nested dialogs. DoModal calls it for Field Properties, the button
    // click in it opens the number format editor, and that calls it again; the cast tells the two
    // apart.
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (auto* format = dynamic_cast<kv::engine::NumberFormatEditor*>(&d)) {
            EXPECT_EQ(format->windowTitle(), LoadLocalizedString(IDS_NUMBER_FORMAT));
            format->setDecimals(1);
            format->setThousandsSeparators(true);
            return int(kv::framework::IDOK);
        }
        auto* button = findControlAs<QPushButton>(&d, 1240);
        EXPECT_TRUE(button->isEnabled());
        button->click();
        // The click returns only after the editor has been answered, so the label already names
        // the new format.
        shownName = findControlAs<QLabel>(&d, 6405)->text();
        // The editor was accepted but the outer dialog is cancelled: the format is expected to
        // stay all the same.
        return int(kv::framework::IDCANCEL);
    });
    {
        CDlgFieldProp dlg(nullptr, infos.get(), fields->field(1).get(), nullptr);
        dlg.DoModal();
    }
    auto formatter = kv::com::query<IFormatter>(table.entryByName(fields.get(), "POP")->formatter());
    ASSERT_TRUE(formatter);
    EXPECT_EQ(shownName.toStdString(), formatter->name());
    // The name follows from the two settings made in the editor: 1 decimal and thousands
    // separators on.
    EXPECT_EQ(formatter->name(), "1 decimal place, thousands separated");

    // A text field has no number format to choose.
    UiSeam::setDialogResponder([&](QDialog& d) {
        EXPECT_FALSE(findControlAs<QPushButton>(&d, 1240)->isEnabled());
        return int(kv::framework::IDCANCEL);
    });
    CDlgFieldProp text(nullptr, infos.get(), fields->field(0).get(), nullptr);
    text.DoModal();
}
