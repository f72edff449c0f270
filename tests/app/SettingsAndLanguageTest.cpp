/*
 * Runs the program object against profiles and catalogues that the tests write themselves, and
 * compares what it loads, saves and shows. The profile tests put values in through custom(true),
 * let LoadCustomSettings read them, then let SaveCustomSettings write them and look at the profile
 * again. The catalogue tests write XML into a scratch folder and point SetProgramFolder at it
 * before the program looks there. The localizer lives outside the program object, so it has to be
 * emptied between cases that expect different translations.
 */
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QAbstractButton>
#include <QMenuBar>

#include "app/AppStrings.h"
#include "app/CDlgInputStr.h"
#include "app/CMainFrame.h"
#include "app/CKvDToolBar.h"
#include "common/strings/Localizer.h"
#include "common/text/UserSecret.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

// QFile::open makes no folders, hence mkpath first. ASSERT_TRUE needs a function returning void,
// and on failure it leaves this helper only: the calling test runs on with the failure recorded.
void writeSettingsFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The smallest translation file that can be told apart from another: its one string has id 1, and
// the marker comes back through GetString(1).
QByteArray translation(const char* marker)
{
    return QByteArray("<Translation><String id=\"1\">") + marker + "</String></Translation>";
}

}  // namespace

TEST_F(AppTest, FirstStartGivesEveryDefaultAndWritesThemBack)
{
    CKestrava3App app;
    app.LoadCustomSettings();
    EXPECT_EQ(app.selectiontype, 6);
    EXPECT_EQ(app.selectiontolerance, 3);
    EXPECT_EQ(app.pyramidask, 2);
    EXPECT_EQ(app.templatename, QStringLiteral("Default"));
    EXPECT_DOUBLE_EQ(app.snaptolerance, 7.0);
    EXPECT_EQ(app.tablefont, QStringLiteral("Tahoma"));
    EXPECT_EQ(app.tableselcolor, 0xFFFFu);
    EXPECT_EQ(app.tablehighlightcolor, 65362u);
    EXPECT_EQ(app.language, 1033);  // DefaultId of the shipped catalogue
    EXPECT_EQ(app.filllegendpath, QStringLiteral("0,0 19,0 19,15 0,15 0,0"));
    EXPECT_EQ(app.linelegendpath, QStringLiteral("0,9 20,9"));
    EXPECT_EQ(app.antialiasing, 1) << "maps are antialiased on the screen unless the profile says otherwise";

    // Saving writes all values out, defaults included. The tolerance goes out as text with six
    // decimals, so 7.0 becomes "7.000000" and not a number entry.
    app.SaveCustomSettings();
    auto k = custom();
    ASSERT_TRUE(k);
    EXPECT_EQ(k.getDword("selectiontype"), 6u);
    EXPECT_EQ(k.getString("snaptolerance"), "7.000000");
    EXPECT_EQ(k.getString("filllegendpath"), "0,0 19,0 19,15 0,15 0,0");
    EXPECT_EQ(k.getDword("tableCodePage"), 0u);
    EXPECT_EQ(k.getDword("antialiasing"), 1u);
    // Only the presence of the account entry is checked. The key's spelling is the one used in the
    // profile, so changing it would leave stored values unread.
    EXPECT_TRUE(k.hasValue("conectionAccount"));
}

TEST_F(AppTest, StoredValuesAreReadAndBadOnesFallBackWithANote)
{
    {
        auto k = custom(true);
        k.setDword("selectiontolerance", 9);
        k.setString("selectiontype", "not a number");  // wrong type
        k.setDword("templatename", 5);                 // wrong type
        k.setString("snaptolerance", "2.5");
        k.setString("conectionPassword", "plain-old");  // an old profile's plain value
    }
    CKestrava3App app;
    app.LoadCustomSettings();
    EXPECT_EQ(app.selectiontolerance, 9);
    EXPECT_EQ(app.selectiontype, 6);
    EXPECT_EQ(app.templatename, QStringLiteral("Default"));
    EXPECT_DOUBLE_EQ(app.snaptolerance, 2.5);
    EXPECT_EQ(app.conectionPassword, QStringLiteral("plain-old"));
    const QString notes = app.startupNotes().join(' ');
    EXPECT_TRUE(notes.contains(QStringLiteral("selectiontype")));
    EXPECT_TRUE(notes.contains(QStringLiteral("templatename")));

    // Saving repairs the entry of the wrong type: the text under selectiontype is replaced by the
    // number 6, the default that loading fell back to.
    app.SaveCustomSettings();
    auto k = custom();
    EXPECT_EQ(k.getString("snaptolerance"), "2.500000");
    EXPECT_EQ(k.getDword("selectiontype"), 6u);
    const QString stored = QString::fromStdString(*k.getString("conectionPassword"));
    EXPECT_NE(stored, QStringLiteral("plain-old"));  // never in the clear
    EXPECT_TRUE(kv::text::isProtectedUserSecret(stored));

    // A second program object shows that the protected form can be turned back into the plain
    // password, and that it is not taken for an old plain value.
    CKestrava3App again;
    again.LoadCustomSettings();
    EXPECT_EQ(again.conectionPassword, QStringLiteral("plain-old"));
}

TEST_F(AppTest, LanguageDefaultComesFromTheCatalogueInAnyNumberForm)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/defaultid");
    CKestrava3App::SetProgramFolder(dir);
    CKestrava3App app;
    // The same language in three spellings: hexadecimal 407 is 4 * 256 + 7 = 1031, with either the
    // 0x or the # prefix, and 1031 is its decimal form.
    for (const char* id : {"0x407", "1031", "#407"}) {
        writeSettingsFile(dir + "/Kestrava.xml",
                          QByteArray("<K><LanguagePackage DefaultId=\"") + id + "\"/></K>");
        EXPECT_EQ(app.DefaultLanguageId(), 1031) << id;
    }
    // The text ends inside the tag, so no DefaultId can be read. The system language differs
    // between machines, which is why the check asks only for a value other than 0.
    writeSettingsFile(dir + "/Kestrava.xml", "<K><LanguagePackage DefaultId=");  // broken: the system language
    EXPECT_NE(app.DefaultLanguageId(), 0);
}

TEST_F(AppTest, LanguagePackageChoosesTheTranslationAndModule)
{
    struct Case {
        const char* name;
        uint16_t language;
        const char* languages;  // Language elements of the catalogue
        const char* marker;     // expected translation, "" for none
        // The module and the translation are matched separately: the module by the Identifier
        // attribute, the translation by the child Identifier element. An entry with only the child
        // gives "cht" and no module, one with only the attribute gives "ModCHT" and no
        // translation. English stands in for a missing translation but not for a missing module,
        // so 1041 gives "enu" and "".
        const char* module;
    } cases[] = {
        {"chosen after English", 1028,
         "<Language Identifier='1033' ResourceXML='enu.xml' BCGResourceModule='ModENU'><Identifier>1033</Identifier></Language>"
         "<Language Identifier='1028' ResourceXML='cht.xml' BCGResourceModule='ModCHT'><Identifier>1028</Identifier></Language>",
         "cht", "ModCHT"},
        {"missing falls back to English", 1041,
         "<Language Identifier='1033' ResourceXML='enu.xml' BCGResourceModule='ModENU'><Identifier>1033</Identifier></Language>",
         "enu", ""},
        {"English itself", 1033,
         "<Language Identifier='1033' ResourceXML='enu.xml' BCGResourceModule='ModENU'><Identifier>0x409</Identifier></Language>",
         "enu", "ModENU"},
        {"no attribute: no module", 1028,
         "<Language ResourceXML='cht.xml' BCGResourceModule='ModCHT'><Identifier>1028</Identifier></Language>", "cht", ""},
        {"no child Identifier: skipped", 1028,
         "<Language Identifier='1028' ResourceXML='cht.xml' BCGResourceModule='ModCHT'/>", "", "ModCHT"},
        {"unreadable translation file", 1028,
         "<Language Identifier='1028' ResourceXML='broken.xml'><Identifier>1028</Identifier></Language>", "", ""},
        {"menus nested 50,000 deep", 1028,
         "<Language Identifier='1028' ResourceXML='deep.xml'><Identifier>1028</Identifier></Language>", "", ""},
    };
    // Every Popup is closed again, so the file is well formed and only its depth is out of the
    // ordinary. It also holds string 1, so the empty marker expected for this case shows that the
    // file is turned down as a whole and not used in part.
    QByteArray deep = "<Translation><String id=\"1\">deep</String><Menu id=\"1\">";
    for (int i = 0; i < 50000; ++i) deep += "<Popup text=\"p\">";
    for (int i = 0; i < 50000; ++i) deep += "</Popup>";
    deep += "</Menu></Translation>";
    const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/catalogue");
    writeSettingsFile(dir + "/enu.xml", translation("enu"));
    writeSettingsFile(dir + "/cht.xml", translation("cht"));
    writeSettingsFile(dir + "/broken.xml", "<Translation><String id=");
    writeSettingsFile(dir + "/deep.xml", deep);
    CKestrava3App::SetProgramFolder(dir);
    for (const auto& c : cases) {
        writeSettingsFile(dir + "/Kestrava.xml",
                          QByteArray("<Kestrava><LanguagePackage>") + c.languages + "</LanguagePackage></Kestrava>");
        CKestrava3App app;
        app.language = c.language;
        // True means that the catalogue could be read, not that a translation was found: the cases
        // that expect no translation return true as well.
        EXPECT_TRUE(app.LoadLanguagePackage()) << c.name;
        auto loc = app.GetLocalizer();
        EXPECT_EQ(loc ? loc->GetString(1) : std::string(), c.marker) << c.name;
        EXPECT_EQ(app.uiPackModule(), QString::fromUtf8(c.module)) << c.name;
        // Empties the localizer, so that a translation loaded in this case cannot pass for the
        // result of the next one.
        SetLocalizer({});
    }
}

TEST_F(AppTest, BrokenOrMissingCatalogueRunsWithTheProgramsOwnTexts)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/badcat");
    CKestrava3App::SetProgramFolder(dir);
    writeSettingsFile(dir + "/Kestrava.xml", "<Kestrava><LanguagePackage>");
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(app.GetLocalizer());
    EXPECT_TRUE(app.startupNotes().join(' ').contains(QStringLiteral("catalogue")));
    EXPECT_EQ(app.mainFrame()->menuBarWnd()->actions().first()->text(), QStringLiteral("&File"));
    app.ExitInstance();
    // With the catalogue file gone altogether, LoadLanguagePackage returns false.
    QFile::remove(dir + "/Kestrava.xml");
    CKestrava3App app2;
    EXPECT_FALSE(app2.LoadLanguagePackage());
}

TEST_F(AppTest, GermanPackageTranslatesMenuToolbarsDialogsAndMessages)
{
    // The language has to be in the profile before InitInstance, which reads it and loads the
    // matching package while the frame is built.
    custom(true).setDword("language", 1031);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    EXPECT_EQ(f->menuBarWnd()->actions().first()->text(), QStringLiteral("&Datei"));
    EXPECT_EQ(f->router()->action(ID_FILE_NEW)->text(), QStringLiteral("&Neu\tStrg+N"));
    EXPECT_EQ(f->toolBar(IDR_TOOLS_TOOLBAR)->windowTitle(), QStringLiteral("Werkzeuge"));
    EXPECT_EQ(f->dockPane(ID_PANE_MAP_CONTENTS)->windowTitle(), QStringLiteral("Karte"));
    EXPECT_EQ(f->GetMessageString(ID_VIEW_MAP), QStringLiteral("Zeigt die Kartenansicht"));

    QString title, okText;
    // The texts are copied inside the responder, while the dialog exists. Control 2 is the Cancel
    // button, so okText receives "Abbrechen"; the value returned here becomes the result of
    // DoModal.
    UiSeam::setDialogResponder([&](QDialog& d) {
        title = d.windowTitle();
        okText = findControlAs<QAbstractButton>(&d, 2)->text();
        return IDCANCEL;
    });
    CDlgInputStr dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(title, QStringLiteral("Namen eingeben"));
    EXPECT_EQ(okText, QStringLiteral("Abbrechen"));

    UiSeam::messageBox(kv::app::LoadAppString(IDS_PASSWORD_CONFIRMATION_ERROR));
    EXPECT_EQ(UiSeam::messages().back().text, QStringLiteral("Fehler bei der Kennwortbestätigung!"));
    app.ExitInstance();
    EXPECT_FALSE(GetLocalizer());  // released at exit
}
