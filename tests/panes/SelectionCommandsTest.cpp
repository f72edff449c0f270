// The selection, selectability and label commands of a feature layer's row,
// worked on the shown program.
#include <QAction>
#include <QFile>
#include <QMenu>

#include "document/CKestrava3View.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

namespace {
// The commands act on the marked row, so a test marks a row, runs a command and reads the layer's
// own interfaces afterwards. Check marks are read from the context menu, labels through labelsOf.
class SelectionCommandsTest : public MapContentsTest {
protected:
    void mark(IUnknown* row)
    {
        // Clears first, so that the command meets this row alone.
        ClearMarks(tree);
        MarkItem(node(row));
    }
    // A point layer from a GeoJSON file with one feature of these properties.
    ComPtr<IMapLayer> addGeoJson(const std::string& name, const std::string& properties)
    {
        const QString path = QString::fromStdString(kv::test::scratchDir() + "/" + name + ".geojson");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The properties go in as raw JSON, so they must be a whole object; {} makes a layer
        // without fields.
        f.write(("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":" + properties +
                 ",\"geometry\":{\"type\":\"Point\",\"coordinates\":[10,20]}}]}")
                    .c_str());
        // Closed before it is added, as text still in the file's buffer would be missing when the
        // layer is read.
        f.close();
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        // Relies on a newly added layer standing at the top of the map.
        return layers->layer(0);
    }
    // The check mark of a command in the row's context menu.
    bool menuChecks(int id)
    {
        // Built anew for each call, so that the check marks show the state of this moment; the
        // caller owns the menu.
        std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
        if (!menu) return false;
        // findChildren also reaches the submenus. An action that opens a submenu is passed over,
        // and a command that is not in the menu fails the test instead of just reading as
        // unchecked.
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->data().toInt() == id && !a->menu()) return a->isChecked();
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }
    // Gives an empty pointer for a layer that has no labels object, so a test asserts on the
    // result before it reads the first labels.
    static ComPtr<ILabelProperties> labelsOf(IUnknown* layer)
    {
        auto labels = kv::com::query<IFeatureLayer>(layer)->labels();
        return labels ? labels->properties() : ComPtr<ILabelProperties>();
    }
};
}  // namespace

// The search for NAME minds case and the last hit wins: CNAME and NAME_2 both hold it, so NAME_2
// is taken. Lower case name is no hit and is chosen as the last text field. With neither, the
// first field serves, even a number.
TEST_F(SelectionCommandsTest, LabelFeaturesChoosesTheFieldByName)
{
    struct Case {
        const char* file;
        const char* properties;
        const char* field;
    };
    const Case cases[] = {
        {"names", R"({"ID":1,"CNAME":"a","NAME_2":"b"})", "NAME_2"},  // the last holding "NAME"
        {"lower", R"({"ID":1,"name":"a"})", "name"},                  // no "NAME": the last text field
        {"numbers", R"({"VALUE":3.5})", "VALUE"},                     // neither: the first field
    };
    for (const Case& c : cases) {
        auto layer = addGeoJson(c.file, c.properties);
        settle();
        mark(layer.get());
        pane->RunCommand(ID_LAYER_LABEL_FEATURES);
        auto props = labelsOf(layer.get());
        ASSERT_TRUE(props) << c.file;
        EXPECT_EQ(props->fieldName(), c.field) << c.file;
        EXPECT_TRUE(props->enabled()) << c.file;
        EXPECT_TRUE(props->placement().query<IPointLabelPlacement>()) << c.file;
    }
    // A layer naming its display field is labelled by that field.
    auto shown = addGeoJson("shown", R"({"ID":1,"NAME":"a","code":"b"})");
    settle();
    // NAME would win by the rule above; the display field goes before it.
    shown.query<IFieldInfos>()->setDisplayField("code");
    mark(shown.get());
    pane->RunCommand(ID_LAYER_LABEL_FEATURES);
    EXPECT_EQ(labelsOf(shown.get())->fieldName(), "code");
}

TEST_F(SelectionCommandsTest, LabelFeaturesTwiceSwitchesTheSameLabelsOnAndOff)
{
    auto world = add("world.shp");
    settle();
    mark(world.get());
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_LABEL_FEATURES));
    EXPECT_FALSE(menuChecks(ID_LAYER_LABEL_FEATURES));
    pane->RunCommand(ID_LAYER_LABEL_FEATURES);
    // Kept from the first run: the second must switch this object off, not remove or replace it,
    // so the chosen field stays.
    ComPtr<ILayerLabels> labels = world.query<IFeatureLayer>()->labels();
    auto props = labelsOf(world.get());
    ASSERT_TRUE(props && props->enabled());
    EXPECT_EQ(props->fieldName(), "name_long") << "the countries' name field, lower case as their data writes it";
    EXPECT_TRUE(props->placement().query<IPolygonLabelPlacement>());
    EXPECT_TRUE(menuChecks(ID_LAYER_LABEL_FEATURES));
    EXPECT_TRUE(program.view->document()->IsModified());

    pane->RunCommand(ID_LAYER_LABEL_FEATURES);
    EXPECT_TRUE(kv::com::sameObject(world.query<IFeatureLayer>()->labels(), labels)) << "the label object stays";
    EXPECT_FALSE(props->enabled());
    EXPECT_EQ(props->fieldName(), "name_long");
    EXPECT_FALSE(menuChecks(ID_LAYER_LABEL_FEATURES));

    // A layer without fields gets labels naming no field; they switch off all the same.
    auto bare = addGeoJson("bare", "{}");
    settle();
    mark(bare.get());
    pane->RunCommand(ID_LAYER_LABEL_FEATURES);
    auto bareProps = labelsOf(bare.get());
    ASSERT_TRUE(bareProps && bareProps->enabled());
    EXPECT_EQ(bareProps->fieldName(), "");
    EXPECT_TRUE(menuChecks(ID_LAYER_LABEL_FEATURES));
    pane->RunCommand(ID_LAYER_LABEL_FEATURES);
    EXPECT_FALSE(labelsOf(bare.get())->enabled());
    EXPECT_FALSE(menuChecks(ID_LAYER_LABEL_FEATURES));
}

TEST_F(SelectionCommandsTest, MakeOnlySelectableLeavesEveryOtherFeatureLayerUnselectable)
{
    auto group = addGroup("Group");
    auto inGroup = add("world.shp", group.get());
    auto hidden = add("rivers.geojson");
    hidden->setVisible(false);
    auto chosen = add("naturalearth_cities.shp");
    auto other = add("columbus.shp");
    // Starts unselectable, so the command has to switch it on and not just leave it alone. The
    // others stand in a group, hidden and at the top level, to show that neither nesting nor
    // visibility spares a layer.
    chosen.query<IFeatureSelection>()->setSelectable(false);
    settle();
    mark(chosen.get());
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_MAKE_ONLY_SELECTABLE));
    pane->RunCommand(ID_LAYER_MAKE_ONLY_SELECTABLE);
    EXPECT_TRUE(chosen.query<IFeatureSelection>()->selectable());
    for (IMapLayer* l : {inGroup.get(), hidden.get(), other.get()})
        EXPECT_FALSE(kv::com::query<IFeatureSelection>(l)->selectable()) << l->title();
}

TEST_F(SelectionCommandsTest, SelectionCommandsFollowTheLayersSelection)
{
    auto world = add("world.shp");
    settle();
    auto selection = world.query<IFeatureSelection>();
    // Without a filter the whole class is counted.
    const int32_t all = world.query<IFeatureLayer>()->featureClass()->featureCount(nullptr);
    mark(world.get());
    const int needSelection[] = {ID_LAYER_ZOOM_TO_SELECTED_FEATURES, ID_LAYER_PAN_TO_SELECTED_FEATURES,
                                 ID_LAYER_CLEAR_SELECTION, ID_LAYER_SWITCH_SELECTION};
    for (int id : needSelection) EXPECT_FALSE(pane->CommandEnabled(id)) << id;
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_SELECT_ALL_FEATURES));

    pane->RunCommand(ID_LAYER_SELECT_ALL_FEATURES);
    EXPECT_EQ(selection->count(), all);
    for (int id : needSelection) EXPECT_TRUE(pane->CommandEnabled(id)) << id;
    // Switching turns selected into unselected and back: from all features it leaves 0, from one
    // it leaves all - 1, and a second switch brings the one back.
    pane->RunCommand(ID_LAYER_SWITCH_SELECTION);
    EXPECT_EQ(selection->count(), 0);

    // One country: the view zooms to it, then pans to it from elsewhere.
    auto brazil = kv::com::make<kv::engine::SpatialFilter>();
    brazil->setWhereClause("iso_a2 = 'BR'");
    selection->select(static_cast<IFeatureFilter*>(brazil.get()), kSelectReplace);
    ASSERT_EQ(selection->count(), 1);
    pane->RunCommand(ID_LAYER_SWITCH_SELECTION);
    EXPECT_EQ(selection->count(), all - 1);
    pane->RunCommand(ID_LAYER_SWITCH_SELECTION);
    ASSERT_EQ(selection->count(), 1);
    auto t = program.view->displayTransformation();
    pane->RunCommand(ID_LAYER_ZOOM_TO_SELECTED_FEATURES);
    WKSEnvelope shown = t->visibleBounds();
    EXPECT_LT(shown.maxx - shown.minx, 60) << "Brazil fills the window";
    EXPECT_TRUE(shown.minx < -50 && shown.maxx > -50 && shown.miny < -10 && shown.maxy > -10);
    // Moves the view far off first, since after the zoom Brazil is already in the window and the
    // pan would have little to show.
    t->setCentre(100, 40);
    pane->RunCommand(ID_LAYER_PAN_TO_SELECTED_FEATURES);
    shown = t->visibleBounds();
    // The middle of the country's extent, with 3 degrees to spare: x may lie between -58.5 and
    // -52.5, y between -17.2 and -11.2.
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, -55.5, 3);
    EXPECT_NEAR((shown.miny + shown.maxy) / 2, -14.2, 3);

    pane->RunCommand(ID_LAYER_CLEAR_SELECTION);
    EXPECT_EQ(selection->count(), 0);
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_CLEAR_SELECTION));
    // Conversions to mapnotes and graphics wait for their dialogs.
    for (int id : {ID_LAYER_CONVERT_TO_MAPNOTE, ID_CONVERT_TO_GRAPHICS}) EXPECT_FALSE(pane->CommandEnabled(id)) << id;
}
