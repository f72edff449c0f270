// Add XY Data through the Tools command: a delimited-text table read through
// the dialog's add-table button becomes a point layer whose coordinates come
// from the chosen fields (text read the same under a decimal-comma locale),
// with Z when a Z field is chosen, long texts cut to the output's width, the
// chosen coordinate system, and the layer offered to the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <optional>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IOutputClasses.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestLocales.h"
#include "tools/AddXYData.h"
#include "tools/CDlgAddXY.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

// A value that is no number is none (the row is left out), never 0; "12,25"
// is a number only where the file leaves no doubt (localComma) and the
// user's locale writes a decimal comma.
TEST(AddXYData, CoordinatesOfValues)
{
    // An empty optional compares equal only to another empty one, so a result of 0.0 for a text
    // that is no number would fail the check.
    const std::optional<double> none;
    // The plain column is the answer without the second argument, the comma column the answer with
    // it set to true. "12,25" gives none and then 12.25, while "1.234,5" gives none in both, so a
    // point that groups thousands is not accepted even where the comma is.
    const struct {
        kv::engine::FieldValue value;
        std::optional<double> plain, comma;
    } cases[] = {{int64_t(7), 7.0, 7.0},
                 {2.5, 2.5, 2.5},
                 {std::string("12.25"), 12.25, 12.25},
                 {std::string("-3e2"), -300.0, -300.0},
                 {std::string("12,25"), none, 12.25},
                 {std::string("-6,5"), none, -6.5},
                 {std::string("1.234,5"), none, none},
                 {std::string("12.5m"), none, none},
                 {std::string(" 4"), 4.0, 4.0},
                 {std::string(""), none, none},
                 {std::string("abc"), none, none},
                 {std::string("inf"), none, none},
                 {kv::engine::FieldValue{}, none, none}};
    // The comma locale is in force for both calls below, so the plain column also shows that the
    // locale alone does not turn "12,25" into a number: the flag has to be set as well.
    kv::test::DecimalCommaLocale comma;
    // Without the locale the comma column would fail for a reason that has nothing to do with the
    // conversion, so the test stops here.
    ASSERT_TRUE(comma.active());
    for (const auto& c : cases) {
        EXPECT_EQ(kv::tools::CoordinateOfValue(c.value), c.plain) << kv::engine::toText(c.value);
        EXPECT_EQ(kv::tools::CoordinateOfValue(c.value, true), c.comma) << kv::engine::toText(c.value);
    }
}

// The pair holds the zero-based positions of the X and the Y field. For "LAT", "LON", "id" it is
// {1, 0}, since X is the longitude wherever it stands. Names that give no hint fall back to the
// first two fields, a single field serves for both, and an empty list gives -1 twice.
TEST(AddXYData, GuessesLongitudeAndLatitudeFields)
{
    using Names = std::vector<std::string>;
    const struct {
        Names names;
        std::pair<int, int> xy;
    } cases[] = {{{"name", "lon", "lat"}, {1, 2}},
                 {{"LAT", "LON", "id"}, {1, 0}},
                 {{"id", "Longitude", "Latitude"}, {1, 2}},
                 {{"Easting", "Northing"}, {0, 1}},
                 {{"name", "x", "y", "z"}, {1, 2}},
                 {{"a", "b", "c"}, {0, 1}},
                 {{"only"}, {0, 0}},
                 {{}, {-1, -1}}};
    kv::test::TurkishLocale turkish;  // "LAT" folds to "lat", not "lat" with a dotless i
    for (const auto& c : cases) EXPECT_EQ(kv::tools::GuessXYFields(c.names), c.xy) << c.names.size();
}

namespace {

// One row of the output as read back from the file. A coordinate that is not there is NAN, which
// tells a point without Z from one whose Z is 0.
struct XYPoint {
    double x, y, z;
    std::string name, note;
};

// Reads the written file back in the order the search yields its rows. The shape code is set only
// if the feature class answers to one of the two interfaces asked below, so the caller has to give
// it a starting value.
std::vector<XYPoint> pointsOf(const QString& path, int32_t* code)
{
    std::vector<XYPoint> out;
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(path.toStdString());
    // A fatal assertion needs a function that returns void, so a failed open is recorded here and
    // an empty list returned; the caller's check of the size then ends the test.
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return out;
    if (auto shp = fc.query<IShapefileFeatureClass>()) *code = shp->shapeCode();
    if (auto kvg = fc.query<IKvgFeatureClass>()) *code = kvg->shapeCode();
    // The condition itself fetches the next row and ends the loop when there is none, which is why
    // the loop has no step expression. The cursor is declared in the loop head and lives until the
    // last row is read.
    for (auto c = fc->search(nullptr); auto f = c->next();) {
        ComPtr<IGeometry> g = f->geometry();
        auto p = g.query<IPoint>();
        auto pz = g.query<IPointZ>();
        // Z is taken only if the geometry also reports that it has one; answering to the Z
        // interface is not enough. A row without a point gives NAN for X and Y instead of a null
        // access.
        out.push_back({p ? p->x() : NAN, p ? p->y() : NAN, pz && g->hasZ() ? pz->z() : NAN,
                       kv::engine::toText(f->valueByName("name")), kv::engine::toText(f->valueByName("note"))});
    }
    return out;
}

}  // namespace

// Runs the command three times on the same table: without Z, with Z, and with Z under a switched
// locale. The expected coordinates are the same in the last two, because a decimal point in the
// table must read the same whatever the locale.
TEST_F(AppTest, AddXYDataWritesOnePointPerRowAndOffersTheLayer)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));

    // 301 bytes, mostly two-byte characters: cut at a character boundary within 254 bytes.
    const std::string longNote(300, 'x'), wide = [] {
        // One byte ahead of two-byte characters: byte 254 would split one.
        std::string s = "a";
        // The two-byte characters start at the odd offsets 1, 3 and so on up to 253, so the one at
        // 253 and 254 would straddle a cut after 254 bytes. What may remain is 1 + 126 * 2 = 253
        // bytes.
        for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
        return s;
    }();
    // Exactly as long as the width, so it has to come through uncut; a limit that is off by one
    // would show here.
    const std::string exact(254, 'e');
    const QString csv = scratch.filePath("sites.csv");
    {
        // The file object ends with this block, which closes the file and flushes it before the
        // dialog reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,x,y,z,note\r\n");
        f.write("a,1.5,2.25,10,plain\r\n");
        f.write(("b,4,-3,0," + longNote + "\r\n").c_str());
        f.write(("c,5,1e3,7.5," + wide + "\r\n").c_str());
        f.write(("d,12.5,1,2," + exact + "\r\n").c_str());
        // This row and the next have no Z either, yet each must count as one row left out, so the
        // total stays at 2 with Z and without.
        f.write("e,abc,1,,no x\r\n");
        f.write("f,,1,,empty x\r\n");
    }

    // The code is the shape type expected in the output: 1 is a point and 11 a point with Z, as in
    // the shapefile format. Both output formats are covered with Z, and the name's ending also
    // steers the answer of the save dialog below.
    struct Case {
        const char* output;
        bool withZ;
        bool decimalComma;
        int32_t code;
    } cases[] = {
        {"xy.kvg", false, false, 1},
        {"xyz.shp", true, false, 11},
        {"xyz_comma.kvg", true, true, 11},
    };
    for (const Case& c : cases) {
        // The whole locale switched while the program runs: a decimal comma and a dotless i.
        std::optional<kv::test::TurkishLocale> comma;
        // Held in an optional declared inside the loop, so the locale lasts until the end of this
        // round and is not carried into another case.
        if (c.decimalComma) comma.emplace();
        const QString out = scratch.filePath(c.output);
        QString shownSystem;
        bool okBeforeTable = true;
        QStringList xItems;
        // The same function answers more than one dialog. The click on 4807 further down opens the
        // coordinate system picker while this function is still running, so it is entered a second
        // time and takes the picker branch.
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            if (auto* picker = dynamic_cast<kv::engine::SpatialReferenceDialog*>(&d))
                return picker->choose("EPSG:3035") ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
            // A dialog the test does not expect is cancelled, so it cannot be accepted by
            // accident.
            if (!dynamic_cast<CDlgAddXY*>(&d)) return kv::framework::IDCANCEL;
            // Has to be read before the table is added, since the point is the state of the button
            // while no table is chosen.
            okBeforeTable = findControlAs<QPushButton>(&d, 1)->isEnabled();
            // Serves both file dialogs of the command: the open request gets the table, the save
            // request the output path. The last value of the save answer goes with the ending, 2
            // for .shp and 1 for .kvg.
            UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& r) {
                if (r.open) return kv::framework::FileDialogResult{true, {csv}, 1};
                return kv::framework::FileDialogResult{true, {out}, out.endsWith(".shp") ? 2 : 1};
            });
            findControlAs<QPushButton>(&d, 1074)->click();
            auto* x = findControlAs<QComboBox>(&d, 1161);
            // Collected after the click, since it is the added table that supplies the field
            // names.
            for (int i = 0; i < x->count(); ++i) xItems << x->itemText(i);
            x->setCurrentText("x");
            findControlAs<QComboBox>(&d, 1162)->setCurrentText("y");
            auto* z = findControlAs<QComboBox>(&d, 1163);
            // Checked before any choice is made, so it shows the proposal: entry 0 means that no Z
            // field is taken.
            EXPECT_EQ(z->currentIndex(), 0) << "no Z at first";
            if (c.withZ) z->setCurrentText("z");
            // The click returns once the picker has been answered, so the label can be read right
            // after it.
            findControlAs<QPushButton>(&d, 4807)->click();
            shownSystem = findControlAs<QLabel>(&d, 4806)->text();
            return kv::framework::IDOK;
        });
        // The log is emptied in each round, so that the count of two messages below covers this
        // case alone.
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        auto group = kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap());
        // Taken anew in each round, because the case before has added a layer of its own.
        const int before = group->count();
        QAction* command = frame->router()->action(ID_TOOLS_ADD_XY_DATA);
        // Brings the action up to date first; otherwise the check below could see a state from
        // before the map had its layer.
        frame->router()->updateAction(command);
        ASSERT_TRUE(command->isEnabled()) << "offered with an active map";
        // The dialogs are answered by the functions set above while this call runs, so the
        // captured values can be checked as soon as it returns.
        frame->router()->execute(ID_TOOLS_ADD_XY_DATA);
        // These functions refer to variables of this round, so they are taken away before those go
        // out of scope.
        UiSeam::setDialogResponder({});
        UiSeam::setFileResponder({});
        UiSeam::setMessageResponder({});

        EXPECT_FALSE(okBeforeTable) << "no OK before a table is chosen";
        EXPECT_EQ(xItems, QStringList({"name", "x", "y", "z", "note"})) << "delimited text keeps no types";
        EXPECT_TRUE(shownSystem.contains("LAEA")) << shownSystem.toStdString();
        // Rows e ("abc") and f (empty) have no X: left out and told, not put at 0.
        ASSERT_EQ(UiSeam::messages().size(), 2u) << c.output;
        // Rows are numbered from 1 without the header line, which makes e row 5 and f row 6. The
        // wording names Z only when a Z field was chosen.
        EXPECT_EQ(UiSeam::messages().front().text,
                  QStringLiteral("2 of 6 rows were left out of %1: their %2 is no number (rows 5, 6).")
                      .arg(c.output, c.withZ ? "X, Y or Z" : "X or Y"));
        EXPECT_EQ(UiSeam::messages().back().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP))
            << UiSeam::messages().back().text.toStdString();
        EXPECT_EQ(group->count(), before + 1) << "Yes adds the points to the map";

        // Starts at a value that no case expects, so a class that reports no shape code fails the
        // check.
        int32_t code = 0;
        const std::vector<XYPoint> points = pointsOf(out, &code);
        EXPECT_EQ(code, c.code) << c.output;
        ASSERT_EQ(points.size(), 4u) << c.output;
        // Stands for the Z of row b, which is 0 in the table, and is NAN where no Z was asked for.
        // The other rows give their own number if there is a Z.
        const double z = c.withZ ? 0 : NAN;
        // The empty notes of b and c are placeholders: the loop compares coordinates and names,
        // and the notes are checked one by one after it.
        const XYPoint expected[] = {{1.5, 2.25, c.withZ ? 10 : z, "a", "plain"},
                                    {4, -3, z, "b", ""},
                                    {5, 1000, c.withZ ? 7.5 : z, "c", ""},
                                    {12.5, 1, c.withZ ? 2 : z, "d", exact}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(points[i].x, expected[i].x) << c.output << " row " << i;
            EXPECT_DOUBLE_EQ(points[i].y, expected[i].y) << c.output << " row " << i;
            // NAN equals nothing, not even itself, so points without Z need the isnan check
            // instead of a comparison.
            if (c.withZ) EXPECT_DOUBLE_EQ(points[i].z, expected[i].z) << c.output << " row " << i;
            else
                EXPECT_TRUE(std::isnan(points[i].z)) << "2-D points";
            EXPECT_EQ(points[i].name, expected[i].name);
        }
        EXPECT_EQ(points[0].note, "plain");
        EXPECT_EQ(points[1].note, std::string(254, 'x')) << "cut to the text width, not dropped";
        EXPECT_EQ(points[2].note, wide.substr(0, 253)) << "126 whole two-byte characters after the first";
        EXPECT_EQ(points[3].note, exact) << "254 bytes fit";
        ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(out.toStdString());
        // Read from the output file itself, so this shows that the system was stored and not
        // merely displayed in the dialog.
        ComPtr<ISpatialReference> sr = fc ? fc.query<IVovDataset>()->spatialReference() : nullptr;
        ASSERT_TRUE(sr) << "the chosen system";
        EXPECT_EQ(sr->name(), "ETRS89-extended / LAEA Europe");
    }
    app.ExitInstance();
}

// A table parted by semicolons or by tabs written as a German or Turkish
// user writes it: "6,13" read in the user's locale, lon/lat proposed for
// X/Y, the save dialog opening beside the table, number columns kept numeric
// (X too, whose "abc" row is left out), and the row whose X is "abc" left
// out and counted.
TEST_F(AppTest, AddXYDataReadsDecimalCommasOfASemicolonOrTabTableInTheUsersLocale)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    // A folder of its own below the scratch folder, so that a save dialog opening beside the table
    // can be told from one that opens in the scratch folder.
    const QDir folder(QString::fromStdString(kv::test::scratchDir()) + "/xy_semicolon");
    ASSERT_TRUE(folder.mkpath("."));
    struct Table {
        const char* name;
        char separator;
    } tables[] = {{"stations.csv", ';'}, {"stations.txt", '\t'}};
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        const QString csv = folder.filePath(QString::fromLatin1(table.name));
        {
            QFile f(csv);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Written once with semicolons and then given the separator of the case. That works
            // because no value contains a semicolon; the decimal commas stay as they are.
            f.write(QByteArray("name;pop;lon;lat\r\nEsch;36,2;5,98;49,5\r\nVianden;2;6,2;49,93\r\nBad;3;abc;49,7\r\nClerf;1,5;6,03;50,05\r\n")
                        .replace(';', table.separator));
        }
        for (int which = 0; which < 2; ++which) {
            // Both start empty and just one is filled, so a single locale is in force, and it ends
            // with the round.
            std::optional<kv::test::DecimalCommaLocale> german;
            std::optional<kv::test::TurkishLocale> turkish;
            if (which == 0) german.emplace();
            else
                turkish.emplace();
            // Suffix and locale together give four different names, such as csv_de.shp and
            // txt_tr.shp, so no run meets the output of another.
            const QString out = folder.filePath(QFileInfo(csv).suffix() + (which == 0 ? "_de.shp" : "_tr.shp"));
            QString x, y, proposedFolder;
            UiSeam::setDialogResponder([&](QDialog& d) -> int {
                if (!dynamic_cast<CDlgAddXY*>(&d)) return kv::framework::IDCANCEL;
                UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& r) {
                    if (r.open) return kv::framework::FileDialogResult{true, {csv}, 1};
                    // The folder has to be taken from the request, since the answer replaces the
                    // proposed name with the test's own path.
                    proposedFolder = QFileInfo(r.fileName).absolutePath();
                    return kv::framework::FileDialogResult{true, {out}, 2};
                });
                findControlAs<QPushButton>(&d, 1074)->click();
                // Nothing is chosen here: the proposed fields are noted and accepted as they
                // stand, so the points below depend on the guess being right.
                x = findControlAs<QComboBox>(&d, 1161)->currentText();
                y = findControlAs<QComboBox>(&d, 1162)->currentText();
                return kv::framework::IDOK;
            });
            UiSeam::clearLog();
            UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
            frame->router()->execute(ID_TOOLS_ADD_XY_DATA);
            UiSeam::setDialogResponder({});
            UiSeam::setFileResponder({});
            UiSeam::setMessageResponder({});
            EXPECT_EQ(x, "lon");
            EXPECT_EQ(y, "lat");
            EXPECT_EQ(proposedFolder, folder.absolutePath()) << "the save dialog opens beside the table";
            ASSERT_FALSE(UiSeam::messages().empty());
            EXPECT_EQ(UiSeam::messages().front().text,
                      QStringLiteral("1 of 4 rows was left out of %1: its X or Y is no number (row 3).")
                          .arg(QFileInfo(out).fileName()));

            // Read back by GDAL: the points where they belong, pop a real number.
            std::unique_ptr<GDALDataset> ds(GDALDataset::Open(out.toUtf8().constData(), GDAL_OF_VECTOR));
            ASSERT_TRUE(ds) << out.toStdString();
            OGRLayer* layer = ds->GetLayer(0);
            const int pop = layer->GetLayerDefn()->GetFieldIndex("pop");
            // GetFieldIndex gives -1 for a field that is missing, and no definition could be
            // fetched with that.
            ASSERT_GE(pop, 0);
            // The column mixes "36,2" and "1,5" with a plain "2"; one whole number must not make
            // it an integer or a text field.
            EXPECT_EQ(layer->GetLayerDefn()->GetFieldDefn(pop)->GetType(), OFTReal);
            // So is lon: the row whose lon is "abc" is left out, so it types nothing.
            for (const char* coordinate : {"lon", "lat"}) {
                const int at = layer->GetLayerDefn()->GetFieldIndex(coordinate);
                ASSERT_GE(at, 0) << coordinate;
                EXPECT_EQ(layer->GetLayerDefn()->GetFieldDefn(at)->GetType(), OFTReal) << coordinate;
            }
            const struct {
                const char* name;
                double x, y, pop;
            } expected[] = {{"Esch", 5.98, 49.5, 36.2}, {"Vianden", 6.2, 49.93, 2}, {"Clerf", 6.03, 50.05, 1.5}};
            // Also keeps the index in the loop below within the three expected rows.
            ASSERT_EQ(layer->GetFeatureCount(), 3);
            size_t i = 0;
            for (auto& f : *layer) {
                const OGRPoint* p = f->GetGeometryRef()->toPoint();
                EXPECT_EQ(std::string(f->GetFieldAsString("name")), expected[i].name);
                EXPECT_DOUBLE_EQ(p->getX(), expected[i].x) << expected[i].name;
                EXPECT_DOUBLE_EQ(p->getY(), expected[i].y) << expected[i].name;
                EXPECT_DOUBLE_EQ(f->GetFieldAsDouble(pop), expected[i].pop) << expected[i].name;
                ++i;
            }
        }
    }
    app.ExitInstance();
}
