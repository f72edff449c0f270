/*
 * Keeps the table of creatable classes, their ProgIDs, persistable marks and component categories,
 * all behind one mutex. Registration fills the class and ProgID maps together, and lookups by
 * ProgID or for one try memory before the outside lookup. Category changes are made in memory and
 * then passed outside, except for required categories, which stay in memory. Queries of a factory
 * and calls of the outside lookup go through a pointer copied under the lock and are made after
 * unlocking, so a callee that comes back to the registry does not deadlock.
 */
#include "platform/com/ClassRegistry.h"

#include <algorithm>

#include "platform/com/AsciiChars.h"

namespace kv::com {

// Built on first use, so registrars running during static initialisation can call it whatever the
// order of their files.
ClassRegistry& ClassRegistry::instance()
{
    static ClassRegistry registry;
    return registry;
}

HRESULT ClassRegistry::registerClass(ClassInfo info)
{
    if (!info.factory || info.clsid == GUID_NULL) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // Both ProgIDs are checked before anything changes, so a refused registration leaves the maps
    // as they were. A ProgID already held by the same clsid passes, which lets a class be
    // registered again.
    for (const std::string* id : {&info.progId, &info.versionIndependentProgId}) {
        if (id->empty()) continue;
        auto it = progIds_.find(asciiLowered(*id));
        if (it != progIds_.end() && it->second != info.clsid) return CO_E_CLASSSTRING;
    }
    // Drops the ProgIDs of the entry being replaced; otherwise a class registered again under a
    // new ProgID would still answer to its old one.
    if (auto old = classes_.find(info.clsid); old != classes_.end()) {
        progIds_.erase(asciiLowered(old->second.progId));
        progIds_.erase(asciiLowered(old->second.versionIndependentProgId));
    }
    if (!info.progId.empty()) progIds_[asciiLowered(info.progId)] = info.clsid;
    if (!info.versionIndependentProgId.empty()) progIds_[asciiLowered(info.versionIndependentProgId)] = info.clsid;
    // Only adds to the set: a class listed by setPersistable before it was loaded stays listed
    // when it registers without the flag.
    if (info.flags & ClassPersistable) persistable_.insert(info.clsid);
    const CLSID clsid = info.clsid;
    classes_[clsid] = std::move(info);
    return S_OK;
}

bool ClassRegistry::unregisterClass(const CLSID& clsid)
{
    // Locals are destroyed in reverse order, so declaring this before the guard lets the release,
    // and a destructor it may run, happen with the mutex free.
    ComPtr<IClassFactory> factory;  // released after the lock
    std::lock_guard lock(mutex_);
    auto it = classes_.find(clsid);
    if (it == classes_.end()) return false;
    progIds_.erase(asciiLowered(it->second.progId));
    progIds_.erase(asciiLowered(it->second.versionIndependentProgId));
    persistable_.erase(clsid);
    factory = std::move(it->second.factory);
    classes_.erase(it);
    return true;
}

std::optional<ClassInfo> ClassRegistry::find(const CLSID& clsid) const
{
    std::lock_guard lock(mutex_);
    auto it = classes_.find(clsid);
    if (it == classes_.end()) return std::nullopt;
    return it->second;
}

std::vector<CLSID> ClassRegistry::classes() const
{
    std::lock_guard lock(mutex_);
    std::vector<CLSID> ids;
    ids.reserve(classes_.size());
    for (const auto& [id, info] : classes_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

HRESULT ClassRegistry::getClassObject(REFCLSID clsid, REFIID riid, void** ppv) const
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    {
        std::lock_guard lock(mutex_);
        auto it = classes_.find(clsid);
        if (it == classes_.end()) return CLASS_E_CLASSNOTAVAILABLE;
        factory = it->second.factory;
    }
    return factory->QueryInterface(riid, ppv);
}

std::optional<CLSID> ClassRegistry::classIdFromProgId(std::string_view progId) const
{
    if (progId.empty()) return std::nullopt;
    const ExternalClasses* external = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (auto it = progIds_.find(asciiLowered(progId)); it != progIds_.end()) return it->second;
        external = external_;
    }
    if (external) return external->classIdFromProgId(std::string(progId));
    return std::nullopt;
}

std::optional<std::string> ClassRegistry::progIdFromClassId(const CLSID& clsid) const
{
    const ExternalClasses* external = nullptr;
    {
        std::lock_guard lock(mutex_);
        // A class registered without a ProgID does not end the search: the outside lookup may know
        // one.
        if (auto it = classes_.find(clsid); it != classes_.end() && !it->second.progId.empty())
            return it->second.progId;
        external = external_;
    }
    if (external) return external->progIdFromClassId(clsid);
    return std::nullopt;
}

bool ClassRegistry::isPersistable(const CLSID& clsid) const
{
    std::lock_guard lock(mutex_);
    return persistable_.count(clsid) != 0;
}

void ClassRegistry::setPersistable(const CLSID& clsid, bool persistable)
{
    std::lock_guard lock(mutex_);
    if (persistable) {
        persistable_.insert(clsid);
    } else {
        persistable_.erase(clsid);
    }
    // Also updates the flags of a registered class, since find() hands those out while
    // isPersistable() reads the set.
    if (auto it = classes_.find(clsid); it != classes_.end()) {
        if (persistable) {
            it->second.flags |= ClassPersistable;
        } else {
            it->second.flags &= ~uint32_t(ClassPersistable);
        }
    }
}

void ClassRegistry::registerCategory(const CategoryInfo& info)
{
    const ExternalClasses* external = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(categories_.begin(), categories_.end(),
                               [&](const CategoryInfo& c) { return c.catid == info.catid; });
        if (it != categories_.end()) {
            it->description = info.description;
        } else {
            categories_.push_back(info);
        }
        external = external_;
    }
    if (external) external->storeCategory(info, true);
}

void ClassRegistry::unregisterCategory(const CATID& catid)
{
    const ExternalClasses* external = nullptr;
    CategoryInfo removed{catid, {}};
    {
        std::lock_guard lock(mutex_);
        std::erase_if(categories_, [&](const CategoryInfo& c) { return c.catid == catid; });
        external = external_;
    }
    // Passed on even when memory held no such category, since the outside store may have it.
    if (external) external->storeCategory(removed, false);
}

std::vector<CategoryInfo> ClassRegistry::categories() const
{
    std::lock_guard lock(mutex_);
    return categories_;
}

std::optional<std::string> ClassRegistry::categoryDescription(const CATID& catid) const
{
    std::lock_guard lock(mutex_);
    for (const CategoryInfo& c : categories_)
        if (c.catid == catid) return c.description;
    return std::nullopt;
}

void ClassRegistry::addImplementedCategory(const CLSID& clsid, const CATID& catid)
{
    const ExternalClasses* external = nullptr;
    {
        std::lock_guard lock(mutex_);
        implemented_.insert({clsid, catid});
        external = external_;
    }
    if (external) external->storeImplementedCategory(clsid, catid, true);
}

void ClassRegistry::removeImplementedCategory(const CLSID& clsid, const CATID& catid)
{
    const ExternalClasses* external = nullptr;
    {
        std::lock_guard lock(mutex_);
        implemented_.erase({clsid, catid});
        external = external_;
    }
    if (external) external->storeImplementedCategory(clsid, catid, false);
}

void ClassRegistry::addRequiredCategory(const CLSID& clsid, const CATID& catid)
{
    std::lock_guard lock(mutex_);
    required_.insert({clsid, catid});
}

void ClassRegistry::removeRequiredCategory(const CLSID& clsid, const CATID& catid)
{
    std::lock_guard lock(mutex_);
    required_.erase({clsid, catid});
}

// Joins both sources in a set, so a pair known in memory and outside appears once.
std::set<std::pair<CLSID, CATID>> ClassRegistry::allImplemented() const
{
    const ExternalClasses* external = nullptr;
    std::set<std::pair<CLSID, CATID>> all;
    {
        std::lock_guard lock(mutex_);
        all = implemented_;
        external = external_;
    }
    if (external)
        for (const auto& pair : external->implementedCategories()) all.insert(pair);
    return all;
}

std::vector<CATID> ClassRegistry::implementedCategories(const CLSID& clsid) const
{
    std::vector<CATID> result;
    for (const auto& [cls, cat] : allImplemented())
        if (cls == clsid) result.push_back(cat);
    return result;
}

std::vector<CATID> ClassRegistry::requiredCategories(const CLSID& clsid) const
{
    std::lock_guard lock(mutex_);
    std::vector<CATID> result;
    // Pairs sort by class first, so the entries of one class are adjacent and the walk ends at the
    // first other class.
    for (auto it = required_.lower_bound({clsid, GUID_NULL}); it != required_.end() && it->first == clsid; ++it)
        result.push_back(it->second);
    return result;
}

std::vector<CLSID> ClassRegistry::classesOfCategories(const std::vector<CATID>& implemented,
                                                      const std::vector<CATID>* available) const
{
    // The helpers used here lock the mutex themselves, so it must not be held across them; a
    // change made meanwhile by another thread may show in part.
    const auto all = allImplemented();
    std::set<CLSID> candidates;
    // With no list given, candidates are the classes in any category pair plus those registered
    // here; the set removes duplicates and fixes the order of the result.
    if (implemented.empty()) {
        for (const auto& [cls, cat] : all) candidates.insert(cls);
        for (const CLSID& cls : classes()) candidates.insert(cls);
    } else {
        for (const auto& [cls, cat] : all)
            if (std::find(implemented.begin(), implemented.end(), cat) != implemented.end()) candidates.insert(cls);
    }
    std::vector<CLSID> result;
    for (const CLSID& cls : candidates) {
        if (available) {
            // A class that requires nothing passes. With available holding A, a class requiring A
            // is kept and one requiring A and B is skipped.
            const auto needs = requiredCategories(cls);
            const bool met = std::all_of(needs.begin(), needs.end(), [&](const CATID& c) {
                return std::find(available->begin(), available->end(), c) != available->end();
            });
            if (!met) continue;
        }
        result.push_back(cls);
    }
    return result;
}

// A call that has already copied the old pointer goes on using it after this returns, so the old
// lookup must outlive such calls too.
void ClassRegistry::setExternalClasses(const ExternalClasses* classes)
{
    std::lock_guard lock(mutex_);
    external_ = classes;
}

const ExternalClasses* ClassRegistry::externalClasses() const
{
    std::lock_guard lock(mutex_);
    return external_;
}

}  // namespace kv::com
