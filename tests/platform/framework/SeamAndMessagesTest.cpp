/*
 * Exercises the UI layer without a person at the screen: responder callbacks installed on UiSeam
 * answer message boxes, dialogs and file dialogs, and ScopedResponders brackets each test that
 * uses them. A small dialog and a recording QObject serve as the receiving ends. The dialog is
 * initialised, then handed to the responder, and an IDOK answer still has to pass the dialog's own
 * OnOK. The remaining tests cover filter strings, sent and posted window messages, and timers
 * known by an integer id.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "platform/framework/ControlId.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/FileFilter.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "platform/framework/WindowTimers.h"

using namespace kv::framework;

namespace {

class NameDialog : public Dialog {
public:
    NameDialog() : Dialog(105), edit(new QLineEdit(this))
    {
        // A responder is given just a QDialog, so this id is how it finds the edit.
        setControlId(edit, 1005);
        new QVBoxLayout(this);
        layout()->addWidget(edit);
    }
    QLineEdit* edit;
    QString value;
    // Tells a dialog that is shown again from one that is initialised again.
    int inits = 0;

protected:
    bool OnInitDialog() override
    {
        ++inits;
        edit->setText(QStringLiteral("initial"));
        return true;
    }
    bool OnOK() override
    {
        if (edit->text().isEmpty()) return false;  // refuses an empty name
        // Assigned after the check, so a refused OK leaves value as it was.
        value = edit->text();
        return true;
    }
};

class Receiver : public QObject {
public:
    std::vector<unsigned> got;
    bool event(QEvent* e) override
    {
        // Zero means an ordinary Qt event, which goes on to QObject; the cast below is valid
        // because a nonzero number comes from a window message event.
        if (unsigned m = windowMessageOf(e)) {
            got.push_back(m);
            // This result is what sendMessage returns to the sender.
            static_cast<WindowMessageEvent*>(e)->setResult(m == WM_KV_SYMBOL_CHANGED ? 1 : 0);
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

TEST(UiSeam, MessageResponderChoosesTheButtonAndEveryMessageIsLogged)
{
    ScopedResponders scope;
    // The low four bits of the flags hold the button set, so the mask drops the icon flag before
    // the comparison.
    UiSeam::setMessageResponder([](const MessageRequest& r) { return (r.flags & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK; });
    EXPECT_EQ(UiSeam::messageBox(QStringLiteral("Save?"), {}, MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(UiSeam::messageBox(QStringLiteral("Done")), IDOK);
    EXPECT_EQ(UiSeam::messageBoxWithDetails(QStringLiteral("a.gpkg: database is locked"), QStringLiteral("/d/a.gpkg")),
              IDOK);
    ASSERT_EQ(UiSeam::messages().size(), 3u);
    EXPECT_EQ(UiSeam::messages()[0].text, QStringLiteral("Save?"));
    EXPECT_TRUE(UiSeam::messages()[1].details.isEmpty());
    EXPECT_EQ(UiSeam::messages()[2].details, QStringLiteral("/d/a.gpkg")) << "the responder sees the details part";
}

TEST(UiSeam, HeadlessWithoutResponderAnswersTheDefaultButtonInsteadOfBlocking)
{
    ScopedResponders scope;
    ASSERT_TRUE(UiSeam::headless());
    EXPECT_EQ(UiSeam::messageBox(QStringLiteral("x"), {}, MB_YESNO), IDYES);
    EXPECT_EQ(UiSeam::messageBox(QStringLiteral("x"), {}, MB_OKCANCEL), IDOK);
    NameDialog d;
    // With no responder a modal dialog counts as cancelled, whereas a message box above answers
    // with its default button.
    EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST(UiSeam, DialogResponderFillsFieldsByControlIdAndOkRunsTheDialogsOwnCheck)
{
    ScopedResponders scope;
    UiSeam::setDialogResponder([](QDialog& dlg) {
        auto* e = findControlAs<QLineEdit>(&dlg, 1005);
        EXPECT_EQ(e->text(), QStringLiteral("initial"));  // initialised before the responder
        e->setText(QStringLiteral("Rivers"));
        return IDOK;
    });
    NameDialog d;
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.value, QStringLiteral("Rivers"));

    // OK with an invalid value keeps the dialog from accepting.
    UiSeam::setDialogResponder([](QDialog& dlg) {
        findControlAs<QLineEdit>(&dlg, 1005)->clear();
        return IDOK;
    });
    NameDialog empty;
    // OnOK returned false for the empty text, so the responder's IDOK comes out as IDCANCEL.
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_TRUE(empty.value.isEmpty());
}

TEST(UiSeam, AFileDialogNamingNoFolderOpensWhereTheLastFileWasChosen)
{
    ScopedResponders scope;
    QStringList opened;
    QString answer = QStringLiteral("/data/rivers/rhine.shp");
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        // Notes the folder as the responder receives it, after a remembered one has been filled
        // in.
        opened << r.directory;
        FileDialogResult result;
        result.accepted = !answer.isEmpty();
        result.files = {answer};
        return result;
    });
    FileDialogRequest plain;
    // This first call serves to make the seam remember the folder of the answer; the next one
    // shows it.
    UiSeam::fileDialog(plain);
    EXPECT_EQ(UiSeam::fileDialog(plain).files.front(), answer);
    EXPECT_EQ(opened.back(), QStringLiteral("/data/rivers"));
    // A folder the caller names wins; a cancelled dialog moves nothing.
    FileDialogRequest named;
    named.directory = QStringLiteral("/maps");
    UiSeam::fileDialog(named);
    EXPECT_EQ(opened.back(), QStringLiteral("/maps"));
    answer = QStringLiteral("/maps/europe.kvd");
    // Accepting a file in /maps moves the remembered folder there. Of the two cancelled calls that
    // follow, the second shows that the first did not move it.
    UiSeam::fileDialog(named);
    answer.clear();
    UiSeam::fileDialog(plain);
    UiSeam::fileDialog(plain);
    EXPECT_EQ(opened.back(), QStringLiteral("/maps"));
    // An opened document's folder is remembered the same way.
    UiSeam::rememberFolder(QStringLiteral("/projects/atlas"));
    UiSeam::fileDialog(plain);
    EXPECT_EQ(opened.back(), QStringLiteral("/projects/atlas"));
}

TEST(Dialog, ModelessCancelOnlyHidesAndKeepsState)
{
    NameDialog d;
    d.Create();
    d.edit->setText(QStringLiteral("kept"));
    d.reject();
    EXPECT_TRUE(d.wasCancelled());
    EXPECT_FALSE(d.isVisible());
    d.Create();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.edit->text(), QStringLiteral("kept"));
    // The second Create shows the same window without running OnInitDialog again, which would have
    // put "initial" back into the edit.
    EXPECT_EQ(d.inits, 1);
    d.hide();
}

TEST(FileFilter, ConvertsPipeFiltersToQtNameFilters)
{
    // The pattern field decides, not the label: "JPEG Files (*.jpg;*.jpeg)" with the pattern *.jpg
    // becomes "JPEG Files (*.jpg)".
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"Kestrava Desktop Documents (*.kvd)|*.kvd||", {"Kestrava Desktop Documents (*.kvd)"}},
        {"Morvanta KVG Format|*.kvg|Shapefiles|*.shp||", {"Morvanta KVG Format (*.kvg)", "Shapefiles (*.shp)"}},
        {"Bitmap Files (*.bmp;*.dib)|*.bmp;*.dib||", {"Bitmap Files (*.bmp *.dib)"}},
        {"JPEG Files (*.jpg;*.jpeg)|*.jpg||", {"JPEG Files (*.jpg)"}},
        {"No pattern||Text|*.txt||", {}},  // an empty field ends the list
        {"", {}},
        {"Broken|", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(toQtNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

TEST(FileFilter, DefaultExtensionComesFromTheChosenFilter)
{
    const auto entries = parseFileFilter(QStringLiteral("KVG|*.kvg|Shapefiles|*.shp||"));
    ASSERT_EQ(entries.size(), 2);
    // The chosen filter's extension goes before the fallback, so the result ends in .shp and not
    // .kvg.
    EXPECT_EQ(applyDefaultExtension(QStringLiteral("/t/a"), &entries[1], QStringLiteral("kvg")), QStringLiteral("/t/a.shp"));
    EXPECT_EQ(applyDefaultExtension(QStringLiteral("/t/a.txt"), &entries[1], {}), QStringLiteral("/t/a.txt"));
    // Without a filter the fallback applies, and its leading dot is not doubled.
    EXPECT_EQ(applyDefaultExtension(QStringLiteral("/t/a"), nullptr, QStringLiteral(".kvd")), QStringLiteral("/t/a.kvd"));
}

TEST(WindowMessages, SendIsSynchronousWithAnAnswerPostIsQueued)
{
    Receiver r;
    EXPECT_EQ(sendMessage(&r, WM_KV_SYMBOL_CHANGED), 1);
    EXPECT_EQ(sendMessage(&r, WM_KV_LAYERS_CHANGED), 0);
    EXPECT_EQ(sendMessage(nullptr, WM_KV_LAYERS_CHANGED), 0);
    EXPECT_TRUE(postMessage(&r, WM_KV_ACTIVE_MAP_CHANGED));
    // Still two: the null target received nothing and the posted message is waiting in the queue.
    EXPECT_EQ(r.got.size(), 2u);
    // Delivers the queued message directly, so the test needs no running event loop.
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_EQ(r.got, (std::vector<unsigned>{0x7EE, 0x7EF, 0x7F3}));
}

TEST(WindowTimers, SettingARunningIdRestartsItAndKillStopsIt)
{
    std::vector<int> fired;
    QObject owner;
    WindowTimers timers(&owner, [&](int id) { fired.push_back(id); });
    timers.SetTimer(142, 250);
    timers.SetTimer(142, 10);
    EXPECT_TRUE(timers.IsActive(142));
    timers.SetTimer(2031, 10);
    // Killed before the event loop has run, so this id must not turn up in fired.
    timers.KillTimer(2031);
    EXPECT_FALSE(timers.IsActive(2031));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fired.empty(); }, 2000));
    timers.KillTimer(142);
    for (int id : fired) EXPECT_EQ(id, 142);
    // Calls the callback at once, even for an id that was never set.
    timers.fire(34000);
    EXPECT_EQ(fired.back(), 34000);
}
