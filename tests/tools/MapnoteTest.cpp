// Mapnotes: the labels of a layer kept as a table of a GeoPackage with the
// map's scale as their reference, where the view drew them, names made plain identifiers, values kept
// as they are (quotes and SQL words included), a mapnote layer exported to
// another GeoPackage, each note drawn in its own style, and the notes written
// while the dialog answers, Cancel leaving nothing behind.
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/Labels.h"
#include "engine/formats/DataFormats.h"
#include "engine/carto/LabelRecord.h"
#include "engine/carto/IMap.h"
#include "engine/control/IMapCtrl.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"
#include "tools/MapnoteCommands.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

// Each row pairs a wanted name with the table name expected for it. Bytes other than letters,
// digits and underscores turn into one underscore each, so the four characters after "x" in the
// second row give four underscores. An "M" goes in front where the result would start with a
// digit, an underscore, or the gpkg_ or sqlite_ prefix in either case; an empty name falls back to
// "Mapnote".
TEST(Mapnote, TableNamesBecomePlainIdentifiers)
{
    // The last row shows that the replacement counts bytes, not characters: the accented letter is
    // two bytes in UTF-8 and leaves two underscores.
    const std::pair<const char*, const char*> cases[] = {
        {"roads", "roads"},
        {"x'); DROP TABLE gpkg_contents;--", "x____DROP_TABLE_gpkg_contents___"},
        {"", "Mapnote"},
        {"1st", "M1st"},
        {"_under", "M_under"},
        {"GPKG_contents", "MGPKG_contents"},
        {"sqlite_master", "Msqlite_master"},
        {"na\xC3\xAFve", "na__ve"},
    };
    for (const auto& [wanted, made] : cases) EXPECT_EQ(kv::tools::MapnoteTableName(wanted), made) << wanted;
    // Long names are cut: 100 letters come back as 60.
    EXPECT_EQ(kv::tools::MapnoteTableName(std::string(100, 'a')).size(), 60u);
}

namespace {

// Has to stay equal to the name of the second town written by addLabelledPoints, where the same
// text appears with its double quote escaped for JSON. The test reads it back from the GeoPackage
// and compares it character for character.
const char* kHostileText = "O'Brien\"; DROP TABLE gpkg_contents;--";
// Typed into the dialog as the mapnote's name. By the rules tested above it becomes
// "notes____DROP_TABLE_gpkg_contents___", unlike the text, which must come back unaltered.
const char* kHostileName = "notes'); DROP TABLE gpkg_contents;--";

// Drives the two mapnote commands through the contents pane as a user would: mark() picks the
// layer, run() answers the dialog and any messages, and openMapnote() reads the result back from
// disk. mark() has to come before run(), because the command takes no layer as an argument.
class MapnoteTest : public MapContentsTest {
protected:
    // The towns, or the features given, as a point layer labelled by "name".
    ComPtr<IMapLayer> addLabelledPoints(bool labelled = true, const QString& features = {})
    {
        const QString path = QString::fromStdString(kv::test::scratchDir() + "/towns.geojson");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The third town has an empty name on purpose: it is a feature but must yield no label,
        // which is why three towns give two notes. A caller's own features replace this list and
        // must likewise be feature objects joined by commas, without the surrounding brackets.
        const QString towns =
            QStringLiteral(R"({"type":"Feature","properties":{"name":"Alpha"},"geometry":{"type":"Point","coordinates":[1,2]}},)"
                           R"({"type":"Feature","properties":{"name":%1},"geometry":{"type":"Point","coordinates":[3,4]}},)"
                           R"({"type":"Feature","properties":{"name":""},"geometry":{"type":"Point","coordinates":[5,6]}})")
                .arg(QStringLiteral(R"("O'Brien\"; DROP TABLE gpkg_contents;--")"));
        f.write(QStringLiteral(R"({"type":"FeatureCollection","features":[%1]})")
                    .arg(features.isEmpty() ? towns : features)
                    .toUtf8());
        f.close();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        // The tests rely on a newly added layer being at index 0, here and after each conversion.
        auto layer = layers->layer(0);
        // Without labels the layer is returned with no label object set, the state in which
        // Convert to Mapnote has nothing to work on.
        if (!labelled) return layer;
        auto props = kv::com::make<kv::engine::LabelProperties>();
        props->setEnabled(true);
        props->setFieldName("name");
        auto labels = kv::com::make<kv::engine::LayerLabels>();
        labels->setProperties(static_cast<ILabelProperties*>(props.get()));
        layer.query<IFeatureLayer>()->setLabels(static_cast<ILayerLabels*>(labels.get()));
        return layer;
    }
    void mark(IUnknown* row)
    {
        // Earlier marks go first, so that the command acts on this row alone.
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(row));
    }
    // Runs a mapnote command whose dialog gets the database path and name;
    // the scale text shown (Convert) or the name proposed (Export) comes back.
    QString run(int command, const QString& database, const QString& name, int nameId)
    {
        // Filled in by the dialog responder below, which runs inside RunCommand. It stays empty if
        // no dialog opens or if the expected edits are not in it.
        QString shown;
        UiSeam::setDialogResponder([&](QDialog& d) {
            // The scale label is looked up before the edits are checked and may be absent; in that
            // case the text stays empty unless the export case below sets it.
            if (auto* scale = kv::framework::findControlAs<QLabel>(&d, 1520)) shown = scale->text();
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1015);
            auto* nameEdit = kv::framework::findControlAs<QLineEdit>(&d, nameId);
            if (!path || !nameEdit) return kv::framework::IDCANCEL;
            // A caption with an underlined key leads to its edit; else the "&" shows as it is.
            for (QLabel* caption : d.findChildren<QLabel*>())
                if (caption->text().contains(QLatin1Char('&')))
                    EXPECT_TRUE(caption->buddy()) << caption->text().toStdString();
            // Has to be read before setText replaces it a few steps down, or the caller would get
            // its own name back instead of the proposed one.
            if (command == ID_LAYER_EXPORT_MAPNOTE) shown = nameEdit->text();
            path->setText(database);
            nameEdit->setText(name);
            return kv::framework::IDOK;
        });
        // Yes is the answer to any message, so the offer to add the mapnote to the map is accepted
        // and a successful run leaves one more layer.
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        // Clearing the log here makes messages() hold just what this run said. Callers read
        // front(), back() and the number of messages on that footing.
        UiSeam::clearLog();
        pane->RunCommand(command);
        // The dialog responder holds references to this function's locals and parameters, so it
        // must be taken out before they go out of scope.
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        return shown;
    }
    static ComPtr<IFeatureClass> openMapnote(const QString& database, const std::string& name)
    {
        // Reads through the format registry rather than through the map's layer, so the checks see
        // what was really stored in the file.
        return kv::com::query<IFeatureClass>(kv::engine::dataFormats().byId("gpkg")->open(database.toStdString(), name).get());
    }
};

}  // namespace

// Follows labels through a whole round: layer to GeoPackage, the same name used a second time,
// then the mapnote layer exported to another GeoPackage. The hostile name and text travel along
// the entire way, so a value pasted into SQL unquoted at any of these steps would show up as a
// missing table or a changed text.
TEST_F(MapnoteTest, LabelsBecomeAMapnoteAtTheMapsScaleAndComeBackAsTheyWere)
{
    auto towns = addLabelledPoints();
    // The ratio is the inverse of the scale's denominator: 1.0 / 25000 is shown in the dialog as
    // "1:25000" and stored with the notes as 25000.
    program.view->displayTransformation()->setScaleRatio(1.0 / 25000);
    mark(towns.get());
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_CONVERT_TO_MAPNOTE));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_EXPORT_MAPNOTE)) << "the towns are no mapnote";
    const QString database = QString::fromStdString(kv::test::scratchDir() + "/notes.gpkg");

    // Not a GeoPackage: refused in words, the dialog stays, nothing written.
    const QString mdb = QString::fromStdString(kv::test::scratchDir() + "/notes.mdb");
    run(ID_LAYER_CONVERT_TO_MAPNOTE, mdb, QStringLiteral("n"), 1519);
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_MAPNOTE_FILES_CAN_ONLY_BE));
    EXPECT_FALSE(QFile::exists(mdb));

    // Counted after the refused attempt, so the later before + 1 and before + 2 stand for the two
    // conversions that succeed.
    const int before = layers->count();
    EXPECT_EQ(run(ID_LAYER_CONVERT_TO_MAPNOTE, database, QString::fromUtf8(kHostileName), 1519).toStdString(), "1:25000");
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_EQ(UiSeam::messages().back().text, LoadLocalizedString(IDS_ASK_ADD_EXPORTED_FEATURES));
    ASSERT_EQ(layers->count(), before + 1) << "Yes adds the mapnote to the map";
    const std::string made = kv::tools::MapnoteTableName(kHostileName);
    auto added = layers->layer(0);
    EXPECT_EQ(added->name(), made);

    const auto classes = kv::engine::dataFormats().byId("gpkg")->classNames(database.toStdString());
    ASSERT_EQ(classes, std::vector<std::string>{made}) << "the database's own tables are untouched";
    double scale = 0;
    const auto labels = kv::tools::ReadMapnote(openMapnote(database, made).get(), &scale);
    // Three towns less the one with an empty name. The assertion also guards the indexing of
    // labels[0] and labels[1] below.
    ASSERT_EQ(labels.size(), 2u) << "a feature without text gives no label";
    EXPECT_EQ(labels[0].text, "Alpha");
    EXPECT_EQ(labels[1].text, kHostileText);
    // The second town lies at [3,4], and the note carries exactly these coordinates.
    EXPECT_DOUBLE_EQ(labels[1].x, 3);
    EXPECT_DOUBLE_EQ(labels[1].y, 4);
    // Compared with a tolerance because 1.0 / 25000 has no exact binary form, so turning it back
    // into 25000 may leave a rounding error.
    EXPECT_NEAR(scale, 25000, 1e-6);

    // The same name again: the mapnote takes a free one, and that is the one added.
    mark(towns.get());
    run(ID_LAYER_CONVERT_TO_MAPNOTE, database, QString::fromUtf8(kHostileName), 1519);
    ASSERT_EQ(layers->count(), before + 2);
    // The name already exists in the database, so "_1" is appended to the cleaned name rather than
    // the first mapnote being overwritten.
    EXPECT_EQ(layers->layer(0)->name(), made + "_1");

    // Export of the mapnote layer to another database keeps every label.
    mark(added.get());
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_EXPORT_MAPNOTE));
    const QString other = QString::fromStdString(kv::test::scratchDir() + "/other.gpkg");
    EXPECT_EQ(run(ID_LAYER_EXPORT_MAPNOTE, other, QStringLiteral("copy"), 1013).toStdString(), made)
        << "the layer's name is proposed";
    double copiedScale = 0;
    const auto copied = kv::tools::ReadMapnote(openMapnote(other, "copy").get(), &copiedScale);
    ASSERT_EQ(copied.size(), labels.size());
    // The sizes were asserted equal just before, so the index is valid in both lists. Notes are
    // compared pairwise, which also requires the export to keep their order.
    for (size_t i = 0; i < copied.size(); ++i) {
        EXPECT_EQ(copied[i].text, labels[i].text);
        EXPECT_DOUBLE_EQ(copied[i].x, labels[i].x);
        EXPECT_EQ(copied[i].font, labels[i].font);
    }
    EXPECT_NEAR(copiedScale, 25000, 1e-6);
}

// Convert to Mapnote is greyed while the layer shows no labels (none yet, or
// switched off) and does nothing then; switched on again it converts. Labels
// on a field the data no longer has give no mapnote and say why.
TEST_F(MapnoteTest, OnlyShownLabelsConvertAndALayerWithoutThemSaysWhy)
{
    auto towns = addLabelledPoints(false);
    mark(towns.get());
    const QString database = QString::fromStdString(kv::test::scratchDir() + "/unlabelled.gpkg");
    const int before = layers->count();
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_CONVERT_TO_MAPNOTE)) << "a layer without labels";
    bool asked = false;
    // Notes that a dialog opened and cancels it, so a command that wrongly went ahead would set
    // the flag instead of waiting for input.
    UiSeam::setDialogResponder([&](QDialog&) {
        asked = true;
        return kv::framework::IDCANCEL;
    });
    pane->RunCommand(ID_LAYER_LABEL_FEATURES);  // labels by "name", shown
    ASSERT_TRUE(pane->CommandChecked(ID_LAYER_LABEL_FEATURES));
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_CONVERT_TO_MAPNOTE));
    pane->RunCommand(ID_LAYER_LABEL_FEATURES);  // switched off, still on the layer
    ASSERT_FALSE(pane->CommandChecked(ID_LAYER_LABEL_FEATURES));
    // The label object is still on the layer, so this is the switched-off case and not a repeat of
    // the layer without labels. The command's state must therefore depend on whether labels are
    // shown, not merely on whether they exist.
    ASSERT_TRUE(towns.query<IFeatureLayer>()->labels());
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_CONVERT_TO_MAPNOTE)) << "labels switched off";
    // Run directly although it is greyed: the command itself has to decline, since greying alone
    // does not stop a call from code.
    pane->RunCommand(ID_LAYER_CONVERT_TO_MAPNOTE);
    EXPECT_FALSE(asked) << "no dialog for labels that are off";
    UiSeam::setDialogResponder({});
    EXPECT_FALSE(QFile::exists(database));

    pane->RunCommand(ID_LAYER_LABEL_FEATURES);  // on again: converts
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_CONVERT_TO_MAPNOTE));
    run(ID_LAYER_CONVERT_TO_MAPNOTE, database, QStringLiteral("n"), 1519);
    double scale = 0;
    EXPECT_EQ(kv::tools::ReadMapnote(openMapnote(database, "n").get(), &scale).size(), 2u);
    EXPECT_EQ(layers->count(), before + 1);

    // Labels on a field the data no longer has: refused in words, nothing made.
    mark(towns.get());
    // Changes the properties of the layer's live labels, so they remain enabled and the command
    // still starts. The failure has to come from reading the field.
    towns.query<IFeatureLayer>()->labels()->properties()->setFieldName("gone");
    const QString none = QString::fromStdString(kv::test::scratchDir() + "/gone.gpkg");
    run(ID_LAYER_CONVERT_TO_MAPNOTE, none, QStringLiteral("n"), 1519);
    // run() cleared the log first, so the one message is the failure itself. A second one would be
    // the question whether to add the result to the map.
    ASSERT_EQ(UiSeam::messages().size(), 1u) << "no offer to add anything";
    const QString said = UiSeam::messages().front().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Convert Failed"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString(towns->name()))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(none)) << "no empty mapnote is made";
    // The one extra layer comes from the successful conversion above; the failed one adds none.
    EXPECT_EQ(layers->count(), before + 1);
}

// Writes the notes straight to the store, without the dialog, and judges the drawn picture by the
// box around each note's ink. Colour tells the notes apart, and the proportions of the boxes tell
// size and angle.
TEST_F(MapnoteTest, EachNoteDrawsInItsOwnFontSizeColourAndAngle)
{
    // Three notes apart from each other: a large red one, a large blue one
    // turned a quarter round, and a small green one.
    struct Note {
        double x;
        // Red is in the low byte and blue in the high one: 0x0000FF is the red note and 0xFF0000
        // the blue one, as the ink tests beside them expect.
        uint32_t colorref;
        double size, angle;
        // Accepts just the strong pixels of the note's colour. Edge pixels blended with a white
        // background fail the upper limits on the other two channels.
        bool (*ink)(QRgb);
    };
    const Note notes[] = {
        {20, 0x0000FF, 24, 0, [](QRgb p) { return qRed(p) > 160 && qGreen(p) < 90 && qBlue(p) < 90; }},
        {60, 0xFF0000, 24, 90, [](QRgb p) { return qBlue(p) > 160 && qRed(p) < 90 && qGreen(p) < 90; }},
        {110, 0x00FF00, 10, 0, [](QRgb p) { return qGreen(p) > 160 && qRed(p) < 90 && qBlue(p) < 90; }},
    };
    std::vector<kv::tools::MapnoteLabel> labels;
    for (const Note& n : notes) {
        kv::tools::MapnoteLabel l;
        l.text = "WWWWW";
        l.x = n.x;
        l.y = 10;
        l.font = "DejaVu Sans";
        l.size = n.size;
        l.color = n.colorref;
        l.angle = n.angle;
        labels.push_back(l);
    }
    const QString database = QString::fromStdString(kv::test::scratchDir() + "/styled.gpkg");
    std::string name = "styled";
    QString reason;
    ASSERT_TRUE(kv::tools::WriteMapnote(database, name, labels, nullptr, 0, &reason)) << reason.toStdString();
    // Passes on the name as it stands after the write, so the layer is opened under the name the
    // table really has, should the store have had to change it.
    ASSERT_TRUE(AddMapnoteToMap(program.view, map.get(), database, QString::fromStdString(name), &reason))
        << reason.toStdString();

    // The map drawn at 5 pixels a unit, the notes on a line across it.
    auto display = kv::com::make<kv::engine::ScreenDisplay>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(0, 0, 700, 500));
    // 140 units over 700 pixels and 100 units over 500 pixels both give 5, so the bounds fit the
    // frame without being adjusted. The notes' points at y = 10 fall on row (60 - 10) * 5 = 250,
    // and those at x = 20, 60 and 110 on columns 100, 300 and 550.
    t->setVisibleBounds(WKSEnvelope{0, -40, 140, 60});
    auto draw = map.query<IMapDraw>();
    display->setDrawHandler([&](IDisplay* d, ICancelTracker* tr) { draw->drawLayers(d, tr); });
    display->redraw(nullptr);
    const QImage image = display->picture().convertToFormat(QImage::Format_RGB32);

    // The box of each note's ink near its point.
    std::vector<QRect> boxes;
    for (const Note& n : notes) {
        // The search reaches 200 pixels to either side, cut at the picture's edges: columns 0 to
        // 299, 100 to 499 and 350 to 699. These windows overlap, so it is the ink test that keeps
        // a neighbouring note out of the box.
        const int cx = int((n.x - 0) * 5);
        // Starts as a null rectangle. Uniting it with the first matching pixel gives that pixel
        // alone, so the corner (0, 0) is not drawn into the box.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(0, cx - 200); x < std::min(image.width(), cx + 200); ++x)
                if (n.ink(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
        boxes.push_back(box);
    }
    // A note without ink would leave an empty box, and the size comparisons below would then say
    // nothing about its style.
    for (size_t i = 0; i < boxes.size(); ++i) ASSERT_FALSE(boxes[i].isEmpty()) << "note " << i << " in its own colour";
    EXPECT_GT(boxes[0].width(), 2 * boxes[0].height()) << "the red note lies along the line";
    EXPECT_GT(boxes[1].height(), 2 * boxes[1].width()) << "the blue note is turned upright";
    // Sizes 24 and 10 should give widths about 2.4 times apart; asking for 1.5 leaves room for
    // hinting and rounding to whole pixels.
    EXPECT_GT(boxes[0].width(), boxes[2].width() * 3 / 2) << "the green note is the smaller";
    // A quarter turn swaps width and height, so the red note's width is held against the blue
    // note's height, within a fifth because turned glyphs are rasterised differently.
    EXPECT_NEAR(boxes[0].width(), boxes[1].height(), boxes[0].width() / 5.0) << "the same font and size, turned";
}

// Watches the conversion from inside its own dialog. The responder starts a timer and returns OK;
// the timer can fire during the work only if the command lets the event loop run, and from there
// it also presses Cancel. The cancelled pass comes first, so its check that no file is left is not
// upset by the database of the complete pass.
TEST_F(MapnoteTest, LabelsAreWrittenWhileTheDialogAnswersAndCancelLeavesNothing)
{
    // Enough notes for the work to last over many ticks of the timer. With few of them the
    // progress could pass from 0 to 100 without a tick in between, and there would be nothing to
    // count or cancel.
    const int count = 20000;
    auto many = addManyPoints(count);
    ASSERT_TRUE(many);
    auto props = kv::com::make<kv::engine::LabelProperties>();
    props->setEnabled(true);
    props->setFieldName("name");
    auto labels = kv::com::make<kv::engine::LayerLabels>();
    labels->setProperties(static_cast<ILabelProperties*>(props.get()));
    many.query<IFeatureLayer>()->setLabels(static_cast<ILayerLabels*>(labels.get()));

    const QString database = QString::fromStdString(kv::test::scratchDir() + "/many.gpkg");
    for (const bool cancelling : {true, false}) {
        SCOPED_TRACE(cancelling ? "cancelled" : "whole");
        mark(many.get());
        const int before = layers->count();
        // -1 means Cancel has not been pressed. It keeps the click to a single one and makes the
        // later check against 55 fail if the press never happened.
        int servedWhileRunning = 0, atCancel = -1;
        bool ended = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* bar = kv::framework::findControlAs<QProgressBar>(&d, 1526);
            auto* cancel = kv::framework::findControlAs<QPushButton>(&d, 2);
            auto* pathEdit = kv::framework::findControlAs<QLineEdit>(&d, 1015);
            auto* unplaced = kv::framework::findControlAs<QCheckBox>(&d, 1524);
            if (!bar || !cancel || !pathEdit || !unplaced) return kv::framework::IDCANCEL;
            pathEdit->setText(database);
            // Every label, also those the crowded view had no room for.
            unplaced->setChecked(true);
            QObject::connect(&d, &QDialog::rejected, &d, [&] { ended = true; });
            // A child of the dialog, so it is destroyed with it and cannot fire later into the
            // locals that its handler holds by reference.
            auto* watch = new QTimer(&d);
            watch->setInterval(2);
            QObject::connect(watch, &QTimer::timeout, &d, [&, bar, cancel] {
                // The ends are left out: a tick at 0 or 100 could come before or after the work
                // and would not prove that the dialog answered during it.
                if (bar->value() > 0 && bar->value() < 100) ++servedWhileRunning;
                // Cancel while the notes are written (past the reading half).
                if (cancelling && atCancel < 0 && bar->value() > 55) {
                    // Recorded before the click, because the click may close the dialog or reset
                    // the bar.
                    atCancel = bar->value();
                    cancel->click();
                }
            });
            watch->start();
            // OK starts the conversion, and the timer set up above goes on ticking while it runs.
            return kv::framework::IDOK;
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        UiSeam::clearLog();
        pane->RunCommand(ID_LAYER_CONVERT_TO_MAPNOTE);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_GT(servedWhileRunning, 0) << "the dialog answered while the notes were made";
        if (cancelling) {
            EXPECT_GT(atCancel, 55);
            EXPECT_LT(atCancel, 100) << "cancelled under way";
            EXPECT_TRUE(ended);
            EXPECT_TRUE(UiSeam::messages().empty()) << "nothing to offer, nothing failed";
            EXPECT_FALSE(QFile::exists(database)) << "the database made for the notes goes again";
            EXPECT_EQ(layers->count(), before);
            // A cancelled pass has no layer or table to look at; the checks below belong to the
            // complete pass.
            continue;
        }
        ASSERT_EQ(layers->count(), before + 1);
        auto written = openMapnote(database, layers->layer(0)->name());
        ASSERT_TRUE(written);
        // One note for each point, which holds because the box for unplaced labels was ticked.
        // Without it, those that found no room would be missing.
        EXPECT_EQ(written->featureCount(nullptr), count);
    }
}

// For each placement the labels are converted, then the map is drawn twice, once with just the
// towns and once with just the notes. The blue boxes of the two pictures must agree, so what is
// compared is the visible result and not the stored coordinates.
TEST_F(MapnoteTest, NotesOfPointLabelsStandWhereTheLabelsStoodBesideThePoints)
{
    // Blue labels beside two green points far apart, placed three ways.
    const std::pair<double, double> spots[] = {{0, 0}, {6, 5}};
    auto towns = addLabelledPoints(
        true, QStringLiteral(R"({"type":"Feature","properties":{"name":"Alpha"},"geometry":{"type":"Point","coordinates":[0,0]}},)"
                             R"({"type":"Feature","properties":{"name":"Bravo"},"geometry":{"type":"Point","coordinates":[6,5]}})"));
    auto source = towns.query<IFeatureLayer>();
    auto props = source->labels()->properties();
    auto symbol = props->textSymbol();
    ASSERT_TRUE(symbol);
    TextFont font = symbol->font();
    font.name = "DejaVu Sans";
    font.size = 16;
    symbol->setFont(font);
    symbol->setColor(0xFF0000);
    auto simple = source->renderer().query<ISimpleRenderer>();
    ASSERT_TRUE(simple);
    // Green markers cannot pass the blue ink test, so the boxes hold text alone.
    simple->symbol()->setColor(0x00FF00);
    auto view = program.view->displayTransformation();
    view->setVisibleBounds(WKSEnvelope{-4, -2, 8, 8});
    const QString database = QString::fromStdString(kv::test::scratchDir() + "/beside.gpkg");
    auto blue = [](QRgb p) { return qBlue(p) > 160 && qRed(p) < 110 && qGreen(p) < 110; };

    // The map drawn as the view shows it (at the reference scale) with only one layer on.
    auto inkBoxes = [&](IMapLayer* only) {
        // A copy, so that drawing into the separate display cannot alter the view's own
        // transformation, which the conversion and the later checks still use.
        auto copy = kv::engine::cartoxml::copyAs<IDisplayTransformation>(view.get());
        auto display = kv::com::make<kv::engine::ScreenDisplay>();
        display->setTransformation(copy.get());
        // Remembers each layer's visibility by index. It is put back right after the redraw, and
        // no layer may be added or removed in between or the values would go to the wrong layers.
        std::vector<bool> shown;
        for (int32_t i = 0; i < layers->count(); ++i) {
            shown.push_back(layers->layer(i)->visible());
            layers->layer(i)->setVisible(layers->layer(i).get() == only);
        }
        auto draw = map.query<IMapDraw>();
        display->setDrawHandler([&](IDisplay* d, ICancelTracker* tr) { draw->drawLayers(d, tr); });
        display->redraw(nullptr);
        for (int32_t i = 0; i < layers->count(); ++i) layers->layer(i)->setVisible(shown[size_t(i)]);
        const QImage image = display->picture().convertToFormat(QImage::Format_RGB32);
        // The blue ink nearest each town: its label or its note.
        std::vector<QRect> boxes;
        for (const auto& [x, y] : spots) {
            // The search is limited to 120 pixels across and 60 up and down around the point, so
            // that each town's box takes in its own text and not the other's.
            const QPointF at = copy->mapToDevice(x, y);
            QRect box;
            for (int py = std::max(0, int(at.y()) - 60); py < std::min(image.height(), int(at.y()) + 60); ++py)
                for (int px = std::max(0, int(at.x()) - 120); px < std::min(image.width(), int(at.x()) + 120); ++px)
                    if (blue(image.pixel(px, py))) box |= QRect(px, py, 1, 1);
            boxes.push_back(box);
        }
        return boxes;
    };

    struct Case {
        int32_t position;
        double offset;
        // Signs only, in screen directions where y grows downwards: -1 for dy is above the point.
        // 0 means that the placement favours no side on that axis, and the axis is not checked.
        int dx, dy;  // where the label lies from its point on the screen
    };
    const Case cases[] = {
        {kPointLabelTopRight, 2, 1, -1},
        {kPointLabelLeft, 8, -1, 0},
        {kPointLabelBottom, 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto placement = kv::engine::makeLabelPlacement(1);
        auto point = kv::com::query<IPointLabelPlacement>(placement);
        point->setPosition(c.position);
        point->setOffset(c.offset);
        props->setPlacement(placement.get());
        mark(towns.get());
        const int before = layers->count();
        // The same name is asked for in each round although the table of the round before is still
        // in the database, so from the second round on the mapnote gets another name. That is why
        // the notes are taken from layer(0) and not opened by name.
        run(ID_LAYER_CONVERT_TO_MAPNOTE, database, QStringLiteral("beside"), 1519);
        ASSERT_EQ(layers->count(), before + 1);
        auto notes = layers->layer(0);

        const auto labelBoxes = inkBoxes(towns.get());
        const auto noteBoxes = inkBoxes(notes.get());
        for (size_t i = 0; i < labelBoxes.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect label = labelBoxes[i], note = noteBoxes[i];
            ASSERT_FALSE(label.isEmpty());
            ASSERT_FALSE(note.isEmpty());
            // Two pixels of slack on each side: the note is drawn anew from its stored position,
            // and its glyphs may round to neighbouring pixels.
            EXPECT_NEAR(note.left(), label.left(), 2);
            EXPECT_NEAR(note.right(), label.right(), 2);
            EXPECT_NEAR(note.top(), label.top(), 2);
            EXPECT_NEAR(note.bottom(), label.bottom(), 2);
            // Beside its point, on the placement's side, never over it.
            const QPointF p = view->mapToDevice(spots[i].first, spots[i].second);
            // The box is widened by a pixel on each side before the test, so a note that merely
            // touches its point fails as well.
            EXPECT_FALSE(QRectF(note).adjusted(-1, -1, 1, 1).contains(p));
            if (c.dx > 0) EXPECT_GT(note.left(), p.x());
            if (c.dx < 0) EXPECT_LT(note.right(), p.x());
            if (c.dy > 0) EXPECT_GT(note.top(), p.y());
            if (c.dy < 0) EXPECT_LT(note.bottom(), p.y());
        }
        // Takes the notes off the map, though not out of the database, so that the next round
        // starts again from the towns alone.
        layers->remove(notes.get());
    }
}

// The sample cities labelled by name, drawn by the view over the whole world
// (many labels find no room): each note stands where the drawing showed its
// label, so the notes drawn with the labels off cover the labels' pixels;
// the labels the drawing left out become notes, without a spot, only when
// "Export unplaced labels" is ticked.
TEST_F(MapnoteTest, NotesStandWhereTheViewDrewTheLabelsAndUnplacedOnesComeOnlyWhenAsked)
{
    auto cities = add("naturalearth_cities.shp");
    auto source = cities.query<IFeatureLayer>();
    auto props = kv::com::make<kv::engine::LabelProperties>();
    props->setEnabled(true);
    props->setFieldName("name");
    auto labels = kv::com::make<kv::engine::LayerLabels>();
    labels->setProperties(static_cast<ILabelProperties*>(props.get()));
    source->setLabels(static_cast<ILayerLabels*>(labels.get()));
    auto symbol = props->textSymbol();
    ASSERT_TRUE(symbol);
    TextFont font = symbol->font();
    font.name = "DejaVu Sans";
    font.size = 10;
    symbol->setFont(font);
    symbol->setColor(0xFF0000);
    source->renderer().query<ISimpleRenderer>()->symbol()->setColor(0x00FF00);

    auto control = program.view->mapControl();
    control->setExtent(WKSEnvelope{-180, -90, 180, 90});
    // The blue pixels of the view's drawing: the labels, or the notes.
    auto bluePixels = [&] {
        control->drawNow();
        const QImage image = control->picture().convertToFormat(QImage::Format_RGB32);
        // One flag per pixel, row by row, at index y * width + x. The drawing with labels and the
        // one with notes can then be compared position by position.
        std::vector<bool> blue(size_t(image.width()) * image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                blue[size_t(y) * image.width() + x] = qBlue(p) > 160 && qRed(p) < 110 && qGreen(p) < 110;
            }
        return blue;
    };
    const std::vector<bool> labelInk = bluePixels();
    auto record = map.query<IDrawnLabels>()->lastLabels();
    ASSERT_TRUE(record) << "the view's drawing keeps where it put the labels";
    // The record is tied to the transformation it was drawn with; a view moved since then would no
    // longer match its positions.
    EXPECT_TRUE(record->drawnAt(program.view->displayTransformation().get()));
    // Looked up by the layer's key together with a fingerprint of its labelling, so the settings
    // passed here have to be those the picture was drawn with.
    auto drawn = record->labelsOf(cities.query<ILabelKey>()->labelKey(),
                                  kv::engine::LabellingFingerprint(static_cast<ILayerLabels*>(labels.get())));
    ASSERT_TRUE(drawn);
    // Labels left out stay in the record with placed set to false, so the record tells a label
    // without room from a feature that had no label.
    const auto refused = std::count_if(drawn->begin(), drawn->end(), [](const auto& l) { return !l.second.placed; });
    ASSERT_GT(refused, 10) << "labels without room, so that the test tells placed from computed";
    ASSERT_GT(int64_t(drawn->size()) - refused, 10);

    const QString database = QString::fromStdString(kv::test::scratchDir() + "/drawn.gpkg");
    // Convert to Mapnote for the features in the current extent.
    // Added to the map (Yes) only when add: notes on the map move the labels drawn after.
    auto convert = [&](bool unplaced, const QString& name, bool add) {
        mark(cities.get());
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1015);
            auto* nameEdit = kv::framework::findControlAs<QLineEdit>(&d, 1519);
            auto* inExtent = kv::framework::findControlAs<QRadioButton>(&d, 1523);
            auto* unplacedBox = kv::framework::findControlAs<QCheckBox>(&d, 1524);
            if (!path || !nameEdit || !inExtent || !unplacedBox) return kv::framework::IDCANCEL;
            path->setText(database);
            nameEdit->setText(name);
            inExtent->setChecked(true);
            unplacedBox->setChecked(unplaced);
            return kv::framework::IDOK;
        });
        UiSeam::setMessageResponder(
            [add](const kv::framework::MessageRequest&) { return add ? kv::framework::IDYES : kv::framework::IDNO; });
        pane->RunCommand(ID_LAYER_CONVERT_TO_MAPNOTE);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        // Read back by name from the database, so the result does not depend on whether the
        // mapnote was added to the map.
        return kv::tools::ReadMapnote(openMapnote(database, name.toStdString()).get());
    };

    const int before = layers->count();
    const auto unplacedToo = convert(true, QStringLiteral("with_unplaced"), false);
    const auto placedOnly = convert(false, QStringLiteral("placed"), true);
    ASSERT_EQ(layers->count(), before + 1);
    ASSERT_EQ(layers->layer(0)->name(), "placed");

    // Each note where the drawing put its label; no note of a label left out.
    ASSERT_FALSE(placedOnly.empty());
    for (const auto& note : placedOnly) {
        SCOPED_TRACE(note.text);
        // The notes carry the id of the feature they came from, and the drawing's record is keyed
        // by the same id. Names would not do as a key, since two cities may share one.
        const auto it = drawn->find(note.featureId);
        ASSERT_NE(it, drawn->end());
        EXPECT_TRUE(it->second.placed);
        EXPECT_TRUE(note.placed);
        // Compared as equal doubles, without a pixel tolerance: the note has to take over the
        // recorded position, not one worked out again.
        EXPECT_DOUBLE_EQ(note.x, it->second.x);
        EXPECT_DOUBLE_EQ(note.y, it->second.y);
    }
    // Asked for, the labels left out come too, marked unplaced and without a spot.
    int64_t unplacedNotes = 0;
    for (const auto& note : unplacedToo) {
        const auto it = drawn->find(note.featureId);
        ASSERT_NE(it, drawn->end()) << note.text;
        EXPECT_EQ(note.placed, it->second.placed) << note.text;
        if (!note.placed) ++unplacedNotes;
    }
    EXPECT_EQ(unplacedNotes, refused);
    // Ticking the box may add the refused labels and nothing else; the placed ones are the same in
    // number either way.
    EXPECT_EQ(unplacedToo.size(), placedOnly.size() + size_t(refused));

    // The labels off, the notes on: the same blue pixels.
    props->setEnabled(false);
    const std::vector<bool> noteInk = bluePixels();
    ASSERT_EQ(noteInk.size(), labelInk.size());
    int64_t label = 0, note = 0, apart = 0;
    for (size_t i = 0; i < labelInk.size(); ++i) {
        label += labelInk[i];
        note += noteInk[i];
        // Counts pixels that are blue in just one of the two pictures. Totals alone would miss a
        // shift, since a moved note has as many blue pixels as before.
        apart += labelInk[i] != noteInk[i];
    }
    // Makes the percentages below mean something. With 5000 label pixels, for instance, the note
    // total may differ by 50 and fewer than 100 pixels may disagree.
    ASSERT_GT(label, 1000);
    EXPECT_NEAR(double(note), double(label), label * 0.01);
    EXPECT_LT(apart, label / 50) << "label pixels " << label << ", note pixels " << note;
}
