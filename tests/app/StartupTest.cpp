#include <QLabel>
#include "platform/framework/CommandRouter.h"
#include <QScreen>
#include <QDockWidget>
#include <QMenuBar>

#include "app/BarRegistryKeys.h"
#include "app/CMainFrame.h"
#include "app/CKvDToolBar.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::registry;

TEST_F(AppTest, StartupAndShutdownRunInOrder)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.mainFrame(), nullptr);
    EXPECT_TRUE(app.startupFinished);
    EXPECT_TRUE(app.mainWindowShown);
    const std::vector<std::string> expected = {
        "load custom settings", "load language package", "add document templates", "register shell file types",
        "parse command line", "register type library", "process shell command", "show main frame",
        "find Python home", "start-up finished"};
    int last = -1;
    for (const auto& step : expected) {
        const int at = stepIndex(app.trace(), step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    // Without a registered Python home the embedded one is used.
    EXPECT_FALSE(app.pythonHome.isEmpty());

    app.ExitInstance();
    const std::vector<std::string> down = {"release translation object", "framework exit", "revoke class objects",
                                           "unload extensions", "delete workspace keys"};
    for (const auto& step : down) {
        const int at = stepIndex(app.trace(), step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    EXPECT_EQ(app.mainFrame(), nullptr);
}

TEST_F(AppTest, FrameHasItsBarsAndPanes)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    for (int id : {127, 128, 129, 139, 140, 141}) ASSERT_NE(f->toolBar(id), nullptr) << id;
    EXPECT_EQ(f->toolBar(140)->windowTitle(), QStringLiteral("Graphics"));
    EXPECT_EQ(f->toolBar(128)->actions().size(), 18);
    EXPECT_EQ(f->dockPane(32603)->windowTitle(), QStringLiteral("Map"));
    EXPECT_EQ(f->dockPane(32604)->windowTitle(), QStringLiteral("Table Source"));
    for (int id : {32605, 32607, 32608, 32609, 32610}) {
        ASSERT_NE(f->dockPane(id), nullptr) << id;
        EXPECT_FALSE(f->dockPane(id)->isVisible()) << id;
    }
    EXPECT_EQ(f->dockPane(32610)->windowTitle(), QStringLiteral("Image Analyzer"));
    EXPECT_EQ(f->statusPane(1)->width(), int(f->screen()->logicalDotsPerInchY() / 96.0 * 120));
    // Prompt = text before the line feed; tooltip = the whole string.
    EXPECT_EQ(f->GetMessageString(57600), QStringLiteral("Create a new document"));
    EXPECT_TRUE(f->GetToolbarButtonToolTipText(57600).contains(QLatin1Char('\n')));
    app.ExitInstance();
}

TEST_F(AppTest, CloseIsIgnoredDuringStartupAndCanBeCancelledByAutomation)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    app.startupFinished = false;
    EXPECT_FALSE(f->close());
    app.startupFinished = true;
    int asked = 0;
    f->beforeExit = [&] { return ++asked == 1; };  // the first client cancels
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->close());
    EXPECT_EQ(asked, 2);
    app.ExitInstance();
}

TEST_F(AppTest, ExitDeletesKeyboardStateAndAfterALanguageChangeTheBuiltInBars)
{
    const std::string ws = WorkspaceSectionPrefix();
    for (bool changed : {false, true}) {
        for (const char* k : {"BCGKeyboard-0", "BCGToolBar-127", "BCGToolBar-141", "BCGToolBar-593980"})
            Key::create(HKEY_CURRENT_USER, ws + k).setDword("x", 1);
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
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
    Key::create(HKEY_CURRENT_USER, ws + "BCGToolbarParameters").setDword("Tooltips", 1);
    Key::create(HKEY_CURRENT_USER, ws + "BCGToolBar-59432").setDword("x", 1);
    Key::create(HKEY_CURRENT_USER, ws + "BCGPBaseControlBar-59441").setDword("x", 1);
    Key::create(HKEY_CURRENT_USER, ws + "BCGToolBar-59442").setDword("x", 1);  // not a user toolbar
    CKestrava3App app;
    app.SaveCustomSettings();
    EXPECT_FALSE(keyExists(ws + "BCGToolbarParameters"));
    EXPECT_FALSE(keyExists(ws + "BCGToolBar-59432"));
    EXPECT_FALSE(keyExists(ws + "BCGPBaseControlBar-59441"));
    EXPECT_TRUE(keyExists(ws + "BCGToolBar-59442"));
}

TEST_F(AppTest, RegisterAndUnregisterFlagsWriteAndRemoveTheRegistrationAndEnd)
{
    const std::string appId = std::string("Software\\Classes\\AppID\\") + kAppId;
    for (const char* flag : {"/RegServer", "--register"}) {
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        EXPECT_FALSE(app.InitInstance()) << flag;
        EXPECT_EQ(app.mainWindow(), nullptr);
        auto k = Key::open(HKEY_CURRENT_USER, appId);
        ASSERT_TRUE(k) << flag;
        EXPECT_EQ(k.getString(""), "Kestrava3");
        EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Classes\\AppID\\Kestrava3.EXE").getString("AppID"), kAppId);
        EXPECT_TRUE(keyExists(std::string("Software\\Classes\\TypeLib\\") + kTypeLibId));
        app.ExitInstance();
    }
    for (const char* flag : {"/UnregServer", "-unregister"}) {
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        EXPECT_FALSE(app.InitInstance()) << flag;
        EXPECT_FALSE(keyExists(appId)) << flag;
        EXPECT_FALSE(keyExists("Software\\Classes\\AppID\\Kestrava3.EXE"));
        EXPECT_FALSE(keyExists(std::string("Software\\Classes\\TypeLib\\") + kTypeLibId));
        EXPECT_TRUE(keyExists("Software\\Classes\\AppID"));  // the parent stays
        app.ExitInstance();
    }
}

TEST_F(AppTest, AutomationFlagsStartWithoutWindowAndUnknownFlagsAreReported)
{
    for (const char* flag : {"/Embedding", "-Automation"}) {
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(app.mainWindow(), nullptr);
        app.ExitInstance();
    }
    CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("--bogus")});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_NE(app.mainFrame(), nullptr);
    ASSERT_FALSE(app.startupNotes().isEmpty());
    EXPECT_TRUE(app.startupNotes().join(' ').contains(QStringLiteral("--bogus")));
    app.ExitInstance();
}

TEST(CommandLine, ParsesFlagsAndTheDocument)
{
    using CL = CKestrava3App::CommandLine;
    struct Case {
        QStringList args;
        CL::Shell shell;
        bool embedding;
        QString file;
        int ignored;
    } cases[] = {
        {{"k"}, CL::FileNew, false, {}, 0},
        {{"k", "map.kvd"}, CL::FileOpen, false, "map.kvd", 0},
        {{"k", "/Embedding"}, CL::FileNew, true, {}, 0},
        {{"k", "-regserver"}, CL::AppRegister, false, {}, 0},
        {{"k", "/UNREGSERVER"}, CL::AppUnregister, false, {}, 0},
        {{"k", "/p", "a.kvd"}, CL::FilePrint, false, "a.kvd", 0},
        {{"k", "/x", "--y", "a.kvd"}, CL::FileOpen, false, "a.kvd", 2},
    };
    for (const auto& c : cases) {
        const CL cl = CKestrava3App::ParseCommandLine(c.args);
        EXPECT_EQ(cl.shell, c.shell) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.embedding, c.embedding);
        EXPECT_EQ(cl.fileName, c.file);
        EXPECT_EQ(cl.ignored.size(), c.ignored);
    }
}
