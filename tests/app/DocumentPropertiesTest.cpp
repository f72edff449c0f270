// File > Document Properties: the document's four texts in their dialog;
// OK keeps what was typed, Cancel changes nothing.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/CMapPropDialog.h"
#include "document/CKestrava3Doc.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using namespace kv::framework;
using namespace kv::ids;

// The command runs its dialog while trigger() is on the stack, and the responder plays the user:
// it is handed the dialog, reads and fills its fields, and its return value is the button pressed.
// The captured strings can therefore be checked as soon as trigger() returns.
TEST_F(AppTest, DocumentPropertiesEditsTheFourTextsAndCancelChangesNothing)
{
    ScopedResponders responders;
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    p.doc->Title = QStringLiteral("Old title");
    p.doc->Comment = QStringLiteral("first line");
    // Cleared so that the IsModified() check after OK sees only what the command did.
    p.doc->SetModifiedFlag(false);
    QAction* command = p.frame->router()->action(ID_FILE_DOCUMENT_PROPERTIES);
    // The enabled state is brought up to date before it is read. A disabled action ignores
    // trigger(), and the responder would then never run.
    p.frame->router()->updateAction(command);
    ASSERT_TRUE(command->isEnabled());

    QString shownTitle, shownComment, tab;
    bool titleFocused = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CMapPropDialog*>(&d);
        // A dialog of another class is cancelled untouched; the captured texts then stay empty and
        // the checks below fail.
        if (!dlg) return IDCANCEL;
        // Read before the fields are overwritten further down. By the checks after OK, 1013 is the
        // title, 1014 the author, 1015 the category and 1017 the comment.
        shownTitle = findControlAs<QLineEdit>(dlg, 1013)->text();
        shownComment = findControlAs<QPlainTextEdit>(dlg, 1017)->toPlainText();
        tab = dlg->tabs()->tabText(0);
        // focusWidget() names the child that has the focus within the dialog, so the check does
        // not depend on the dialog being the active window.
        titleFocused = dlg->focusWidget() == findControlAs<QLineEdit>(dlg, 1013);
        findControlAs<QLineEdit>(dlg, 1013)->setText(QStringLiteral("Harbour survey"));
        findControlAs<QLineEdit>(dlg, 1014)->setText(QStringLiteral("Field team"));
        findControlAs<QLineEdit>(dlg, 1015)->setText(QStringLiteral("Coasts"));
        findControlAs<QPlainTextEdit>(dlg, 1017)->setPlainText(QStringLiteral("two\nlines"));
        return IDOK;
    });
    command->trigger();
    EXPECT_EQ(shownTitle, QStringLiteral("Old title"));
    EXPECT_EQ(shownComment, QStringLiteral("first line"));
    EXPECT_EQ(tab, QStringLiteral("Summary"));
    EXPECT_TRUE(titleFocused) << "typing goes into the title";
    EXPECT_EQ(p.doc->Title, QStringLiteral("Harbour survey"));
    EXPECT_EQ(p.doc->Author, QStringLiteral("Field team"));
    EXPECT_EQ(p.doc->Category, QStringLiteral("Coasts"));
    EXPECT_EQ(p.doc->Comment, QStringLiteral("two\nlines"));
    EXPECT_TRUE(p.doc->IsModified());

    // Typed over, then cancelled: the texts and the modified flag stay.
    p.doc->SetModifiedFlag(false);
    // Replaces the first responder. A Cancel that still wrote back would show twice: in the title
    // and in the flag cleared just above.
    UiSeam::setDialogResponder([](QDialog& d) {
        if (auto* edit = findControlAs<QLineEdit>(&d, 1013)) edit->setText(QStringLiteral("not kept"));
        return IDCANCEL;
    });
    command->trigger();
    EXPECT_EQ(p.doc->Title, QStringLiteral("Harbour survey"));
    EXPECT_FALSE(p.doc->IsModified());
}

TEST_F(AppTest, DocumentPropertiesAreKeptInTheSavedDocument)
{
    ScopedResponders responders;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    QAction* command = p.frame->router()->action(ID_FILE_DOCUMENT_PROPERTIES);
    UiSeam::setDialogResponder([&](QDialog& d) {
        findControlAs<QLineEdit>(&d, 1013)->setText(QStringLiteral("Rivers of Europe"));
        findControlAs<QLineEdit>(&d, 1014)->setText(QStringLiteral("Ana Prieto"));
        findControlAs<QLineEdit>(&d, 1015)->setText(QStringLiteral("Hydrology"));
        findControlAs<QPlainTextEdit>(&d, 1017)->setPlainText(QStringLiteral("drawn 1:5,000,000\nsecond line"));
        return IDOK;
    });
    command->trigger();
    const QString path = dir.filePath(QStringLiteral("props.kvd"));
    ASSERT_TRUE(p.doc->OnSaveDocument(path));
    // The new document empties the texts in memory, so the values found after reopening can come
    // only from the file.
    ASSERT_TRUE(p.app->OnFileNew());
    EXPECT_TRUE(p.doc->Title.isEmpty()) << "a new document starts without them";
    ASSERT_TRUE(p.app->OpenDocumentFile(path));
    // Asked for again from the application, so the checks read the document that is open now.
    CKestrava3Doc* doc = qobject_cast<CKestrava3Doc*>(p.app->document());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Title, QStringLiteral("Rivers of Europe"));
    EXPECT_EQ(doc->Author, QStringLiteral("Ana Prieto"));
    EXPECT_EQ(doc->Category, QStringLiteral("Hydrology"));
    EXPECT_EQ(doc->Comment, QStringLiteral("drawn 1:5,000,000\nsecond line"));

    // OK with the texts unchanged still marks the document changed.
    EXPECT_FALSE(doc->IsModified());
    QString shown;
    // Reads one field and changes none, so the flag checked below comes from OK alone.
    UiSeam::setDialogResponder([&](QDialog& d) {
        shown = findControlAs<QLineEdit>(&d, 1014)->text();
        return IDOK;
    });
    command->trigger();
    EXPECT_EQ(shown, QStringLiteral("Ana Prieto"));
    EXPECT_TRUE(doc->IsModified());
}
