// A server library whose extension raises an error when it starts, as a
// library with a missing licence or data file would.
#include "engine/control/IExtension.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/ServerExports.h"

namespace {

constexpr CLSID kBrokenExtension = kv::com::guid("{30000000-0000-0000-0000-00000000E003}");

class BrokenExtension : public kv::com::ComObject<IExtension> {
public:
    std::string name() override { return "Broken"; }
    bool startup(IExtensionContainer*) override
    {
        throw kv::com::ComError(E_FAIL, IExtension::iid, "Its licence file is missing");
    }
    void shutdown(IExtensionContainer*) override {}
    bool enable() override { return false; }
    bool disable() override { return false; }
    int32_t state() override { return 0; }
};

KV_REGISTER_CLASS(BrokenExtension, kBrokenExtension, "KvTest.BrokenExtension.1");

}  // namespace

KV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    return kv::com::server::getClassObject(clsid, iid, ppv);
}

KV_COM_EXPORT HRESULT DllCanUnloadNow() { return kv::com::server::canUnloadNow(); }
