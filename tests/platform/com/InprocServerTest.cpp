/*
 * Loads a real server library and follows it from creation of objects to unloading, then through
 * registration, refusal of unusable files and lookup by way of the registry. Whether a library is
 * still in the process is asked of the dynamic loader itself, not only of InprocServer. The
 * lifetime rule under test is that living objects and server locks keep a library loaded, while a
 * factory pointer alone does not count. The registry tests write the class keys first and then
 * create by CLSID, so that the lookup has to find the library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/com/Activation.h"
#include "platform/com/InprocServer.h"
#include "platform/com/RegistryClassLookup.h"
#include "platform/registry/RegistryKey.h"
#include "tests/platform/com/server/TestWidget.h"
#include "tests/support/TestSupport.h"

using namespace kv::com;
using kv::registry::Key;

namespace {

// RTLD_NOLOAD gives a handle only if the library is already in the process. That handle counts as
// a reference, so it is closed at once; otherwise the question itself would keep the library
// mapped.
bool mapped(const std::string& path)
{
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

class InprocServerTest : public ::testing::Test {
protected:
    // The class lookup and the loaded libraries are shared by the process, so both are put back
    // after each test. Pointers held by the test body are gone by then, which lets idle libraries
    // go.
    void TearDown() override
    {
        ClassRegistry::instance().setExternalClasses(nullptr);
        InprocServer::freeUnusedLibraries();
    }
    const std::string path = KV_TEST_SERVER_PATH;
};

}  // namespace

TEST_F(InprocServerTest, CreatesFromLibraryAndUnloadsOnlyWhenIdle)
{
    // Watches the server without owning it, so the end of the test can tell that it was destroyed.
    std::weak_ptr<InprocServer> weak;
    ComPtr<ITestWidget> widget;
    {
        std::shared_ptr<InprocServer> server = InprocServer::load(path);
        weak = server;
        EXPECT_EQ(InprocServer::load(path), server);  // loaded once
        EXPECT_EQ(server->canUnloadNow(), S_OK);

        void* pv = nullptr;
        ASSERT_EQ(server->createInstance(CLSID_TestWidget, ITestWidget::iid, &pv), S_OK);
        // The raw pointer already carries a reference, and attach takes it over without adding
        // one. An extra reference would keep the object alive and spoil the unload checks below.
        widget = ComPtr<ITestWidget>::attach(static_cast<ITestWidget*>(pv));
        // The variable can be reused because widget now owns what it pointed to.
        EXPECT_EQ(server->getClassObject(CLSID_TestWidgetMissing, IClassFactory::iid, &pv), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(server->canUnloadNow(), S_FALSE);

        // The library's classes live in its own registry, not in the program's.
        EXPECT_FALSE(ClassRegistry::instance().find(CLSID_TestWidget));

        // A server lock keeps it loaded with no object alive.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(server->getClassObject(CLSID_TestWidget, IClassFactory::iid, factory.putVoid()), S_OK);
        widget->setValue(7);
        EXPECT_EQ(widget->value(), 7);
        widget = nullptr;
        EXPECT_EQ(server->canUnloadNow(), S_OK);  // a cached factory is not an object
        // The lock alone must hold the library here, as the only widget was released above.
        factory->LockServer(true);
        EXPECT_EQ(server->canUnloadNow(), S_FALSE);
        factory->LockServer(false);

        ASSERT_EQ(server->createInstance(CLSID_TestWidget, ITestWidget::iid, &pv), S_OK);
        // Declared outside this block, the widget outlives both the server pointer and the
        // factory, which end at the brace.
        widget = ComPtr<ITestWidget>::attach(static_cast<ITestWidget*>(pv));
    }
    // Held by nobody but with an object alive: stays.
    EXPECT_EQ(InprocServer::freeUnusedLibraries(), 0);
    EXPECT_TRUE(mapped(path));
    // Runs code inside the library, so it must still be mapped. The 42 is a new widget's starting
    // value; the 7 was set on the earlier one.
    EXPECT_EQ(widget->value(), 42);
    // The object has to go before the library does, since releasing it runs the library's code.
    widget = nullptr;
    EXPECT_EQ(InprocServer::freeUnusedLibraries(), 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(mapped(path));
    EXPECT_FALSE(InprocServer::loaded(path));
}

TEST_F(InprocServerTest, RunsRegistrationEntryPoints)
{
    auto server = InprocServer::load(path);
    // Registering twice and unregistering once leaves 1, the count read from the library at the
    // end of this test.
    EXPECT_EQ(server->registerServer(), S_OK);
    EXPECT_EQ(server->registerServer(), S_OK);
    EXPECT_EQ(server->unregisterServer(), S_OK);
    EXPECT_EQ(server->install(true, "user"), E_NOTIMPL);  // not exported by this library
    // Fetches a handle to the copy already loaded, so the counter read is the one the server's
    // entry points changed.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(h);
    auto registrations = reinterpret_cast<PFN_TestServerRegistrations>(::dlsym(h, "TestServerRegistrations"));
    ASSERT_TRUE(registrations);
    EXPECT_EQ(registrations(), 1);
    ::dlclose(h);
}

TEST_F(InprocServerTest, RefusesLibrariesThatCannotServe)
{
    struct Case {
        std::string path;
        HRESULT expected;
    };
    const std::string missing = std::filesystem::path(path).parent_path() / "no-such-server.so";
    // A server cut short, as an interrupted copy leaves it: loading it would end the process.
    const std::string cutShort = kv::test::scratchDir() + "/libcut-short-server.so";
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 8192u);
        // Keeps the first 4096 bytes of more than 8192, so the start of the file is genuine and
        // the rest is missing. The temporary stream closes at the end of the statement, so the
        // file is complete on disk before it is loaded.
        std::ofstream(cutShort, std::ios::binary).write(bytes.data(), 4096);
    }
    // The empty path, the bare file name and the absent file count as not found. The last two
    // exist but cannot serve, which is a different code.
    for (const Case& c : {Case{"", CO_E_DLLNOTFOUND}, Case{"libkv_test_com_server.so", CO_E_DLLNOTFOUND},
                          Case{missing, CO_E_DLLNOTFOUND}, Case{KV_TEST_NOT_SERVER_PATH, CO_E_ERRORINDLL},
                          Case{cutShort, CO_E_ERRORINDLL}}) {
        try {
            InprocServer::load(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const ComError& e) {
            EXPECT_EQ(e.result(), c.expected) << c.path;
        }
    }
    // A refused library must not stay behind in the process.
    EXPECT_FALSE(mapped(KV_TEST_NOT_SERVER_PATH));
    EXPECT_FALSE(mapped(cutShort));
}

TEST_F(InprocServerTest, FindsServerAndProgIdThroughTheRegistry)
{
    const std::string clsid = toString(CLSID_TestWidget);
    // These keys lead from class to library, from class to ProgID, from ProgID back to class, and
    // from the name without a version to the current one.
    Key::create(kv::registry::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32").setString("", path);
    Key::create(kv::registry::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\ProgID").setString("", "KvTest.Widget.1");
    Key::create(kv::registry::HKEY_CLASSES_ROOT, "KvTest.Widget.1\\CLSID").setString("", clsid);
    Key::create(kv::registry::HKEY_CLASSES_ROOT, "KvTest.Widget\\CurVer").setString("", "KvTest.Widget.1");

    void* pv = nullptr;
    // The keys are already there, but creation does not consult them until the lookup is installed
    // on the next line.
    EXPECT_EQ(createInstance(CLSID_TestWidget, ITestWidget::iid, &pv), REGDB_E_CLASSNOTREG);  // no lookup yet
    useRegistryClassLookup();
    {
        ComPtr<ITestWidget> widget = createInstance<ITestWidget>(CLSID_TestWidget);
        EXPECT_EQ(widget->value(), 42);
        EXPECT_EQ(createInstance(CLSID_TestWidgetMissing, ITestWidget::iid, &pv), REGDB_E_CLASSNOTREG);
    }

    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID("KvTest.Widget.1", &found), S_OK);
    EXPECT_EQ(found, CLSID_TestWidget);
    EXPECT_EQ(CLSIDFromProgID("KvTest.Widget", &found), S_OK);  // through CurVer
    EXPECT_EQ(found, CLSID_TestWidget);
    // A ProgID never walks to another key.
    EXPECT_EQ(CLSIDFromProgID("CLSID\\" + clsid + "\\ProgID\\..", &found), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID("KvTest.Widget.1\\CLSID\\..", &found), CO_E_CLASSSTRING);
    std::string progId;
    EXPECT_EQ(ProgIDFromCLSID(CLSID_TestWidget, &progId), S_OK);
    EXPECT_EQ(progId, "KvTest.Widget.1");

    // A per-user registration wins over the machine-wide one.
    Key::create(kv::registry::HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\" + clsid + "\\InprocServer32")
        .setString("", KV_TEST_NOT_SERVER_PATH);
    // The override is proved by a failure: the per-user entry names a library that is no server,
    // while the machine-wide one would have worked.
    try {
        createInstance<ITestWidget>(CLSID_TestWidget);
        ADD_FAILURE() << "per-user entry ignored";
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), CO_E_ERRORINDLL);
    }
    // TearDown leaves the registry alone, so the overriding entry is removed here.
    Key::open(kv::registry::HKEY_CURRENT_USER, "Software\\Classes", kv::registry::KEY_ALL_ACCESS).deleteTree("CLSID");
}

TEST_F(InprocServerTest, CreationTellsWhyTheServerLibraryFailed)
{
    // The library's own reason reaches the caller of the creation, behind the
    // words that name the class.
    const std::string clsid = toString(CLSID_TestWidget);
    const std::string missing = (std::filesystem::path(path).parent_path() / "no-such-server.so").string();
    struct Case {
        std::string server;
        HRESULT expected;
        std::string reason;
    };
    useRegistryClassLookup();
    for (const Case& c : {Case{KV_TEST_NOT_SERVER_PATH, CO_E_ERRORINDLL, "is not a server library"},
                          Case{missing, CO_E_DLLNOTFOUND, "Server library not found: \"" + missing + "\""},
                          Case{"relative/server.so", CO_E_DLLNOTFOUND, "path is not absolute"}}) {
        // Each round overwrites the same value, so creation must read the path afresh and not
        // reuse the last one.
        Key::create(kv::registry::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32").setString("", c.server);
        try {
            createInstance<ITestWidget>(CLSID_TestWidget);
            ADD_FAILURE() << c.server << " served";
        } catch (const ComError& e) {
            EXPECT_EQ(e.result(), c.expected) << c.server;
            // Searching backwards from position 0 can only match at the start, which makes this a
            // prefix test.
            EXPECT_EQ(e.text().rfind("Cannot create object of class " + clsid + ": ", 0), 0u) << e.text();
            EXPECT_NE(e.text().find(c.reason), std::string::npos) << e.text();
        }
    }
    // A class that is simply unknown has no reason beyond its code, and no
    // earlier reason is left behind to be taken for it.
    try {
        // Runs right after three failures that did carry reasons. The text is compared whole, so a
        // leftover reason would show.
        createInstance<ITestWidget>(CLSID_TestWidgetMissing);
        ADD_FAILURE();
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(e.text(), "Cannot create object of class " + toString(CLSID_TestWidgetMissing));
    }
}
