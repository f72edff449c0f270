/*
 * Starts and ends the program object within one process and checks what each run leaves behind in
 * the frame, the registry and the files. A test typically prepares registry keys or files,
 * constructs the program with a command line, calls InitInstance, looks at the frame and document,
 * and calls ExitInstance before reading the stored state. Preparation has to come before
 * InitInstance, because the profile, the template and the command line take effect there. Objects
 * that end with the run, such as the document, must have their values copied out before
 * ExitInstance. Where two runs are compared, the registry carries the state from the first to the
 * second.
 */
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include "platform/framework/CommandRouter.h"
#include <QScreen>
#include <QDockWidget>
#include <QMenuBar>
#include <QPointer>

#include "app/BarRegistryKeys.h"
#include "app/TemplateFiles.h"
#include "app/CMainFrame.h"
#include "app/CKvDToolBar.h"
#include "platform/files/AtomicFile.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;

using namespace kv::registry;

TEST_F(AppTest, StartupReadsTheProfileAndShutdownClosesTheDocumentAndStoresTheRecentFiles)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir());
    const QString sample = QDir(dir).filePath("startup-sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), sample, &error)) << error.toStdString();
    const QString older = QDir(dir).filePath("older.kvd");
    {
        // The stored list has one usable name, an empty one and a repeat. Reading it must drop the
        // last two, so that with the opened sample in front just two names remain.
        Key recent = Key::create(HKEY_CURRENT_USER, std::string(kProfileKey) + "\\Recent File List");
        recent.setString("File1", older.toStdString());
        recent.setString("File2", "");
        recent.setString("File3", older.toStdString());  // a repeat
        custom(true).setDword("decimalplace", 6);
    }

    CKestrava3App app({QStringLiteral("Kestrava"), sample});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.mainFrame(), nullptr);
    EXPECT_TRUE(app.startupFinished);
    EXPECT_TRUE(app.mainFrame()->isVisible());
    EXPECT_EQ(app.decimalplace, 6);
    EXPECT_FALSE(app.GetLocalizer() == nullptr);
    // Without a registered Python home the embedded one is used.
    EXPECT_FALSE(app.pythonHome.isEmpty());
    // The list read from the profile, with the opened document first.
    ASSERT_NE(app.recentFileList(), nullptr);
    // size() is the number of places in the list, not of names held: it is 5 here while files()
    // has two entries.
    EXPECT_EQ(app.recentFileList()->size(), 5);
    EXPECT_EQ(app.recentFileList()->files(), QStringList({sample, older}));

    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(doc);
    // The path is copied now because the document is gone after ExitInstance, when the file's
    // removal is checked.
    const QString storage = doc->temporaryStoragePath();
    ASSERT_FALSE(storage.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(storage));
    CKestrava3View* view = app.mainFrame()->mapViewWnd();
    // This check and the one on the layer count make the zeros expected after OnDestroy mean
    // something: there are frames to drop and layers to remove.
    ASSERT_GE(view->frameCount(), 2);
    // The ComPtr keeps its own reference, so the map can still be examined after the view lets go
    // of it. A count of 0 then shows that the map was emptied and not merely released.
    const ComPtr<IMap> shown = view->controlMap();
    ASSERT_GT(shown.query<ILayerGroup>()->count(), 0);

    // The frame lets go of the maps: frames dropped, the shown map emptied.
    app.mainFrame()->OnDestroy();
    EXPECT_EQ(view->frameCount(), 0);
    EXPECT_EQ(shown.query<ILayerGroup>()->count(), 0);

    app.ExitInstance();
    EXPECT_EQ(app.mainFrame(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(storage)) << "the open document's temporary storage is removed at exit";
    // The list is written back without its gaps: the sample takes File1, the older document moves
    // to File2, and the File3 entry from before the run is deleted.
    auto stored = Key::open(HKEY_CURRENT_USER, std::string(kProfileKey) + "\\Recent File List");
    EXPECT_EQ(stored.getString("File1"), sample.toStdString());
    EXPECT_EQ(stored.getString("File2"), older.toStdString());
    EXPECT_FALSE(stored.hasValue("File3"));
}

TEST_F(AppTest, ADocumentNamedOnTheCommandLineOpensWithoutTheStartupTemplateBeforeIt)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir());
    const QString sample = QDir(dir).filePath("cmdline-sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), sample, &error)) << error.toStdString();
    // A start-up template that cannot be read: every new document made from it tells so.
    const QString broken = UserTemplateFolder() + QStringLiteral("Default.ddt");
    {
        // The block closes the file, and so writes out its bytes, before any program object reads
        // the template.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<Template Name=\"Standard\"><Toolbars>");
    }
    struct Case {
        const char* what;
        QString named;
        // How often the broken template is reported. A document that opens never touches the
        // template, hence 0; a missing document ends in a new one, just as no name does, so the
        // template is read and reported once.
        int templateMessages;
        bool opened;
    };
    const Case cases[] = {
        {"a document named", sample, 0, true},
        {"a document that is missing", QDir(dir).filePath("no-such-document.kvd"), 1, false},
        {"no document named", QString(), 1, false},
    };
    for (const Case& c : cases) {
        kv::framework::ScopedResponders responders;
        int templateMessages = 0;
        // Only messages that name the template are counted, because the missing document brings up
        // a message of its own. Each one is answered with OK so that the start goes on.
        kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
            if (m.text.contains(QStringLiteral("Default.ddt"))) ++templateMessages;
            return kv::framework::IDOK;
        });
        QStringList args{QStringLiteral("Kestrava")};
        if (!c.named.isEmpty()) args << c.named;
        CKestrava3App app(args);
        ASSERT_TRUE(app.InitInstance()) << c.what;
        EXPECT_EQ(templateMessages, c.templateMessages) << c.what;
        // The flag has to be down again after every outcome, including a document that could not
        // be opened.
        EXPECT_FALSE(app.openingCommandLineDocument) << c.what;
        auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
        ASSERT_TRUE(doc) << c.what;
        EXPECT_EQ(doc->GetPathName(), c.opened ? sample : QString()) << c.what;
        EXPECT_EQ(doc->IsModified(), false) << c.what;
        if (c.opened) EXPECT_GT(app.mainFrame()->mapViewWnd()->controlMap().query<ILayerGroup>()->count(), 0);
        app.ExitInstance();
    }
    // The template lies in the user's template folder, where later starts would read it too.
    QFile::remove(broken);
}

TEST_F(AppTest, FrameHasItsBarsAndPanes)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    for (int id : {127, 128, 129, 139, 140, 141}) ASSERT_NE(f->toolBar(id), nullptr) << id;
    EXPECT_EQ(f->toolBar(IDR_GRAPHICS_TOOLBAR)->windowTitle(), QStringLiteral("Graphics"));
    // Qt keeps separators as actions of the toolbar, so any separator counts towards the 18.
    EXPECT_EQ(f->toolBar(IDR_TOOLS_TOOLBAR)->actions().size(), 18);
    EXPECT_EQ(f->dockPane(ID_PANE_MAP_CONTENTS)->windowTitle(), QStringLiteral("Map"));
    EXPECT_EQ(f->dockPane(ID_PANE_TABLE_CONTENTS)->windowTitle(), QStringLiteral("Table Source"));
    // These panes are made along with the frame but start hidden, so code may look them up by id
    // without opening them first.
    for (int id : {ID_PANE_IDENTIFY, ID_PANE_SNAP_SETTING, ID_PANE_VERTICES, ID_PANE_ATTRIBUTES, ID_PANE_IMAGE_ANALYZER}) {
        ASSERT_NE(f->dockPane(id), nullptr) << id;
        EXPECT_FALSE(f->dockPane(id)->isVisible()) << id;
    }
    EXPECT_EQ(f->dockPane(ID_PANE_IMAGE_ANALYZER)->windowTitle(), QStringLiteral("Image Analyzer"));
    // The width is 120 at 96 dots per inch and grows with the screen: 120 dots per inch give 120 /
    // 96 * 120 = 150. The conversion to int cuts off any fraction, and the same must happen here
    // for the values to agree.
    EXPECT_EQ(f->statusPane(1)->width(), int(f->screen()->logicalDotsPerInchY() / 96.0 * 120));
    // Prompt = text before the line feed; tooltip = the whole string.
    EXPECT_EQ(f->GetMessageString(ID_FILE_NEW), QStringLiteral("Create a new document"));
    EXPECT_TRUE(f->GetToolbarButtonToolTipText(ID_FILE_NEW).contains(QLatin1Char('\n')));
    app.ExitInstance();
}

TEST_F(AppTest, CloseIsIgnoredDuringStartupAndCanBeCancelledByAutomation)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    ExitAskingServer clients([](int asked) { return asked == 1; });  // the first question is cancelled
    // Puts the frame back into its start-up state by hand. The close is then refused before any
    // client is asked, so the count stays at 0.
    f->startupFinished = false;
    EXPECT_FALSE(f->close());
    EXPECT_EQ(clients.asked, 0);
    f->startupFinished = true;
    // From here each close asks once: question 1 is answered with a cancel and the frame stays,
    // question 2 is not and the frame closes, which makes two questions in all.
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->close());
    EXPECT_EQ(clients.asked, 2);
    app.ExitInstance();
}

TEST_F(AppTest, AFrameMadeForAClientAfterAWindowlessStartIsNotHeldBackByTheStart)
{
    // Started for automation clients: no window, and the start is over.
    ExitAskingServer clients([](int) { return false; });
    // The start succeeds without a frame, so mainFrame() stays null until OnFileNew makes one.
    CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("-Automation")});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(app.mainFrame(), nullptr);
    // A client asks for a new document: the frame made for it closes when asked,
    // after asking the clients, instead of waiting for a start that already ended.
    ASSERT_TRUE(app.OnFileNew());
    QPointer<CMainFrame> f = app.mainFrame();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->startupFinished);
    EXPECT_TRUE(f->close());
    EXPECT_EQ(clients.asked, 1);
    // A close that came during the start would be noted in this flag. It must be clear, since the
    // close above was carried out at once.
    EXPECT_FALSE(f->closeAfterStartup);
    app.ExitInstance();
}

TEST_F(AppTest, TheArrangementOfTheBarsIsKeptFromOneRunToTheNext)
{
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        CMainFrame* f = app.mainFrame();
        // Adding a bar that the window already holds moves it to the new area; the same goes for
        // the dock pane below.
        f->addToolBar(Qt::LeftToolBarArea, f->toolBar(IDR_DRAW_TOOLBAR));
        QDockWidget* tables = f->dockPane(ID_PANE_TABLE_CONTENTS);
        ASSERT_TRUE(tables);
        f->addDockWidget(Qt::LeftDockWidgetArea, tables);
        // Closing the frame (not the end of the program) stores the arrangement.
        ASSERT_TRUE(f->close());
        app.ExitInstance();
    }
    // Nothing but the stored profile links this program object to the first, which was destroyed
    // with its block.
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    EXPECT_EQ(f->toolBarArea(f->toolBar(IDR_DRAW_TOOLBAR)), Qt::LeftToolBarArea);
    EXPECT_EQ(f->dockWidgetArea(f->dockPane(ID_PANE_TABLE_CONTENTS)), Qt::LeftDockWidgetArea);
    // What was not moved stays where it starts out.
    EXPECT_EQ(f->toolBarArea(f->toolBar(IDR_MAINFRAME)), Qt::TopToolBarArea);
    EXPECT_EQ(f->dockWidgetArea(f->dockPane(ID_PANE_MAP_CONTENTS)), Qt::RightDockWidgetArea);
    app.ExitInstance();
}

TEST_F(AppTest, SettingsThatCannotBeWrittenAreToldAtClosingAndTheExitCodeSaysSo)
{
    using kv::files::ScopedWriteFault;
    using namespace kv::framework;
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    app.decimalplace = 5;
    // The write fault is tied to this one file, the one that holds the user's settings, so other
    // writes go through.
    const QString hive = QString::fromStdString(hiveFile(HKEY_CURRENT_USER));
    bool told = false, frameShown = false;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        // The message has to say what could not be saved, name the file and give the system's own
        // text for a full disk. Whether the frame is visible is noted here because only this
        // moment shows that the user is told before the window goes.
        if (m.text.contains(QStringLiteral("settings")) && m.text.contains(QFileInfo(hive).fileName()) &&
            m.text.contains(qt_error_string(ENOSPC))) {
            told = true;
            frameShown = app.mainFrame() && app.mainFrame()->isVisible();
        }
        return IDOK;
    });
    {
        // The disk is full when the user closes the program.
        ScopedWriteFault full(ScopedWriteFault::At::Write, 0, ENOSPC, hive);
        // The close itself succeeds although the settings cannot be written; the failure shows up
        // in the message and in the exit code.
        ASSERT_TRUE(app.mainFrame()->close());
        EXPECT_TRUE(told) << "the user is told";
        EXPECT_TRUE(frameShown) << "while the window is still there";
        EXPECT_NE(app.ExitInstance(), 0);
    }
    // Nothing was lost in memory: with room on the disk the settings go out.
    ASSERT_TRUE(flushAll());
    // Reloading after the flush makes the next read come from the file, so the 5 found there was
    // really written.
    reloadAll();
    EXPECT_EQ(custom().getDword("decimalplace"), 5u);
}

TEST_F(AppTest, ExitDeletesKeyboardStateAndAfterALanguageChangeTheBuiltInBars)
{
    const std::string ws = WorkspaceSectionPrefix();
    for (bool changed : {false, true}) {
        // The keys are made anew in each pass, because the exit of the pass before deletes some of
        // them.
        for (const char* k : {"BCGKeyboard-0", "BCGToolBar-127", "BCGToolBar-141", "BCGToolBar-593980"})
            Key::create(HKEY_CURRENT_USER, ws + k).setDword("x", 1);
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        // Set after InitInstance, so that only the exit acts on it. Without a change the toolbar
        // keys survive and just the keyboard state goes; with one, the keys of the built-in bars
        // go too.
        app.languageChanged = changed;
        app.ExitInstance();
        EXPECT_FALSE(keyExists(ws + "BCGKeyboard-0"));
        for (const char* k : {"BCGToolBar-127", "BCGToolBar-141", "BCGToolBar-593980"})
            EXPECT_EQ(keyExists(ws + k), !changed) << k << " changed=" << changed;
    }
}

TEST_F(AppTest, SavingSettingsClearsTheUserToolbarState)
{
    const std::string ws = WorkspaceSectionPrefix();
    // The numbers test the edge of the range: 59432 and 59441 belong to user toolbars and are
    // cleared, under either key name, while 59442, the next number, has to stay.
    Key::create(HKEY_CURRENT_USER, ws + "BCGToolbarParameters").setDword("Tooltips", 1);
    Key::create(HKEY_CURRENT_USER, ws + "BCGToolBar-59432").setDword("x", 1);
    Key::create(HKEY_CURRENT_USER, ws + "BCGPBaseControlBar-59441").setDword("x", 1);
    Key::create(HKEY_CURRENT_USER, ws + "BCGToolBar-59442").setDword("x", 1);  // not a user toolbar
    CKestrava3App app;
    // No InitInstance is needed here: saving the settings clears these keys by itself.
    app.SaveCustomSettings();
    EXPECT_FALSE(keyExists(ws + "BCGToolbarParameters"));
    EXPECT_FALSE(keyExists(ws + "BCGToolBar-59432"));
    EXPECT_FALSE(keyExists(ws + "BCGPBaseControlBar-59441"));
    EXPECT_TRUE(keyExists(ws + "BCGToolBar-59442"));
}

TEST_F(AppTest, RegisterAndUnregisterFlagsWriteAndRemoveTheRegistrationAndEnd)
{
    const std::string appId = std::string("Software\\Classes\\AppID\\") + kAppId;
    // Registration ends the run, so InitInstance returns false and no window is made. The flag is
    // accepted with a slash or with dashes.
    for (const char* flag : {"/RegServer", "--register"}) {
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        EXPECT_FALSE(app.InitInstance()) << flag;
        EXPECT_EQ(app.mainWindow(), nullptr);
        auto k = Key::open(HKEY_CURRENT_USER, appId);
        ASSERT_TRUE(k) << flag;
        // The empty name reads the key's default value.
        EXPECT_EQ(k.getString(""), "Kestrava3");
        EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Classes\\AppID\\Kestrava3.EXE").getString("AppID"), kAppId);
        EXPECT_TRUE(keyExists(std::string("Software\\Classes\\TypeLib\\") + kTypeLibId));
        app.ExitInstance();
    }
    // The first flag removes what the loop above registered. The second finds nothing registered
    // and must end just as quietly.
    for (const char* flag : {"/UnregServer", "-unregister"}) {
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        EXPECT_FALSE(app.InitInstance()) << flag;
        EXPECT_FALSE(keyExists(appId)) << flag;
        EXPECT_FALSE(keyExists("Software\\Classes\\AppID\\Kestrava3.EXE"));
        EXPECT_FALSE(keyExists(std::string("Software\\Classes\\TypeLib\\") + kTypeLibId));
        // Other programs register below the same parent key, so removing it would take their
        // entries along.
        EXPECT_TRUE(keyExists("Software\\Classes\\AppID"));  // the parent stays
        app.ExitInstance();
    }
}

TEST_F(AppTest, AutomationFlagsStartWithoutWindowAndUnknownFlagsAreReported)
{
    for (const char* flag : {"/Embedding", "-Automation"}) {
        // Unlike the registration flags, these let InitInstance return true: the program keeps
        // running to serve its clients.
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(app.mainWindow(), nullptr);
        app.ExitInstance();
    }
    // Asked for the usage: nothing starts.
    for (const char* flag : {"--help", "-h", "/?"}) {
        // The document after the flag must not be opened, and asking for the usage is no error, so
        // the exit code is 0.
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag), QStringLiteral("map.kvd")});
        EXPECT_FALSE(app.InitInstance()) << flag;
        EXPECT_EQ(app.mainWindow(), nullptr) << flag;
        EXPECT_EQ(app.ExitInstance(), 0) << flag;
    }
    CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("--bogus")});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_NE(app.mainFrame(), nullptr);
    ASSERT_FALSE(app.startupNotes().isEmpty());
    EXPECT_TRUE(app.startupNotes().join(' ').contains(QStringLiteral("--bogus")));
    app.ExitInstance();
}

TEST(CommandLine, ParsesSwitchesTheDocumentAndThePrinter)
{
    using CL = CKestrava3App::CommandLine;
    struct Case {
        QStringList args;
        CL::Shell shell;
        bool embedding;
        QString file;
        QString printer;
        // Counts the arguments that found no use. For "--y a.kvd b.kvd" it is 2, the unknown
        // switch and the second document; the driver and port after /pt are understood and do not
        // count.
        int ignored;
    } cases[] = {
        {{"k"}, CL::FileNew, false, {}, {}, 0},
        {{"k", "map.kvd"}, CL::FileOpen, false, "map.kvd", {}, 0},
        // An absolute path is a document, even when it does not exist.
        {{"k", "/no/such/map.kvd"}, CL::FileOpen, false, "/no/such/map.kvd", {}, 0},
        {{"k", "/Embedding"}, CL::FileNew, true, {}, {}, 0},
        {{"k", "-regserver"}, CL::AppRegister, false, {}, {}, 0},
        {{"k", "/UNREGSERVER"}, CL::AppUnregister, false, {}, {}, 0},
        {{"k", "/p", "a.kvd"}, CL::FilePrint, false, "a.kvd", {}, 0},
        {{"k", "a.kvd", "/p"}, CL::FilePrint, false, "a.kvd", {}, 0},
        // /pt: the document, then printer, driver and port.
        {{"k", "/pt", "a.kvd", "Office", "driver", "port"}, CL::FilePrintTo, false, "a.kvd", "Office", 0},
        {{"k", "--y", "a.kvd", "b.kvd"}, CL::FileOpen, false, "a.kvd", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Parsing is a static call that needs no program object, so these cases run without the
        // fixture. The first argument, "k", stands for the program's own name and is skipped.
        const CL cl = CKestrava3App::ParseCommandLine(c.args);
        EXPECT_EQ(cl.shell, c.shell);
        EXPECT_EQ(cl.embedding, c.embedding);
        EXPECT_EQ(cl.fileName, c.file);
        EXPECT_EQ(cl.printerName, c.printer);
        EXPECT_EQ(cl.ignored.size(), c.ignored);
    }
}

TEST_F(AppTest, FrameTitleNamesTheProductWithItsVersionOrTheCaptionOfAppName)
{
    // Switches to the page layout and back, checking that the title stays the same each time, and
    // returns it so that the caller can compare it with the expected caption.
    auto titleAfterSwitches = [](CKestrava3App& app) {
        CMainFrame* f = app.mainFrame();
        const QString first = f->GetTitle();
        f->router()->execute(ID_VIEW_LAYOUT);
        EXPECT_EQ(f->GetTitle(), first) << "in the page layout";
        f->router()->execute(ID_VIEW_MAP);
        EXPECT_EQ(f->GetTitle(), first) << "back in the map";
        EXPECT_TRUE(f->windowTitle().endsWith(first)) << f->windowTitle().toStdString();
        // The desktop appends the application's name unless the caption ends with it.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), first);
        return first;
    };
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(titleAfterSwitches(app), QStringLiteral("Kestrava Desktop V") + QStringLiteral(KV_PRODUCT_VERSION));
        app.ExitInstance();
    }
    // The installation's record of its version wins.
    const std::string product = "SOFTWARE\\Morvanta\\Kestrava Desktop";
    // Written before the program object is made, so that this run finds the version in the
    // machine's part of the registry and shows 10.2 instead of the built-in number.
    Key::create(HKEY_LOCAL_MACHINE, product).setString("Version", "10.2");
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(titleAfterSwitches(app), QStringLiteral("Kestrava Desktop V10.2"));
        app.ExitInstance();
    }
    // Removes the record together with its parent key, so that neither the next run nor a later
    // test finds this version.
    RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morvanta");
    // A caption of its own beside the program replaces both.
    const QString folder = QString::fromStdString(kv::test::scratchDir());
    // The program folder is about to change, and the catalogue is looked for there too, so a copy
    // has to go along with the caption file.
    QFile::copy(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data/Kestrava.xml"), folder + "/Kestrava.xml");
    {
        QFile name(folder + "/AppName.txt");
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        // Only the first line becomes the caption, without its carriage return and line feed: the
        // expected title is exactly "Harbour Maps".
        name.write("Harbour Maps\r\nsecond line\r\n");
    }
    CKestrava3App::SetProgramFolder(folder);
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(titleAfterSwitches(app), QStringLiteral("Harbour Maps"));
        app.ExitInstance();
    }
}
