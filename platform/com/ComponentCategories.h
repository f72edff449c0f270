#pragma once
// Component categories (ICatRegister / ICatInformation of the standard category
// manager): which classes implement which category identifiers. The data is
// kept in the ClassRegistry and mirrored in the registry hive when a store is
// attached there.
#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

struct ICatRegister : IUnknown {
    static constexpr IID iid = kv::com::guid("{0002E012-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual void RegisterCategories(const std::vector<kv::com::CategoryInfo>& categories) = 0;
    virtual void UnRegisterCategories(const std::vector<CATID>& catids) = 0;
    virtual void RegisterClassImplCategories(const CLSID& clsid, const std::vector<CATID>& catids) = 0;
    virtual void UnRegisterClassImplCategories(const CLSID& clsid, const std::vector<CATID>& catids) = 0;
    virtual void RegisterClassReqCategories(const CLSID& clsid, const std::vector<CATID>& catids) = 0;
    virtual void UnRegisterClassReqCategories(const CLSID& clsid, const std::vector<CATID>& catids) = 0;
};

struct ICatInformation : IUnknown {
    static constexpr IID iid = kv::com::guid("{0002E013-0000-0000-C000-000000000046}");
    using Base = IUnknown;

    virtual std::vector<kv::com::CategoryInfo> EnumCategories() = 0;
    // Raises ComError CAT_E_CATIDNOEXIST for an unknown category.
    virtual std::string GetCategoryDesc(const CATID& catid) = 0;
    // Classes implementing any of `implemented` whose required categories are
    // all among `required` (every class when `implemented` is empty).
    virtual std::vector<CLSID> EnumClassesOfCategories(const std::vector<CATID>& implemented,
                                                       const std::vector<CATID>& required = {}) = 0;
    // True when the class implements any of `implemented` (or the list is empty)
    // and requires nothing outside `required`.
    virtual bool IsClassOfCategories(const CLSID& clsid, const std::vector<CATID>& implemented,
                                     const std::vector<CATID>& required = {}) = 0;
    virtual std::vector<CATID> EnumImplCategoriesOfClass(const CLSID& clsid) = 0;
    virtual std::vector<CATID> EnumReqCategoriesOfClass(const CLSID& clsid) = 0;
};

namespace kv::com {

// StdComponentCategoriesMgr; createInstance of this class gives the manager.
inline constexpr CLSID CLSID_StdComponentCategoriesMgr = guid("{0002E005-0000-0000-C000-000000000046}");

// The manager object (registers its class in the ClassRegistry on first use).
ComPtr<ICatInformation> categoryManager();
// Makes CLSID_StdComponentCategoriesMgr creatable; safe to call more than once.
void registerCategoryManagerClass();

}  // namespace kv::com
