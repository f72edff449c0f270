/*
 * Checks how class ids and ProgIDs lead to objects, and which result code or ComError answers when
 * they don't. The tests share one process-wide registry: Greeter is registered at start and stays,
 * while classes registered inside a test are taken out again at its end. Creation is tried through
 * calls that return a code, templates that raise, and try forms that give an empty pointer.
 * Creation from stored text also needs the class to be marked persistable.
 */
#include <gtest/gtest.h>

#include "platform/com/Activation.h"
#include "platform/com/ComObject.h"

using namespace kv::com;

namespace {

struct IGreeter : IUnknown {
    static constexpr IID iid = guid("{A1B2C3D4-0001-4000-8000-00000000A001}");
    using Base = IUnknown;
    virtual std::string greet() = 0;
};
// Greeter does not implement this one, so asking for it gives E_NOINTERFACE although the class
// itself exists.
struct IAbsent : IUnknown {
    static constexpr IID iid = guid("{A1B2C3D4-0001-4000-8000-00000000A002}");
    using Base = IUnknown;
};

class Greeter : public ComObject<IGreeter> {
public:
    std::string greet() override { return "hello"; }
};

// Fails in its constructor with a distinctive code, which shows whether that code survives the way
// through the factory.
class Refuser : public ComObject<IGreeter> {
public:
    Refuser() { throw ComError(E_ACCESSDENIED, IGreeter::iid, "no"); }
    std::string greet() override { return {}; }
};

constexpr CLSID kGreeter = guid("{A1B2C3D4-0001-4000-8000-00000000C001}");
// Registered for the same C++ class as kGreeter but without the persistable flag, so the
// permission is seen to belong to the class id, not to the type.
constexpr CLSID kGreeterTransient = guid("{A1B2C3D4-0001-4000-8000-00000000C002}");
constexpr CLSID kRefuser = guid("{A1B2C3D4-0001-4000-8000-00000000C003}");
// Must stay unregistered: the tests use it as a well-formed id that nothing answers to.
constexpr CLSID kUnknown = guid("{A1B2C3D4-0001-4000-8000-00000000C0FF}");

// Registered the way engine classes register at start.
KV_REGISTER_CLASS(Greeter, kGreeter, "KvTest.Greeter.1", ClassPersistable);

}  // namespace

TEST(ClassRegistry, CreatesByClassAndProgIdBothWays)
{
    ComPtr<IGreeter> g = createInstance<IGreeter>(kGreeter);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->greet(), "hello");

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID("kvtest.GREETER.1", &clsid), S_OK);  // case does not matter
    EXPECT_EQ(clsid, kGreeter);
    std::string progId;
    EXPECT_EQ(ProgIDFromCLSID(kGreeter, &progId), S_OK);
    // Lookup ignores case, but the ProgID comes back in the spelling it was registered with.
    EXPECT_EQ(progId, "KvTest.Greeter.1");

    // Stored class texts: registry form or ProgID.
    for (const char* text : {"{A1B2C3D4-0001-4000-8000-00000000C001}", "{a1b2c3d4-0001-4000-8000-00000000c001}",
                             "KvTest.Greeter.1"}) {
        EXPECT_EQ(classIdFromText(text, &clsid), S_OK) << text;
        EXPECT_EQ(clsid, kGreeter) << text;
    }
    // Empty text, a cut-off id, an unregistered ProgID and an id lacking only its closing brace
    // share one code.
    for (const char* text : {"", "{A1B2C3D4-0001}", "No.Such.Class", "{A1B2C3D4-0001-4000-8000-00000000C001"})
        EXPECT_EQ(classIdFromText(text, &clsid), CO_E_CLASSSTRING) << text;
}

TEST(ClassRegistry, UnknownClassesAndInterfacesGiveTheirCodes)
{
    // Starts non-null, so the null found afterwards proves that the failed call cleared it.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(createInstance(kUnknown, IGreeter::iid, &pv), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(pv, nullptr);
    // The registry itself answers with a different code than createInstance() does for the same
    // unknown class.
    EXPECT_EQ(ClassRegistry::instance().getClassObject(kUnknown, IClassFactory::iid, &pv), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(createInstance(kGreeter, IAbsent::iid, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);

    try {
        createInstance<IGreeter>(kUnknown);
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), REGDB_E_CLASSNOTREG);
        // The error names the interface asked for.
        EXPECT_EQ(e.interfaceId(), IGreeter::iid);
    }
    EXPECT_FALSE(tryCreateInstance<IGreeter>(kUnknown));

    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID("KvTest.Nothing", &clsid), CO_E_CLASSSTRING);
    std::string progId;
    // An unknown id gives a different code than the unknown ProgID text above.
    EXPECT_EQ(ProgIDFromCLSID(kUnknown, &progId), REGDB_E_CLASSNOTREG);
}

TEST(ClassRegistry, FactoryRefusesAggregationAndReportsConstructorFailure)
{
    ASSERT_EQ(ClassRegistry::instance().registerClass<Refuser>(kRefuser, "KvTest.Refuser"), S_OK);
    void* pv = nullptr;
    // The code thrown by the constructor comes back as the return value; the exception does not
    // cross the call.
    EXPECT_EQ(createInstance(kRefuser, IGreeter::iid, &pv), E_ACCESSDENIED);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(kGreeter, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<IGreeter> outer = createInstance<IGreeter>(kGreeter);
    // A non-null outer object is a request for aggregation, which the factory turns down without
    // creating anything.
    EXPECT_EQ(factory->CreateInstance(outer.get(), IGreeter::iid, &pv), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(pv, nullptr);
    ClassRegistry::instance().unregisterClass(kRefuser);
}

// A factory of an outside library that raises instead of answering a code.
class RaisingFactory : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { throw ComError(E_FAIL, IClassFactory::iid, "broken"); }
    HRESULT LockServer(bool) override { return S_OK; }
};

TEST(ClassRegistry, AFactoryThatRaisesGivesAFailedCreation)
{
    constexpr CLSID kRaising = guid("{6A4E1F2B-3C5D-4E6F-8A9B-0C1D2E3F4A5B}");
    ClassInfo info;
    info.clsid = kRaising;
    info.factory = ComPtr<IClassFactory>(make<RaisingFactory>().get());
    ASSERT_EQ(ClassRegistry::instance().registerClass(std::move(info)), S_OK);
    // Any non-null address would do; it only has to be seen cleared.
    void* pv = &info;
    EXPECT_EQ(createInstance(kRaising, IUnknown::iid, &pv), E_FAIL);
    EXPECT_EQ(pv, nullptr);
    EXPECT_FALSE(tryCreateInstance<IUnknown>(kRaising));
    ClassRegistry::instance().unregisterClass(kRaising);
}

TEST(ClassRegistry, OnlyPersistableClassesAreCreatedFromStoredData)
{
    auto& registry = ClassRegistry::instance();
    // No flags are given, so program code may create this class but stored data may not.
    ASSERT_EQ(registry.registerClass<Greeter>(kGreeterTransient, "KvTest.Transient"), S_OK);
    // A ProgID that another class holds is refused.
    EXPECT_EQ(registry.registerClass<Greeter>(kRefuser, "kvtest.transient"), CO_E_CLASSSTRING);

    EXPECT_TRUE(createPersistableInstance<IGreeter>("KvTest.Greeter.1"));
    EXPECT_TRUE(createPersistableInstance<IGreeter>(toString(kGreeter)));

    struct Case {
        std::string text;
        HRESULT expected;
    };
    // Text that leads to no class id gives CO_E_CLASSSTRING. A valid id without permission gives
    // E_ACCESSDENIED, even for the unregistered kUnknown, so permission is checked before
    // registration.
    for (const Case& c : {Case{"KvTest.Transient", E_ACCESSDENIED}, Case{toString(kGreeterTransient), E_ACCESSDENIED},
                          Case{"Shell.Application", CO_E_CLASSSTRING}, Case{"{garbage}", CO_E_CLASSSTRING},
                          Case{toString(kUnknown), E_ACCESSDENIED}}) {
        try {
            createPersistableInstance(c.text);
            ADD_FAILURE() << c.text << " was created";
        } catch (const ComError& e) {
            EXPECT_EQ(e.result(), c.expected) << c.text;
            // The message has to quote the stored text, so a user can tell which entry was
            // refused.
            EXPECT_NE(e.text().find(c.text), std::string::npos) << e.text();
        }
    }
    // Listed but not registered anywhere: still no object.
    registry.setPersistable(kUnknown, true);
    try {
        createPersistableInstance(toString(kUnknown));
        ADD_FAILURE() << "unknown class created";
    } catch (const ComError& e) {
        // With the permission granted, the same id now gets as far as the missing registration.
        EXPECT_EQ(e.result(), REGDB_E_CLASSNOTREG);
    }
    // Withdrawn again, because the registry outlives this test.
    registry.setPersistable(kUnknown, false);

    // Permission can also be granted after registration: the ProgID refused above now creates an
    // object, and the flag shows in the class's entry.
    registry.setPersistable(kGreeterTransient, true);
    EXPECT_TRUE(createPersistableInstance<IGreeter>("KvTest.Transient"));
    EXPECT_TRUE(registry.find(kGreeterTransient)->flags & ClassPersistable);
    registry.unregisterClass(kGreeterTransient);
    // Unregistering drops the permission and the ProgID along with the class, so a later
    // registration of the id does not inherit them.
    EXPECT_FALSE(registry.isPersistable(kGreeterTransient));
    EXPECT_FALSE(registry.classIdFromProgId("KvTest.Transient"));
}
