/*
 * Checks where texts and menus come from with and without a language package. Tests install a
 * FakeLocalizer, fill its maps and call the lookup functions, which prefer the package's answer to
 * the program's own table. The installed localizer is shared by the whole program, so the fixture
 * removes it after each test.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/strings/LocalizedStrings.h"
#include "common/strings/Localizer.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

constexpr uint32_t kPackageOnlyScale = IDS_CURRENT_SCALE;  // held only by language packages
constexpr uint32_t kCurrentScale = IDS_CURRENT_SCALE_DEFAULT;
constexpr uint32_t kVisible = IDS_VISIBLE_DEFAULT;
// An id for which the fake throws instead of answering.
constexpr uint32_t kBroken = 99999;

class FakeLocalizer : public kv::com::ComObject<ILocalizer> {
public:
    std::map<uint32_t, std::string> texts;
    std::map<uint32_t, std::shared_ptr<kv::localize::MenuDescription>> menus;

    std::string GetString(uint32_t id) override
    {
        if (id == kBroken) throw kv::com::ComError(E_FAIL, ILocalizer::iid, "broken package");
        auto it = texts.find(id);
        // An empty string is how a package says that it has no text for an id; the tests call this
        // silence.
        return it == texts.end() ? std::string() : it->second;
    }
    void Load(const std::string&) override {}
    void TranslateDialog(QWidget*, uint32_t) override {}
    std::shared_ptr<const kv::localize::MenuDescription> GetMenu(uint32_t id) override
    {
        auto it = menus.find(id);
        return it == menus.end() ? nullptr : it->second;
    }
};

class LocalizedStrings : public ::testing::Test {
protected:
    // Without this, the next test would still find the localizer of the previous one, and the test
    // without a package would fail.
    void TearDown() override { SetLocalizer(nullptr); }
    // Returns the same object that it installs, so entries a test adds or erases afterwards take
    // effect at the next lookup.
    kv::com::ComPtr<FakeLocalizer> install()
    {
        auto localizer = kv::com::make<FakeLocalizer>();
        SetLocalizer(kv::com::ComPtr<ILocalizer>(localizer.get()));
        return localizer;
    }
};

TEST_F(LocalizedStrings, WithoutPackageTheProgramTableAnswers)
{
    EXPECT_FALSE(GetLocalizer());
    EXPECT_EQ(LoadLocalizedString(kPackageOnlyScale, kCurrentScale), "<Current Scale>");
    EXPECT_EQ(LoadLocalizedString(kPackageOnlyScale), QString()) << "the package-only id is not in the table";
    EXPECT_EQ(LoadLocalizedString(kCurrentScale), "<Current Scale>");
    EXPECT_EQ(LoadLocalizedString(IDS_NAME, IDS_NAME), "Name");
    EXPECT_EQ(LoadStringWithFallback(IDS_TYPE_DEFAULT), "Type");
    EXPECT_EQ(LoadStringWithFallback(kPackageOnlyScale), QString());
    EXPECT_EQ(LoadLocalizedStringWithDefault(kVisible, "Shown"), "Shown");
    // An empty default counts as no default, so the table text is used. This holds only without a
    // package; the next test shows the difference.
    EXPECT_EQ(LoadLocalizedStringWithDefault(kVisible, QString()), "Visible");
    EXPECT_EQ(LoadLocalizedMenu(128), nullptr);
    // Escapes of the table become real characters.
    EXPECT_TRUE(LoadLocalizedString(127).startsWith("Kestrava Desktop\nUntitled\n"));
}

TEST_F(LocalizedStrings, PackageTextWinsAndSilenceFallsBackToTheStringId)
{
    auto localizer = install();
    localizer->texts[kPackageOnlyScale] = "<Échelle actuelle>";
    localizer->texts[kVisible] = "Visible (fr)";
    EXPECT_EQ(LoadLocalizedString(kPackageOnlyScale, kCurrentScale), QString::fromUtf8("<Échelle actuelle>"));

    // Once the package text is gone, the table is asked for kPackageOnlyScale, which it does not
    // hold, so the result is empty. The same call without a package gives "<Current Scale>"
    // through the second id.
    localizer->texts.erase(kPackageOnlyScale);
    EXPECT_EQ(LoadLocalizedString(kPackageOnlyScale, kCurrentScale), QString())
        << "a silent package gives the table text of the string id, not of the fallback";
    EXPECT_EQ(LoadLocalizedString(kCurrentScale, 0), "<Current Scale>");
    EXPECT_EQ(LoadStringWithFallback(kVisible), "Visible (fr)");

    EXPECT_EQ(LoadLocalizedStringWithDefault(kVisible, "Shown"), "Visible (fr)");
    EXPECT_EQ(LoadLocalizedStringWithDefault(kCurrentScale, "Default"), "Default")
        << "with a package, the default beats the table";
    // With a package even an empty default is returned as it is, although the table has a text for
    // this id.
    EXPECT_EQ(LoadLocalizedStringWithDefault(kCurrentScale, QString()), QString());
}

TEST_F(LocalizedStrings, MenusComeOnlyFromThePackage)
{
    auto localizer = install();
    auto menu = std::make_shared<kv::localize::MenuDescription>();
    menu->menuId = 128;
    menu->items.push_back({ID_EDIT_COPY, "&Kopieren", false, {}});
    localizer->menus[128] = menu;
    auto got = LoadLocalizedMenu(128);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->items.at(0).text, "&Kopieren");
    // An id the package lacks gives a null menu, so callers have to test the result.
    EXPECT_EQ(LoadLocalizedMenu(129), nullptr);
}

// The error thrown inside GetString must pass through LoadLocalizedString with its interface and
// result code intact, and not turn into an empty text or a table text.
TEST_F(LocalizedStrings, PackageFailuresReachTheCaller)
{
    install();
    try {
        LoadLocalizedString(kBroken);
        FAIL() << "expected the error of the translation object";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.interfaceId(), ILocalizer::iid);
        EXPECT_EQ(e.result(), E_FAIL);
    }
}

}  // namespace
