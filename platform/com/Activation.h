#pragma once
// Creating objects by class identifier (CoCreateInstance and friends). Classes
// registered in memory come first; others are looked up in the registry hive and
// created from their in-process server library.
#include <string>
#include <string_view>

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

namespace kv::com {

// The class object of clsid: in memory, else from its server library.
// REGDB_E_CLASSNOTREG when the class is known nowhere.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept;
// A new object of clsid asked for riid. REGDB_E_CLASSNOTREG for an unknown
// class, E_NOINTERFACE when it lacks riid.
HRESULT createInstance(REFCLSID clsid, REFIID riid, void** ppv) noexcept;

// Raises the failure of a creation: the words, then the reason the class's
// library or factory kept ("Cannot load server library ...").
[[noreturn]] void raiseCreationFailure(HRESULT hr, const IID& iid, const std::string& words);

// Typed form: raises ComError (code, I's iid, the reason) on failure.
template <class I>
ComPtr<I> createInstance(REFCLSID clsid)
{
    void* pv = nullptr;
    const HRESULT hr = createInstance(clsid, I::iid, &pv);
    if (FAILED(hr)) raiseCreationFailure(hr, I::iid, "Cannot create object of class " + toString(clsid));
    return ComPtr<I>::attach(static_cast<I*>(pv));
}
// Empty instead of raising.
template <class I>
ComPtr<I> tryCreateInstance(REFCLSID clsid) noexcept
{
    void* pv = nullptr;
    if (FAILED(createInstance(clsid, I::iid, &pv))) return {};
    return ComPtr<I>::attach(static_cast<I*>(pv));
}

// CLSIDFromProgID: CO_E_CLASSSTRING for an unknown ProgID.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) noexcept;
// ProgIDFromCLSID: REGDB_E_CLASSNOTREG when the class has none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId) noexcept;
// A stored class text: the registry form "{...}" or a ProgID.
// CO_E_CLASSSTRING when it is neither a GUID nor a known ProgID.
HRESULT classIdFromText(std::string_view text, CLSID* clsid) noexcept;

// Creation from stored files: text as classIdFromText; only classes marked
// persistable are created. An unlisted class raises E_ACCESSDENIED, an unknown
// one CO_E_CLASSSTRING / REGDB_E_CLASSNOTREG, each with a message naming it.
ComPtr<IUnknown> createPersistableInstance(std::string_view classText);
template <class I>
ComPtr<I> createPersistableInstance(std::string_view classText)
{
    ComPtr<IUnknown> object = createPersistableInstance(classText);
    ComPtr<I> typed = object.query<I>();
    if (!typed) throw ComError(E_NOINTERFACE, I::iid, "Stored object of class " + std::string(classText) + " lacks the interface needed");
    return typed;
}

}  // namespace kv::com
