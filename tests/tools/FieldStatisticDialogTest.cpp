// The Field Statistics dialog as the dissolve's caller runs it: the list it
// hands in is shown, edited in a copy, and written back on OK only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>

#include "engine/data/Fields.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/TestSupport.h"
#include "tools/CDlgFieldStatistic.h"

using kv::engine::FieldDefinition;
using kv::engine::FieldsEdit;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using kv::tools::FieldStatisticEntry;

namespace {

constexpr int kSumBox = 6805;
constexpr int kCountBox = 6802;

kv::com::ComPtr<FieldsEdit> nameAndArea()
{
    auto f = kv::com::make<FieldsEdit>();
    f->add(kv::com::make<FieldDefinition>("NAME", kv::engine::kFieldTypeText, 40));
    f->add(kv::com::make<FieldDefinition>("AREA", kv::engine::kFieldTypeDouble, 12, 3));
    return f;
}

std::vector<FieldStatisticEntry> twoEntries()
{
    FieldStatisticEntry name{"NAME"};
    name.sum = true;  // stored for a text field; shown, but the box is disabled
    FieldStatisticEntry area{"AREA"};
    area.used = true;
    return {name, area};
}

// Runs the dialog with the answer of `act`, which works on it as a user would.
int run(IFields* fields, std::vector<FieldStatisticEntry>& list, const std::function<int(QDialog&)>& act)
{
    CDlgFieldStatistic dialog;
    dialog.SetSourceTable(fields);
    dialog.SetStatisticList(&list);
    UiSeam::setDialogResponder(act);
    const int r = dialog.DoModal();
    UiSeam::setDialogResponder({});
    return r;
}

}  // namespace

TEST(FieldStatisticDialog, TextFieldsOfferNoArithmeticAndOkWritesTheChoices)
{
    auto fields = nameAndArea();
    auto list = twoEntries();
    run(fields.get(), list, [](QDialog& d) {
        auto* fieldList = findControlAs<QListWidget>(&d, 1011);
        auto* sum = findControlAs<QCheckBox>(&d, kSumBox);
        auto* count = findControlAs<QCheckBox>(&d, kCountBox);
        EXPECT_EQ(fieldList->count(), 2);
        EXPECT_EQ(fieldList->item(1)->checkState(), Qt::Checked);
        // NAME: text, so no Sum, yet its stored flag shows; Count stays offered.
        EXPECT_FALSE(sum->isEnabled());
        EXPECT_TRUE(sum->isChecked());
        EXPECT_TRUE(count->isEnabled());
        for (int id = 6802; id <= 6810; ++id)
            EXPECT_EQ(findControlAs<QCheckBox>(&d, id)->isEnabled(), id != 6805 && id != 6806 && id != 6809 && id != 6810)
                << id;
        // AREA: every statistic; Sum checked, then the field itself unchecked.
        fieldList->setCurrentRow(1);
        EXPECT_TRUE(sum->isEnabled());
        sum->click();
        fieldList->item(1)->setCheckState(Qt::Unchecked);
        fieldList->item(0)->setCheckState(Qt::Checked);
        return kv::framework::IDOK;
    });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].used);
    EXPECT_TRUE(list[0].sum);
    EXPECT_FALSE(list[1].used) << "the field is no longer used";
    EXPECT_TRUE(list[1].sum) << "its statistic is kept in the list";
}

TEST(FieldStatisticDialog, CancelKeepsTheListAndHelpFollowsThePointer)
{
    auto fields = nameAndArea();
    auto list = twoEntries();
    run(fields.get(), list, [](QDialog& d) {
        auto* help = findControlAs<QLabel>(&d, 1087);
        auto* count = findControlAs<QCheckBox>(&d, kCountBox);
        count->click();
        EXPECT_TRUE(help->text().isEmpty()) << "a click shows no help";
        QEvent enter(QEvent::HoverEnter);
        QApplication::sendEvent(count, &enter);
        EXPECT_EQ(help->text(), "Number of records");
        findControlAs<QListWidget>(&d, 1011)->item(1)->setCheckState(Qt::Unchecked);
        return kv::framework::IDCANCEL;
    });
    EXPECT_FALSE(list[0].count);
    EXPECT_TRUE(list[1].used);

    // No fields at all: an empty dialog, and OK hands back an empty list.
    auto none = kv::com::make<FieldsEdit>();
    run(none.get(), list, [](QDialog& d) {
        EXPECT_EQ(findControlAs<QListWidget>(&d, 1011)->count(), 0);
        return kv::framework::IDOK;
    });
    EXPECT_TRUE(list.empty());
}
