// The Template Manager through File > Template Manager...: which templates it
// lists and checks, saving the current look as a template, deleting, the one
// checked default, and a new document starting from the chosen template.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

#include "app/CDlgInputStr.h"
#include "app/CDlgTemplateManager.h"
#include "app/TemplateFiles.h"
#include "platform/framework/ControlId.h"
#include "tests/app/FrameLayoutTest.h"

using namespace kv::ids;
using namespace kv::framework;

namespace {

// The file name is appended straight to the folder, so this relies on UserTemplateFolder() ending
// in a separator. Opening a file creates no folder, so the folder must already exist. Truncate
// replaces an earlier file of the same name. A failed assertion here marks the test as failed but
// returns only from this helper.
void writeTemplate(const QString& fileName, const QByteArray& xml)
{
    QFile f(UserTemplateFolder() + fileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
}

// Keeps the row order, so comparing the result with a list checks the sorting as well as the
// entries.
QStringList listed(const CDlgTemplateManager& dlg)
{
    QStringList names;
    for (int i = 0; i < dlg.list()->count(); ++i) names << dlg.list()->item(i)->text();
    return names;
}

// Returns all checked rows rather than the first one, so a test notices two checks at once, or
// none.
QList<int> checkedRows(const CDlgTemplateManager& dlg)
{
    QList<int> rows;
    for (int i = 0; i < dlg.list()->count(); ++i)
        if (dlg.list()->item(i)->checkState() == Qt::Checked) rows << i;
    return rows;
}

// Finds the button by its control id, so its caption does not matter. The result is null when no
// button has that id, and callers use it without testing.
QPushButton* deleteButton(const CDlgTemplateManager& dlg)
{
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (controlId(b) == IDC_TEMPLATE_DELETE) return b;
    return nullptr;
}

}  // namespace

struct TemplateManager : FrameLayoutTest {
    // Runs File > Template Manager...; `work` operates the open dialog and
    // says whether to press OK. Input dialogs it opens take `name`.
    void runManager(const std::function<bool(CDlgTemplateManager&)>& work, const QString& name = {})
    {
        // Proves that `work` was called. Without it, a command that opened no manager would skip
        // the expectations inside `work` and still pass.
        bool ran = false;
        // This responder answers each dialog opened during the command, including an input dialog
        // that the manager opens while `work` is still running, so it has to cope with being
        // entered again.
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            if (auto* input = qobject_cast<CDlgInputStr*>(&d)) {
                // With no name given the field stays as the dialog filled it, and OK accepts the
                // suggested text.
                if (name.isEmpty()) return IDOK;
                input->findChild<QLineEdit*>()->setText(name);
                return IDOK;
            }
            auto* manager = qobject_cast<CDlgTemplateManager*>(&d);
            // An unexpected dialog is cancelled and `ran` stays false.
            if (!manager) return IDCANCEL;
            ran = true;
            return work(*manager) ? IDOK : IDCANCEL;
        });
        frame->router()->execute(ID_FILE_TEMPLATE_MANAGER);
        // The responder refers to `ran`, `work` and `name`, which end with this call, so it must
        // be removed before returning.
        UiSeam::setDialogResponder({});
        EXPECT_TRUE(ran);
    }
};

TEST_F(TemplateManager, ListsDefaultFirstAndChecksTheSettingsTemplate)
{
    // The files are written in the order b, Default, a, so the expected order Standard, Ay, Bee
    // cannot come from the order of creation.
    writeTemplate(QStringLiteral("b.ddt"), "<Template Name=\"Bee\"/>");
    writeTemplate(QStringLiteral("Default.ddt"), "<Template Name=\"Standard\"/>");
    writeTemplate(QStringLiteral("a.ddt"), "<Template Name=\"Ay\"/>");
    // Not listed: broken, another root, lower-case root, no name.
    writeTemplate(QStringLiteral("broken.ddt"), "<Template Name=\"Broken\">");
    writeTemplate(QStringLiteral("doc.ddt"), "<Doc Name=\"Doc\"/>");
    writeTemplate(QStringLiteral("lower.ddt"), "<template Name=\"Lower\"/>");
    writeTemplate(QStringLiteral("noname.ddt"), "<Template/>");
    // Upper-case B must still find b.ddt: the check is expected on row 2, Bee. The setting holds
    // the file's base name, not the name shown in the list.
    app->templatename = QStringLiteral("B");
    runManager([](CDlgTemplateManager& dlg) {
        EXPECT_EQ(listed(dlg), (QStringList{"Standard", "Ay", "Bee"}));
        EXPECT_EQ(checkedRows(dlg), QList<int>{2});
        // The selection and the check are separate: row 0 is selected while row 2 is checked.
        EXPECT_EQ(dlg.list()->currentRow(), 0);
        EXPECT_FALSE(deleteButton(dlg)->isEnabled());
        // The first entry can never be deleted.
        dlg.list()->setCurrentRow(1);
        EXPECT_TRUE(deleteButton(dlg)->isEnabled());
        dlg.list()->setCurrentRow(0);
        EXPECT_FALSE(deleteButton(dlg)->isEnabled());
        // Called directly, past the disabled button, so OnDelete itself has to refuse row 0.
        dlg.OnDelete();
        EXPECT_EQ(dlg.list()->count(), 3);

        // Checking a second entry takes the check from the first; unchecking
        // the only one checks it again.
        dlg.list()->item(1)->setCheckState(Qt::Checked);
        // The timer step is called by hand instead of waiting for it. Before it, rows 1 and 2 are
        // both checked; afterwards only the newly checked row 1 is, and it has become the default.
        dlg.OnTimer();
        EXPECT_EQ(checkedRows(dlg), QList<int>{1});
        EXPECT_EQ(dlg.defaultIndex(), 1);
        dlg.list()->item(1)->setCheckState(Qt::Unchecked);
        dlg.OnTimer();
        EXPECT_EQ(checkedRows(dlg), QList<int>{1});
        // False presses Cancel. The dialog's default is now row 1, so the setting would change if
        // Cancel stored it.
        return false;
    });
    // Cancel keeps the setting.
    EXPECT_EQ(app->templatename, QStringLiteral("B"));
}

TEST_F(TemplateManager, DeletingBeforeTheDefaultKeepsTheDefault)
{
    writeTemplate(QStringLiteral("Default.ddt"), "<Template Name=\"Standard\"/>");
    writeTemplate(QStringLiteral("a.ddt"), "<Template Name=\"Ay\"/>");
    writeTemplate(QStringLiteral("b.ddt"), "<Template Name=\"Bee\"/>");
    // The default starts at row 2. Deleting row 1 moves Bee up, so the default index has to drop
    // from 2 to 1 to stay on the same template.
    app->templatename = QStringLiteral("b");
    int asked = 0;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        ++asked;
        EXPECT_EQ(m.text, QStringLiteral("Are you sure to delete this template?"));
        // The first question gets No and the second Yes, so the final count of 2 shows that each
        // deletion asks once.
        return asked == 1 ? IDNO : IDYES;
    });
    runManager([](CDlgTemplateManager& dlg) {
        dlg.list()->setCurrentRow(1);
        dlg.OnDelete();  // No: nothing happens
        EXPECT_EQ(dlg.list()->count(), 3);
        dlg.list()->setCurrentRow(1);
        dlg.OnDelete();
        EXPECT_EQ(listed(dlg), (QStringList{"Standard", "Bee"}));
        EXPECT_EQ(dlg.defaultIndex(), 1);
        EXPECT_EQ(checkedRows(dlg), QList<int>{1});
        // After a deletion the selection is back on the first entry, which is why the delete
        // button is disabled again.
        EXPECT_EQ(dlg.list()->currentRow(), 0);
        EXPECT_FALSE(deleteButton(dlg)->isEnabled());
        return true;
    });
    EXPECT_EQ(asked, 2);
    // Deleting removes the file from disk, not just the row.
    EXPECT_FALSE(QFileInfo::exists(UserTemplateFolder() + QStringLiteral("a.ddt")));
    EXPECT_EQ(app->templatename, QStringLiteral("b"));
}

TEST_F(TemplateManager, DeletingTheDefaultMakesTheFirstTheDefault)
{
    writeTemplate(QStringLiteral("Default.ddt"), "<Template Name=\"Standard\"/>");
    writeTemplate(QStringLiteral("a.ddt"), "<Template Name=\"Ay\"/>");
    app->templatename = QStringLiteral("a");
    UiSeam::setMessageResponder([](const MessageRequest&) { return IDYES; });
    // A file already gone still leaves the list.
    runManager([](CDlgTemplateManager& dlg) {
        // The index into templates() is the same as the list row, so this removes the file behind
        // row 1 before the dialog tries to.
        QFile::remove(dlg.templates()[1].path);
        dlg.list()->setCurrentRow(1);
        dlg.OnDelete();
        EXPECT_EQ(listed(dlg), QStringList{"Standard"});
        // No timer step runs before this check, so OnDelete itself must move the check to row 0.
        EXPECT_EQ(checkedRows(dlg), QList<int>{0});
        return true;
    });
    // OK stores the base name of Default.ddt, not its displayed name Standard.
    EXPECT_EQ(app->templatename, QStringLiteral("Default"));
}

TEST_F(TemplateManager, SavedTemplatesGetUniqueNamesAndANewDocumentStartsFromTheDefault)
{
    // The look to keep: the Draw toolbar on the left, the Editor toolbar hidden.
    frame->addToolBar(Qt::LeftToolBarArea, frame->toolBar(IDR_DRAW_TOOLBAR));
    frame->toolBar(IDR_EDITOR_TOOLBAR)->hide();
    QCoreApplication::processEvents();
    runManager([](CDlgTemplateManager& dlg) {
        // Both saves accept the suggested name, so the second has to be made unique: the shown
        // name and the file name each get a 2. The first file keeps the space before its
        // extension.
        dlg.OnSaveCurrent();
        dlg.OnSaveCurrent();
        EXPECT_EQ(listed(dlg), (QStringList{"New Template", "New Template 2"}));
        EXPECT_EQ(QFileInfo(dlg.templates()[0].path).fileName(), QStringLiteral("Custom .ddt"));
        EXPECT_EQ(QFileInfo(dlg.templates()[1].path).fileName(), QStringLiteral("Custom 2.ddt"));
        // Saving checks nothing; the timer checks the default, the first entry.
        EXPECT_TRUE(checkedRows(dlg).isEmpty());
        dlg.OnTimer();
        EXPECT_EQ(checkedRows(dlg), QList<int>{0});
        // Choosing the second entry makes the stored setting differ from the first-entry fallback.
        dlg.list()->item(1)->setCheckState(Qt::Checked);
        dlg.OnTimer();
        return true;
    });
    EXPECT_EQ(app->templatename, QStringLiteral("Custom 2"));

    // The file is a template of that name.
    QFile saved(UserTemplateFolder() + QStringLiteral("Custom 2.ddt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("<Template Name=\"New Template 2\">"));

    // Undo the saved look first. Otherwise the toolbar checks at the end would pass even if the
    // new document ignored the template.
    frame->addToolBar(Qt::BottomToolBarArea, frame->toolBar(IDR_DRAW_TOOLBAR));
    frame->toolBar(IDR_EDITOR_TOOLBAR)->show();
    ASSERT_TRUE(app->OnFileNew());
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->toolBarArea(frame->toolBar(IDR_DRAW_TOOLBAR)), Qt::LeftToolBarArea);
    EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden());
}

TEST_F(TemplateManager, ABrokenStartupTemplateIsReportedByNameAndTheNewDocumentGoesOn)
{
    // The Template and Toolbars elements are never closed, so the XML cannot be parsed. The
    // setting is not touched here, and Default.ddt is the file the report must name.
    writeTemplate(QStringLiteral("Default.ddt"), "<Template Name=\"Standard\"><Toolbars>");
    frame->toolBar(IDR_EDITOR_TOOLBAR)->hide();
    std::vector<MessageRequest> messages;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        messages.push_back(m);
        return IDOK;
    });
    ASSERT_TRUE(app->OnFileNew());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Default.ddt")));
    EXPECT_TRUE(messages[0].details.contains(QStringLiteral("Default.ddt")));
    // The toolbar was hidden before the failed load and has to stay so. Painting of the frame must
    // also be on again after the failure.
    EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden());
    EXPECT_TRUE(frame->updatesEnabled());
}

TEST_F(TemplateManager, ATemplateThatCannotBeWrittenIsReportedAndNotListed)
{
    // A file where the folder should be: nothing can be written there.
    QDir(UserTemplateFolder()).removeRecursively();
    // Dropping the trailing separator turns the folder path into a plain file path of the same
    // name.
    QFile blocker(UserTemplateFolder().chopped(1));
    // The file can be created only while no folder has its name, so the folder must be gone right
    // before the open.
    QDir(UserTemplateFolder()).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<MessageRequest> messages;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        messages.push_back(m);
        return IDOK;
    });
    runManager([](CDlgTemplateManager& dlg) {
        dlg.OnSaveCurrent();
        EXPECT_EQ(dlg.list()->count(), 0);
        return false;
    });
    // Remove the blocking file, so that the template folder can be created again later.
    QFile::remove(blocker.fileName());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("New Template")));
}
