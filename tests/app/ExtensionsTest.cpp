// Extensions through the real application and frame: which classes load and
// in what order, the user's on/off choice, libraries that fail, the marker
// that stops loading, the routing of extension commands and the Extension
// Manager.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QProcess>

#include "app/ExtensionPanels.h"
#include "app/CDlgExtension.h"
#include "app/CExtPanelBar.h"
#include "app/CExtToolBar.h"
#include "app/CKvApp.h"
#include "app/ExtToolbarButtons.h"
#include "common/files/UserFolders.h"
#include "common/values/GuidText.h"
#include "document/CKestrava3View.h"
#include "platform/com/ClassRegistry.h"
#include "platform/registry/Profile.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/extensions/FakeExtensions.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::test;

namespace {

// Class identifiers in the order the categories list them.
constexpr CLSID kFirst = kv::com::guid("{10000000-0000-0000-0000-00000000E001}");
constexpr CLSID kSecond = kv::com::guid("{20000000-0000-0000-0000-00000000E002}");
constexpr CLSID kThird = kv::com::guid("{30000000-0000-0000-0000-00000000E003}");
constexpr CLSID kFourth = kv::com::guid("{40000000-0000-0000-0000-00000000E004}");

class ExtensionsTest : public AppTest {
protected:
    void TearDown() override
    {
        auto& registry = kv::com::ClassRegistry::instance();
        for (const CLSID& clsid : registered_) {
            for (const CATID& catid : registry.implementedCategories(clsid)) registry.removeImplementedCategory(clsid, catid);
            registry.unregisterClass(clsid);
        }
        kv::registry::RegDeleteTree(kv::registry::HKEY_CURRENT_USER, "Software\\Classes\\CLSID");
        QFile::remove(markerFile());
        AppTest::TearDown();
    }

    // A class of this process in the given categories; its objects come from make.
    void registerClass(const CLSID& clsid, std::vector<CATID> categories,
                       std::function<ComPtr<IUnknown>()> make)
    {
        kv::com::ClassInfo info;
        info.clsid = clsid;
        info.factory = kv::com::classFactory(std::move(make));
        auto& registry = kv::com::ClassRegistry::instance();
        ASSERT_TRUE(SUCCEEDED(registry.registerClass(std::move(info))));
        for (const CATID& catid : categories) registry.addImplementedCategory(clsid, catid);
        registered_.push_back(clsid);
    }
    template <class T>
    void registerFake(const CLSID& clsid, std::vector<CATID> categories, FakeExtensionSetup* setup,
                      std::string name = "Fake")
    {
        registerClass(clsid, std::move(categories),
                      [setup, name] { return ComPtr<IUnknown>(kv::com::make<T>(setup, name).get()->identity()); });
    }
    // A class registered for the user as a library file, as its own registration would.
    static void registerLibrary(const CLSID& clsid, const QString& library)
    {
        using kv::registry::Key;
        const std::string key = "Software\\Classes\\CLSID\\" + kv::com::toString(clsid);
        Key::create(kv::registry::HKEY_CURRENT_USER, key + "\\InprocServer32").setString("", library.toStdString());
        Key::create(kv::registry::HKEY_CURRENT_USER, key + "\\Implemented Categories\\" + kv::com::toString(CATID_ExtensionA));
    }
    static QString markerFile() { return LocalPathFromStored(QStringLiteral("c:\\_noExt_.set")); }
    static std::vector<CLSID> loadedClasses(CKestrava3App& app) { return app.extensionClassIds(); }

    std::vector<CLSID> registered_;
};

// Runs the registration tool on a library, as the install step does; the
// registry is read again afterwards (the tool wrote the hive files).
bool runRegsvr(const QStringList& args)
{
    kv::registry::flushAll();
    QProcess tool;
    tool.start(QStringLiteral(KV_REGSVR_PATH), args);
    const bool ok = tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    kv::registry::reloadAll();
    return ok;
}

// The program started with the sample extension registered: the sample's
// toolbar, or none when it did not start or the toolbar is missing.
CExtToolBar* sampleToolBar(CKestrava3App& app)
{
    if (!app.InitInstance()) return nullptr;
    const auto& bars = app.mainFrame()->extensionToolBars();
    EXPECT_EQ(bars.size(), 1u) << app.extensionProblems().join(QLatin1Char('\n')).toStdString();
    return bars.size() == 1 ? bars[0] : nullptr;
}

// The sample extension's class (its library registers it).
constexpr CLSID kSampleExtension = kv::com::guid("{DBC706D2-2D77-43C4-893F-9FB66FE0E7A3}");

TEST_F(ExtensionsTest, ExtensionsLoadWithEveryDocumentAndStartAsTheUserChose)
{
    FakeExtensionSetup on, off, bare, failing;
    registerFake<FakeExtension>(kFirst, {CATID_ExtensionA}, &on, "On");
    registerFake<FakeExtension>(kSecond, {CATID_ExtensionB}, &off, "Off");
    // An object without IExtension is created and let go within the load.
    registerClass(kThird, {CATID_ExtensionMenu}, [&bare] { return ComPtr<IUnknown>(kv::com::make<FakeBareBar>(&bare)->identity()); });
    // A class whose object cannot be made is skipped; the others load.
    registerClass(kFourth, {CATID_ExtensionA}, []() -> ComPtr<IUnknown> { throw kv::com::ComError(E_OUTOFMEMORY, IUnknown::iid); });
    kv::registry::WriteProfileInt(QStringLiteral("Extension"), GuidToString(kSecond), 0);

    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(loadedClasses(app), (std::vector<CLSID>{kFirst, kSecond}));
    EXPECT_EQ(app.extensions()[0]->state(), kExtensionEnabled);
    // Started and left in its first state.
    EXPECT_EQ(off.startups, 1);
    EXPECT_EQ(app.extensions()[1]->state(), kExtensionDisabled);
    EXPECT_FALSE(app.document()->IsModified());

    // The next document gets fresh objects; the old ones were shut down.
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_EQ(on.startups, 2);
    EXPECT_EQ(on.shutdowns, 1);
    ASSERT_EQ(app.extensions().size(), 2u);

    // The application object is their container.
    ComPtr<IExtensionContainer> container = app.automationObject().query<IExtensionContainer>();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->extensionCount(), 2);
    EXPECT_TRUE(kv::com::sameObject(container->extension(1), app.extensions()[1]));
    EXPECT_THROW(container->extension(2), kv::com::ComError);
    EXPECT_TRUE(container->findExtension(IExtension::iid));
    app.ExitInstance();
    EXPECT_EQ(on.shutdowns, 2);
}

TEST_F(ExtensionsTest, BarsAreNumberedInLoadOrderMenusWinAndBareBarsComeLast)
{
    // Enumerated first, made last: a command bar that is no extension.
    FakeExtensionSetup bare, menu, toolbar;
    bare.commands = {kv::com::make<CountingCommand>("Bare")};
    menu.commands = {kv::com::make<CountingCommand>("Menu one"), kv::com::make<CountingCommand>("Menu two")};
    toolbar.commands = {kv::com::make<CountingCommand>("Tool")};
    registerClass(kFirst, {CATID_ExtensionB}, [&bare] { return ComPtr<IUnknown>(kv::com::make<FakeBareBar>(&bare)->identity()); });
    // A class that cannot be made takes no number.
    registerClass(kSecond, {CATID_ExtensionA}, []() -> ComPtr<IUnknown> { throw kv::com::ComError(E_FAIL, IUnknown::iid); });
    // In the menu category and another: a menu.
    registerFake<FakeBarExtension>(kThird, {CATID_ExtensionA, CATID_ExtensionMenu}, &menu, "Menu");
    registerFake<FakeBarExtension>(kFourth, {CATID_ExtensionB}, &toolbar, "Toolbar");
    kv::registry::WriteProfileInt(QStringLiteral("Extension"), GuidToString(kFourth), 0);

    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    for (int load = 0; load < 2; ++load) {
        CMainFrame* frame = app.mainFrame();
        ASSERT_EQ(frame->extensionMenus().size(), 1u) << load << " " << kv::com::toString(frame->extensionMenus().back()->classId());
        EXPECT_EQ(frame->extensionMenus()[0]->classId(), kThird);
        ASSERT_EQ(frame->extensionToolBars().size(), 2u);
        EXPECT_EQ(frame->extensionToolBars()[0]->barId(), 11002);
        EXPECT_EQ(frame->extensionToolBars()[0]->classId(), kFourth);
        EXPECT_EQ(frame->extensionToolBars()[1]->barId(), 11003);
        EXPECT_EQ(frame->extensionToolBars()[1]->classId(), kFirst);
        EXPECT_EQ(frame->nextBarId(), 11004u);
        // Commands take their ids in the order their bars were built, afresh at every load.
        EXPECT_TRUE(kv::com::sameObject(frame->GetExtensionCommand(11256), menu.commands[0]));
        EXPECT_TRUE(kv::com::sameObject(frame->GetExtensionCommand(11258), toolbar.commands[0]));
        EXPECT_TRUE(kv::com::sameObject(frame->GetExtensionCommand(11259), bare.commands[0]));
        // Switched off by the user: its toolbar is built all the same.
        EXPECT_EQ(app.extensions()[1]->state(), kExtensionDisabled);
        app.document()->SetModifiedFlag(false);
        ASSERT_TRUE(app.OnFileNew());
    }
    app.ExitInstance();
}

TEST_F(ExtensionsTest, TheSampleExtensionInstallsForTheUserAndLoads)
{
    ASSERT_TRUE(runRegsvr({QStringLiteral(KV_SAMPLE_EXTENSION_PATH)}));
    // Registered by its absolute path, in an extension category.
    const std::string key = "Software\\Classes\\CLSID\\" + kv::com::toString(kSampleExtension);
    EXPECT_EQ(kv::registry::readString(kv::registry::HKEY_CURRENT_USER, key + "\\InprocServer32", ""),
              QFileInfo(QStringLiteral(KV_SAMPLE_EXTENSION_PATH)).canonicalFilePath().toStdString());
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_EQ(loadedClasses(app), (std::vector<CLSID>{kSampleExtension}));
        EXPECT_EQ(app.extensions()[0]->name(), "Sample Layer Tools");
        EXPECT_EQ(app.extensions()[0]->state(), kExtensionEnabled);
        EXPECT_TRUE(app.extensionProblems().isEmpty());
        app.ExitInstance();
    }
    ASSERT_TRUE(runRegsvr({QStringLiteral("-u"), QStringLiteral(KV_SAMPLE_EXTENSION_PATH)}));
    EXPECT_FALSE(keyExists(key));
    // A library that is no server cannot register.
    EXPECT_FALSE(runRegsvr({QStringLiteral(KV_NOT_SERVER_PATH)}));
}

TEST_F(ExtensionsTest, AnExtensionRegisteredWhileTheProgramRunsIsStillRegisteredAfterItEnds)
{
    // The program and the tool share the settings files of this test's folder.
    kv::registry::reloadAll();
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // The registration tool writes the user's settings while the program runs.
    QProcess tool;
    tool.start(QStringLiteral(KV_REGSVR_PATH), {QStringLiteral(KV_SAMPLE_EXTENSION_PATH)});
    ASSERT_TRUE(tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0);
    // The user closes the program, which writes its own settings.
    ASSERT_TRUE(app.mainFrame()->close());
    EXPECT_EQ(app.ExitInstance(), 0);

    kv::registry::reloadAll();
    const std::string key = "Software\\Classes\\CLSID\\" + kv::com::toString(kSampleExtension);
    EXPECT_EQ(kv::registry::readString(kv::registry::HKEY_CURRENT_USER, key + "\\InprocServer32", ""),
              QFileInfo(QStringLiteral(KV_SAMPLE_EXTENSION_PATH)).canonicalFilePath().toStdString());
    // And the program's own settings were written too.
    EXPECT_TRUE(custom());
    ASSERT_TRUE(runRegsvr({QStringLiteral("-u"), QStringLiteral(KV_SAMPLE_EXTENSION_PATH)}));
}

TEST_F(ExtensionsTest, TheSampleToolbarHidesTheChosenLayerAndItsPanelListsTheLayers)
{
    ASSERT_TRUE(runRegsvr({QStringLiteral(KV_SAMPLE_EXTENSION_PATH)}));
    CKestrava3App app({QStringLiteral("Kestrava")});
    CExtToolBar* toolbar = sampleToolBar(app);
    ASSERT_TRUE(toolbar);
    CMainFrame* frame = app.mainFrame();
    EXPECT_EQ(toolbar->windowTitle(), QStringLiteral("Sample"));
    // Docked hidden until the user shows it.
    EXPECT_TRUE(toolbar->isHidden());
    ASSERT_EQ(frame->extensionPanels().panels().size(), 1u);
    QDockWidget* pane = frame->extensionPanels().panels()[0].bar->dock();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Sample Layers"));
    EXPECT_TRUE(pane->isHidden());

    addSampleLayer(frame, "world.shp");
    auto* combo = toolbar->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    // Once the map has layers the list shows the first one, chosen.
    toolbar->show();
    frame->router()->updateActions(toolbar->actions());
    EXPECT_TRUE(combo->isEnabled());
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Dropping the list down fills it with the map's layers; the user picks one.
    combo->showPopup();
    combo->hidePopup();
    ASSERT_GE(combo->count(), 1);
    const QString layerName = combo->itemText(0);
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(0);
    Q_EMIT combo->activated(0);

    const auto buttonId = [&](const QString& text) {
        for (QAction* a : toolbar->actions())
            if (a->text() == text) return CommandRouter::commandId(a);
        return 0;
    };
    const int hideShow = buttonId(QStringLiteral("Hide/Show Layer"));
    const int panel = buttonId(QStringLiteral("Layer Panel"));
    ASSERT_GE(hideShow, 11256);
    ASSERT_GE(panel, 11256);
    // Its buttons show the pictures its commands draw, not their names.
    for (QAction* a : toolbar->actions()) {
        const int id = CommandRouter::commandId(a);
        if (id != hideShow && id != panel) continue;
        ASSERT_FALSE(a->icon().isNull()) << a->text().toStdString();
        const QImage picture = a->icon().pixmap(toolbar->iconSize()).toImage();
        EXPECT_EQ(picture.size(), toolbar->iconSize());
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255) << a->text().toStdString();
    }
    ComPtr<IMapLayer> layer = app.mainFrame()->mapViewWnd()->controlMap().query<ILayerGroup>()->layer(0);
    ASSERT_TRUE(layer->visible());
    frame->router()->execute(hideShow);
    EXPECT_FALSE(layer->visible());

    frame->router()->execute(panel);
    EXPECT_FALSE(pane->isHidden());
    auto* list = pane->findChild<QListWidget*>(QStringLiteral("SampleLayerList"));
    ASSERT_TRUE(list);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), layerName + QStringLiteral(" (hidden)"));
    EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("SampleLastAction"))->text(), layerName + QStringLiteral(" hidden"));
    frame->router()->execute(hideShow);
    EXPECT_TRUE(layer->visible());
    EXPECT_EQ(list->item(0)->text(), layerName);

    // Switched off in the manager, its buttons are disabled.
    UiSeam::setDialogResponder([](QDialog& d) {
        d.findChild<QListWidget*>()->item(0)->setCheckState(Qt::Unchecked);
        return IDOK;
    });
    frame->router()->execute(kv::ids::ID_TOOLS_EXTENSION_MANAGER);
    QAction* action = frame->router()->action(hideShow);
    frame->router()->updateAction(action);
    EXPECT_FALSE(action->isEnabled());
    app.ExitInstance();
}

TEST_F(ExtensionsTest, TheSampleToolbarNamesLayersAsTheUserNamedThem)
{
    ASSERT_TRUE(runRegsvr({QStringLiteral(KV_SAMPLE_EXTENSION_PATH)}));
    CKestrava3App app({QStringLiteral("Kestrava")});
    CExtToolBar* toolbar = sampleToolBar(app);
    ASSERT_TRUE(toolbar);
    CMainFrame* frame = app.mainFrame();
    // Two layers of one file, renamed as the map contents rename them.
    addSampleLayer(frame, "world.shp");
    addSampleLayer(frame, "world.shp");
    auto group = frame->mapViewWnd()->controlMap().query<ILayerGroup>();
    ASSERT_EQ(group->count(), 2);
    group->layer(0)->setTitle("North");
    group->layer(1)->setTitle("South");

    toolbar->show();
    frame->router()->updateActions(toolbar->actions());
    auto* combo = toolbar->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    combo->showPopup();
    combo->hidePopup();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("North"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("South"));
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);

    int hideShow = 0;
    for (QAction* a : toolbar->actions())
        if (a->text() == QStringLiteral("Hide/Show Layer")) hideShow = CommandRouter::commandId(a);
    ASSERT_GE(hideShow, 11256);
    frame->router()->execute(hideShow);
    EXPECT_TRUE(group->layer(0)->visible());
    EXPECT_FALSE(group->layer(1)->visible());
    app.ExitInstance();
}

TEST_F(ExtensionsTest, TheMarkerFileLeavesTheDocumentWithoutExtensions)
{
    FakeExtensionSetup setup;
    registerFake<FakeExtension>(kFirst, {CATID_ExtensionA}, &setup);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(app.extensions().size(), 1u);
    const ComPtr<IKvCommand> command = kv::com::make<CountingCommand>("Old");
    const int id = app.mainFrame()->extensionCommands().add(command);

    QFile marker(markerFile());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_TRUE(app.extensions().empty());
    EXPECT_EQ(setup.shutdowns, 1);
    // No command of the earlier load answers its id any more.
    EXPECT_FALSE(app.mainFrame()->GetExtensionCommand(id));
    app.ExitInstance();
}

TEST_F(ExtensionsTest, ALibraryThatFailsIsReportedByItsFileAndSkipped)
{
    FakeExtensionSetup good;
    registerFake<FakeExtension>(kFirst, {CATID_ExtensionA}, &good, "Good");
    // An extension of this process whose bar fails while it is built.
    constexpr CLSID kBadBar = kv::com::guid("{50000000-0000-0000-0000-00000000E005}");
    FakeExtensionSetup badBar;
    badBar.commands = {kv::com::make<CountingCommand>("Never")};
    badBar.failItems = true;
    registerFake<FakeBarExtension>(kBadBar, {CATID_ExtensionA}, &badBar, "Bad bar");
    registerLibrary(kSecond, QStringLiteral(KV_NOT_SERVER_PATH));
    registerLibrary(kThird, QStringLiteral(KV_BROKEN_EXTENSION_PATH));
    registerLibrary(kFourth, QStringLiteral("libmissing-extension.so"));

    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // The good one loaded; the frame and the document are whole.
    ASSERT_EQ(loadedClasses(app), (std::vector<CLSID>{kFirst}));
    ASSERT_TRUE(app.mainFrame());
    ASSERT_TRUE(app.document());
    EXPECT_TRUE(app.mainFrame()->mapViewWnd());

    // One line each, naming the library and why.
    const QStringList& problems = app.extensionProblems();
    ASSERT_EQ(problems.size(), 4) << problems.join(QLatin1Char('\n')).toStdString();
    // It was started, then let go; it left no toolbar.
    EXPECT_EQ(badBar.shutdowns, 1);
    EXPECT_TRUE(app.mainFrame()->extensionToolBars().empty());
    const auto problemOf = [&](const QString& library) {
        for (const QString& p : problems)
            if (p.contains(QLatin1Char('"') + library + QLatin1Char('"'))) return p;
        return QString();
    };
    EXPECT_TRUE(problemOf(QStringLiteral(KV_NOT_SERVER_PATH)).contains(QStringLiteral("is not a server library")));
    // The broken library loads, but its extension raises an error when it starts.
    EXPECT_TRUE(problemOf(QStringLiteral(KV_BROKEN_EXTENSION_PATH)).contains(QStringLiteral("licence file is missing")));
    // Only absolute paths are loaded: a bare file name is not looked for.
    EXPECT_TRUE(problemOf(QStringLiteral("libmissing-extension.so")).contains(QStringLiteral("not absolute")));
    // A class of no library is named by its class identifier.
    EXPECT_TRUE(problemOf(GuidToString(kBadBar)).contains(QStringLiteral("Its bar cannot be read")));
    // The user read it in one message.
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().back().text.contains(QStringLiteral(KV_BROKEN_EXTENSION_PATH)));

    // The program goes on: the next document loads the same way, and the
    // problems already shown are not put in front of the user again.
    const size_t shown = UiSeam::messages().size();
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_EQ(loadedClasses(app), (std::vector<CLSID>{kFirst}));
    EXPECT_EQ(app.extensionProblems().size(), 4);
    EXPECT_EQ(UiSeam::messages().size(), shown);
    app.ExitInstance();
}

TEST_F(ExtensionsTest, ExtensionCommandsRunThroughTheMapViewAndToolsOnlyOnTheMap)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    auto command = kv::com::make<CountingCommand>("Run");
    auto first = kv::com::make<FakeTool>("First");
    auto second = kv::com::make<FakeTool>("Second");
    const int commandId = frame->extensionCommands().add(command);
    const int firstId = frame->extensionCommands().add(first);
    const int secondId = frame->extensionCommands().add(second);
    const auto state = [&](int id) {
        QAction* action = frame->router()->action(id);
        frame->router()->updateAction(action);
        return std::make_pair(action->isEnabled(), action->isChecked());
    };

    // Two tools: only the one chosen last shows checked, whatever they say themselves.
    second->isChecked = true;
    frame->router()->execute(firstId);
    frame->router()->execute(secondId);
    EXPECT_EQ(first->clicks, 1);
    EXPECT_EQ(state(firstId), std::make_pair(true, false));
    EXPECT_EQ(state(secondId), std::make_pair(true, true));

    // In the page layout a tool does nothing and shows disabled; a command runs.
    frame->OnLayoutView();
    ASSERT_TRUE(frame->layoutShown());
    frame->router()->execute(firstId);
    EXPECT_EQ(first->clicks, 1);
    EXPECT_FALSE(state(firstId).first);
    frame->router()->execute(commandId);
    EXPECT_EQ(command->clicks, 1);
    EXPECT_TRUE(state(commandId).first);
    frame->OnMapView();
    frame->router()->execute(commandId);
    EXPECT_EQ(command->clicks, 2);

    // A command that raises an error is reported by its caption; the frame goes on.
    command->failClick = true;
    const size_t before = UiSeam::messages().size();
    frame->router()->execute(commandId);
    ASSERT_EQ(UiSeam::messages().size(), before + 1);
    EXPECT_TRUE(UiSeam::messages().back().text.contains(QStringLiteral("Run")));
    EXPECT_TRUE(UiSeam::messages().back().text.contains(QStringLiteral("The command broke")));
    // A tool that fails with an error of no known kind is reported too and does
    // not take over: the tool before it stays the checked one.
    first->failClickOddly = true;
    frame->router()->execute(firstId);
    ASSERT_EQ(UiSeam::messages().size(), before + 2);
    EXPECT_TRUE(UiSeam::messages().back().text.contains(QStringLiteral("First")));
    EXPECT_EQ(state(firstId), std::make_pair(true, false));
    EXPECT_EQ(state(secondId), std::make_pair(true, true));
    // One that cannot tell its state shows disabled.
    command->failState = true;
    EXPECT_FALSE(state(commandId).first);

    // After a reload the ids of the earlier load are disabled and do nothing.
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_FALSE(state(commandId).first);
    frame->router()->execute(firstId);
    EXPECT_EQ(first->clicks, 2);
    app.ExitInstance();
}

TEST_F(ExtensionsTest, TheManagerSwitchesExtensionsAndWritesOnlyRealChanges)
{
    FakeExtensionSetup on, off, stuck;
    stuck.canEnable = false;
    registerFake<FakeExtension>(kFirst, {CATID_ExtensionA}, &on, "On");
    registerFake<FakeExtension>(kSecond, {CATID_ExtensionA}, &off, "Off");
    registerFake<FakeExtension>(kThird, {CATID_ExtensionA}, &stuck, "Stuck");
    kv::registry::WriteProfileInt(QStringLiteral("Extension"), GuidToString(kSecond), 0);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(app.extensions().size(), 3u);
    const auto profile = [](const CLSID& clsid) {
        return kv::registry::GetProfileInt(QStringLiteral("Extension"), GuidToString(clsid), -1);
    };
    kv::registry::WriteProfileString(QStringLiteral("Extension"), GuidToString(kFirst), QString());

    // Shown: checked when on, greyed when it cannot be switched on. Closing unchanged writes nothing.
    struct Seen {
        QString text;
        Qt::CheckState check;
        bool usable;
    };
    std::vector<Seen> seen;
    std::function<void(QListWidget&)> change = [](QListWidget&) {};
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        seen.clear();
        for (int i = 0; i < list->count(); ++i)
            seen.push_back({list->item(i)->text(), list->item(i)->checkState(), bool(list->item(i)->flags() & Qt::ItemIsUserCheckable)});
        change(*list);
        return IDCANCEL;  // the close box: the choices apply all the same
    });
    app.mainFrame()->router()->execute(kv::ids::ID_TOOLS_EXTENSION_MANAGER);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, QStringLiteral("On"));
    EXPECT_EQ(seen[0].check, Qt::Checked);
    EXPECT_EQ(seen[1].check, Qt::Unchecked);
    EXPECT_TRUE(seen[1].usable);
    EXPECT_FALSE(seen[2].usable);
    EXPECT_EQ(profile(kFirst), -1);
    EXPECT_EQ(profile(kSecond), 0);
    EXPECT_EQ(app.extensions()[1]->state(), kExtensionDisabled);

    // Unchecking the first, checking the second and the third.
    change = [](QListWidget& list) {
        list.item(0)->setCheckState(Qt::Unchecked);
        list.item(1)->setCheckState(Qt::Checked);
        list.item(2)->setCheckState(Qt::Checked);
    };
    app.mainFrame()->router()->execute(kv::ids::ID_TOOLS_EXTENSION_MANAGER);
    EXPECT_EQ(profile(kFirst), 0);
    EXPECT_EQ(app.extensions()[0]->state(), kExtensionDisabled);
    EXPECT_EQ(profile(kSecond), 1);
    EXPECT_EQ(app.extensions()[1]->state(), kExtensionEnabled);
    // Its enable did nothing: nothing written.
    EXPECT_EQ(profile(kThird), -1);

    change = [](QListWidget&) {};
    app.mainFrame()->router()->execute(kv::ids::ID_TOOLS_EXTENSION_MANAGER);
    EXPECT_EQ(seen[0].check, Qt::Unchecked);
    EXPECT_EQ(seen[1].check, Qt::Checked);
    EXPECT_EQ(seen[2].check, Qt::Unchecked);
    // The next load starts them as chosen.
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_EQ(app.extensions()[0]->state(), kExtensionDisabled);
    EXPECT_EQ(app.extensions()[1]->state(), kExtensionEnabled);
    app.ExitInstance();
}

TEST_F(ExtensionsTest, TheManagerWithoutExtensionsIsEmptyAndItemsGrowWithTheResolution)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    int items = -1;
    UiSeam::setDialogResponder([&](QDialog& d) {
        items = d.findChild<QListWidget*>()->count();
        return IDOK;
    });
    app.mainFrame()->router()->execute(kv::ids::ID_TOOLS_EXTENSION_MANAGER);
    EXPECT_EQ(items, 0);
    EXPECT_FALSE(keyExists(std::string(kProfileKey) + "\\Extension"));
    for (const auto& [dpi, height] : {std::pair{96, 16}, {120, 20}, {144, 24}}) EXPECT_EQ(CDlgExtension::ItemHeight(dpi), height) << dpi;
    app.ExitInstance();
}

}  // namespace
