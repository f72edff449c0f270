// Export > Features of the map contents' layer menu: the dialog offers all,
// the selected or the view extent's features, writes KVG files and
// shapefiles with the type the source's geometry gives, makes up the "Id"
// field for a layer without attributes, cuts long texts to the output's
// width, projects into the map's system on request, and offers the result to
// the map.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

#include "common/data/OutputFeatureClass.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/Fields.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/RealFileDialog.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// A source data set written through the engine: points with Z and a long
// note, points without attributes, or multipoints with a name.
enum class Source { PointsZ, Bare, Multi };

// Writes the data set for one kind into dir and returns its path, or an empty string when the
// output class could not be made. Failures are noted with EXPECT because the ASSERT macros return
// without a value and so cannot stand in a function that returns one; the callers test the path
// for emptiness instead.
QString writeSource(const QDir& dir, Source kind)
{
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    QString path;
    bool multipoint = false, withZ = false;
    switch (kind) {
    case Source::PointsZ:
        path = dir.filePath("notes.kvg");
        withZ = true;
        // Declared 1000 wide so that the 300-byte note fits in the source unshortened. A shorter
        // note in the output is then the work of the export.
        fields->add(kv::com::make<kv::engine::FieldDefinition>("note", kv::engine::kFieldTypeText, 1000).query<IField>());
        break;
    case Source::Bare: {
        // KVG files and shapefiles always carry a field: a GeoJSON file has none.
        path = dir.filePath("bare.geojson");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"FeatureCollection","features":[)"
                R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[10,20]}},)"
                R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[11,21]}}]})");
        // Leaves before the output class is made: the text above is the whole data set, two points
        // at (10, 20) and (11, 21).
        return path;
    }
    case Source::Multi:
        path = dir.filePath("clusters.shp");
        multipoint = true;
        fields->add(kv::com::make<kv::engine::FieldDefinition>("name", kv::engine::kFieldTypeText, 20).query<IField>());
        break;
    }
    QString reason;
    // The geometry asked for is a point in both remaining cases; the multipoint flag in front is
    // what makes clusters.shp hold multipoints.
    ComPtr<IFeatureClass> fc = CreateOutputFeatureClass(multipoint, nullptr, path, kGeometryPoint, fields.get(),
                                                        kv::engine::spatialReferenceFromCode(4326).get(), 65001,
                                                        withZ ? 1 : 2, &reason);
    EXPECT_TRUE(fc) << reason.toStdString();
    // EXPECT only records the failure and carries on, so this return keeps the code below from
    // using a null class.
    if (!fc) return {};
    // Stores one feature. The value goes to index 0 of the new feature, where the one field added
    // above is expected. The lambda holds fc and kind by reference and is used only inside this
    // function.
    auto add = [&](const kv::engine::GeometryBuffer& shape, const std::string& text) {
        ComPtr<IFeature> f = fc->newFeature();
        f->setGeometry(kv::engine::makeGeometry(shape).get());
        if (kind != Source::Bare) f->setValue(0, text);
        f->store();
    };
    kv::engine::GeometryBuffer b;
    for (int i = 0; i < 2; ++i) {
        // One buffer serves both features. Without the clear the second would start with the
        // vertices of the first, and the flags are set again after it for the same reason.
        b.clear();
        b.hasZ = withZ;
        b.type = multipoint ? kv::engine::GeometryType::MultiPoint : kv::engine::GeometryType::Point;
        // The multipoints get 3 and then 2 members, so splitting them into single points gives 5
        // features. Unequal counts also show which members came from which multipoint.
        const int members = multipoint ? 3 - i : 1;
        for (int m = 0; m < members; ++m) {
            b.startPart(kv::engine::GeometryType::Point);
            // As points the features are (10, 20) with Z 5 and (11, 21) with Z 10. As multipoints
            // the first has x 10, 11 and 12 at y 20, the second x 11 and 12 at y 21. The checks in
            // the tests rest on these numbers.
            b.addVertex(10 + i + m, 20 + i, 5.0 * (i + 1));
            b.endPath();
        }
        b.finish();
        // The long note fills its 1000-wide field; a name is no wider than its 20.
        add(b, i == 0 ? std::string(kind == Source::Multi ? 20 : 300, 'n') : "second");
    }
    // Flushed before the path is handed out, since the caller opens the same file again by name. A
    // class without the edit interface skips this.
    if (auto edit = fc.query<IFeatureClassEdit>()) edit->flush();
    return path;
}

// What readBack found in an output. The vectors first, boxes and z run in parallel, one entry per
// feature in search order; names has one entry per field. The code stays 0 for a class that is
// neither a shapefile nor KVG, which the GeoPackage cases expect.
struct Written {
    int32_t code = 0;
    std::vector<std::string> names;  // field names
    std::vector<std::string> first;  // the first field's values
    std::vector<WKSEnvelope> boxes;
    // NaN where a feature has no Z or is not a point. NaN equals nothing, so a lost Z fails the
    // comparison with 5.0.
    std::vector<double> z;
    ComPtr<ISpatialReference> sr;
};

// Opens an output afresh through the engine and gathers what the cases compare. A class that
// cannot be opened is recorded as a failure and gives an empty result with a null system, so
// callers must check the sizes before they index.
Written readBack(const QString& path, const std::string& className)
{
    Written w;
    ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(path.toStdString(), className);
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return w;
    // Each query gives null for a class of the other format, so the line that does not fit leaves
    // the code alone.
    if (auto shp = fc.query<IShapefileFeatureClass>()) w.code = shp->shapeCode();
    if (auto kvg = fc.query<IKvgFeatureClass>()) w.code = kvg->shapeCode();
    ComPtr<IFields> fields = fc->fields();
    // The first field that is not the object ID, whose position among the fields is not taken for
    // granted. It stays -1 for a class with no other field, and each feature then gets an empty
    // text.
    int32_t firstField = -1;
    for (int32_t i = 0; i < fields->count(); ++i)
        if (fields->field(i)->type() != kv::engine::kObjectIdFieldType) {
            w.names.push_back(fields->field(i)->name());
            if (firstField < 0) firstField = i;
        }
    w.sr = fc.query<IVovDataset>()->spatialReference();
    // The cursor ends the loop by returning null.
    for (auto c = fc->search(nullptr); auto f = c->next();) {
        w.first.push_back(firstField >= 0 ? kv::engine::toText(f->value(firstField)) : "");
        w.boxes.push_back(f->extent()->extent2D());
        ComPtr<IGeometry> g = f->geometry();
        auto pz = g.query<IPointZ>();
        w.z.push_back(pz && g->hasZ() ? pz->z() : NAN);
    }
    return w;
}

}  // namespace

// Each case writes a source, adds it to the map, sets up the answers to the dialog and the
// message, runs the command, and only then compares what the answers recorded with the file read
// back. The map is emptied between cases. Two refused targets follow the table.
TEST_F(AppTest, ExportFeaturesWritesTheLayersFeaturesAndOffersThem)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    CKestrava3View* view = frame->mapViewWnd();
    CWorkSpaceBar* pane = kv::panes::MapContentsPane();
    ASSERT_TRUE(pane);
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    ComPtr<IMap> map = view->GetActiveMap();
    auto group = map.query<ILayerGroup>();

    struct Case {
        const char* what;
        Source source;
        const char* output;
        bool select;       // one feature selected before the dialog opens
        bool mapSystem;    // "same as the map environment"
        // The shape code expected in the file, in the shapefile numbering: 1 for points, 8 for
        // multipoints, 11 for points with Z. It is 0 for the database outputs, where readBack
        // finds no code.
        int32_t code;
        // Features in the output, which differs from the source's two when a selection or the view
        // limits them, or when multipoints are split: 3 + 2 members make 5.
        size_t features;
        std::vector<std::string> names;
        bool viewExtent = false;  // the view shows the first feature only; its choice is taken
        const char* className = nullptr;  // of a database output
    } cases[] = {
        {"points with Z to a shapefile: the note cut to 254 bytes", Source::PointsZ, "notes_out.shp", false, false, 11, 2, {"note"}},
        {"the selected point only, to KVG", Source::PointsZ, "notes_sel.kvg", true, false, 11, 1, {"note"}},
        {"no attributes: the made-up Id", Source::Bare, "bare_out.shp", false, false, 1, 2, {"Id"}},
        {"multipoints in KVG: one point per member", Source::Multi, "clusters_out.kvg", false, false, 1, 5, {"name"}},
        {"multipoints stay multipoints in a shapefile", Source::Multi, "clusters_multi.shp", false, false, 8, 2, {"name"}},
        {"into the map's system", Source::PointsZ, "notes_3857.kvg", false, true, 11, 2, {"note"}},
        {"the features in the view extent", Source::PointsZ, "notes_view.kvg", false, false, 11, 1, {"note"}, true},
        {"a new GeoPackage: its class named after the layer", Source::PointsZ, "db.gpkg", false, false, 0, 2, {"note"},
         false, "notes"},
        {"that database again: a second name, and that class joins the map", Source::PointsZ, "db.gpkg", false, false, 0,
         2, {"note"}, false, "notes_1"},
        {"a personal database's name: the class goes into the GeoPackage of that name", Source::PointsZ, "db.mdb", false,
         false, 0, 2, {"note"}, false, "notes_2"},
    };
    int number = 0;
    // The order of the table matters for the database cases. All three end in the same db.gpkg, so
    // the class names notes, notes_1 and notes_2 come about only when they run one after another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reads a data set of its own.
        const QString folder = QStringLiteral("case%1").arg(++number);
        ASSERT_TRUE(scratch.mkpath(folder));
        const QString source = writeSource(QDir(scratch.filePath(folder)), c.source);
        ASSERT_FALSE(source.isEmpty());
        QString reason;
        ASSERT_TRUE(view->AddDataFileToMap(map.get(), source, false, &reason)) << reason.toStdString();
        // The map shows its layers in Web Mercator for the projection case.
        map->setSpatialReference(kv::engine::spatialReferenceFromCode(c.mapSystem ? 3857 : 4326).get());
        ComPtr<IMapLayer> layer = group->layer(0);
        ASSERT_TRUE(layer.query<IFeatureLayer>());
        if (c.select) {
            // Selects the first feature the source returns, the one at (10, 20) with the long
            // note. The checks on the first value, Z and box therefore hold for this case as well.
            auto one = kv::com::make<kv::engine::SpatialFilter>();
            one->addId(layer.query<IFeatureLayer>()->featureClass()->search(nullptr)->next()->oid());
            layer.query<IFeatureSelection>()->select(one.get(), kSelectReplace);
        }
        const QString out = scratch.filePath(c.output);
        QStringList items;
        int offered = -1;
        // Stands in for the user while RunCommand has the dialog open. It only records the list
        // and the offered choice, which are compared afterwards. A missing control cancels the
        // dialog, so no message is asked and the count below fails instead of a null pointer being
        // used.
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            auto* choice = findControlAs<QComboBox>(&d, 1130);
            auto* edit = findControlAs<QLineEdit>(&d, 1015);
            auto* mapRadio = findControlAs<QRadioButton>(&d, 2204);
            if (!choice || !edit || !mapRadio) return kv::framework::IDCANCEL;
            for (int i = 0; i < choice->count(); ++i) items << choice->itemText(i);
            offered = choice->currentIndex();
            // Read before the next line replaces it: the proposal is a KVG name whatever format
            // the case then asks for.
            EXPECT_TRUE(edit->text().endsWith("_Export.kvg")) << edit->text().toStdString();
            edit->setText(out);
            if (c.mapSystem) mapRadio->click();
            // Without a selection the list holds all features at 0 and the view extent at 1. With
            // one, index 1 is the selection, so a case must not set both select and viewExtent.
            if (c.viewExtent) choice->setCurrentIndex(1);
            return kv::framework::IDOK;
        });
        std::vector<QString> asked;
        // Keeps every message text and answers Yes, which is what lets the new data join the map.
        UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
            asked.push_back(m.text);
            return int(kv::framework::IDYES);
        });
        const int before = group->count();
        // Holds the point (10, 20) and leaves out (11, 21), so exactly one feature is written. It
        // is set after the layer was added and the map's system changed, directly before the
        // command.
        if (c.viewExtent) view->displayTransformation()->setVisibleBounds(WKSEnvelope{9.5, 19.5, 10.5, 20.5});
        // The command works on the marked items, so older marks go first and this case's layer is
        // the only one marked.
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(kv::panes::FindItemNode(pane->tree(), layer.get(), nullptr, true));
        ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_EXPORT_FEATURES));
        pane->RunCommand(ID_LAYER_EXPORT_FEATURES);
        // Both responders refer to locals of this turn of the loop and must not outlive it.
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});

        EXPECT_EQ(items.size(), c.select ? 3 : 2);
        EXPECT_EQ(offered, c.select ? 1 : 0) << "a selection is offered first";
        // Exactly one message means that nothing was refused and the offer to add came once.
        // ASSERT also guards the index in the next line.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], LoadLocalizedString(IDS_ASK_ADD_EXPORTED_FEATURES));
        EXPECT_EQ(group->count(), before + 1) << "Yes adds the new data to the map";
        // Searched by name through all layers, so the check does not depend on where the new layer
        // is placed.
        if (c.className) {
            bool shown = false;
            for (int32_t i = 0; i < group->count(); ++i) shown = shown || group->layer(i)->name() == c.className;
            EXPECT_TRUE(shown) << "the new class is the layer added";
        }

        // A name ending in db.mdb is read back as db.gpkg: the last four characters are replaced
        // by the new ending.
        const QString written = out.endsWith(".mdb") ? out.left(out.size() - 4) + ".gpkg" : out;
        const Written w = readBack(written, c.className ? c.className : "");
        EXPECT_EQ(w.code, c.code);
        EXPECT_EQ(w.names, c.names);
        // Stops here on a wrong count, because the checks below index the first entries directly.
        ASSERT_EQ(w.first.size(), c.features);
        ASSERT_TRUE(w.sr) << "the output has a system";
        // The GeoJSON text names no system of its own, so for that source only the presence of one
        // is required.
        if (c.source != Source::Bare)
            EXPECT_TRUE(w.sr->isSame(kv::engine::spatialReferenceFromCode(c.mapSystem ? 3857 : 4326).get())) << w.sr->wkt();
        switch (c.source) {
        case Source::PointsZ:
            // Holds for the KVG and GeoPackage outputs too, not just the shapefile, as every case
            // with this source comes through here.
            EXPECT_EQ(w.first[0], std::string(254, 'n')) << "300 bytes cut to the text width";
            EXPECT_DOUBLE_EQ(w.z[0], 5.0) << "Z kept";
            if (c.mapSystem) {
                // 10 degrees east lies about 1113 km east of Greenwich in Web Mercator.
                EXPECT_NEAR(w.boxes[0].minx, 1113194.9, 1.0);
                EXPECT_NEAR(w.boxes[0].miny, 2273030.9, 1.0);
            } else {
                EXPECT_DOUBLE_EQ(w.boxes[0].minx, 10.0);
            }
            break;
        case Source::Bare:
            // The made-up field holds 0 in both features; it is not a running number.
            for (const std::string& v : w.first) EXPECT_EQ(v, "0");
            break;
        case Source::Multi:
            // Only the KVG case splits the multipoints. The shapefile case has been checked by its
            // code and count above.
            if (c.features == 5) {
                EXPECT_EQ(w.first, (std::vector<std::string>{std::string(20, 'n'), std::string(20, 'n'),
                                                             std::string(20, 'n'), "second", "second"}))
                    << "each member keeps its multipoint's attributes";
                // The second output point is the second member of the first multipoint, at x = 10
                // + 0 + 1. A box taken from the whole multipoint would start at 10.
                EXPECT_DOUBLE_EQ(w.boxes[1].minx, 11.0);
            }
            break;
        }
        // The source is never changed by the projection.
        ComPtr<IFeatureClass> src = kv::engine::openFeatureClass(source.toStdString());
        EXPECT_DOUBLE_EQ(src->search(nullptr)->next()->extent()->extent2D().minx, 10.0);
        // Every layer goes again so the next case's source is the top layer.
        while (group->count() > 0) group->remove(group->layer(0).get());
    }

    // A path the map shows already is refused in the fixed words; another ending writes nothing.
    ASSERT_TRUE(scratch.mkpath("refusals"));
    // Added to the map next, so this path is one a layer draws. The second target lies in the same
    // folder but has an ending that is not offered.
    const QString shown = writeSource(QDir(scratch.filePath("refusals")), Source::Bare);
    QString reason;
    ASSERT_TRUE(view->AddDataFileToMap(map.get(), shown, false, &reason));
    ComPtr<IMapLayer> layer = group->layer(0);
    for (const QString& target : {shown, scratch.filePath("refusals/bare.txt")}) {
        int shownDialogs = 0;
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            // A refusal may bring the dialog up again. The second showing is cancelled, as typing
            // the same refused name each time would not end.
            if (++shownDialogs > 1) return kv::framework::IDCANCEL;
            findControlAs<QLineEdit>(&d, 1015)->setText(target);
            return kv::framework::IDOK;
        });
        // The log is counted below, so messages from earlier runs have to be gone.
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDOK); });
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(kv::panes::FindItemNode(pane->tree(), layer.get(), nullptr, true));
        pane->RunCommand(ID_LAYER_EXPORT_FEATURES);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        // One message is the refusal alone; a question about adding the result would make it two.
        ASSERT_EQ(UiSeam::messages().size(), 1u);
        if (target == shown) {
            EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA));
        } else {
            // Refused at once, with the endings it writes.
            EXPECT_EQ(UiSeam::messages()[0].text,
                      QStringLiteral("bare.txt cannot be written: Export Features writes files ending in "
                                     ".kvg, .shp, .gpkg, .csv."));
            EXPECT_FALSE(QFile::exists(target));
        }
    }
    app.ExitInstance();
}

// Every ending Export Features offers writes a file of its format, whether the
// name is typed into the dialog or chosen through Browse in the real file
// dialog (it opens showing the proposed name's type, so Save as proposed keeps it). Checked with GDAL's ogrinfo; KVG
// files, which GDAL does not read, through the format table.
TEST_F(AppTest, ExportFeaturesWritesEachEndingsFormatTypedOrBrowsed)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CKestrava3View* view = app.mainFrame()->mapViewWnd();
    CWorkSpaceBar* pane = kv::panes::MapContentsPane();
    ASSERT_TRUE(pane);
    // A folder of its own keeps these outputs apart from those of the test above, which writes
    // straight into the scratch folder.
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()) + "/export_endings");
    ASSERT_TRUE(scratch.mkpath("."));
    ComPtr<IMap> map = view->GetActiveMap();
    const QString source = writeSource(scratch, Source::PointsZ);
    QString reason;
    ASSERT_TRUE(view->AddDataFileToMap(map.get(), source, false, &reason)) << reason.toStdString();
    ComPtr<IMapLayer> layer = map.query<ILayerGroup>()->layer(0);

    const struct {
        const char* ending;
        const char* driver;  // as ogrinfo names it; none: KVG
    } endings[] = {{".csv", "CSV"}, {".shp", "ESRI Shapefile"}, {".gpkg", "GPKG"}, {".kvg", nullptr}};
    for (const auto& e : endings)
        for (const bool browse : {false, true}) {
            // Skips the dot for the stem, giving out_tcsv.csv when typed and out_bcsv.csv when
            // browsed. Each of the eight runs so has its own file, and one left by another run
            // cannot satisfy the check that it exists.
            const QString out = scratch.filePath(QStringLiteral("out_%1%2").arg(browse ? "b" : "t", e.ending + 1) + e.ending);
            SCOPED_TRACE(out.toStdString());
            QString shownType;
            int dialogs = 0;
            UiSeam::setDialogResponder([&](QDialog& d) -> int {
                // A name that is refused ends in Cancel at the second showing, and the missing
                // file then fails the run.
                if (++dialogs > 1) return kv::framework::IDCANCEL;
                auto* edit = findControlAs<QLineEdit>(&d, 1015);
                if (!browse) {
                    edit->setText(out);
                    return kv::framework::IDOK;
                }
                // Typed first, then Browse and Save in the real dialog as it opens.
                edit->setText(out);
                // Set up before the click, because the click itself opens the file dialog and
                // returns once that is answered. The callback notes the type shown and returns an
                // empty name, leaving the proposal as it stands.
                kv::test::RealFileDialog answer([&](QFileDialog& f) {
                    shownType = f.selectedNameFilter();
                    return QString();
                });
                for (QPushButton* b : d.findChildren<QPushButton*>())
                    if (kv::framework::controlId(b) == 1074) b->click();
                EXPECT_EQ(answer.answered(), 1);
                // Only the file names are compared, not the folders. A changed ending would show
                // here before anything is written.
                EXPECT_EQ(QFileInfo(edit->text()).fileName(), QFileInfo(out).fileName()) << "Save keeps the typed type";
                return kv::framework::IDOK;
            });
            UiSeam::clearLog();
            // No keeps the outputs off the map, so the one source layer serves all eight runs
            // under the same conditions.
            UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
            kv::panes::ClearMarks(pane->tree());
            kv::panes::MarkItem(kv::panes::FindItemNode(pane->tree(), layer.get(), nullptr, true));
            pane->RunCommand(ID_LAYER_EXPORT_FEATURES);
            UiSeam::setDialogResponder({});
            UiSeam::setMessageResponder({});
            // The dialog showed the type of the name it was opened with.
            if (browse)
                EXPECT_TRUE(shownType.startsWith(QString::fromStdString(
                    kv::engine::dataFormats().forEnding(out.toStdString())->displayName())))
                    << shownType.toStdString();
            // Nothing below can say anything useful about a file that is not there.
            ASSERT_TRUE(QFile::exists(out));
            if (!e.driver) {
                // Identified by its format's own test and then read back, since the ending alone
                // would not prove that KVG was written. Both source features must be there.
                EXPECT_TRUE(kv::engine::dataFormats().byId("kvg")->identify(out.toStdString()));
                EXPECT_EQ(readBack(out, {}).first.size(), 2u);
                continue;
            }
            QProcess ogrinfo;
            // Opens read-only and lists all layers in summary form: the feature count and the
            // fields, without the features themselves.
            ogrinfo.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), out});
            // Also false when the program cannot be started, so this test needs ogrinfo on the
            // search path.
            ASSERT_TRUE(ogrinfo.waitForFinished(60000));
            const QString info = QString::fromUtf8(ogrinfo.readAllStandardOutput());
            // The driver GDAL picked shows the real format of the file. The quotes are ogrinfo's
            // own, a backtick before the name and an apostrophe after it, so the text must match
            // them exactly.
            EXPECT_TRUE(info.contains(QStringLiteral("using driver `%1' successful").arg(e.driver))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Feature Count: 2"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("note:"))) << info.toStdString();
        }
    app.ExitInstance();
}
