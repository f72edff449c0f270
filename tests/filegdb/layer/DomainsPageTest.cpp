// The Domains page of a geodatabase's layer: made by the library, given the
// group layer as the program's property sheet gives it, and what it lists;
// the reading of domain definitions in both forms geodatabases keep them;
// and the lookup of the library's language package.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "engine/carto/IMapLayer.h"
#include "engine/control/IPropertyPage.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/persist/ClassText.h"
#include "filegdb/layer/GdbDomainView.h"
#include "filegdb/layer/ModuleLanguage.h"
#include "platform/com/InprocServer.h"
#include "tests/filegdb/layer/GdbFixture.h"

using kv::com::ComPtr;
using namespace kv::filegdb;

namespace {

// Takes the page through the steps of a property sheet: a site, the group layer, then activation
// under a parent widget, after which its three lists are found by object name and read as rows of
// text. The page and the layer come from the loaded module, over a survey geodatabase made for
// each test. Reading of definitions and the language lookup are called directly, each with a table
// of cases. The lookup is one shared instance that keeps what it has loaded, so its test unloads
// it before each case and again at the end.
class TestPageSite : public kv::com::ComObject<IPropertyPageSite> {
public:
    std::vector<uint32_t> statuses;
    void onStatusChange(uint32_t status) override { statuses.push_back(status); }
    uint32_t localeId() override { return 1033; }
};

// Takes the first two columns of the top-level items in the order shown, so comparisons also check
// the order unless the caller sorts.
std::vector<std::pair<std::string, std::string>> rowsOf(QTreeWidget* list)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows.emplace_back(list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toStdString());
    return rows;
}

class DomainsPageTest : public ::testing::Test {
protected:
    void SetUp() override { server = kv::com::InprocServer::load(KV_FILEGDB_MODULE_PATH); }

    ComPtr<IMapLayer> groupOf(const std::string& folder) { return kv::test::newGdbGroupLayer(*server, folder); }

    // Makes the page by its class id through the module's server, the way a program that knows
    // only the interface would. EXPECT is used because the fatal ASSERT macros work only in
    // functions that return void.
    ComPtr<IPropertyPage> newPage()
    {
        void* pv = nullptr;
        EXPECT_EQ(server->createInstance(kv::engine::CLSID_GDBLayerProp, IPropertyPage::iid, &pv), S_OK);
        // The new object arrives with a reference that belongs to the caller; attach takes that
        // one over, so the pointer's release balances it.
        return ComPtr<IPropertyPage>::attach(static_cast<IPropertyPage*>(pv));
    }

    // A member, so that the module outlives the pages and layers held by a test's local variables:
    // their code lives in it, and their release still has to run there.
    std::shared_ptr<kv::com::InprocServer> server;
};

}  // namespace

TEST_F(DomainsPageTest, ListsTheDomainsAndShowsTheCodedValuesOfTheOneChosen)
{
    QTemporaryDir dir;
    const std::string folder = kv::test::makeSurveyGeodatabase(dir, true);
    ASSERT_FALSE(folder.empty());
    auto group = groupOf(folder);
    auto page = newPage();
    auto site = kv::com::make<TestPageSite>();
    page->setPageSite(site.get());
    // Only a layer group is shown.
    EXPECT_THROW(page->setObjects({static_cast<IUnknown*>(site.get())}), kv::com::ComError);
    // The same page takes the group after refusing the site object, so a refusal must leave it
    // usable.
    page->setObjects({group.get()});
    EXPECT_EQ(page->pageInfo().title, "Domains");
    QWidget parent;
    QWidget* built = page->activate(&parent, QRect(0, 0, 405, 390), true);
    ASSERT_TRUE(built);
    // The object names are the test's only way to the lists; renaming a control in the page makes
    // the search return null and stops the test at the check below.
    auto* domains = built->findChild<QTreeWidget*>(QStringLiteral("control203"));
    auto* properties = built->findChild<QTreeWidget*>(QStringLiteral("control204"));
    auto* coded = built->findChild<QTreeWidget*>(QStringLiteral("control205"));
    ASSERT_TRUE(domains && properties && coded);
    EXPECT_EQ(domains->headerItem()->text(0).toStdString(), "Domain Name");
    EXPECT_EQ(coded->headerItem()->text(0).toStdString(), "Code");
    auto listed = rowsOf(domains);
    // The order of the domains is not part of what is tested, so the rows are sorted before the
    // comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"Heights", "Metres above sea"},
                                                                        {"Zones", "Climate zones"}}));
    // Finds the domain by its text because its position is not fixed. The lists are read right
    // afterwards with no event loop in between, so the page has to refill them while the current
    // item changes.
    for (int i = 0; i < domains->topLevelItemCount(); ++i)
        if (domains->topLevelItem(i)->text(0) == QStringLiteral("Zones")) domains->setCurrentItem(domains->topLevelItem(i));
    // The code is in the first column and its name in the second, the reverse of their order in
    // the XML definitions further down.
    EXPECT_EQ(rowsOf(coded), (std::vector<std::pair<std::string, std::string>>{{"A", "Alpine"}, {"B", "Boreal"}}));
    const auto props = rowsOf(properties);
    ASSERT_FALSE(props.empty());
    // The kind of domain leads the properties; the field type may be at any later place, so it is
    // searched for.
    EXPECT_EQ(props.front().first, "DomainType");
    EXPECT_NE(std::find(props.begin(), props.end(), std::pair<std::string, std::string>{"FieldType", "String"}),
              props.end());
    // A range domain: its limits as properties, no coded values.
    for (int i = 0; i < domains->topLevelItemCount(); ++i)
        if (domains->topLevelItem(i)->text(0) == QStringLiteral("Heights")) domains->setCurrentItem(domains->topLevelItem(i));
    // The rows A and B of Zones were showing until now, so an empty list also proves that changing
    // the domain clears the old ones.
    EXPECT_TRUE(rowsOf(coded).empty());
    bool hasMaximum = false;
    for (const auto& [name, value] : rowsOf(properties)) hasMaximum = hasMaximum || (name == "MaxValue" && value == "8848");
    EXPECT_TRUE(hasMaximum);
    // Looking through the domains changes nothing, so after apply the page must not report itself
    // as dirty.
    page->apply();
    EXPECT_FALSE(page->isPageDirty());
    page->deactivate();
}

TEST_F(DomainsPageTest, AGeodatabaseWithoutDomainsShowsEmptyLists)
{
    QTemporaryDir dir;
    const std::string folder = kv::test::makeSurveyGeodatabase(dir, false);
    auto page = newPage();
    auto site = kv::com::make<TestPageSite>();
    page->setPageSite(site.get());
    // The group is held only by a temporary that ends with this statement, so the page has to keep
    // its own hold on what activation needs.
    page->setObjects({groupOf(folder).get()});
    QWidget parent;
    QWidget* built = page->activate(&parent, QRect(0, 0, 405, 390), true);
    ASSERT_TRUE(built);
    // The lists must exist even with nothing to show; only their rows and selection are empty.
    for (const char* name : {"control203", "control204", "control205"}) {
        auto* list = built->findChild<QTreeWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->topLevelItemCount(), 0) << name;
        EXPECT_TRUE(list->selectedItems().isEmpty()) << name;
    }
}

TEST(GdbDomainDefinitions, BothFormsReadWithTheirSchemaPrefixesTakenOut)
{
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        const char* xml;
        bool loaded;
        Rows properties;
        Rows coded;
    };
    // The expected rows show which parts are cut: "esri:" or "typens:" from the kind, and
    // "esriFieldType", "esriMPT" and "esriSPT" from the values, so "esriSPTDuplicate" reads
    // "Duplicate". The domain's name and description are not among the properties. An empty
    // element such as the range's MergePolicy gives no row, whereas DomainType keeps its row even
    // when empty. Text that is not XML gives loaded false and no rows.
    const Case cases[] = {
        {"type attribute, coded values; an empty code is left out",
         "<Domain type='esri:CodedValueDomain'><DomainName>Zones</DomainName><Description>Climate</Description>"
         "<FieldType>esriFieldTypeString</FieldType><MergePolicy>esriMPTDefaultValue</MergePolicy>"
         "<SplitPolicy>esriSPTDuplicate</SplitPolicy><Owner>me</Owner><CodedValues>"
         "<CodedValue><Name>Alpine</Name><Code>A</Code></CodedValue>"
         "<CodedValue><Name>Nothing</Name><Code></Code></CodedValue></CodedValues></Domain>",
         true,
         {{"DomainType", "CodedValueDomain"}, {"FieldType", "String"}, {"MergePolicy", "DefaultValue"},
          {"SplitPolicy", "Duplicate"}, {"Owner", "me"}},
         {{"A", "Alpine"}}},
        {"xsi:type only, a range with its limits",
         "<esri:Domain xmlns:xsi='x' xmlns:esri='e' xsi:type='esri:RangeDomain'><DomainName>H</DomainName>"
         "<FieldType>esriFieldTypeDouble</FieldType><MergePolicy></MergePolicy><MinValue>0</MinValue>"
         "<MaxValue>8848</MaxValue></esri:Domain>",
         true,
         {{"DomainType", "RangeDomain"}, {"FieldType", "Double"}, {"MinValue", "0"}, {"MaxValue", "8848"}},
         {}},
        {"the other schema prefix", "<D xsi:type='typens:GPCodedValueDomain2'/>", true,
         {{"DomainType", "GPCodedValueDomain2"}}, {}},
        {"no kind at all still has its row", "<Domain><DomainName>X</DomainName></Domain>", true,
         {{"DomainType", ""}}, {}},
        {"no XML", "not <xml", false, {}, {}},
    };
    for (const Case& c : cases) {
        const GdbDomainView view = describeGdbDomain(c.xml);
        EXPECT_EQ(view.loaded, c.loaded) << c.what;
        // Whole lists are compared, so an extra row or a changed order fails as well as a missing
        // one.
        EXPECT_EQ(view.properties, c.properties) << c.what;
        EXPECT_EQ(view.codedValues, c.coded) << c.what;
    }
}

TEST(GdbLanguagePackage, ThePackageOfTheLanguageInUseIsFoundByItsNumber)
{
    QTemporaryDir dir;
    // Ends in a slash because file names are appended to it as plain text, both here and in the
    // names given to write.
    const std::string folder = QDir(dir.path()).absolutePath().toStdString() + "/";
    // Makes the sub-folder first, as opening a file for writing does not create one. An existing
    // file is replaced.
    auto write = [&](const std::string& name, const std::string& text) {
        QDir().mkpath(QFileInfo(QString::fromStdString(folder + name)).absolutePath());
        QFile f(QString::fromStdString(folder + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.c_str());
    };
    // Text 105 is present but empty here and absent from the German file below, which covers both
    // ways a translation can leave a text out.
    write("cht/KvFileGDB.xml", "<Translation><String id='101'>Yu</String><String id='105'></String></Translation>");
    write("KvFileGDB_de.xml", "<Translation><String id='101'>Wertebereiche</String></Translation>");
    struct Case {
        const char* what;
        const char* package;  // nullptr: no package file
        int32_t programLanguage;
        // Empty means that the library has no setting of its own, and the program's language
        // decides.
        std::optional<int32_t> override;
        const char* domains;  // text 101
    };
    // Identifiers come in three notations: "0x404" is 4 * 256 + 4 = 1028, "1028" is the same in
    // decimal, and "#407" is hexadecimal for 1031. When the override asks for 1031 and only 1028
    // has an entry, the result is the library's own text; the lookup does not go back to the
    // program's language.
    const Case cases[] = {
        {"no package: the library's own texts", nullptr, 1028, {}, "Domains"},
        {"hexadecimal 0x404 is 1028; a file in a sub-folder",
         "<P><LanguagePackage><Language ResourceXML='cht/KvFileGDB.xml'><Identifier>0x404</Identifier></Language>"
         "</LanguagePackage></P>",
         1028, {}, "Yu"},
        {"decimal 1028; the first entry with a file wins",
         "<P><LanguagePackage><Language ResourceXML='missing.xml'><Identifier>1028</Identifier></Language>"
         "<Language ResourceXML='cht/KvFileGDB.xml'><Identifier>1028</Identifier></Language></LanguagePackage></P>",
         1028, {}, "Yu"},
        {"an entry without ResourceXML is passed over",
         "<P><LanguagePackage><Language><Identifier>1028</Identifier></Language></LanguagePackage></P>", 1028, {},
         "Domains"},
        {"the library's own setting wins over the program's language",
         "<P><LanguagePackage><Language ResourceXML='cht/KvFileGDB.xml'><Identifier>1028</Identifier></Language>"
         "</LanguagePackage></P>",
         1028, 1031, "Domains"},
        {"and picks its own language's entry",
         "<P><LanguagePackage><Language ResourceXML='cht/KvFileGDB.xml'><Identifier>1028</Identifier></Language>"
         "<Language ResourceXML='KvFileGDB_de.xml'><Identifier>#407</Identifier></Language></LanguagePackage></P>",
         1028, 1031, "Wertebereiche"},
    };
    for (const Case& c : cases) {
        // Without this the package loaded by the previous case would answer, whatever the new
        // setup says.
        ModuleLanguage::instance().unload();
        // Removes the package file of the previous case, so a case without one really finds none.
        // The two translation files stay in place throughout.
        QFile::remove(QString::fromStdString(folder + "KvFileGDB.xml"));
        if (c.package) write("KvFileGDB.xml", c.package);
        ModuleLanguageSetup setup{folder, "KvFileGDB", c.programLanguage, c.override};
        EXPECT_EQ(ModuleLanguage::instance().text(kGdbStrDomains, setup).toStdString(), c.domains) << c.what;
        // A text the translation lacks or leaves empty stays the library's own.
        EXPECT_EQ(ModuleLanguage::instance().text(kGdbStrCode, setup).toStdString(), "Code") << c.what;
    }
    // Once loaded, the package stays: a changed setting has no effect.
    ModuleLanguageSetup german{folder, "KvFileGDB", 1028, 1031};
    EXPECT_EQ(ModuleLanguage::instance().text(kGdbStrDomains, german).toStdString(), "Wertebereiche");
    // A fresh load with 1028 would pick the other entry and answer "Yu", so the German text below
    // can only come from what was loaded before.
    german.overrideLanguage = 1028;
    EXPECT_EQ(ModuleLanguage::instance().text(kGdbStrDomains, german).toStdString(), "Wertebereiche");
    // The instance is shared by the whole process; left loaded, it would hand this test's German
    // texts to whatever asks next.
    ModuleLanguage::instance().unload();
}
