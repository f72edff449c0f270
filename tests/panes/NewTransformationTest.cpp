// A new geographic transformation of seven parameters: OK only for two
// different systems, the defaults from the user's catalogue on "<Custom>",
// values edited only there, and the transformation then used by every
// projection of the program.
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

#include "common/files/UserFolders.h"
#include "document/CKestrava3Doc.h"
#include "engine/geometry/DatumOperations.h"
#include "engine/geometry/SpatialReferences.h"
#include "panes/CoordinateSystemPage.h"
#include "panes/TransformationsDialog.h"
#include "platform/framework/ControlId.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;

namespace {

// Tests the dialog that makes a seven-parameter datum transformation, alone and through the
// dialogs that lead to it, up to its effect on projected coordinates. Each test may write a small
// catalogue, sets a responder that plays the user, runs the dialog and then inspects the result.
// The catalogue lies at one fixed path shared by all tests, so it is removed before and after each
// of them; a leftover would change the starting values seen by the next.
class NewTransformationTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        QFile::remove(TransformationCatalogPath());
    }
    void TearDown() override
    {
        QFile::remove(TransformationCatalogPath());
        MapContentsTest::TearDown();
    }
    // A catalogue with the two systems and one transformation from the first to the second.
    static void writeCatalogue(const std::string& source, const std::string& target, const char* attributes)
    {
        QFile f(TransformationCatalogPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Codes 11 and 22 only link the transformation to its two systems inside this catalogue
        // and are not EPSG codes. The texts go into the XML as they are, so names must not contain
        // quotes or ampersands. All three are filled in by one call, so a percent sign in one is
        // not taken for a place of another.
        f.write(QStringLiteral(R"(<KvSFCOMs><SRGCSInfos><SRGCS Name="%1" Code="11"/><SRGCS Name="%2" Code="22"/></SRGCSInfos>)"
                               R"(<SRGTInfos><SRGT SRGCSS="11" SRGCSD="22" %3/></SRGTInfos></KvSFCOMs>)")
                    .arg(QString::fromStdString(source), QString::fromStdString(target), QString::fromUtf8(attributes))
                    .toUtf8());
    }
    // The catalogue is written with the names of these same objects, NAD27 and WGS 84, so that the
    // dialog can find the pair.
    ComPtr<ISpatialReference> nad27 = kv::engine::spatialReferenceFromCode(4267);
    ComPtr<ISpatialReference> wgs84 = kv::engine::spatialReferenceFromCode(4326);
};

QPushButton* okOf(QDialog& d) { return kv::framework::findControlAs<QPushButton>(&d, 1); }
QTreeWidget* parametersOf(QDialog& d) { return kv::framework::findControlAs<QTreeWidget>(&d, 1004); }

}  // namespace

TEST_F(NewTransformationTest, OkOnlyForTwoDifferentSystemsAndValuesEditedOnlyOnCustom)
{
    writeCatalogue(nad27->name(), wgs84->name(), R"(DX="-8" DY="160" DZ="176" RX="1.5sec" RY="0" RZ="0" SF="0")");
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        auto& n = static_cast<CDlgNewTrans&>(d);
        QTreeWidget* values = parametersOf(d);
        if (!okOf(d) || !values) return IDCANCEL;
        EXPECT_EQ(values->topLevelItemCount(), 7);
        // With both sides equal there is no pair to look up: OK stays disabled and all seven
        // values are 0. Changing just the source then brings in the catalogue's values.
        n.setSourceSystem(wgs84.get());
        n.setTargetSystem(wgs84.get());
        EXPECT_FALSE(okOf(d)->isEnabled()) << "equal systems";
        for (double v : n.parameterValues()) EXPECT_EQ(v, 0.0);
        n.setSourceSystem(nad27.get());
        EXPECT_TRUE(okOf(d)->isEnabled());
        // The catalogue lists the pair: a new transformation starts from it, on <Custom>.
        EXPECT_TRUE(n.catalogueUsed());
        EXPECT_TRUE(n.customChosen());
        EXPECT_EQ(values->topLevelItem(0)->text(1).toStdString(), "-8.0000000000");
        // The catalogue gives this rotation as 1.5 seconds of arc and the list shows radians: 1.5
        // / 3600 degrees times pi / 180 is about 0.0000072722.
        EXPECT_EQ(values->topLevelItem(3)->text(1).toStdString(), "0.0000072722");
        EXPECT_TRUE(values->topLevelItem(0)->flags() & Qt::ItemIsEditable);
        // Edited values: a number, and text that is no number (stored as 0).
        values->topLevelItem(0)->setText(1, QStringLiteral("100"));
        values->topLevelItem(2)->setText(1, QStringLiteral("abc"));
        EXPECT_EQ(n.parameterValues()[0], 100.0);
        EXPECT_EQ(n.parameterValues()[2], 0.0);
        // A listed operation of PROJ: the values cannot be edited.
        EXPECT_TRUE(n.chooseOperation(QStringLiteral("EPSG:1173")));
        EXPECT_FALSE(values->topLevelItem(0)->flags() & Qt::ItemIsEditable);
        n.chooseCustom();
        EXPECT_TRUE(values->topLevelItem(0)->flags() & Qt::ItemIsEditable);
        const char* typed[7] = {"100", "160", "0", "0.000005", "0", "0", "1.5"};
        // Overwrites all seven values, so nothing from the catalogue or the edits above is left in
        // the result. The rotation is typed in radians and comes back unchanged.
        for (int i = 0; i < 7; ++i) values->topLevelItem(i)->setText(1, QString::fromLatin1(typed[i]));
        return IDOK;
    });
    CDlgNewTrans made(nullptr, 0, program.frame);
    ASSERT_EQ(made.DoModal(), IDOK);
    kv::framework::UiSeam::setDialogResponder({});
    ASSERT_TRUE(made.transformation);
    EXPECT_TRUE(made.transformation->operation().empty()) << "seven parameters, no operation of PROJ";
    auto list = made.transformation->parameterInfo();
    const double expected[7] = {100, 160, 0, 0.000005, 0, 0, 1.5};
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(list->parameter(i)->value(), expected[i]) << i;
}

TEST_F(NewTransformationTest, ACustomTransformationMadeOnTheMapsPageIsUsedWhenProjecting)
{
    writeCatalogue(nad27->name(), wgs84->name(), R"(DX="100" DY="0" DZ="0" RX="0" RY="0" RZ="0" SF="0")");
    // Makes a new transformer on each call, so the second conversion is set up after the custom
    // transformation exists. The point is longitude, then latitude.
    const auto convert = [&] {
        auto t = kv::engine::makeCoordinateTransformer();
        t->setSource(nad27.get());
        t->setTarget(wgs84.get());
        double xy[] = {-98.0, 38.5};
        EXPECT_EQ(t->transform(1, xy), 0);
        return std::pair(xy[0], xy[1]);
    };
    // Has to be taken before the dialogs run, because afterwards the same conversion uses the
    // custom transformation.
    const auto byDefault = convert();
    // One responder plays three nested dialogs, told apart by object name. The last lines serve
    // the outermost, the map's coordinate system page, whose button opens the list, whose button
    // in turn opens the new transformation. Each is accepted, so the result reaches the document.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("newTransformationDialog")) {
            auto& n = static_cast<CDlgNewTrans&>(d);
            n.setSourceSystem(nad27.get());
            n.setTargetSystem(wgs84.get());
            EXPECT_TRUE(n.customChosen());
            return IDOK;
        }
        if (d.objectName() == QStringLiteral("transformationsDialog")) {
            d.findChild<QPushButton*>(QStringLiteral("newTransformation"))->click();
            return IDOK;
        }
        d.findChild<QPushButton*>(QStringLiteral("transformationsButton"))->click();
        return IDOK;
    });
    ShowCoordinateSystemProperties(map.get(), program.frame);
    kv::framework::UiSeam::setDialogResponder({});
    ASSERT_EQ(program.doc->transformations.size(), 1u);
    auto made = program.doc->transformations[0];
    EXPECT_TRUE(made->operation().empty());
    EXPECT_NE(made->pipeline().find("+proj=helmert +x=100"), std::string::npos) << made->pipeline();
    const auto byCustom = convert();
    // First the result must differ from the default by more than a millionth of a degree, about a
    // tenth of a metre; then it must match what the new transformation gives when applied
    // directly.
    EXPECT_GT(std::hypot(byCustom.first - byDefault.first, byCustom.second - byDefault.second), 1e-6);
    double expected[] = {-98.0, 38.5};
    ASSERT_TRUE(made->transformPoints(true, 1, expected));
    EXPECT_NEAR(byCustom.first, expected[0], 1e-9);
    EXPECT_NEAR(byCustom.second, expected[1], 1e-9);
}

TEST_F(NewTransformationTest, ANewTransformationGoesFromTheFirstLayersSystemToTheMaps)
{
    struct Case {
        int map;                  // EPSG code of the map's system, 0: none
        std::vector<int> layers;  // of the layers' systems, in map order
        const char* source;
        const char* target;
    };
    // The first layer's system is the source even when a later layer differs, as with 4258 before
    // 4326. Code 26714 is a UTM zone on NAD27, so the target is NAD27. With no map system the
    // target is WGS 84.
    const Case cases[] = {
        {26714, {4258, 4326}, "ETRS89", "NAD27"},  // a projected map: the geographic system of its datum
        {4267, {3857}, "WGS 84", "NAD27"},        // a projected layer: its geographic system
        {0, {4267}, "NAD27", "WGS 84"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        CDlgTransformations list(program.frame);
        if (c.map) list.mapSystem = kv::engine::spatialReferenceFromCode(c.map);
        for (int code : c.layers) list.layerSystems.push_back(kv::engine::spatialReferenceFromCode(code));
        // Fresh for each case: if the inner dialog never opened, both would stay empty and the
        // comparisons fail.
        QString source, target;
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            if (d.objectName() == QStringLiteral("transformationsDialog")) {
                // Opens the new transformation dialog from within the responder, which is then
                // called again for it and reads the two preselected systems. Both dialogs are
                // cancelled, so no transformation is made.
                static_cast<CDlgTransformations&>(d).OnNew();
                return IDCANCEL;
            }
            source = d.findChild<QComboBox*>(QStringLiteral("sourceSystem"))->currentText();
            target = d.findChild<QComboBox*>(QStringLiteral("targetSystem"))->currentText();
            return IDCANCEL;
        });
        list.DoModal();
        // The responder refers to variables of this loop pass and must not outlive them.
        kv::framework::UiSeam::setDialogResponder({});
        EXPECT_EQ(source.toStdString(), c.source);
        EXPECT_EQ(target.toStdString(), c.target);
    }
}
