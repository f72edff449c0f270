#pragma once
// The classes this binary can create, by class identifier and ProgID. Engine
// classes register at start; classes of server libraries are found through the
// outside lookup (the HKEY_CLASSES_ROOT hive) and loaded by InprocServer.
//
// Only classes marked persistable may be created from stored files (an object
// element's "clsid"): an unknown or unlisted class gives no object.
//
// Registration at start: KV_REGISTER_CLASS(Type, clsid, "Prog.Id", flags) in a
// .cpp file. A linker drops an object file of a static library that nothing
// refers to, so keep the registrations of a module in a file that also defines
// a function the program calls (for example `registerGeometryClasses()`), or
// call ClassRegistry::registerClass from that function directly.
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/ClassFactory.h"

using CATID = GUID;

namespace kv::com {

enum ClassFlags : uint32_t {
    ClassFlagsNone = 0,
    // May be created from a stored file.
    ClassPersistable = 0x1,
};

struct ClassInfo {
    CLSID clsid{};
    std::string progId;                    // "Lib.Class.1", or "Lib.Class" when unversioned
    std::string versionIndependentProgId;  // "Lib.Class" (optional)
    std::string description;
    uint32_t flags = ClassFlagsNone;
    ComPtr<IClassFactory> factory;
};

struct CategoryInfo {
    CATID catid{};
    std::string description;
};

// Where classes that are not registered in memory are looked up: the registry
// hive (RegistryClassLookup.h), which the program puts in place as it starts. A
// server library loaded into it registers its classes in memory and has none.
class ExternalClasses {
public:
    virtual ~ExternalClasses() = default;
    // HKCR\CLSID\{...}\InprocServer32 (default value): the server library's path.
    virtual std::optional<std::string> inprocServerPath(const CLSID& clsid) const = 0;
    // HKCR\<ProgID>\CLSID (default value).
    virtual std::optional<CLSID> classIdFromProgId(const std::string& progId) const = 0;
    // HKCR\CLSID\{...}\ProgID (default value).
    virtual std::optional<std::string> progIdFromClassId(const CLSID& clsid) const = 0;
    // HKCR\CLSID\{...}\Implemented Categories subkeys, for every class listed.
    virtual std::vector<std::pair<CLSID, CATID>> implementedCategories() const = 0;
    // Writes or removes HKCR\CLSID\{...}\Implemented Categories\{CATID} and
    // HKCR\Component Categories\{CATID} (description in value "409").
    virtual void storeImplementedCategory(const CLSID& clsid, const CATID& catid, bool add) const = 0;
    virtual void storeCategory(const CategoryInfo& info, bool add) const = 0;
};

class ClassRegistry {
public:
    static ClassRegistry& instance();

    // Adds or replaces the class with info.clsid. E_INVALIDARG without a factory
    // or with a null class identifier; CO_E_CLASSSTRING when a ProgID is taken by
    // another class.
    HRESULT registerClass(ClassInfo info);
    template <class T>
    HRESULT registerClass(const CLSID& clsid, std::string progId, uint32_t flags = ClassFlagsNone,
                          std::string description = {})
    {
        ClassInfo info;
        info.clsid = clsid;
        info.progId = std::move(progId);
        info.flags = flags;
        info.description = std::move(description);
        info.factory = classFactory<T>();
        return registerClass(std::move(info));
    }
    bool unregisterClass(const CLSID& clsid);

    std::optional<ClassInfo> find(const CLSID& clsid) const;
    std::vector<CLSID> classes() const;
    // The class object of a class registered here; CLASS_E_CLASSNOTAVAILABLE for
    // any other (this is what a server's DllGetClassObject answers).
    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv) const;

    // ProgIDs compare without regard to case, as registry keys do. These look
    // in memory, then through the outside lookup.
    std::optional<CLSID> classIdFromProgId(std::string_view progId) const;
    std::optional<std::string> progIdFromClassId(const CLSID& clsid) const;

    // The allow-list for creation from stored files. A class of a server library
    // may be listed before it is loaded.
    bool isPersistable(const CLSID& clsid) const;
    void setPersistable(const CLSID& clsid, bool persistable);

    // Component categories, kept here and mirrored through the outside lookup.
    void registerCategory(const CategoryInfo& info);
    void unregisterCategory(const CATID& catid);
    std::vector<CategoryInfo> categories() const;
    std::optional<std::string> categoryDescription(const CATID& catid) const;
    void addImplementedCategory(const CLSID& clsid, const CATID& catid);
    void removeImplementedCategory(const CLSID& clsid, const CATID& catid);
    void addRequiredCategory(const CLSID& clsid, const CATID& catid);
    void removeRequiredCategory(const CLSID& clsid, const CATID& catid);
    std::vector<CATID> implementedCategories(const CLSID& clsid) const;
    std::vector<CATID> requiredCategories(const CLSID& clsid) const;
    // Classes implementing any of `implemented` (all classes when the list is
    // empty) whose required categories are all in `available` (ignored when
    // `available` is null), in class-identifier order.
    std::vector<CLSID> classesOfCategories(const std::vector<CATID>& implemented,
                                           const std::vector<CATID>* available = nullptr) const;

    // Puts the outside lookup in place (null: none); it must outlive its use.
    void setExternalClasses(const ExternalClasses* classes);
    const ExternalClasses* externalClasses() const;

private:
    ClassRegistry() = default;
    std::set<std::pair<CLSID, CATID>> allImplemented() const;

    mutable std::mutex mutex_;
    std::unordered_map<CLSID, ClassInfo> classes_;
    std::unordered_map<std::string, CLSID> progIds_;  // lower-case key
    std::set<CLSID> persistable_;
    std::vector<CategoryInfo> categories_;
    std::set<std::pair<CLSID, CATID>> implemented_;
    std::set<std::pair<CLSID, CATID>> required_;
    const ExternalClasses* external_ = nullptr;
};

// Registers a class when the program starts (see the note above).
template <class T>
struct ClassRegistrar {
    ClassRegistrar(const CLSID& clsid, const char* progId, uint32_t flags = ClassFlagsNone)
    {
        ClassRegistry::instance().registerClass<T>(clsid, progId ? progId : "", flags);
    }
};

}  // namespace kv::com

#define KV_COM_CONCAT_INNER(a, b) a##b
#define KV_COM_CONCAT(a, b) KV_COM_CONCAT_INNER(a, b)
#define KV_REGISTER_CLASS(Type, clsid, progId, ...)                                         \
    static const ::kv::com::ClassRegistrar<Type> KV_COM_CONCAT(kvClassRegistrar_, __LINE__) \
    {                                                                                       \
        clsid, progId __VA_OPT__(, ) __VA_ARGS__                                            \
    }
