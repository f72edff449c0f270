/*
 * Registers classes under component categories, then compares the manager's answers with the keys
 * it leaves in the registry. One manager is used through two interfaces, ICatRegister for writing
 * and ICatInformation for asking. The steps build on each other: the enumerations expect exactly
 * the classes registered before them, so a class added earlier would change their results.
 */
#include <gtest/gtest.h>

#include "platform/com/ComponentCategories.h"
#include "platform/com/RegistryClassLookup.h"
#include "platform/registry/RegistryKey.h"

using namespace kv::com;

namespace {
constexpr CATID kExtensionA = guid("{03D99709-39E8-435D-9239-F71E459052CB}");
constexpr CATID kExtensionB = guid("{09278F3E-DDE8-4F87-9A37-D655BCA7F58D}");
constexpr CATID kExtensionMenu = guid("{9171AAB3-54DF-450E-B922-21F3AE3D7650}");
constexpr CATID kNeedsHost = guid("{E5F60718-0005-4000-8000-0000000CA701}");
constexpr CLSID kOne = guid("{E5F60718-0005-4000-8000-0000000C1001}");
constexpr CLSID kTwo = guid("{E5F60718-0005-4000-8000-0000000C1002}");
constexpr CLSID kThree = guid("{E5F60718-0005-4000-8000-0000000C1003}");
constexpr CLSID kPicky = guid("{E5F60718-0005-4000-8000-0000000C1004}");
}  // namespace

TEST(ComponentCategories, EnumeratesImplementersOfAnyCategoryAndPersistsThem)
{
    useRegistryClassLookup();
    ComPtr<ICatInformation> info = categoryManager();
    ComPtr<ICatRegister> reg = info.query<ICatRegister>();
    ASSERT_TRUE(reg);

    reg->RegisterCategories({{kExtensionA, "Extension A"}, {kExtensionMenu, "Extension menu"}});
    reg->RegisterClassImplCategories(kOne, {kExtensionA});
    reg->RegisterClassImplCategories(kTwo, {kExtensionB, kExtensionMenu});
    reg->RegisterClassImplCategories(kThree, {kNeedsHost});
    reg->RegisterClassImplCategories(kPicky, {kExtensionA});
    reg->RegisterClassReqCategories(kPicky, {kNeedsHost});

    EXPECT_EQ(info->GetCategoryDesc(kExtensionMenu), "Extension menu");
    // This category is used by kThree and kPicky but was never described through
    // RegisterCategories, so asking for its text throws.
    EXPECT_THROW(info->GetCategoryDesc(kNeedsHost), ComError);

    // Any of the three extension categories; a class requiring an absent category is left out.
    EXPECT_EQ(info->EnumClassesOfCategories({kExtensionA, kExtensionB, kExtensionMenu}),
              (std::vector<CLSID>{kOne, kTwo}));
    // The second list holds the categories the caller offers. With kNeedsHost offered, kPicky's
    // requirement is met and it appears. kTwo stays out because it implements only the other two
    // extension categories.
    EXPECT_EQ(info->EnumClassesOfCategories({kExtensionA}, {kNeedsHost}), (std::vector<CLSID>{kOne, kPicky}));
    EXPECT_TRUE(info->IsClassOfCategories(kTwo, {kExtensionMenu}));
    EXPECT_FALSE(info->IsClassOfCategories(kOne, {kExtensionMenu}));
    // kPicky does implement this category, but the call offers nothing to meet its requirement, so
    // the answer is still no.
    EXPECT_FALSE(info->IsClassOfCategories(kPicky, {kExtensionA}));

    // Written the standard way into the class root.
    using kv::registry::HKEY_CLASSES_ROOT;
    EXPECT_TRUE(kv::registry::Key::open(HKEY_CLASSES_ROOT,
                                        "CLSID\\" + toString(kTwo) + "\\Implemented Categories\\" + toString(kExtensionMenu)));
    EXPECT_EQ(kv::registry::readString(HKEY_CLASSES_ROOT, "Component Categories\\" + toString(kExtensionA), "409"),
              "Extension A");

    // A plug-in registered only in the hive (by its own registration) is found too.
    const CLSID plugin = guid("{E5F60718-0005-4000-8000-0000000C10FF}");
    // The bare key is enough. No value is written and the manager is not told, so the answer below
    // must come from reading the hive.
    kv::registry::Key::create(HKEY_CLASSES_ROOT,
                              "CLSID\\" + toString(plugin) + "\\Implemented Categories\\" + toString(kExtensionB));
    EXPECT_TRUE(info->IsClassOfCategories(plugin, {kExtensionB}));

    // Drops one of kTwo's two categories. Both the manager's answer and the key on disk must
    // follow.
    reg->UnRegisterClassImplCategories(kTwo, {kExtensionMenu});
    EXPECT_FALSE(info->IsClassOfCategories(kTwo, {kExtensionMenu}));
    EXPECT_FALSE(kv::registry::Key::open(HKEY_CLASSES_ROOT, "CLSID\\" + toString(kTwo) +
                                                                "\\Implemented Categories\\" + toString(kExtensionMenu)));
    // The class registry is shared by the process, so the lookup installed at the start is taken
    // out again.
    ClassRegistry::instance().setExternalClasses(nullptr);
}
