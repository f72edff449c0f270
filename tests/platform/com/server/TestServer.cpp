// A minimal in-process server: one creatable class and the entry points.
#include "platform/com/ServerExports.h"
#include "tests/platform/com/server/TestWidget.h"

namespace {

class TestWidget : public kv::com::ComObject<ITestWidget> {
public:
    int value() override { return value_; }
    void setValue(int v) override { value_ = v; }

private:
    int value_ = 42;
};

KV_REGISTER_CLASS(TestWidget, CLSID_TestWidget, "KvTest.Widget.1");

// A net count: it is back at 0 after a matched pair of calls and goes negative when unregistering
// runs alone.
int registrations = 0;

}  // namespace

KV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    return kv::com::server::getClassObject(clsid, iid, ppv);
}

KV_COM_EXPORT HRESULT DllCanUnloadNow() { return kv::com::server::canUnloadNow(); }

KV_COM_EXPORT HRESULT DllRegisterServer()
{
    // Counted before the path is looked at, so a call that returns E_FAIL raises the number too.
    ++registrations;
    return kv::com::server::modulePath().empty() ? E_FAIL : S_OK;
}

KV_COM_EXPORT HRESULT DllUnregisterServer()
{
    --registrations;
    return S_OK;
}

KV_COM_EXPORT int TestServerRegistrations() { return registrations; }
