// The About box, the splash window and the companion programs of the Tools menu.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CSplashWnd.h"
#include "app/CompanionPrograms.h"
#include "app/ProductVersion.h"
#include "document/CKestrava3View.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::ids;
using namespace kv::registry;
using kv::framework::UiSeam;

// Opens the box twice through the frame's command router, first with no version recorded in the
// registry and then with one, so that both sources of the version text are covered.
TEST_F(AppTest, AboutShowsTheVersionTheInstallationRecordsOrTheProgramsOwn)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    auto aboutVersion = [&] {
        QString version;
        // Starts as true so that the check after the command also fails when no About box came up
        // at all.
        bool linkShown = true;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* about = dynamic_cast<CAboutDlg*>(&d);
            EXPECT_NE(about, nullptr);
            if (about) {
                version = about->versionLabel()->text();
                linkShown = !about->linkButton()->isHidden();
                bool picture = false;
                // The box has several labels, and one with a pixmap is enough.
                for (const QLabel* l : about->findChildren<QLabel*>()) picture = picture || !l->pixmap().isNull();
                EXPECT_TRUE(picture) << "the program's picture stands in the box";
            }
            return int(kv::framework::IDOK);
        });
        app.mainFrame()->router()->execute(ID_APP_ABOUT);
        // The responder holds references to this lambda's locals, so it must be gone before they
        // are.
        UiSeam::setDialogResponder({});
        EXPECT_FALSE(linkShown) << "no maker's address is configured";
        return version;
    };
    EXPECT_EQ(aboutVersion(), QStringLiteral("Kestrava Desktop Version ") + GetProductVersion(false));
    Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta\\Kestrava Desktop").setString("Version", "10.2 Beta");
    EXPECT_EQ(aboutVersion(), QStringLiteral("Kestrava Desktop Version 10.2 Beta"));
    RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta");
    app.ExitInstance();
}

// Starts the program once per case: with the environment variable set, with the profile setting at
// 0, and with neither. Only the last may show the splash. The first case relies on
// KESTRAVA_NO_SPLASH being set on entry, and the others unset it just for the start.
TEST_F(AppTest, SplashShowsWhileTheFrameIsBuiltAndTheFirstKeyHidesItAndGoesNowhereElse)
{
    const struct {
        bool scripted;
        int setting;  // -1: not in the profile
        bool shown;
    } cases[] = {{true, -1, false}, {false, 0, false}, {false, -1, true}};
    for (const auto& c : cases) {
        if (c.setting >= 0) custom(true).setDword("showsplash", uint32_t(c.setting));
        if (!c.scripted) qunsetenv("KESTRAVA_NO_SPLASH");
        CKestrava3App app({QStringLiteral("Kestrava")});
        const bool started = app.InitInstance();
        // Set again before the assertion, because a failing ASSERT leaves the test at once and
        // would otherwise leave the variable unset.
        qputenv("KESTRAVA_NO_SPLASH", "1");
        ASSERT_TRUE(started);
        CMainFrame* frame = app.mainFrame();
        QCoreApplication::processEvents();
        ASSERT_EQ(CSplashWnd::current() != nullptr, c.shown) << c.scripted << " " << c.setting;
        if (c.shown) {
            EXPECT_TRUE(CSplashWnd::current()->isVisible());
            // Installations without a picture of their own get the program's.
            EXPECT_EQ(CSplashWnd::current()->size(), QSize(480, 280));
            int seen = 0;
            struct Counter : QObject {
                int* n;
                explicit Counter(int* c) : n(c) {}
                bool eventFilter(QObject*, QEvent* e) override
                {
                    // Counts without consuming: returning false lets the key go on to the frame.
                    // The newest filter on an object runs first, so a count of 0 means the key was
                    // stopped before any filter of the frame saw it.
                    if (e->type() == QEvent::KeyPress) ++*n;
                    return false;
                }
            } counter(&seen);
            frame->installEventFilter(&counter);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(frame, &press);
            EXPECT_EQ(CSplashWnd::current(), nullptr);
            EXPECT_EQ(seen, 0) << "the key that hid the splash reached the frame";
            // The same key again, now with no splash to take it, shows that the counter works and
            // that the 0 above was no accident.
            QCoreApplication::sendEvent(frame, &press);
            EXPECT_EQ(seen, 1) << "later keys go on as usual";
            frame->removeEventFilter(&counter);
        }
        app.ExitInstance();
        // Removes the showsplash value written by the second case, as the third needs a profile
        // without it.
        RegDeleteTree(HKEY_CURRENT_USER, "Software\\Morvanta");
    }
}

// The written picture is 300 by 120 and the built-in one 480 by 280, so the size alone tells which
// of them was loaded.
TEST(SplashPicture, TheProgramFoldersPictureIsUsedWhenItCanBeRead)
{
    const QString folder = QString::fromStdString(kv::test::scratchDir());
    QImage picture(300, 120, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    ASSERT_TRUE(picture.save(folder + "/Splash.jpg", "JPG"));
    EXPECT_EQ(CSplashWnd::LoadSplashPicture(folder).size(), QSize(300, 120));
    // A file that is no picture: the program's own.
    QFile broken(folder + "/Splash.jpg");
    // Overwrites the same path, so the file is still there but cannot be decoded. This covers a
    // failed read, not a missing file.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    EXPECT_EQ(CSplashWnd::LoadSplashPicture(folder).size(), QSize(480, 280));
}

// The cases cover padding with zeros (0 gives 0x0000), lower-case digits (0x0c0a) and a language
// given in decimal (1028 is 0x0404).
TEST(CompanionPrograms, CommandLineCarriesTheLanguageAsFourHexadecimalDigits)
{
    const struct {
        uint16_t language;
        const char* line;
    } cases[] = {{0x0409, "/L:0x0409"}, {1028, "/L:0x0404"}, {0x0c0a, "/L:0x0c0a"}, {0, "/L:0x0000"}};
    for (const auto& c : cases) EXPECT_EQ(CompanionCommandLine(c.language), QString::fromLatin1(c.line));
}

// Goes through three states of the install folder: none recorded, one holding a runnable program,
// and one whose program has lost its execute permission. The command stays enabled throughout, and
// only the message and the started process differ.
TEST_F(AppTest, CompanionProgramsStartFromTheirInstallFolderOrAreNamedAsMissing)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // A fixed language makes the argument expected further down, /L:0x0407, predictable.
    app.language = 0x0407;
    std::vector<QString> messages;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        messages.push_back(r.text);
        return int(kv::framework::IDOK);
    });
    auto* router = app.mainFrame()->router();
    QAction* command = router->action(ID_TOOLS_DATA_MANAGER);
    auto enabled = [&] {
        // The enabled state is brought up to date first, so that the answer is not left over from
        // an earlier state.
        router->updateAction(command);
        return command->isEnabled();
    };
    // Not installed: every companion's command is offered; choosing it names the program and starts nothing.
    const struct {
        int command;
        const char* name;
    } companions[] = {{ID_TOOLS_SYMBOL_COMPOSER, "Symbol Composer"},
                      {ID_TOOLS_DATA_MANAGER, "Data Manager"},
                      {ID_TOOLS_DATA_CONVERTER, "Data Converter"},
                      {ID_TOOLS_IMAGE_RECTIFIER, "Image Rectifier"}};
    for (const auto& c : companions) {
        QAction* a = router->action(c.command);
        ASSERT_TRUE(a) << c.command;
        router->updateAction(a);
        EXPECT_TRUE(a->isEnabled()) << c.name;
        // Emptied for each companion, so that the count of one below belongs to this command
        // alone.
        messages.clear();
        a->trigger();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0], QStringLiteral("Can not find %1, please reinstall !").arg(QLatin1String(c.name)));
    }
    messages.clear();

    // Installed: the program runs with the language as its only argument.
    const QString folder = QString::fromStdString(kv::test::scratchDir());
    const QString out = folder + "/arguments.txt";
    const QString program = folder + "/kvdatamanager";
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > \"%1.tmp\" && mv \"%1.tmp\" \"%1\"\n").arg(out).toUtf8());
        script.close();
        // Without the execute permission the script could not be started, which the last part of
        // the test uses.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta\\Kestrava Data Manager").setString("Source", folder.toStdString());
    EXPECT_TRUE(enabled());
    command->trigger();
    EXPECT_TRUE(messages.empty()) << "no message for an installed program";
    // The program runs as a process of its own, so its output is awaited for up to ten seconds
    // instead of being expected at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("/L:0x0407|"));
    // A program in the install folder that cannot be run is as good as none.
    QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(enabled());
    command->trigger();
    // The list was still empty after the successful start, so this one message comes from the
    // failed one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Can not find Data Manager, please reinstall !"));
    RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta");
    UiSeam::setMessageResponder({});
    app.ExitInstance();
}

// No key is sent here, so the splash has to go because the map was drawn. The four-second limit of
// the loop keeps the splash's own timeout from passing for that.
TEST_F(AppTest, SplashGoesWhenTheFirstMapDrawingIsComplete)
{
    qunsetenv("KESTRAVA_NO_SPLASH");
    CKestrava3App app({QStringLiteral("Kestrava")});
    const bool started = app.InitInstance();
    qputenv("KESTRAVA_NO_SPLASH", "1");
    ASSERT_TRUE(started);
    CMainFrame* frame = app.mainFrame();
    frame->show();
    QElapsedTimer clock;
    clock.start();
    CKestrava3View* view = frame->mapViewWnd();
    ASSERT_NE(view, nullptr);
    // Well within the splash's five seconds, the first drawing ends and takes it away.
    while ((CSplashWnd::current() || !view->mapDrawn()) && clock.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The loop also ends when the time runs out, so both conditions are checked again to show
    // which one was not met.
    EXPECT_TRUE(view->mapDrawn());
    EXPECT_EQ(CSplashWnd::current(), nullptr) << "the splash stays over the finished map";
    app.ExitInstance();
}
