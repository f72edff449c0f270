/*
 * Turns a class identifier, ProgID or stored class text into a live object. createInstance gets a
 * factory through getClassObject, which asks the in-memory registry first and a server library
 * second. The noexcept functions turn whatever is thrown into an HRESULT;
 * createPersistableInstance and raiseCreationFailure throw ComError instead. The kept error info
 * ties them together: it is cleared when a creation starts and taken after it fails, so a reason
 * must be read before the next creation.
 */
#include "platform/com/Activation.h"

#include <new>

#include "platform/com/ErrorInfo.h"
#include "platform/com/InprocServer.h"

namespace kv::com {

namespace {
// The in-process server of a class not registered in memory.
HRESULT serverOf(REFCLSID clsid, std::shared_ptr<InprocServer>* server)
{
    const ExternalClasses* external = ClassRegistry::instance().externalClasses();
    if (!external) return REGDB_E_CLASSNOTREG;
    const std::optional<std::string> path = external->inprocServerPath(clsid);
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    *server = InprocServer::load(*path);
    return S_OK;
}
}  // namespace

HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept
{
    clearErrorInfo();
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    try {
        const HRESULT hr = ClassRegistry::instance().getClassObject(clsid, riid, ppv);
        // Only CLASS_E_CLASSNOTAVAILABLE leads on to a server library; any other code, success or
        // failure, is the final answer.
        if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
        std::shared_ptr<InprocServer> server;
        if (const HRESULT found = serverOf(clsid, &server); FAILED(found)) return found;
        return server->getClassObject(clsid, riid, ppv);
    } catch (...) {
        return resultOfCaughtError();  // a library that does not load says why
    }
}

HRESULT createInstance(REFCLSID clsid, REFIID riid, void** ppv) noexcept
{
    clearErrorInfo();
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = getClassObject(clsid, IClassFactory::iid, factory.putVoid());
    if (FAILED(hr)) return hr;
    // A factory of an outside library may raise instead of answering a code.
    try {
        return factory->CreateInstance(nullptr, riid, ppv);
    } catch (...) {
        // The factory may have stored something before it threw, and a failed call must leave
        // null.
        if (ppv) *ppv = nullptr;
        return resultOfCaughtError();
    }
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) noexcept
{
    if (!clsid) return E_POINTER;
    *clsid = GUID_NULL;
    try {
        auto id = ClassRegistry::instance().classIdFromProgId(progId);
        if (!id) return CO_E_CLASSSTRING;
        *clsid = *id;
        return S_OK;
    } catch (...) {
        return resultOfCaughtError();
    }
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId) noexcept
{
    if (!progId) return E_POINTER;
    progId->clear();
    try {
        auto id = ClassRegistry::instance().progIdFromClassId(clsid);
        if (!id) return REGDB_E_CLASSNOTREG;
        *progId = *id;
        return S_OK;
    } catch (...) {
        return resultOfCaughtError();
    }
}

HRESULT classIdFromText(std::string_view text, CLSID* clsid) noexcept
{
    if (!clsid) return E_POINTER;
    // A leading brace decides the form: a malformed "{...}" fails at once and is never tried as a
    // ProgID.
    if (!text.empty() && text.front() == '{') {
        auto id = parseGuid(text);
        *clsid = id.value_or(GUID_NULL);
        return id ? S_OK : CO_E_CLASSSTRING;
    }
    return CLSIDFromProgID(text, clsid);
}

ComPtr<IUnknown> createPersistableInstance(std::string_view classText)
{
    const std::string named(classText);
    CLSID clsid;
    if (FAILED(classIdFromText(classText, &clsid)))
        throw ComError(CO_E_CLASSSTRING, IID_NULL, "Unknown class \"" + named + "\" in stored data");
    // Checked ahead of createInstance, so a class not marked persistable is refused before its
    // factory is asked for or a server library is loaded.
    if (!ClassRegistry::instance().isPersistable(clsid))
        throw ComError(E_ACCESSDENIED, IID_NULL,
                       "Class \"" + named + "\" may not be created from stored data");
    void* pv = nullptr;
    const HRESULT hr = createInstance(clsid, IUnknown::iid, &pv);
    if (FAILED(hr)) raiseCreationFailure(hr, IID_NULL, "Cannot create stored object of class \"" + named + "\"");
    return ComPtr<IUnknown>::attach(static_cast<IUnknown*>(pv));
}

void raiseCreationFailure(HRESULT hr, const IID& iid, const std::string& words)
{
    const std::optional<ComError> reason = takeErrorInfo();
    // The kept reason is used only when its code equals hr; one that belongs to another failure
    // would mislead.
    if (reason && reason->result() == hr) throw ComError(hr, iid, words + ": " + reason->text());
    throw ComError(hr, iid, words);
}

}  // namespace kv::com
