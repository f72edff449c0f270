// Add Field, run through the dialog seam as a user fills it: the lengths each
// type proposes and the name rules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

#include "common/strings/LocalizedStrings.h"
#include "panes/CDlgAddField.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Finds a line edit by its control id: 1013 is the name, 1014 the alias, 1162 the length and 1021
// the precision. The callers use the result at once, so the id must exist in the dialog.
QLineEdit* edit(QDialog& d, int id) { return findControlAs<QLineEdit>(&d, id); }

}  // namespace

// The responder stands in for the user while DoModal runs. It walks through the type choices, then
// fills in a name and a length, and the values the dialog hands back are checked after it closes.
TEST(AddFieldDialog, TypeChoiceProposesLengthAndPrecision)
{
    kv::framework::ScopedResponders scope;
    struct Step {
        int type;
        const char* length;
        const char* precision;
        // Whether the length and precision boxes can be edited once the type is chosen.
        bool lengthOn, precisionOn;
    };
    // Double then Text: Text proposes 50 and leaves 11 in its disabled box.
    const Step steps[] = {{4, "19", "11", true, true}, {0, "50", "11", true, false}, {1, "4", "11", true, false}, {3, "13", "11", true, true}, {5, "0", "0", false, false}, {6, "0", "0", false, false}, {2, "9", "0", true, false}};
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* type = findControlAs<QComboBox>(&d, 1020);
        EXPECT_EQ(type->count(), 7);
        EXPECT_EQ(type->itemText(0), LoadLocalizedString(IDS_TEXT));
        EXPECT_EQ(type->itemText(5), LoadLocalizedString(IDS_DATE));
        // The length for Text is already proposed before any choice is made, while OK stays
        // disabled because the name is empty.
        EXPECT_EQ(edit(d, 1162)->text(), "50");
        EXPECT_FALSE(findControlAs<QPushButton>(&d, 1)->isEnabled());
        // The order of the steps matters, because a type with a disabled precision box shows what
        // the step before left there. Type 1 still shows 11 from the types before it, while type 2
        // shows 0 because type 6 came just before. Reordering the steps means working out those
        // precisions again.
        for (const Step& s : steps) {
            type->setCurrentIndex(s.type);
            EXPECT_EQ(edit(d, 1162)->text(), s.length) << s.type;
            EXPECT_EQ(edit(d, 1021)->text(), s.precision) << s.type;
            EXPECT_EQ(edit(d, 1162)->isEnabled(), s.lengthOn) << s.type;
            EXPECT_EQ(edit(d, 1021)->isEnabled(), s.precisionOn) << s.type;
        }
        // Spaces alone do not count as a name. Spaces around a real one are allowed and trimmed,
        // so "  Area " comes back as "Area".
        edit(d, 1013)->setText(QStringLiteral("   "));
        EXPECT_FALSE(findControlAs<QPushButton>(&d, 1)->isEnabled());
        edit(d, 1013)->setText(QStringLiteral("  Area "));
        EXPECT_TRUE(findControlAs<QPushButton>(&d, 1)->isEnabled());
        // Must come after the loop, since choosing a type overwrites the length. The typed 12
        // replaces the 9 proposed for type 2, the last type chosen.
        edit(d, 1162)->setText(QStringLiteral("12"));
        return int(kv::framework::IDOK);
    });
    CDlgAddField dlg;
    ASSERT_EQ(dlg.DoModal(), kv::framework::IDOK);
    EXPECT_TRUE(dlg.accepted);
    EXPECT_EQ(dlg.name, "Area");
    EXPECT_EQ(dlg.alias, "Area");  // an empty alias becomes the name
    EXPECT_EQ(dlg.typeIndex, 2);
    EXPECT_EQ(dlg.length, 12);
}

// Each name goes through a fresh dialog. An accepted one must raise no message, and a refused one
// exactly one message with the expected text.
TEST(AddFieldDialog, NameRules)
{
    kv::framework::ScopedResponders scope;
    // The dialog is given only a pointer to this list, so the list has to outlive the dialogs
    // below.
    const QStringList existing{QStringLiteral("NAME"), QStringLiteral("POP")};
    struct Case {
        QString name;
        uint32_t refusal;  // 0: accepted
    };
    // The limit is counted in bytes, not letters: ten bytes is the longest name accepted here, and
    // eleven is refused.
    const Case cases[] = {
        {QStringLiteral("ABCDEFGHIJ"), 0},
        {QStringLiteral("ABCDEFGHIJK"), IDS_FIELD_NAME_MUST_BE_WITHIN},
        // Six letters of two bytes each are twelve bytes.
        {QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), IDS_FIELD_NAME_MUST_BE_WITHIN},
        {QStringLiteral("NAME"), IDS_THERE_IS_THE_SAME_FIELD},
        // Another letter case is the same name to the commands that add it.
        {QStringLiteral("name"), IDS_THERE_IS_THE_SAME_FIELD},
        {QStringLiteral("Pop"), IDS_THERE_IS_THE_SAME_FIELD},
    };
    for (const Case& c : cases) {
        // The message log carries over between cases. Without clearing it, the second refusal
        // would find two messages where one is expected.
        UiSeam::clearLog();
        int asked = 0;
        UiSeam::setMessageResponder([&](const kv::framework::MessageRequest&) { return int(kv::framework::IDOK); });
        UiSeam::setDialogResponder([&](QDialog& d) {
            ++asked;
            edit(d, 1013)->setText(c.name);
            edit(d, 1014)->setText(QStringLiteral("Shown"));
            // A refused name keeps the dialog open; the test then cancels it.
            auto& dlg = static_cast<CDlgAddField&>(d);
            // Calls accept directly, as the rules are checked there; the dialog's result then
            // shows whether the name passed.
            dlg.accept();
            return dlg.result() == QDialog::Accepted ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
        });
        CDlgAddField dlg;
        dlg.existingNames = &existing;
        const int result = dlg.DoModal();
        EXPECT_EQ(asked, 1);
        if (c.refusal == 0) {
            EXPECT_EQ(result, kv::framework::IDOK) << c.name.toStdString();
            EXPECT_TRUE(dlg.accepted);
            EXPECT_EQ(dlg.alias, "Shown");
            EXPECT_TRUE(UiSeam::messages().empty());
        } else {
            EXPECT_FALSE(dlg.accepted) << c.name.toStdString();
            ASSERT_EQ(UiSeam::messages().size(), 1u) << c.name.toStdString();
            EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(c.refusal));
        }
    }
}

// Uses real key presses and clicks to show that a refusal loses nothing: the user is told why,
// corrects the name in the same dialog and succeeds at the second attempt.
TEST(AddFieldDialog, ATakenNameKeepsTheDialogOpenWithTheTypedName)
{
    kv::framework::ScopedResponders scope;
    const QStringList existing{QStringLiteral("NAME"), QStringLiteral("POP")};
    std::vector<QString> told;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        told.push_back(m.text);
        return int(kv::framework::IDOK);
    });
    bool stayedOpen = false;
    QString keptName, keptAlias;
    UiSeam::setDialogResponder([&](QDialog& d) {
        // The dialog has to be shown for the isVisible check below to mean anything.
        d.show();
        QLineEdit* name = edit(d, 1013);
        auto* ok = findControlAs<QPushButton>(&d, 1);
        // Differs from the existing "POP" only in letter case, which is enough for a refusal.
        QTest::keyClicks(name, QStringLiteral("Pop"));
        QTest::keyClicks(edit(d, 1014), QStringLiteral("People"));
        findControlAs<QComboBox>(&d, 1020)->setCurrentIndex(2);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Told why, and still open with what was typed, the name selected
        // for typing over.
        stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
        // Copied now, because the name is typed over before the dialog closes.
        keptName = name->text();
        keptAlias = edit(d, 1014)->text();
        EXPECT_TRUE(name->hasSelectedText());
        // These keys replace the name only because it is selected. Without the selection they
        // would be added to it, giving "PopPop2", which the final name check would catch.
        QTest::keyClicks(name, QStringLiteral("Pop2"));
        QTest::mouseClick(ok, Qt::LeftButton);
        return d.result() == QDialog::Accepted ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
    });
    CDlgAddField dlg;
    dlg.existingNames = &existing;
    ASSERT_EQ(dlg.DoModal(), kv::framework::IDOK);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptName, QStringLiteral("Pop"));
    EXPECT_EQ(keptAlias, QStringLiteral("People"));
    // Exactly one message in total, so the second click on OK raised none.
    EXPECT_EQ(told, std::vector<QString>{LoadLocalizedString(IDS_THERE_IS_THE_SAME_FIELD)});
    EXPECT_TRUE(dlg.accepted);
    EXPECT_EQ(dlg.name, QStringLiteral("Pop2"));
    EXPECT_EQ(dlg.alias, QStringLiteral("People"));
    // The type chosen before the refusal is still in force after the second attempt.
    EXPECT_EQ(dlg.typeIndex, 2);
}
