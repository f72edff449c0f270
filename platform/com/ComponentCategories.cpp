/*
 * Adapts the two category interfaces to the shared ClassRegistry: calls go straight to the
 * registry's instance, so the manager object holds no data and separate managers show the same
 * categories. Calls that take a list become one registry call per entry, and the test of a single
 * class is worked out here from the two lists the registry gives for it. Clients get a manager
 * from categoryManager, which makes sure the class is registered before it asks for an instance.
 */
#include "platform/com/ComponentCategories.h"

#include <algorithm>

#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::com {

namespace {

class CategoryManager : public ComObject<ICatInformation, ICatRegister> {
public:
    void RegisterCategories(const std::vector<CategoryInfo>& categories) override
    {
        // Entries go in one by one with no rollback: should one raise, those before it stay
        // registered and the rest are not reached. The other registering and unregistering calls
        // below work the same way.
        for (const CategoryInfo& c : categories) registry().registerCategory(c);
    }
    void UnRegisterCategories(const std::vector<CATID>& catids) override
    {
        for (const CATID& c : catids) registry().unregisterCategory(c);
    }
    void RegisterClassImplCategories(const CLSID& clsid, const std::vector<CATID>& catids) override
    {
        for (const CATID& c : catids) registry().addImplementedCategory(clsid, c);
    }
    void UnRegisterClassImplCategories(const CLSID& clsid, const std::vector<CATID>& catids) override
    {
        for (const CATID& c : catids) registry().removeImplementedCategory(clsid, c);
    }
    void RegisterClassReqCategories(const CLSID& clsid, const std::vector<CATID>& catids) override
    {
        for (const CATID& c : catids) registry().addRequiredCategory(clsid, c);
    }
    void UnRegisterClassReqCategories(const CLSID& clsid, const std::vector<CATID>& catids) override
    {
        for (const CATID& c : catids) registry().removeRequiredCategory(clsid, c);
    }

    std::vector<CategoryInfo> EnumCategories() override { return registry().categories(); }
    std::string GetCategoryDesc(const CATID& catid) override
    {
        auto text = registry().categoryDescription(catid);
        if (!text) throw ComError(CAT_E_CATIDNOEXIST, ICatInformation::iid, "Unknown category " + toString(catid));
        return *text;
    }
    std::vector<CLSID> EnumClassesOfCategories(const std::vector<CATID>& implemented,
                                               const std::vector<CATID>& required) override
    {
        return registry().classesOfCategories(implemented, &required);
    }
    bool IsClassOfCategories(const CLSID& clsid, const std::vector<CATID>& implemented,
                             const std::vector<CATID>& required) override
    {
        if (!implemented.empty()) {
            const auto has = registry().implementedCategories(clsid);
            const bool any = std::any_of(implemented.begin(), implemented.end(), [&](const CATID& c) {
                return std::find(has.begin(), has.end(), c) != has.end();
            });
            if (!any) return false;
        }
        // The search runs the other way here: the class's needs are looked up in the caller's
        // list, so extra entries in required do no harm and a class without needs passes. A class
        // that implements A and needs R passes for implemented {A, B} with required {R, S}, but
        // fails when required is empty.
        const auto needs = registry().requiredCategories(clsid);
        return std::all_of(needs.begin(), needs.end(), [&](const CATID& c) {
            return std::find(required.begin(), required.end(), c) != required.end();
        });
    }
    std::vector<CATID> EnumImplCategoriesOfClass(const CLSID& clsid) override
    {
        return registry().implementedCategories(clsid);
    }
    std::vector<CATID> EnumReqCategoriesOfClass(const CLSID& clsid) override
    {
        return registry().requiredCategories(clsid);
    }

private:
    static ClassRegistry& registry() { return ClassRegistry::instance(); }
};

}  // namespace

void registerCategoryManagerClass()
{
    // A class already registered under this CLSID is kept, whichever it is, so repeated calls do
    // not replace it.
    if (ClassRegistry::instance().find(CLSID_StdComponentCategoriesMgr)) return;
    ClassRegistry::instance().registerClass<CategoryManager>(CLSID_StdComponentCategoriesMgr,
                                                             "StdComponentCategoriesMgr");
}

ComPtr<ICatInformation> categoryManager()
{
    registerCategoryManagerClass();
    return createInstance<ICatInformation>(CLSID_StdComponentCategoriesMgr);
}

}  // namespace kv::com
