// The Options sheet: what each page shows for a setting and what OK stores
// (inverted radios, the code page outside the list, refused ranges, the
// legend-patch shapes), the page it reopens on, the wheel direction felt in
// the map view at once, and the values through the profile under a German
// locale.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QWheelEvent>
#include <ogr_api.h>

#include <clocale>
#include <fstream>
#include <functional>

#include "app/AppStrings.h"
#include "app/COptionSheet.h"
#include "app/OptionPages.h"
#include "app/ProxySettings.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/CodePages.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/RawTextShapefile.h"

using namespace kv::framework;

namespace {

// A missing control is recorded as a failure with its id, and null comes back. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
template <class W>
W* ctl(QWidget* page, int id)
{
    W* w = findControlAs<W>(page, id);
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

// QAbstractButton covers radio buttons and check boxes alike. A missing button gives false, but
// ctl has already failed the test by then, so a negated check cannot hide it.
bool checked(QWidget* page, int id)
{
    auto* b = ctl<QAbstractButton>(page, id);
    return b && b->isChecked();
}

struct OptionsSheet : AppTest {
    kv::test::ShownProgram p;
    void SetUp() override
    {
        AppTest::SetUp();
        // The remembered page outlives a single sheet. Without the reset a test would open on the
        // page an earlier one closed on.
        COptionSheet::rememberedPage() = 0;
        ASSERT_TRUE(p.start());
    }
    // The proxy a page handed to remote reads is not left for other tests.
    void TearDown() override
    {
        ApplyProxySettings({}, {}, {});
        // The default code page is also shared by the whole process. Left at 1251, say, it would
        // change how later tests read tables that name no code page.
        kv::engine::setDefaultTableCodePage(0);
        AppTest::TearDown();
    }
    // Runs the sheet on the settings; `act` sees it open (every page filled)
    // and the answer is OK. The sheet's result comes back.
    int run(CustomSettings& s, const std::function<void(COptionSheet&)>& act, const QString& proxy = {})
    {
        COptionSheet sheet(s, proxy, p.frame);
        // The responder runs inside DoModal, while the sheet is open, and holds `sheet` and `act`
        // by reference.
        UiSeam::setDialogResponder([&](QDialog&) {
            act(sheet);
            return IDOK;
        });
        const int result = sheet.DoModal();
        // Removed before `sheet` goes out of scope, since the responder refers to it.
        UiSeam::setDialogResponder({});
        return result;
    }
};

}  // namespace

TEST_F(OptionsSheet, EachPageShowsItsSettingsAndOkStoresWhatIsChosen)
{
    struct Case {
        const char* what;
        std::function<void(CustomSettings&)> preset;
        std::function<void(COptionSheet&)> expectShownAndChange;
        std::function<void(const CustomSettings&)> expectStored;
    };
    // Each row runs preset, then the open sheet, then OK, then the check of the stored values. The
    // middle step both tests what is shown and makes the change, so a row that changes nothing
    // tests what OK does to untouched controls.
    const Case cases[] = {
        {"wheel: forward zooms out, zoom centres on the cursor; unchanged OK keeps both",
         [](CustomSettings& s) { s.upzoomout = 1, s.zoommapcenter = 0; },
         [](COptionSheet& o) {
             QWidget* g = o.generalPage();
             // The radios in a pair are both tested, so a page that left the two unchecked or
             // checked would fail.
             EXPECT_TRUE(checked(g, 2708) && !checked(g, 2707)) << "Zoom Out";
             EXPECT_TRUE(checked(g, 2711) && !checked(g, 2710)) << "Cursor";
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.upzoomout, 1); EXPECT_EQ(s.zoommapcenter, 0); }},
        {"wheel: any non-zero value is the second radio; Zoom In stores 0, Map stores 1",
         [](CustomSettings& s) { s.upzoomout = 0, s.zoommapcenter = 7; },
         [](COptionSheet& o) {
             // 7 is shown like 1, and OK writes the value of the radio and not the old number, so
             // 7 comes back as 1 without a click.
             QWidget* g = o.generalPage();
             EXPECT_TRUE(checked(g, 2707));
             EXPECT_TRUE(checked(g, 2710));
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.upzoomout, 0); EXPECT_EQ(s.zoommapcenter, 1); }},
        {"wheel: choosing Zoom Out and Cursor",
         [](CustomSettings& s) { s.upzoomout = 0, s.zoommapcenter = 1; },
         [](COptionSheet& o) {
             ctl<QRadioButton>(o.generalPage(), 2708)->click();
             ctl<QRadioButton>(o.generalPage(), 2711)->click();
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.upzoomout, 1); EXPECT_EQ(s.zoommapcenter, 0); }},
        {"check boxes of the General page",
         [](CustomSettings& s) { s.showsplash = 1, s.newlyvisible = 0, s.loadtemplate = 3; },
         [](COptionSheet& o) {
             // 2714 belongs to loadtemplate. It is not clicked, but its 3 is still stored as 1,
             // because OK writes the checked state.
             QWidget* g = o.generalPage();
             EXPECT_TRUE(checked(g, 2702) && !checked(g, 2704) && checked(g, 2714));
             ctl<QCheckBox>(g, 2702)->click();
             ctl<QCheckBox>(g, 2704)->click();
         },
         [](const CustomSettings& s) {
             EXPECT_EQ(s.showsplash, 0); EXPECT_EQ(s.newlyvisible, 1); EXPECT_EQ(s.loadtemplate, 1);
         }},
        {"map view: any non-zero resize value keeps the scale; an emptied edit keeps the decimals",
         [](CustomSettings& s) { s.resizeview = 3, s.scaledecimalplace = 4; },
         [](COptionSheet& o) {
             EXPECT_TRUE(checked(o.mapViewPage(), 3403));
             EXPECT_EQ(ctl<QLineEdit>(o.mapViewPage(), 1001)->text(), "4");
             // An empty edit here means no change, so 4 stays. The decimals on the Editing page
             // behave differently: there an empty edit is refused.
             ctl<QLineEdit>(o.mapViewPage(), 1001)->clear();
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.resizeview, 1); EXPECT_EQ(s.scaledecimalplace, 4); }},
        {"map view: fit to window and 11 decimals",
         [](CustomSettings& s) { s.resizeview = 1; },
         [](COptionSheet& o) {
             ctl<QRadioButton>(o.mapViewPage(), 3402)->click();
             // 11 is the upper end of the range the Map View page accepts; 12 is refused in the
             // next test.
             ctl<QLineEdit>(o.mapViewPage(), 1001)->setText("11");
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.resizeview, 0); EXPECT_EQ(s.scaledecimalplace, 11); }},
        {"raster: an unknown value asks and is stored as 2",
         [](CustomSettings& s) { s.pyramidask = 5; },
         [](COptionSheet& o) { EXPECT_TRUE(checked(o.rasterPage(), 3102)); },
         [](const CustomSettings& s) { EXPECT_EQ(s.pyramidask, 2); }},
        {"raster: 1 builds, 0 never; choosing never stores 0",
         [](CustomSettings& s) { s.pyramidask = 1; },
         [](COptionSheet& o) {
             // The three radios stand for three stored values: 3102 for 2, 3103 for 1 and 3104 for
             // 0.
             EXPECT_TRUE(checked(o.rasterPage(), 3103));
             ctl<QRadioButton>(o.rasterPage(), 3104)->click();
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.pyramidask, 0); }},
        {"table: a listed code page shows as its entry",
         [](CustomSettings& s) { s.tableCodePage = 1252; },
         [](COptionSheet& o) { EXPECT_EQ(ctl<QComboBox>(o.tablePage(), 2909)->currentText(), "1252 - ANSI"); },
         [](const CustomSettings& s) { EXPECT_EQ(s.tableCodePage, 1252); }},
        {"table: a code page the list lacks shows as the last entry, which OK stores",
         [](CustomSettings& s) { s.tableCodePage = 437; },
         [](COptionSheet& o) { EXPECT_EQ(ctl<QComboBox>(o.tablePage(), 2909)->currentText(), "65001 - UTF-8"); },
         [](const CustomSettings& s) { EXPECT_EQ(s.tableCodePage, 65001); }},
        {"table: none, font and colours",
         [](CustomSettings& s) { s.tableCodePage = 0, s.tablesysfont = 0, s.tablefontsize = 10, s.tabletextcolor = 0x0000FF; },
         [](COptionSheet& o) {
             QWidget* t = o.tablePage();
             EXPECT_EQ(ctl<QComboBox>(t, 2909)->currentIndex(), 0);
             EXPECT_TRUE(ctl<QFontComboBox>(t, 1074)->isEnabled()) << "own font: the font can be chosen";
             EXPECT_EQ(ctl<QComboBox>(t, 1249)->currentText(), "10");
             // The stored colour has red in its lowest byte, so 0x0000FF is red and not blue.
             EXPECT_EQ(ctl<ColorButton>(t, 1180)->color(), QColor(255, 0, 0));
             ctl<QComboBox>(t, 1249)->setCurrentIndex(ctl<QComboBox>(t, 1249)->findText("14"));
             // The same order in the other direction: pure blue must be stored as 0xFF0000.
             ctl<ColorButton>(t, 1251)->setColor(QColor(0, 0, 255));
             // The click turns the system font on, which disables the font list at once, before
             // OK.
             ctl<QCheckBox>(t, 2902)->click();
             EXPECT_FALSE(ctl<QFontComboBox>(t, 1074)->isEnabled()) << "the system font: no choice";
         },
         [](const CustomSettings& s) {
             EXPECT_EQ(s.tableCodePage, 0); EXPECT_EQ(s.tablesysfont, 1); EXPECT_EQ(s.tablefontsize, 14);
             EXPECT_EQ(s.tabletextcolor, 0x0000FFu); EXPECT_EQ(s.tableselcolor, 0xFF0000u);
         }},
        {"editing: 8 decimal places is the most",
         [](CustomSettings& s) { s.decimalplace = 4, s.attrafteredit = 0; },
         [](COptionSheet& o) {
             ctl<QLineEdit>(o.editingPage(), 1001)->setText("8");
             ctl<QCheckBox>(o.editingPage(), 3001)->click();
         },
         [](const CustomSettings& s) { EXPECT_EQ(s.decimalplace, 8); EXPECT_EQ(s.attrafteredit, 1); }},
        {"data content: the first fill entry is the default shape; a matching line entry is selected",
         [](CustomSettings& s) { s.filllegendpath = "0,0 5,5", s.linelegendpath = "0,15 6,3 13,12 20,0"; },
         [](COptionSheet& o) {
             auto* fill = ctl<QListWidget>(o.contentsPage(), 1040);
             auto* line = ctl<QListWidget>(o.contentsPage(), 1182);
             // With no matching shape the list has no selection, rather than falling back to its
             // first entry.
             EXPECT_EQ(fill->currentRow(), -1) << "no entry has the stored shape";
             EXPECT_EQ(line->currentRow(), 2);
             // The line list is left alone, so its stored path must come back unchanged while the
             // fill path is replaced.
             fill->setCurrentRow(0);
         },
         [](const CustomSettings& s) {
             EXPECT_EQ(s.filllegendpath, kv::app::LoadAppString(kv::ids::IDS_FILL_LEGEND_PATCH));
             EXPECT_EQ(s.linelegendpath, "0,15 6,3 13,12 20,0");
         }},
        {"connection: the system proxy split at its colon; the login is stored",
         [](CustomSettings& s) { s.conectionAccount = "old"; },
         [](COptionSheet& o) {
             QWidget* c = o.connectionPage();
             // Host and port come from the string passed to run, "proxy.example:3128", and not
             // from the settings.
             EXPECT_EQ(ctl<QLineEdit>(c, 1013)->text(), "proxy.example");
             EXPECT_EQ(ctl<QLineEdit>(c, 1017)->text(), "3128");
             EXPECT_EQ(ctl<QLineEdit>(c, 1015)->text(), "old");
             ctl<QLineEdit>(c, 1015)->setText("ana");
             ctl<QLineEdit>(c, 1016)->setText("s3cret");
         },
         [](const CustomSettings& s) {
             EXPECT_EQ(s.conectionAccount, "ana"); EXPECT_EQ(s.conectionPassword, "s3cret");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case, so a preset needs to name only the fields it cares about.
        CustomSettings s;
        c.preset(s);
        EXPECT_EQ(run(s, c.expectShownAndChange, QStringLiteral("proxy.example:3128")), IDOK);
        c.expectStored(s);
        EXPECT_TRUE(UiSeam::messages().empty());
        // The message log is kept between runs, so it is cleared before the next case looks at it.
        UiSeam::clearLog();
    }
}

TEST_F(OptionsSheet, ValuesOutOfRangeAreRefusedWithAMessageAndTheSheetStaysOpen)
{
    struct Case {
        const char* text;
        int page;  // 1 Map View, 4 Editing
        bool taken;
    };
    // Editing takes 1 to 8, so 9, 0 and an empty text are refused and 1 is taken. Map View takes 0
    // to 11, so 12 and 99999 are refused and 0 is taken.
    const Case cases[] = {{"9", 4, false}, {"0", 4, false}, {"", 4, false}, {"1", 4, true},
                          {"12", 1, false}, {"99999", 1, false}, {"0", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " on page " + std::to_string(c.page));
        CustomSettings s;
        // The two start values differ from each other and from the numbers tried, so an unchanged
        // setting can be told from a stored one.
        s.decimalplace = 4, s.scaledecimalplace = 3;
        // No page has this index, so it shows if the code in the open sheet was never reached.
        int activeAfterOk = -1;
        const int result = run(s, [&](COptionSheet& o) {
            QWidget* page = c.page == 4 ? static_cast<QWidget*>(o.editingPage()) : o.mapViewPage();
            ctl<QLineEdit>(page, 1001)->setText(QString::fromLatin1(c.text));
            // Moves away from the edited page first. Otherwise the later check that the refusal
            // brings that page to the front would pass without any switch.
            o.SetActivePage(0);
            // OK is pressed here and not left to the responder's answer, so that the active page
            // can be read right after the refusal.
            o.accept();
            activeAfterOk = o.GetActiveIndex();
        });
        const int stored = c.page == 4 ? s.decimalplace : s.scaledecimalplace;
        if (c.taken) {
            EXPECT_EQ(stored, QString::fromLatin1(c.text).toInt());
            EXPECT_TRUE(UiSeam::messages().empty());
        } else {
            // The responder still answers IDOK; the result is IDCANCEL because the refused value
            // kept the sheet from closing with OK.
            EXPECT_EQ(result, IDCANCEL) << "the sheet stayed open";
            EXPECT_EQ(activeAfterOk, c.page) << "on the page with the value";
            EXPECT_EQ(stored, c.page == 4 ? 4 : 3);
            ASSERT_FALSE(UiSeam::messages().empty());
            EXPECT_TRUE(UiSeam::messages().back().text.contains(c.page == 4 ? "between 1 and 8" : "between 0 and 11"))
                << UiSeam::messages().back().text.toStdString();
        }
        UiSeam::clearLog();
    }
}

TEST_F(OptionsSheet, LegendShapesComeFromTheProgramFolderOrNotAtAll)
{
    const QString folder = QString::fromStdString(kv::test::scratchDir());
    CKestrava3App::SetProgramFolder(folder);
    // Makes sure the file is really missing, since the scratch folder may hold one from earlier.
    QFile::remove(QDir(folder).filePath("TOCPath.xml"));
    // No shapes file: both lists are empty and OK keeps the settings.
    CustomSettings s;
    // These paths match no entry and are easy to recognise, so any write by OK would show.
    s.filllegendpath = "1,1 2,2", s.linelegendpath = "3,3";
    run(s, [](COptionSheet& o) {
        EXPECT_EQ(ctl<QListWidget>(o.contentsPage(), 1040)->count(), 0);
        EXPECT_EQ(ctl<QListWidget>(o.contentsPage(), 1182)->count(), 0);
    });
    EXPECT_EQ(s.filllegendpath, "1,1 2,2");
    EXPECT_EQ(s.linelegendpath, "3,3");
    EXPECT_TRUE(UiSeam::messages().empty());

    // A broken file is named; the settings stay.
    QFile broken(QDir(folder).filePath("TOCPath.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The Path element is never closed, so the text is not well-formed XML and cannot be read.
    broken.write("<TOCPath><Fill><Path>0,0 1,1</Fill>");
    broken.close();
    run(s, [](COptionSheet& o) { EXPECT_EQ(ctl<QListWidget>(o.contentsPage(), 1040)->count(), 0); });
    // Two lists depend on the file, but the user is told once.
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(QDir(folder).filePath("TOCPath.xml")));
    EXPECT_EQ(s.filllegendpath, "1,1 2,2");
    // The folder is left without the broken file, as it was found.
    QFile::remove(QDir(folder).filePath("TOCPath.xml"));
}

TEST_F(OptionsSheet, TheSheetReopensOnThePageItWasClosedOn)
{
    CustomSettings s;
    run(s, [](COptionSheet& o) {
        EXPECT_EQ(o.GetActiveIndex(), 0);
        // Page numbers count from 0. The second run makes a new sheet, so the 5 can reach it only
        // through the page remembered outside the sheet.
        o.SetActivePage(5);
    });
    run(s, [](COptionSheet& o) { EXPECT_EQ(o.GetActiveIndex(), 5) << "Raster again"; });
}

TEST_F(OptionsSheet, TheWheelDirectionChosenInOptionsIsFeltInTheMapAtOnce)
{
    addSampleLayer(p.frame, "world.gpkg");
    QWidget* map = p.view->mapControl()->widget();
    ASSERT_NE(map, nullptr);
    auto width = [&] {
        // The width is in map units: it grows when the map zooms out and shrinks when it zooms in.
        const WKSEnvelope e = p.view->displayTransformation()->visibleBounds();
        return e.maxx - e.minx;
    };
    // One notch forward over the middle of the map, as the mouse sends it.
    auto rollForward = [&] {
        const QPointF at(map->width() / 2.0, map->height() / 2.0);
        // A turn of 120 is one notch in Qt, which counts in eighths of a degree; positive is away
        // from the user.
        QWheelEvent wheel(at, map->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map, &wheel);
        // Completes the zoom now, so the width read next already belongs to the new extent.
        p.view->CommitWheelZoom();
    };
    const double start = width();
    rollForward();
    const double afterDefault = width();
    // The factor 1.1 asks for a clear zoom, so small rounding differences cannot pass for one.
    EXPECT_GT(afterDefault, start * 1.1) << "by default rolling forward zooms out";

    // Tools > Options..., General: "Zoom In", then OK.
    QAction* options = p.frame->router()->action(kv::ids::ID_TOOLS_OPTIONS);
    // Brings the enabled state up to date first, because trigger() does nothing on a disabled
    // action.
    p.frame->router()->updateAction(options);
    ASSERT_TRUE(options->isEnabled());
    UiSeam::setDialogResponder([](QDialog& d) {
        // The cast to a reference throws if some other dialog opens, so the wrong dialog cannot go
        // unnoticed.
        auto& sheet = dynamic_cast<COptionSheet&>(d);
        ctl<QRadioButton>(sheet.generalPage(), 2707)->click();
        return IDOK;
    });
    options->trigger();
    UiSeam::setDialogResponder({});
    // The running program's own settings are changed by OK, before anything is saved.
    EXPECT_EQ(p.app->upzoomout, 0);
    rollForward();
    // Measured against the width after the first roll, so the same movement must now undo a zoom
    // and not add to it.
    EXPECT_LT(width(), afterDefault / 1.1) << "now rolling forward zooms in";

    // The choice reaches the profile when the settings are saved.
    p.app->SaveCustomSettings();
    EXPECT_EQ(custom().getDword("upzoomout"), 0u);
}

TEST_F(OptionsSheet, TheChosenValuesComeBackFromTheProfileUnderAGermanLocale)
{
    const QLocale before;
    // Both locales are switched, Qt's here and the C library's below, as either could put a comma
    // into a decimal number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string, because the text returned by setlocale may be overwritten by the next
    // call.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    // If this locale is not installed, setlocale changes nothing and only the Qt side runs in
    // German.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    CustomSettings& app = *p.app;
    run(app, [](COptionSheet& o) {
        ctl<QRadioButton>(o.generalPage(), 2707)->click();
        ctl<QRadioButton>(o.mapViewPage(), 3403)->click();
        ctl<QLineEdit>(o.mapViewPage(), 1001)->setText("7");
        ctl<QLineEdit>(o.editingPage(), 1001)->setText("6");
        // Picked by position; the check below shows that entry 7 is code page 1251.
        ctl<QComboBox>(o.tablePage(), 2909)->setCurrentIndex(7);
        // Three different bytes, so a swapped order would show: red 0x12, green 0x34 and blue 0x56
        // are stored as 0x563412.
        ctl<ColorButton>(o.tablePage(), 1363)->setColor(QColor(0x12, 0x34, 0x56));
        ctl<QListWidget>(o.contentsPage(), 1182)->setCurrentRow(3);
        ctl<QRadioButton>(o.rasterPage(), 3104)->click();
        ctl<QLineEdit>(o.connectionPage(), 1015)->setText(QStringLiteral("jürgen"));
        ctl<QLineEdit>(o.connectionPage(), 1016)->setText(QStringLiteral("pässwort"));
    });
    p.app->SaveCustomSettings();
    // Loading into a new object proves that the values come from the profile and not from the
    // program's memory. Any note from the loader fails the test.
    CustomSettings again;
    loadCustomSettings(custom(), again, [](const QString& note) { ADD_FAILURE() << note.toStdString(); });
    // Put back only after loading, so that writing and reading both ran under the German locale.
    std::setlocale(LC_ALL, cBefore.c_str());
    QLocale::setDefault(before);

    EXPECT_EQ(again.upzoomout, 0);
    EXPECT_EQ(again.resizeview, 1);
    EXPECT_EQ(again.scaledecimalplace, 7);
    EXPECT_EQ(again.decimalplace, 6);
    EXPECT_EQ(again.tableCodePage, 1251);
    EXPECT_EQ(again.tablehighlightcolor, 0x563412u);
    EXPECT_EQ(again.linelegendpath, "0,8 5,3 10,8 15,13 20,8");
    EXPECT_EQ(again.pyramidask, 0);
    EXPECT_EQ(again.conectionAccount, QStringLiteral("jürgen"));
    EXPECT_EQ(again.conectionPassword, QStringLiteral("pässwort"));
    // The sheet run above does not touch this value. It is checked because a decimal comma on
    // either side would change it.
    EXPECT_DOUBLE_EQ(again.snaptolerance, app.snaptolerance) << "a decimal setting keeps its point";
}

TEST_F(OptionsSheet, TablesThatNameNoCodePageAreReadInTheCodePageChosenOnTheTablePage)
{
    // "S\xe3o Paulo" in the Western code page, "São Paulo" in UTF-8.
    const char* western = "S\xe3o Paulo";
    const std::string folder = kv::test::scratchDir();
    // `before` and `after` hold the same bytes under two names. Each is opened once, under its own
    // setting, and can be found by its layer name.
    const std::string before = kv::test::shapefileWithName(folder, "before", western);
    {
        std::ifstream dbf(folder + "/before.dbf", std::ios::binary);
        // Byte 29 of a dBase header holds the language driver, so 30 bytes are just enough to
        // reach it.
        char header[30] = {};
        ASSERT_TRUE(dbf.read(header, sizeof header));
        ASSERT_EQ(header[29], 0) << "the table names no code page";
        // A .cpg file beside the table could name the code page as well, so it must be absent too.
        ASSERT_FALSE(QFile::exists(QString::fromStdString(folder + "/before.cpg")));
    }
    const std::string after = kv::test::shapefileWithName(folder, "after", western);
    const std::string own = kv::test::shapefileWithName(folder, "own", "S\xc3\xa3o Paulo", "UTF-8");
    // Drops the file on the frame, finds the layer it made and returns the NAME of its first
    // feature. Failures come back as a text in brackets, so the comparison that fails also says at
    // which step.
    auto nameRead = [&](const std::string& path) -> std::string {
        EXPECT_TRUE(kv::test::dropFiles(p.frame, QPoint(5, 5), {QString::fromStdString(path)}));
        LayerArray all;
        CollectLayers(p.view->GetActiveMap().query<ILayerGroup>().get(), all, true, false, true);
        const std::string stem = QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
        for (const auto& layer : all) {
            auto fl = layer.query<IFeatureLayer>();
            // Layers from earlier drops are still in the map, so the one wanted is picked by the
            // file's base name.
            if (!fl || layer->name() != stem) continue;
            auto feature = fl->featureClass()->search(nullptr)->next();
            if (!feature) return "(no feature)";
            const auto value = feature->valueByName("NAME");
            return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "(no text)";
        }
        return "(no layer)";
    };
    // The byte 0xE3 followed by "o" is not valid UTF-8, so the text is taken as Western, where
    // 0xE3 is "ã", in UTF-8 C3 A3.
    EXPECT_EQ(nameRead(before), "S\xc3\xa3o Paulo") << "no code page chosen: told from the texts (not UTF-8: Western)";

    // Tools > Options..., Table: "1251 - Russian", then OK: the same byte is a Cyrillic letter.
    UiSeam::setDialogResponder([](QDialog& d) {
        auto* combo = ctl<QComboBox>(dynamic_cast<COptionSheet&>(d).tablePage(), 2909);
        combo->setCurrentIndex(combo->findText(QStringLiteral("1251 - Russian")));
        return IDOK;
    });
    p.frame->router()->execute(kv::ids::ID_TOOLS_OPTIONS);
    UiSeam::setDialogResponder({});
    // Stops here if the choice was not stored, as the readings below would then say nothing about
    // it.
    ASSERT_EQ(p.app->tableCodePage, 1251);
    // In code page 1251 the byte 0xE3 is the letter "г", in UTF-8 D0 B3.
    EXPECT_EQ(nameRead(after), "S\xd0\xb3o Paulo");
    // Read while 1251 is the default, so the result shows that the default applies only to tables
    // that name nothing themselves.
    EXPECT_EQ(nameRead(own), "S\xc3\xa3o Paulo") << "a table naming its own code page keeps it";
    EXPECT_TRUE(UiSeam::messages().empty());
}
