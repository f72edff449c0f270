// Select By Features in the shown program: its target and source lists, the
// relation table on shapes made for each relation, the modes, selected
// sources and buffers, and the refusal of a point source for shared segments.
#include <ogrsf_frmts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/controls/CLayerComboBox.h"
#include "common/controls/CTextProgressCtrl.h"
#include "engine/data/SpatialFilter.h"
#include "engine/formats/DataFormats.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelByFtr.h"
#include "tables/SelectionToolWindows.h"
#include "tests/tables/SelectionToolsFixture.h"

using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

struct Shape {
    const char* wkt;
};

// A layer of the given shapes (fids 1, 2, ...) in its own GeoPackage.
bool writeShapes(const std::string& path, const char* name, OGRwkbGeometryType type,
                 const std::vector<const char*>& wkts)
{
    kv::engine::ensureGdal();
    auto ds = kv::engine::createVectorDataset("GPKG", path, kv::engine::dataFormats());
    if (!ds) return false;
    OGRLayer* layer = ds->CreateLayer(name, nullptr, type, nullptr);
    OGRFieldDefn label("LABEL", OFTString);
    layer->CreateField(&label);
    for (const char* wkt : wkts) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* g = nullptr;
        if (OGRGeometryFactory::createFromWkt(wkt, nullptr, &g) != OGRERR_NONE) return false;
        f.SetGeometryDirectly(g);
        f.SetField("LABEL", wkt);
        if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
    }
    return true;
}

// The source square and targets placed for each relation (fid: where it stands).
const std::vector<const char*> kZone = {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"};
const std::vector<const char*> kParcels = {
    "POLYGON ((2 2, 4 2, 4 4, 2 4, 2 2))",            // 1 inside, clear of the edge
    "POLYGON ((0 0, 5 0, 5 5, 0 5, 0 0))",            // 2 inside, on two edges
    "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))",        // 3 the same square
    "POLYGON ((-5 -5, 15 -5, 15 15, -5 15, -5 -5))",  // 4 around it, clear of the edge
    "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))",     // 5 beside it, one edge shared
    "POLYGON ((30 30, 31 30, 31 31, 30 31, 30 30))",  // 6 far away
    "POLYGON ((8 8, 12 8, 12 12, 8 12, 8 8))",        // 7 overlapping a corner
};

class SelectByFeaturesTest : public SelectionToolsTest {
protected:
    void SetUp() override
    {
        SelectionToolsTest::SetUp();
        zone = addShapes("zone", wkbPolygon, kZone);
        parcels = addShapes("parcels", wkbPolygon, kParcels);
        edge = addShapes("edge", wkbLineString, {"LINESTRING (0 0, 3 0)"});
    }
    kv::com::ComPtr<IMapLayer> addShapes(const char* name, OGRwkbGeometryType type, const std::vector<const char*>& wkts)
    {
        const std::string path = folder.toStdString() + "/" + name + ".gpkg";
        EXPECT_TRUE(writeShapes(path, name, type, wkts));
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false));
        // Layers take their place by kind (points above lines above polygons): found by name.
        for (int i = 0; i < layers->count(); ++i)
            if (layers->layer(i)->name() == name) return layers->layer(i);
        return {};
    }
    CDlgSelByFtr* open()
    {
        EXPECT_TRUE(commandEnabled(ID_SELECTION_BY_FEATURES));
        EXPECT_TRUE(run(ID_SELECTION_BY_FEATURES));
        return kv::tables::FindSelectByFeatures(program.view);
    }
    QListWidgetItem* targetItem(CDlgSelByFtr* dlg, const char* name)
    {
        auto found = control<QListWidget>(dlg, 1011)->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        return found.size() == 1 ? found.front() : nullptr;
    }
    void check(CDlgSelByFtr* dlg, const char* name, bool on = true)
    {
        QListWidgetItem* item = targetItem(dlg, name);
        ASSERT_TRUE(item) << name;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    void chooseSource(CDlgSelByFtr* dlg, IMapLayer* layer) { chooseLayerIn(dlg, 1274, layer); }
    void apply(CDlgSelByFtr* dlg, int relation, int mode = 0)
    {
        control<QComboBox>(dlg, 1273)->setCurrentIndex(relation);
        control<QComboBox>(dlg, 1094)->setCurrentIndex(mode);
        auto* button = control<QPushButton>(dlg, 1);
        ASSERT_TRUE(button->isEnabled());
        button->click();
    }
    std::vector<QString> sources(CDlgSelByFtr* dlg)
    {
        auto* combo = control<CLayerComboBox>(dlg, 1274);
        std::vector<QString> out;
        for (int i = 0; i < combo->count(); ++i) out.push_back(combo->itemText(i));
        return out;
    }
    void selectIds(IUnknown* layer, const std::vector<int32_t>& ids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter->addId(id);
        kv::com::query<IFeatureSelection>(layer)->select(filter.get(), kSelectReplace);
    }

    kv::com::ComPtr<IMapLayer> zone, parcels, edge;
};

}  // namespace

TEST_F(SelectByFeaturesTest, ATargetLayerIsNeverTheSource)
{
    CDlgSelByFtr* dlg = open();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(texts(control<QListWidget>(dlg, 1011)),
              (std::vector<QString>{"people", "edge", "parcels", "zone", "world"}));
    EXPECT_FALSE(control<QPushButton>(dlg, 1)->isEnabled());
    check(dlg, "parcels");
    EXPECT_EQ(sources(dlg), (std::vector<QString>{"people", "edge", "zone", "world"}));
    EXPECT_TRUE(control<QPushButton>(dlg, 1)->isEnabled());
    chooseSource(dlg, zone.get());
    check(dlg, "edge");
    EXPECT_EQ(sources(dlg), (std::vector<QString>{"people", "zone", "world"}));
    // Unchecking brings the layer back and the first source is chosen again.
    check(dlg, "edge", false);
    check(dlg, "parcels", false);
    EXPECT_EQ(sources(dlg).size(), 5u);
    EXPECT_EQ(control<CLayerComboBox>(dlg, 1274)->currentIndex(), 0);
    EXPECT_FALSE(control<QPushButton>(dlg, 1)->isEnabled());

    // The checks survive a refresh of the list (the view's layer message).
    check(dlg, "people");
    kv::framework::sendMessage(dlg, kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(targetItem(dlg, "people")->checkState(), Qt::Checked);
}

TEST_F(SelectByFeaturesTest, EachRelationSelectsTheTargetsMadeForIt)
{
    CDlgSelByFtr* dlg = open();
    ASSERT_TRUE(dlg);
    check(dlg, "parcels");
    chooseSource(dlg, zone.get());
    // Read as target.relate(source): "completely within" is a target inside the
    // source's interior, "completely contain" the source inside the target's.
    const struct {
        int relation;
        std::vector<int32_t> selected;
    } table[] = {
        {0, {1, 2, 3, 4, 5, 7}},  // intersect
        {1, {1}},                 // are completely within
        {2, {4}},                 // completely contain
        {3, {3}},                 // are identical to
        {4, {2, 3, 5}},           // share a line segment with (polygons: boundaries share one)
        {5, {1, 2, 3}},           // are contained by
        {6, {3, 4}},              // contain
    };
    for (const auto& row : table) {
        apply(dlg, row.relation);
        EXPECT_EQ(selectedIdsOf(parcels.get()), row.selected) << "relation " << row.relation;
        EXPECT_EQ(control<CTextProgressCtrl>(dlg, 1278)->SendMessage(PBM_GETPOS), 100);
    }
    // A line source shares a segment with the polygons whose edge runs along it.
    chooseSource(dlg, edge.get());
    apply(dlg, 4);
    EXPECT_EQ(selectedIdsOf(parcels.get()), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(selectedCount(zone.get()), 0);
}

TEST_F(SelectByFeaturesTest, ModesSelectedSourcesAndBuffers)
{
    CDlgSelByFtr* dlg = open();
    ASSERT_TRUE(dlg);
    check(dlg, "zone");
    check(dlg, "edge");
    chooseSource(dlg, parcels.get());
    auto* selectedOnly = control<QCheckBox>(dlg, 7706);
    EXPECT_FALSE(selectedOnly->isEnabled());
    EXPECT_EQ(control<QLabel>(dlg, 7707)->text(), "(0 features selected)");

    // Only the far parcel as source: nothing meets it, in both targets.
    selectIds(parcels.get(), {6});
    kv::framework::sendMessage(dlg, kv::framework::WM_KV_SELECTION_CHANGED);
    EXPECT_EQ(control<QLabel>(dlg, 7707)->text(), "(1 features selected)");
    ASSERT_TRUE(selectedOnly->isEnabled());
    selectedOnly->setChecked(true);
    apply(dlg, 0);
    EXPECT_EQ(selectedCount(zone.get()), 0);
    EXPECT_EQ(selectedCount(edge.get()), 0);
    // Widened by a buffer of 30 it reaches the zone but not the edge line.
    control<QCheckBox>(dlg, 7708)->click();
    ASSERT_TRUE(control<QLineEdit>(dlg, 1277)->isEnabled());
    control<QLineEdit>(dlg, 1277)->setText("30");
    apply(dlg, 0);
    EXPECT_EQ(selectedIdsOf(zone.get()), std::vector<int32_t>{1});
    EXPECT_EQ(selectedCount(edge.get()), 0);
    // Append keeps it; Remove takes away what the whole parcels layer meets.
    control<QCheckBox>(dlg, 7708)->click();
    selectedOnly->setChecked(false);
    apply(dlg, 0, 1);
    EXPECT_EQ(selectedIdsOf(zone.get()), std::vector<int32_t>{1});
    EXPECT_EQ(selectedIdsOf(edge.get()), std::vector<int32_t>{1});
    apply(dlg, 0, 2);
    EXPECT_EQ(selectedCount(zone.get()), 0);
    EXPECT_EQ(selectedCount(edge.get()), 0);

    // A distance that is no number is reported; the last one read stays.
    std::vector<QString> asked;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        asked.push_back(r.text);
        return kv::framework::IDOK;
    });
    control<QCheckBox>(dlg, 7708)->click();
    control<QLineEdit>(dlg, 1277)->setText("far");
    apply(dlg, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Please enter a number.");
    EXPECT_EQ(dlg->m_distance, 30.0);
}

TEST_F(SelectByFeaturesTest, APointSourceCannotShareASegment)
{
    CDlgSelByFtr* dlg = open();
    ASSERT_TRUE(dlg);
    check(dlg, "zone");
    chooseSource(dlg, people.get());
    selectIds(zone.get(), {1});
    std::vector<QString> asked;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        asked.push_back(r.text);
        return kv::framework::IDOK;
    });
    apply(dlg, 4);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Can't selected by a point layer with share line mode.");
    EXPECT_EQ(selectedIdsOf(zone.get()), std::vector<int32_t>{1});
    EXPECT_TRUE(dlg->isVisible());
    // Points inside the zone intersect it.
    apply(dlg, 0);
    EXPECT_EQ(selectedIdsOf(zone.get()), std::vector<int32_t>{1});
}
