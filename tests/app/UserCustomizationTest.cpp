// The user customisation stored in a document's embedded storage: its byte
// layout, the lock's way through save, open and opening, and the identifiers
// of new user controls up to the end of their range.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>

#include "app/CKestrava3App.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "app/ToolbarCustomizer.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "app/UserCustomization.h"
#include "common/text/StoredPassword.h"
#include "document/CKestrava3Doc.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/Archive.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CompoundStorage.h"
#include "platform/storage/CompoundStream.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using kv::storage::Archive;
using namespace kv::ids;

namespace {

QByteArray unicodeString(const QString& s)
{
    QByteArray b("\xFF\xFE\xFF", 3);
    b.append(char(s.size()));
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

QByteArray le32(int32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); }

template <class T>
std::shared_ptr<T> command(int id, const char* source)
{
    auto c = std::make_shared<T>();
    c->m_id = id;
    c->m_source = QString::fromUtf8(source);
    return c;
}

// The "Contents" stream of a saved document's embedded storage.
QByteArray contentsOf(const QString& path, CKestrava3Doc& doc)
{
    const QString storage = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("extracted.stg");
    if (!ExtractEmbeddedStorage(path, doc, storage)) return {};
    auto file = kv::storage::CompoundFile::open(storage);
    auto* stream = file.root().findStream("Contents");
    return stream ? stream->data() : QByteArray();
}

void answerPassword(const QString& typed, const QString& confirm = {})
{
    UiSeam::setDialogResponder([typed, confirm](QDialog& d) {
        for (auto* edit : d.findChildren<QLineEdit*>()) {
            if (controlId(edit) == 1262) edit->setText(typed);
            if (controlId(edit) == 1263) edit->setText(confirm);
        }
        return IDOK;
    });
}

class UserCustomization : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RemoveUserCommands();
        LastUserCommandId = kFirstUserCommandId;
    }
    void TearDown() override
    {
        RemoveUserCommands();
        LastUserCommandId = kFirstUserCommandId;
        AppTest::TearDown();
    }
};

}  // namespace

TEST_F(UserCustomization, StreamHoldsTheCommandArrayThenTheLock)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());

    {  // Nothing customised: a zero count and an empty string.
        Archive ar;
        SerializeUserCustomization(ar, app.customization);
        EXPECT_EQ(ar.buffer(), QByteArray("\x00\x00\xFF\xFE\xFF\x00", 6));
    }

    auto combo = command<CKvCustCombo>(10101, "y");
    combo->m_className = QStringLiteral("a");
    UserCommandList() = {command<CKvCustButton>(10100, "x"), combo, command<CKvCustButton>(10102, "")};
    app.customizationLock = EncodeStoredPassword(QStringLiteral("Secret1"));
    Archive ar;
    SerializeUserCustomization(ar, app.customization);

    QByteArray expected("\x03\x00", 2);
    // A class's first use names it with schema 2; later objects refer to it (index 1).
    expected += QByteArray("\xFF\xFF\x02\x00\x0D\x00", 6) + "CKvCustButton" + le32(10100) + unicodeString("x");
    expected += QByteArray("\xFF\xFF\x02\x00\x0C\x00", 6) + "CKvCustCombo" + le32(10101) + unicodeString("y") +
                unicodeString("a");
    expected += QByteArray("\x01\x80", 2) + le32(10102) + unicodeString("");
    ASSERT_TRUE(ar.buffer().startsWith(expected));
    const QByteArray lock = ar.buffer().mid(expected.size());
    EXPECT_FALSE(lock.contains(QByteArray("S\0e\0c\0r\0e\0t", 11))) << "the password is never stored in the clear";

    // Read back after a reset: the same commands and the protected lock.
    RemoveUserCommands();
    app.customizationLock.clear();
    Archive in(ar.buffer());
    SerializeUserCustomization(in, app.customization);
    ASSERT_EQ(UserCommandList().size(), 3u);
    EXPECT_TRUE(dynamic_cast<CKvCustButton*>(UserCommandList()[0].get()));
    auto* readCombo = dynamic_cast<CKvCustCombo*>(UserCommandList()[1].get());
    ASSERT_TRUE(readCombo);
    EXPECT_EQ(readCombo->m_id, 10101);
    EXPECT_EQ(readCombo->m_className, QStringLiteral("a"));
    EXPECT_EQ(UserCommandList()[2]->m_id, 10102);
    EXPECT_TRUE(CheckStoredPassword(QStringLiteral("Secret1"), app.customizationLock));
    EXPECT_EQ(LastUserCommandId, kFirstUserCommandId) << "the commands read do not move the highest id";

    {  // Nothing after the header (files of earlier versions): no customisation, no error.
        Archive empty{QByteArray()};
        SerializeUserCustomization(empty, app.customization);
        EXPECT_TRUE(UserCommandList().size() == 3u);
    }
    // A stream that ends early, or names a class that is not a user command, is refused.
    for (const QByteArray& broken :
         {ar.buffer().left(ar.buffer().size() - 3), QByteArray("\x01\x00\xFF\xFF\x02\x00\x05\x00"
                                                               "CFoo1",
                                                               13)}) {
        Archive bad(broken);
        EXPECT_THROW(SerializeUserCustomization(bad, app.customization), kv::storage::ArchiveError);
    }
    // The older layout: no user toolbars reads on; toolbars of the old library are refused.
    {
        QByteArray older = le32(0) + QByteArray("\x00\x00", 2) + unicodeString("");
        Archive in0(older);
        LastUserCommandId = 10500;
        SerializeUserCustomization(in0, app.customization, 100);
        EXPECT_EQ(LastUserCommandId, kFirstUserCommandId);
        Archive in2(le32(2) + QByteArray(40, '\0'));
        EXPECT_THROW(SerializeUserCustomization(in2, app.customization, 100), kv::storage::ArchiveError);
    }
    app.ExitInstance();
}

TEST_F(UserCustomization, LockSetSavedOpenedAndDroppedThroughTheDocument)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(doc);
    const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("custom.kvd");
    UserCommandList() = {command<CKvCustTool>(10100, "class T: pass")};
    app.customizationLock = EncodeStoredPassword(QStringLiteral("Secret1"));
    ASSERT_TRUE(doc->OnSaveDocument(path));

    const QByteArray contents = contentsOf(path, *doc);
    ASSERT_TRUE(contents.startsWith(le32(101) + le32(0) + le32(0) + le32(0) + QByteArray("\x01\x00", 2)));
    EXPECT_TRUE(contents.contains("CKvCustTool"));

    // The reset empties the list and the lock; opening brings both back, locked.
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_TRUE(UserCommandList().empty());
    EXPECT_TRUE(app.customizationLock.isEmpty());
    ASSERT_TRUE(app.OpenDocumentFile(path));
    ASSERT_EQ(UserCommandList().size(), 1u);
    EXPECT_TRUE(UserCommandList()[0]->isTool());
    EXPECT_EQ(UserCommandList()[0]->m_source, QStringLiteral("class T: pass"));
    ASSERT_FALSE(app.customizationLock.isEmpty());
    {
        ScopedResponders scope;
        answerPassword(QStringLiteral("Secret1"));
        EXPECT_TRUE(app.CheckCustomizationPassword());
    }
    // Opened: saved again, the document carries no lock.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_TRUE(contentsOf(path, *doc).endsWith(unicodeString("")));
    app.ExitInstance();
}

TEST_F(UserCustomization, NewControlsTakeFreeIdsUntilTheRangeEnds)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    auto* frame = static_cast<CMainFrame*>(app.mainWindow());
    frame->setCustomizing(true);
    ToolbarCustomizer* c = frame->customizer();
    CKvDToolBar* bar = frame->toolBar(IDR_MAINFRAME);
    const ButtonDrag newEdit{ID_CUSTOMIZE_NEW_EDIT_BOX, int(UserControlKind::Edit), QStringLiteral("Edit"), nullptr, -1};

    // Nothing dropped yet: the same id each time; after a drop the next one.
    EXPECT_EQ(NextFreeUserCommandId([&](int id) { return frame->commandOnToolBar(id); }), 10100);
    EXPECT_EQ(NextFreeUserCommandId([&](int id) { return frame->commandOnToolBar(id); }), 10100);
    ASSERT_TRUE(c->dropOnToolBar(newEdit, bar, 0));
    EXPECT_EQ(CommandRouter::commandId(bar->actions().front()), 10100);
    EXPECT_EQ(UserControlKindOf(bar->actions().front()), int(UserControlKind::Edit));
    EXPECT_FALSE(bar->actions().front()->isEnabled()) << "no behaviour yet: disabled";
    EXPECT_EQ(NextFreeUserCommandId([&](int id) { return frame->commandOnToolBar(id); }), 10101);

    // The last free id is 10999; then none is left and a drop is refused with a message.
    LastUserCommandId = 10998;
    const ButtonDrag newButton{ID_CUSTOMIZE_NEW_BUTTON, int(UserControlKind::Button), QStringLiteral("B"), nullptr, -1};
    ASSERT_TRUE(c->dropOnToolBar(newButton, bar, -1));
    ASSERT_TRUE(c->dropOnToolBar(newButton, bar, -1));
    EXPECT_TRUE(frame->commandOnToolBar(10999));
    EXPECT_EQ(LastUserCommandId, 10999);
    const int buttons = int(bar->actions().size());
    UiSeam::clearLog();
    EXPECT_FALSE(c->dropOnToolBar(newButton, bar, -1));
    EXPECT_EQ(int(bar->actions().size()), buttons);
    EXPECT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_FALSE(frame->commandOnToolBar(11000));

    // Closing the dialog makes one object per user control, of its kind.
    frame->setCustomizing(false);
    frame->RebuildCustomButtons();
    ASSERT_EQ(UserCommandList().size(), 3u);
    EXPECT_TRUE(dynamic_cast<CKvCustEdit*>(FindUserCommand(10100)));
    EXPECT_TRUE(dynamic_cast<CKvCustButton*>(FindUserCommand(10999)));
    frame->RebuildCustomButtons();
    EXPECT_EQ(UserCommandList().size(), 3u);
    app.ExitInstance();
}

TEST(UserComboBox, AComboOfAnEarlierDocumentTakesItsClassFromItsPython)
{
    // Earlier documents stored another text where the class name now stands,
    // empty as a rule: the combo's Python must still run under its own class.
    struct Case {
        const char* source;
        const char* stored;
        const char* className;
    };
    const Case cases[] = {
        {"import kvpy\n\nclass Picker(object):\n\tpass\n", "", "Picker"},
        {"import kvpy\n\nclass Picker(object):\n\tpass\nclass Other(object):\n\tpass\n", "one\ntwo", "Picker"},
        {"print('no class')\n", "", "ComboBox"},
        {"class Picker(object):\n\tpass\n", "Chosen", "Chosen"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = le32(10101) + unicodeString(QString::fromUtf8(c.source)) + unicodeString(QString::fromUtf8(c.stored));
        Archive in(bytes);
        CKvCustCombo combo;
        combo.Serialize(in);
        EXPECT_EQ(combo.m_className, QString::fromUtf8(c.className)) << c.source;
        EXPECT_EQ(combo.m_source, QString::fromUtf8(c.source));
    }
}
