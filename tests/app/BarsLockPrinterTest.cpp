// Toolbar restore with the icon set, extension menu buttons, the customisation
// lock and the printer paper defaults.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>

#include "app/CDlgPassword.h"
#include "app/CKvDToolBar.h"
#include "app/CustomizationLock.h"
#include "app/ExtensionMenuButton.h"
#include "app/PrinterDefaults.h"
#include "common/text/StoredPassword.h"
#include "common/xml/Base64.h"
#include "platform/com/ComObject.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/ExtensionBarsTestSupport.h"
#include "tests/app/IconFileTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace kv::framework;
using kv::com::ComPtr;

namespace {

// Wraps the body in an Icons root element and writes it under one fixed name, so each call
// replaces the file of the call before. The QFile closes when the function returns, so the text is
// on disk before the caller hands the path to a reader. The body is not checked, which lets a test
// pass an unclosed element to get a broken file.
QString writeIconFile(const std::string& body)
{
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/KvDIcons.xml");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("<Icons>" + body + "</Icons>").c_str());
    return path;
}

// Samples the middle of the 16 pixel picture, which is enough for the plain one-colour icons used
// here. The action needs an icon already, because an empty one gives no pixel to read.
QRgb iconColour(const QAction* a) { return a->icon().pixmap(16, 16).toImage().pixel(8, 8); }

}  // namespace

TEST(ToolbarRestore, ButtonsPicturesAndCaptionComeBack)
{
    // 0x65 is 101, so the second entry covers ids written in hexadecimal and a command that has
    // only the 24 pixel size. 103 is left out on purpose.
    const std::string body = "<Command ID=\"100\"><Icons><S16>" + kv::test::pngBase64(Qt::red, 16) + "</S16></Icons></Command>" +
                             "<Command ID=\"0x65\"><Icons><S24>" + kv::test::pngBase64(Qt::green, 24) + "</S24></Icons></Command>" +
                             "<Command ID=\"102\"><Icons><S16>bm90IGFuIGltYWdl</S16></Icons></Command>";
    const QString iconFile = writeIconFile(body);

    CommandRouter router;
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    // All four start blue, so a blue icon after the restore means the picture was kept, and red or
    // green means it was replaced from the file.
    for (int id : {100, 101, 102, 103}) router.action(id)->setIcon(QIcon(blue));
    // A 0 in the list stands for a separator.
    ToolbarResource res{140, {100, 0, 101, 102, 103}};

    CKvDToolBar bar(140, router);
    bar.addAction(router.action(999));  // a customised button that the restore removes
    ASSERT_EQ(bar.RestoreFrom(res, iconFile), 1);
    QList<int> ids;
    // Separators are read back as 0, so the bar's content can be compared with the resource's own
    // list in one step. The exact match also proves that button 999 is gone.
    for (QAction* a : bar.actions()) ids << (a->isSeparator() ? 0 : CommandRouter::commandId(a));
    EXPECT_EQ(ids, (QList<int>{100, 0, 101, 102, 103}));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Graphics"));
    EXPECT_EQ(iconColour(router.action(100)), QColor(Qt::red).rgb());
    EXPECT_EQ(iconColour(router.action(101)), QColor(Qt::green).rgb());  // larger picture, scaled down
    EXPECT_EQ(iconColour(router.action(102)), QColor(Qt::blue).rgb());   // undecodable: kept
    EXPECT_EQ(iconColour(router.action(103)), QColor(Qt::blue).rgb());   // none in the file: kept

    // Another resource has no caption; a missing icon file keeps every picture.
    CKvDToolBar other(150, router);
    // The actions belong to the router and are shared by both bars, so the first restore has
    // turned 100 red. Without this reset, a kept picture would show red and the check below would
    // fail.
    router.action(100)->setIcon(QIcon(blue));
    ASSERT_EQ(other.RestoreFrom(ToolbarResource{150, {100}}, iconFile + QStringLiteral(".missing")), 1);
    EXPECT_TRUE(other.windowTitle().isEmpty());
    EXPECT_EQ(iconColour(router.action(100)), QColor(Qt::blue).rgb());

    // A broken icon file is no error either.
    const QString broken = writeIconFile("<Command ID=\"100\"><Icons>");
    ASSERT_EQ(other.RestoreFrom(ToolbarResource{150, {100}}, broken), 1);
    EXPECT_EQ(iconColour(router.action(100)), QColor(Qt::blue).rgb());
}

TEST(ToolbarRestore, ScratchBarCarriesVisibilityBetweenBars)
{
    QToolBar a, b;
    // Only bar a is hidden by a call, but b counts as hidden too, since a new widget without a
    // parent starts that way. The later check on b therefore passes only if ApplyState really
    // changes it.
    a.hide();
    a.setOrientation(Qt::Vertical);
    CTmpControlBar carrier;
    carrier.CopyState(&a);
    EXPECT_FALSE(carrier.state().visible);
    // Changed in the carrier after the copy, so the result on b shows that ApplyState works from
    // the carried state and does not look at a again.
    carrier.state().visible = true;
    carrier.ApplyState(&b);
    EXPECT_FALSE(b.isHidden());
    EXPECT_EQ(b.orientation(), Qt::Vertical);
}

namespace {

using kv::test::FakeBar;
using kv::test::FakeCommand;

// Builds a bar from a list in which a null entry stands for a separator and another bar for a
// sub-menu.
ComPtr<FakeBar> barOf(std::string caption, std::vector<ComPtr<IKvCommand>> items)
{
    auto bar = kv::com::make<FakeBar>(std::move(caption));
    bar->items = std::move(items);
    return bar;
}

}  // namespace

TEST(ExtensionMenuButton, CommandsSeparatorsAndSubMenusWithConsecutiveIds)
{
    auto a = kv::com::make<FakeCommand>("Alpha", "Alpha tip");
    auto b = kv::com::make<FakeCommand>("Beta", "Beta tip");
    auto c = kv::com::make<FakeCommand>("Gamma", "Gamma tip");
    auto nested = barOf("More", {b, c});
    auto bar = barOf("Tools", {a, nullptr, nested});

    CommandRouter router;
    ExtensionCommandList commands;
    commands.add(kv::com::make<FakeCommand>("earlier"));  // the counter continues from a toolbar
    QMenu button;
    // Held as IUnknown because the check below compares bare pointers, and by COM's identity rule
    // only that interface gives an object one fixed address.
    const ComPtr<IUnknown> hook = kv::com::make<FakeCommand>("hook").query<IUnknown>();
    // "earlier" has taken 11256, so Alpha gets 11257, Beta 11258 and Gamma 11259, which leaves
    // 11260 as the next. The separator and the sub-menu use up no number, so the ids run on
    // without a gap into the nested bar.
    FillExtensionMenuButton(bar.query<ICommandBar>().get(), &button, hook.get(), commands, router);

    const QList<QAction*> items = button.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(CommandRouter::commandId(items[0]), 11257);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(items[0]->toolTip(), QStringLiteral("Alpha tip"));
    EXPECT_TRUE(items[1]->isSeparator());
    QMenu* sub = items[2]->menu<QMenu*>();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(CommandRouter::commandId(items[2]), -1);
    EXPECT_EQ(items[2]->text(), QStringLiteral("More"));
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_EQ(CommandRouter::commandId(sub->actions()[0]), 11258);
    EXPECT_EQ(CommandRouter::commandId(sub->actions()[1]), 11259);
    EXPECT_TRUE(kv::com::sameObject(commands.command(11259), c));
    EXPECT_EQ(a->hook, hook.get());  // items are attached to the hook
    EXPECT_EQ(commands.nextId(), 11260);

    // Clearing drops the commands and also sets the counter back to the first id, so the same
    // numbers are given out again.
    commands.clear();
    EXPECT_EQ(commands.nextId(), 11256);
    EXPECT_FALSE(commands.command(11257));
}

// The range holds 12999 - 11256 + 1 = 1744 commands. add returns the id it gave, or 0 once the
// range is used up, and a refused command is not stored, as the unchanged size shows.
TEST(ExtensionMenuButton, IdsEndAt12999)
{
    ExtensionCommandList commands;
    for (int id = 11256; id <= 12999; ++id) ASSERT_EQ(commands.add(kv::com::make<FakeCommand>("x")), id);
    EXPECT_EQ(commands.add(kv::com::make<FakeCommand>("one too many")), 0);
    EXPECT_EQ(commands.size(), size_t(12999 - 11256 + 1));
}

namespace {

// The reversible form of older documents: Base64 of the UTF-16LE bytes with
// the first and last character of every full group of three exchanged.
QString legacyForm(const QString& password)
{
    QByteArray bytes;
    for (QChar ch : password) {
        // The low byte goes first through explicit masks and shifts, so the result does not depend
        // on the machine's byte order.
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    std::string text = kv::xml::base64Encode(bytes.constData(), size_t(bytes.size()));
    // "Secret" gives 12 bytes and 16 Base64 characters: five groups are exchanged and the
    // sixteenth character stays in place. Swapping the ends of a group twice restores it, so the
    // same step also undoes the form.
    for (size_t i = 0; i + 3 <= text.size(); i += 3) std::swap(text[i], text[i + 2]);
    return QString::fromStdString(text);
}

}  // namespace

TEST(CustomizationLock, RightWrongCancelledAndLegacyLocks)
{
    const QString legacy = legacyForm(QStringLiteral("Secret"));
    // Checks the helper before the table relies on it: with a wrongly built legacy string, the
    // older document rows would fail for the wrong reason.
    ASSERT_EQ(DecodeStoredPassword(legacy), QStringLiteral("Secret"));
    const QString hashed = EncodeStoredPassword(QStringLiteral("Secret"));

    struct Case {
        const char* name;
        QString lock;
        // Goes in and comes out: nonzero means the lock was opened earlier in this run, and a
        // right password sets it to 1.
        int opened;
        const char* typed;  // null: the dialog is cancelled
        bool expected;
        int dialogs;
        bool message;
        // True only where a right password removes the lock. In the "opened in this run" row
        // access is granted, yet the lock stays in place.
        bool lockEmptied;
    };
    const Case cases[] = {
        {"no lock", QString(), 0, nullptr, true, 0, false, false},
        {"opened in this run", hashed, 1, nullptr, true, 0, false, false},
        {"right password", hashed, 0, "Secret", true, 1, false, true},
        {"case matters", hashed, 0, "secret", false, 1, true, false},
        {"cancelled", hashed, 0, nullptr, false, 1, false, false},
        {"older document, right password", legacy, 0, "Secret", true, 1, false, true},
        {"older document, wrong password", legacy, 0, "Secre", false, 1, true, false},
    };
    for (const Case& c : cases) {
        // A scope for each case, since the message check needs a log without the messages of the
        // cases before.
        ScopedResponders scope;
        int dialogs = 0;
        // Plays the user: it fills in the open dialog, and its return value is the button pressed.
        UiSeam::setDialogResponder([&](QDialog& d) {
            ++dialogs;
            // Asking mode: no confirmation, OK only once something is typed.
            EXPECT_TRUE(findControl(&d, 1263)->isHidden()) << c.name;
            EXPECT_TRUE(findControl(&d, 8502)->isHidden()) << c.name;
            // Control 1 is the OK button, 1262 the password field and 1263 the confirmation.
            auto* ok = findControlAs<QPushButton>(&d, 1);
            EXPECT_FALSE(ok->isEnabled()) << c.name;
            if (!c.typed) return IDCANCEL;
            findControlAs<QLineEdit>(&d, 1262)->setText(QString::fromUtf8(c.typed));
            EXPECT_TRUE(ok->isEnabled()) << c.name;
            return IDOK;
        });
        // Copies, because the check changes both arguments and the table is constant.
        QString lock = c.lock;
        int opened = c.opened;
        EXPECT_EQ(CheckCustomizationPassword(lock, opened), c.expected) << c.name;
        EXPECT_EQ(dialogs, c.dialogs) << c.name;
        EXPECT_EQ(!UiSeam::messages().empty(), c.message) << c.name;
        if (c.message) {
            EXPECT_EQ(UiSeam::messages().back().text, QStringLiteral("Password confirmation error !")) << c.name;
        }
        EXPECT_EQ(lock.isEmpty(), c.lockEmptied || c.lock.isEmpty()) << c.name;
        if (c.lockEmptied) {
            EXPECT_EQ(opened, 1) << c.name;
        }
        // Whatever happened, the lock is never held in a decodable form.
        if (!lock.isEmpty()) {
            // This matters most for the older document with a wrong password: access is refused,
            // yet the lock must come back converted from the legacy form.
            EXPECT_TRUE(kv::text::isProtectedPassword(lock)) << c.name;
        }
    }
}

TEST(CustomizationLock, WrongPasswordIsRefusedEveryTimeThenRightOneOpens)
{
    ScopedResponders scope;
    QString lock = EncodeStoredPassword(QStringLiteral("pw"));
    int opened = 0;
    const char* typed = "nope";
    // The answer is captured by reference, so assigning to typed later changes what the same
    // responder enters.
    UiSeam::setDialogResponder([&](QDialog& d) {
        findControlAs<QLineEdit>(&d, 1262)->setText(QString::fromUtf8(typed));
        return IDOK;
    });
    EXPECT_FALSE(CheckCustomizationPassword(lock, opened));
    EXPECT_FALSE(CheckCustomizationPassword(lock, opened));
    // One message for each refusal. The count must still be 2 after the right password, which adds
    // none.
    EXPECT_EQ(UiSeam::messages().size(), 2u);
    typed = "pw";
    EXPECT_TRUE(CheckCustomizationPassword(lock, opened));
    EXPECT_TRUE(CheckCustomizationPassword(lock, opened));  // opened: not asked again
    EXPECT_EQ(UiSeam::messages().size(), 2u);
    EXPECT_TRUE(lock.isEmpty());
}

TEST(CustomizationLock, SettingModeKeepsDialogOpenOnMismatch)
{
    ScopedResponders scope;
    QString confirmAfter;
    UiSeam::setDialogResponder([&](QDialog& d) {
        EXPECT_FALSE(findControl(&d, 1263)->isHidden());
        findControlAs<QLineEdit>(&d, 1262)->setText(QStringLiteral("abc"));
        findControlAs<QLineEdit>(&d, 1263)->setText(QStringLiteral("abd"));
        return IDOK;
    });
    // The argument 1 selects the mode that sets a new password, in which the confirmation field is
    // shown.
    CDlgPassword dlg(1);
    // OK was pressed, but "abc" and "abd" differ, so the dialog does not accept it. The responder
    // presses nothing more, and DoModal then reports IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages().front().text, QStringLiteral("Password confirmation error !"));
    // Only the confirmation has to be typed again after a mismatch. The dialog object outlives
    // DoModal, so its fields can still be read.
    EXPECT_TRUE(findControlAs<QLineEdit>(&dlg, 1263)->text().isEmpty());

    UiSeam::setDialogResponder([&](QDialog& d) {
        findControlAs<QLineEdit>(&d, 1262)->setText(QStringLiteral("abc"));
        findControlAs<QLineEdit>(&d, 1263)->setText(QStringLiteral("abc"));
        return IDOK;
    });
    CDlgPassword ok(1);
    EXPECT_EQ(ok.DoModal(), IDOK);
    EXPECT_EQ(ok.m_password, QStringLiteral("abc"));
}

TEST(PrinterDefaults, PaperAndOrientationAreWrittenIntoThePrinter)
{
    struct Case {
        short paper;
        short orientation;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation layout;
        // False as soon as one of the two values is unknown, although the other is still applied:
        // {11, 7} sets A5, leaves the orientation alone and returns false.
        bool accepted;
    };
    const Case cases[] = {
        {9, 1, QPageSize::A4, QPageLayout::Portrait, true},
        {8, 2, QPageSize::A3, QPageLayout::Landscape, true},
        {1, 2, QPageSize::Letter, QPageLayout::Landscape, true},
        {5, 1, QPageSize::Legal, QPageLayout::Portrait, true},
        // Unknown values leave that setting as it was (B5 portrait here).
        {0, 2, QPageSize::B5, QPageLayout::Landscape, false},
        {-3, 2, QPageSize::B5, QPageLayout::Landscape, false},
        {11, 7, QPageSize::A5, QPageLayout::Portrait, false},
    };
    for (const Case& c : cases) {
        QPrinter printer;
        // PDF output keeps the result independent of the printers installed on the machine.
        printer.setOutputFormat(QPrinter::PdfFormat);
        // No row asks for B5, so finding it afterwards means that the paper was left untouched.
        printer.setPageSize(QPageSize(QPageSize::B5));
        printer.setPageOrientation(QPageLayout::Portrait);
        EXPECT_EQ(SetPrinterPaperDefaults(printer, c.paper, c.orientation), c.accepted) << c.paper;
        EXPECT_EQ(printer.pageLayout().pageSize().id(), c.size) << c.paper;
        EXPECT_EQ(printer.pageLayout().orientation(), c.layout) << c.paper;
    }
}

TEST(PrinterDefaults, OnlyTheApplicationsDefaultsChange)
{
    // The defaults are shared by the whole process, so the test first puts them into a known
    // state.
    SetAppPrinterDefaults(nullptr);
    SetPrinterPaperDefaults(8, 2);  // no defaults yet: nothing happens
    EXPECT_EQ(GetAppPrinterDefaults(), nullptr);

    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    // Ownership moves to the application here. The local pointer is null from now on, so the
    // checks go through GetAppPrinterDefaults.
    SetAppPrinterDefaults(std::move(printer));
    SetPrinterPaperDefaults(8, 2);
    ASSERT_NE(GetAppPrinterDefaults(), nullptr);
    EXPECT_EQ(GetAppPrinterDefaults()->pageLayout().pageSize().id(), QPageSize::A3);
    EXPECT_EQ(GetAppPrinterDefaults()->pageLayout().orientation(), QPageLayout::Landscape);
    // Leaves no printer behind for the tests that follow.
    SetAppPrinterDefaults(nullptr);
}
