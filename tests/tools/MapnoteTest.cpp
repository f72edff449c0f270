// Mapnotes: the labels of a layer kept as a table of a GeoPackage with the
// map's scale as their reference, names made plain identifiers, values kept
// as they are (quotes and SQL words included), and a mapnote layer exported
// to another GeoPackage.
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/Labels.h"
#include "engine/data/DataFormats.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

TEST(Mapnote, TableNamesBecomePlainIdentifiers)
{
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
    EXPECT_EQ(kv::tools::MapnoteTableName(std::string(100, 'a')).size(), 60u);
}

namespace {

const char* kHostileText = "O'Brien\"; DROP TABLE gpkg_contents;--";
const char* kHostileName = "notes'); DROP TABLE gpkg_contents;--";

class MapnoteTest : public MapContentsTest {
protected:
    ComPtr<IMapLayer> addLabelledPoints(bool labelled = true)
    {
        const QString path = QString::fromStdString(kv::test::scratchDir() + "/towns.geojson");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"type":"FeatureCollection","features":[)"
                               R"({"type":"Feature","properties":{"name":"Alpha"},"geometry":{"type":"Point","coordinates":[1,2]}},)"
                               R"({"type":"Feature","properties":{"name":%1},"geometry":{"type":"Point","coordinates":[3,4]}},)"
                               R"({"type":"Feature","properties":{"name":""},"geometry":{"type":"Point","coordinates":[5,6]}}]})")
                    .arg(QStringLiteral(R"("O'Brien\"; DROP TABLE gpkg_contents;--")"))
                    .toUtf8());
        f.close();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        auto layer = layers->layer(0);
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
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(row));
    }
    // Runs a mapnote command whose dialog gets the database path and name;
    // the scale text shown (Convert) or the name proposed (Export) comes back.
    QString run(int command, const QString& database, const QString& name, int nameId)
    {
        QString shown;
        UiSeam::setDialogResponder([&](QDialog& d) {
            if (auto* scale = kv::framework::findControlAs<QLabel>(&d, 1520)) shown = scale->text();
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1015);
            auto* nameEdit = kv::framework::findControlAs<QLineEdit>(&d, nameId);
            if (!path || !nameEdit) return kv::framework::IDCANCEL;
            // A caption with an underlined key leads to its edit; else the "&" shows as it is.
            for (QLabel* caption : d.findChildren<QLabel*>())
                if (caption->text().contains(QLatin1Char('&')))
                    EXPECT_TRUE(caption->buddy()) << caption->text().toStdString();
            if (command == ID_LAYER_EXPORT_MAPNOTE) shown = nameEdit->text();
            path->setText(database);
            nameEdit->setText(name);
            return kv::framework::IDOK;
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        UiSeam::clearLog();
        pane->RunCommand(command);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        return shown;
    }
    static ComPtr<IFeatureClass> openMapnote(const QString& database, const std::string& name)
    {
        return kv::com::query<IFeatureClass>(kv::engine::dataFormats().byId("gpkg")->open(database.toStdString(), name).get());
    }
};

}  // namespace

TEST_F(MapnoteTest, LabelsBecomeAMapnoteAtTheMapsScaleAndComeBackAsTheyWere)
{
    auto towns = addLabelledPoints();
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
    ASSERT_EQ(labels.size(), 2u) << "a feature without text gives no label";
    EXPECT_EQ(labels[0].text, "Alpha");
    EXPECT_EQ(labels[1].text, kHostileText);
    EXPECT_DOUBLE_EQ(labels[1].x, 3);
    EXPECT_DOUBLE_EQ(labels[1].y, 4);
    EXPECT_NEAR(scale, 25000, 1e-6);

    // The same name again: the mapnote takes a free one, and that is the one added.
    mark(towns.get());
    run(ID_LAYER_CONVERT_TO_MAPNOTE, database, QString::fromUtf8(kHostileName), 1519);
    ASSERT_EQ(layers->count(), before + 2);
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
    for (size_t i = 0; i < copied.size(); ++i) {
        EXPECT_EQ(copied[i].text, labels[i].text);
        EXPECT_DOUBLE_EQ(copied[i].x, labels[i].x);
        EXPECT_EQ(copied[i].font, labels[i].font);
    }
    EXPECT_NEAR(copiedScale, 25000, 1e-6);
}

TEST_F(MapnoteTest, ALayerWithoutLabelsGivesNoMapnoteAndSaysWhy)
{
    auto towns = addLabelledPoints(false);
    mark(towns.get());
    const QString database = QString::fromStdString(kv::test::scratchDir() + "/unlabelled.gpkg");
    const int before = layers->count();
    run(ID_LAYER_CONVERT_TO_MAPNOTE, database, QStringLiteral("n"), 1519);
    ASSERT_EQ(UiSeam::messages().size(), 1u) << "no offer to add anything";
    const QString said = UiSeam::messages().front().text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Convert Failed"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString(towns->name()))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(database)) << "no empty mapnote is made";
    EXPECT_EQ(layers->count(), before);
}
