// The number format dialog: edits answered through the UiSeam reach a copy,
// the preview follows them, Cancel changes nothing.
#include <gtest/gtest.h>

#include <QLocale>

#include "engine/control/NavigationTools.h"
#include "engine/control/NumberFormatDialog.h"
#include "engine/control/NumberFormatEditor.h"
#include "engine/data/NumberFormat.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::engine;

// Runs one dialog object three times, so that a result kept from an earlier run can be told from a
// new one.
TEST(NumberFormatDialog, EditsACopyAndHandsItBackOnOk)
{
    registerControlClasses();
    kv::framework::ScopedResponders responders;
    QLocale previous;
    // Fixes the decimal point and the thousands comma, which the expected texts contain, whatever
    // the machine's locale. The default in force before was copied above and is put back at the
    // end.
    QLocale::setDefault(QLocale::c());
    auto dialog = kv::com::createInstance<INumberFormatDialog>(CLSID_NumberFormatDialog);
    ASSERT_TRUE(dialog);
    auto given = kv::com::make<NumberFormat>();
    given->setDecimals(3);

    QString title, before, after;
    // Stands in for the user: it is called while run() is under way, so the captured strings are
    // filled when run() returns.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& editor = dynamic_cast<NumberFormatEditor&>(d);
        title = editor.windowTitle();
        before = editor.preview();
        editor.setDecimals(0);
        editor.setThousandsSeparators(true);
        editor.setWidth(12);
        editor.setAlignment(kNumberAlignLeft);
        after = editor.preview();
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(dialog->run(nullptr, "Number Format", given.query<IUnknown>().get()));
    EXPECT_EQ(title, "Number Format");
    EXPECT_EQ(before, "1234567.891\n-42.500\n25000.000");
    // Without decimals -42.5 rounds away from zero to -43. Left alignment pads on the right to 12
    // characters: "1,234,568" has 9 and gets 3 spaces.
    EXPECT_EQ(after, "1,234,568   \n-43         \n25,000      ");
    auto result = kv::com::query<INumberFormat>(dialog->formatter());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->decimals(), 0);
    EXPECT_TRUE(result->thousandsSeparators());
    EXPECT_EQ(result->alignment(), kNumberAlignLeft);
    EXPECT_EQ(result->width(), 12);
    EXPECT_EQ(dialog->formatter()->format(1234.4), "1,234       ");
    // The format given stays as it was.
    EXPECT_EQ(given->decimals(), 3);
    EXPECT_FALSE(given->thousandsSeparators());

    // Cancel: nothing changes, the last confirmed format stays the result.
    UiSeam::setDialogResponder([](QDialog& d) {
        dynamic_cast<NumberFormatEditor&>(d).setDecimals(7);
        return kv::framework::IDCANCEL;
    });
    // The 7 set before cancelling must not show up: the next check still finds the 0 from the
    // first run.
    EXPECT_FALSE(dialog->run(nullptr, "Number Format", nullptr));
    EXPECT_EQ(kv::com::query<INumberFormat>(dialog->formatter())->decimals(), 0);

    // Without a format the dialog starts from the defaults.
    UiSeam::setDialogResponder([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<NumberFormatEditor&>(d).preview(), "1234567.89\n-42.50\n25000.00");
        return kv::framework::IDOK;
    });
    EXPECT_TRUE(dialog->run(nullptr, "Number Format", nullptr));
    // The default of 2, not the 0 confirmed earlier: a run without a format doesn't continue from
    // the last result.
    EXPECT_EQ(kv::com::query<INumberFormat>(dialog->formatter())->decimals(), 2);
    QLocale::setDefault(previous);
}
