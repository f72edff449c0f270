#pragma once
// Extensions: outside classes in shared libraries that the program finds
// through three component categories, creates once per document, starts with
// its application object as their container and switches on or off as the user
// chose. An extension that also answers ICommandBar gets a toolbar (or a menu,
// when its class is in CATID_ExtensionMenu) whose commands the frame routes.
//
// A library offers its classes through the entry points of
// platform/com/ServerExports.h and registers them (DllRegisterServer) under
// HKEY_CURRENT_USER\Software\Classes\CLSID\{clsid}: "InprocServer32" holding the
// library's absolute path, and "Implemented Categories\{CATID}" for one or more
// of the categories below.
//
// Calls that fail raise kv::com::ComError (or any std::exception); the program
// reports such an extension and skips it.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"

// The categories an extension class registers under; all three are loaded.
inline constexpr GUID CATID_ExtensionA = kv::com::guid("{03D99709-39E8-435D-9239-F71E459052CB}");
inline constexpr GUID CATID_ExtensionB = kv::com::guid("{09278F3E-DDE8-4F87-9A37-D655BCA7F58D}");
// A class in this category shows its command bar as a menu of the menu bar
// instead of a toolbar, whatever else it registers.
inline constexpr GUID CATID_ExtensionMenu = kv::com::guid("{9171AAB3-54DF-450E-B922-21F3AE3D7650}");

struct IExtensionContainer;

// What IExtension::state answers.
enum ExtensionState : int32_t {
    kExtensionEnabled = 2,
    kExtensionDisabled = 3,
    // Any other value: the extension cannot be switched.
};

struct IExtension : IUnknown {
    static constexpr IID iid = kv::com::guid("{344D027F-3A9E-47D1-B06E-2C635CF53F90}");
    using Base = IUnknown;

    // The name shown in the Extension Manager.
    virtual std::string name() = 0;
    // Called once after the object was created for a document; the container
    // is the application object (it also answers ICommandTarget, the hook, and
    // IDualApplication). The result is the extension's business.
    virtual bool startup(IExtensionContainer* container) = 0;
    // Called once before the object is released (document reset, exit).
    virtual void shutdown(IExtensionContainer* container) = 0;
    // Switch on and off; the program reads state() afterwards and ignores the results.
    virtual bool enable() = 0;
    virtual bool disable() = 0;
    virtual int32_t state() = 0;
};

// A list of extensions: the application object's are the extensions loaded for
// the current document (read-only there: changing it raises E_NOTIMPL).
struct IExtensionContainer : IUnknown {
    static constexpr IID iid = kv::com::guid("{A751F91B-4233-480D-AC5D-45AB3AFEE500}");
    using Base = IUnknown;

    // Raises E_INVALIDARG for an index outside 0..extensionCount()-1.
    virtual kv::com::ComPtr<IUnknown> extension(int32_t index) = 0;
    virtual void replaceExtension(int32_t index, IUnknown* extension) = 0;
    virtual int32_t extensionCount() = 0;
    virtual void addExtension(IUnknown* extension) = 0;
    virtual void removeExtension(int32_t index) = 0;
    // The first extension that answers iid, or none.
    virtual kv::com::ComPtr<IUnknown> findExtension(const IID& iid) = 0;
};
