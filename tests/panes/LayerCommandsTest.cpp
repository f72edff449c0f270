// The layer commands of the map pane's menus worked on the shown program:
// zooming to marked layers, to a layer's visible scale range, and setting it.
#include <QMenu>
#include <QStatusBar>
#include <functional>
#include <map>

#include "common/layers/LayerFunctions.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "engine/control/IMapCtrl.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplayTransformation.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

namespace {
// Works the layer commands on a live view and tree: a test adds layers, marks rows, often sets the
// map scale, runs a command by its id and reads back scales, limits, visibility or the layer
// collections. Scales are denominators, so a larger number means zoomed further out, and a layer
// limit of 0 means no limit. Commands act on whatever is marked at that moment, so the marks must
// be renewed whenever the target changes. Removed or regrouped layers are followed by object
// identity rather than by name.
class LayerCommandsTest : public MapContentsTest {
protected:
    // Replaces the selection instead of extending it. The objects must already have rows, so
    // settle comes first for newly added layers.
    void mark(std::initializer_list<IUnknown*> rows)
    {
        ClearMarks(tree);
        for (IUnknown* o : rows) MarkItem(node(o));
    }
    // Read from the map control on every call, so a value stored before a command is not changed
    // by it.
    double scale() { return program.view->mapControl()->mapScale(); }
    void setScale(double s) { program.view->mapControl()->setMapScale(s); }
};
}  // namespace

TEST_F(LayerCommandsTest, ZoomToBeVisibleGoesToTheNearerLimitOfTheRange)
{
    auto world = add("world.shp");
    settle();
    ASSERT_TRUE(program.view->displayTransformation()->spatialReference());
    struct Case {
        const char* what;
        // The visible range runs from minimum up to maximum. With 10000 and 1000, a current scale
        // of 50000 is too far out and goes to 10000, while 200 is too far in and goes to 1000.
        double maximum, minimum, current;
        double expected;  // 0: disabled, the scale stays
    };
    const Case cases[] = {
        {"zoomed out beyond the maximum", 10000, 0, 50000, 10000},
        {"zoomed in beyond the minimum", 0, 1000, 500, 1000},
        {"zoomed out beyond a full range", 10000, 1000, 50000, 10000},
        {"zoomed in beyond a full range", 10000, 1000, 200, 1000},
        {"inside the range", 10000, 1000, 5000, 0},
        {"no limits", 0, 0, 50000, 0},
        {"at the maximum itself", 10000, 0, 10000, 0},
    };
    mark({world.get()});
    for (const Case& c : cases) {
        // Both limits are written for every case, zeros included, so nothing is carried over from
        // the case before.
        world->setMaximumScale(c.maximum);
        world->setMinimumScale(c.minimum);
        setScale(c.current);
        EXPECT_EQ(pane->CommandEnabled(ID_LAYER_ZOOM_TO_BE_VISIBLE), c.expected != 0) << c.what;
        // Disabled, it leaves the scale as it is.
        pane->RunCommand(ID_LAYER_ZOOM_TO_BE_VISIBLE);
        // The tolerance grows with the starting scale: from 50000 it allows 0.05, from 200 only
        // 0.0002.
        EXPECT_NEAR(scale(), c.expected != 0 ? c.expected : c.current, 1e-6 * c.current) << c.what;
    }
}

TEST_F(LayerCommandsTest, VisibleScaleIsSetAtTheCurrentScaleOnEveryMarkedLayer)
{
    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    settle();
    mark({world.get(), cities.get()});
    setScale(50000);
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE));
    pane->RunCommand(ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE);
    // The maximum was taken at 50000 and the minimum is now taken at 20000, which gives both
    // layers a range of 20000 to 50000.
    setScale(20000);
    pane->RunCommand(ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE);
    for (IMapLayer* l : {world.get(), cities.get()}) {
        EXPECT_NEAR(l->maximumScale(), 50000, 1e-3);
        EXPECT_NEAR(l->minimumScale(), 20000, 1e-3);
    }
    // Beyond the maximum the layer can be brought back to it.
    setScale(60000);
    mark({world.get()});
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_ZOOM_TO_BE_VISIBLE));
    pane->RunCommand(ID_LAYER_ZOOM_TO_BE_VISIBLE);
    EXPECT_NEAR(scale(), 50000, 1e-3);
    // Clearing acts on the marked layer only; with nothing marked it changes nothing.
    pane->RunCommand(ID_LAYER_CLEAR_VISIBLE_SCALE);
    EXPECT_EQ(world->maximumScale(), 0);
    EXPECT_EQ(world->minimumScale(), 0);
    EXPECT_NEAR(cities->maximumScale(), 50000, 1e-3);
    ClearMarks(tree);
    pane->RunCommand(ID_LAYER_CLEAR_VISIBLE_SCALE);
    EXPECT_NEAR(cities->minimumScale(), 20000, 1e-3);
}

TEST_F(LayerCommandsTest, ALimitTakenAtTheCurrentScaleHoldsWhenZoomedBackToIt)
{
    auto world = add("world.shp");
    settle();
    mark({world.get()});
    // None of these is a round number. The two quotients, about 3333333.33 and 35714285.71, have
    // no exact binary form, so a limit compared without tolerance is likely to show up here.
    for (const double at : {184234677.31, 12345.678, 1e7 / 3, 2.5e8 / 7}) {
        for (const int id : {ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE, ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE}) {
            // Each pass needs a single limit. One left from the pass before could put the layer
            // out of range on the other side and send the zoom to the wrong value.
            pane->RunCommand(ID_LAYER_CLEAR_VISIBLE_SCALE);
            setScale(at);
            // Kept as the view reports it, because the command takes its limit from the current
            // scale and not from the number asked for.
            const double taken = scale();
            pane->RunCommand(id);
            // Moves out past a maximum or in past a minimum. For 12345.678 that is 37037.034 or
            // 4115.226, far enough for the zoom command to be offered.
            setScale(id == ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE ? at * 3 : at / 3);
            ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_ZOOM_TO_BE_VISIBLE)) << at;
            pane->RunCommand(ID_LAYER_ZOOM_TO_BE_VISIBLE);
            // The view keeps the shown extent when it redraws, which moves
            // the scale by a rounding error.
            ComPtr<IDisplayTransformation> t = program.view->displayTransformation();
            t->setVisibleBounds(t->visibleBounds());
            EXPECT_NEAR(scale(), taken, 1e-6 * taken) << at;
            // Back at its limit the layer draws, and there is nothing left to zoom to.
            const double drawn = 1.0 / program.view->displayTransformation()->scaleRatio();
            // The range test and the zoom command must agree about a scale that is off by a
            // rounding error. If only one of them allowed for it, the layer could be hidden with
            // no way offered to bring it back, or be drawn while the command still stayed enabled.
            EXPECT_TRUE(scaleInRange(world->minimumScale(), world->maximumScale(), drawn)) << at << " " << id;
            EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_ZOOM_TO_BE_VISIBLE)) << at << " " << id;
        }
    }
}

TEST_F(LayerCommandsTest, MenuItemsTellWhatTheyDoInTheStatusBar)
{
    auto world = add("world.shp");
    settle();
    mark({world.get()});
    std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
    ASSERT_TRUE(menu);
    std::map<int, QString> tips;
    // A std::function is needed because the lambda calls itself for submenus. Entries that open a
    // submenu and separators are not recorded, only the commands, keyed by id.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu()) walk(a->menu());
            else if (!a->isSeparator())
                tips[a->data().toInt()] = a->statusTip();
        }
    };
    walk(menu.get());
    // Looking up an id that the menu lacks yields an empty text, so a missing item fails here as a
    // mismatch.
    EXPECT_EQ(tips[ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE], "Layer won't be visible if you zoom out beyond current scale");
    EXPECT_EQ(tips[ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE], "Layer won't be visible if you zoom in beyond current scale");
    EXPECT_EQ(tips[ID_LAYER_ZOOM_TO_BE_VISIBLE], "Zoom to the visiable scale of the layer");
    EXPECT_EQ(tips[ID_LAYER_COPY], "Copy this layer");
    // Hovering an item shows its text in the main frame's status bar.
    menu->popup(QPoint(0, 0));
    settle();
    for (QAction* a : menu->actions())
        if (a->data().toInt() == ID_LAYER_COPY) a->hover();
    EXPECT_EQ(program.frame->statusBar()->currentMessage(), "Copy this layer");
    // The message belongs to the open menu: closing it must clear the status bar again.
    menu->close();
    EXPECT_EQ(program.frame->statusBar()->currentMessage(), "");
}

TEST_F(LayerCommandsTest, ZoomToActiveLayersShowsTheUnionOfTheMarkedLayers)
{
    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    auto group = addGroup("Empty group");
    settle();
    auto sr = program.view->displayTransformation()->spatialReference();
    // Both extents are asked for in the map's spatial reference, so that they can be joined and
    // then compared with the view's bounds.
    ComPtr<IEnvelope> a = world.query<IVovDataset>()->extent(sr.get());
    ComPtr<IEnvelope> b = cities.query<IVovDataset>()->extent(sr.get());
    ASSERT_TRUE(a && b);
    // A copy is widened, since unionWith changes the envelope it is called on.
    ComPtr<IEnvelope> both = a->clone().query<IEnvelope>();
    both->unionWith(b.get());
    // Moves the view first, so that the bounds checked below come from the command and not from
    // the view as it opened.
    setScale(5000);
    // A marked layer without an extent is left out.
    mark({cities.get(), group.get(), world.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_VIEW_ZOOM_TO_ACTIVE_LAYERS));
    // From the main frame's View menu.
    ASSERT_TRUE(program.frame->OnCmdMsg(ID_VIEW_ZOOM_TO_ACTIVE_LAYERS));
    const WKSEnvelope shown = program.view->displayTransformation()->visibleBounds();
    // The shown bounds must contain the union on all four sides, with a little room for rounding.
    EXPECT_LE(shown.minx, both->xMin() + 1e-6);
    EXPECT_GE(shown.maxx, both->xMax() - 1e-6);
    EXPECT_LE(shown.miny, both->yMin() + 1e-6);
    EXPECT_GE(shown.maxy, both->yMax() - 1e-6);
    // Fitted: the union fills the window in one direction.
    const double fill = std::max((both->xMax() - both->xMin()) / (shown.maxx - shown.minx),
                                 (both->yMax() - both->yMin()) / (shown.maxy - shown.miny));
    // Containing the union is not enough, as a view zoomed much too far out would do that as well.
    // The larger ratio counts because window and union rarely have the same shape: a union of 300
    // by 100 shown in 300 by 200 gives max(1, 0.5) = 1.
    EXPECT_GT(fill, 0.9);
    // Nothing with an extent marked: the view stays.
    const double before = scale();
    mark({group.get()});
    pane->RunCommand(ID_VIEW_ZOOM_TO_ACTIVE_LAYERS);
    // Practically exact equality, because the command should not touch the view at all here.
    EXPECT_DOUBLE_EQ(scale(), before);
}

TEST_F(LayerCommandsTest, GroupAndUngroupMoveTheLayersThemselves)
{
    auto outer = addGroup("Outer");
    auto a = add("world.shp", outer.get());
    add("naturalearth_cities.shp", outer.get());
    add("rivers.geojson", outer.get());
    auto other = add("columbus.shp");
    settle();
    // Stays bound to the outer group throughout, so its count and members can be read again after
    // each command.
    auto outerLayers = outer.query<ILayerGroup>();
    // Rows in different collections cannot be grouped.
    mark({a.get(), other.get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYERS_GROUP));
    mark({a.get()});
    // A single row is not enough to form a group.
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYERS_GROUP));
    // Read from the collection and not from the order of the add calls, so the test does not
    // depend on where add inserts. Holding references also keeps the layers alive for the identity
    // checks while they move.
    const std::vector<ComPtr<IMapLayer>> original = {outerLayers->layer(0), outerLayers->layer(1), outerLayers->layer(2)};
    // A layer that carries state: it must come through as the same object.
    original[1]->setMaximumScale(123456);
    // Together with the scale limit, a state that a layer built anew from the same file would not
    // have.
    original[1]->setVisible(false);
    mark({original[0].get(), original[1].get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYERS_GROUP));
    pane->RunCommand(ID_LAYERS_GROUP);
    settle();
    // The new group stands where the first marked layer was, holding both.
    ASSERT_EQ(outerLayers->count(), 2);
    auto made = outerLayers->layer(0);
    ASSERT_TRUE(made.query<IGroupLayer>());
    EXPECT_EQ(made->name(), "Group Layer");
    auto inside = made.query<ILayerGroup>();
    ASSERT_EQ(inside->count(), 2);
    EXPECT_TRUE(kv::com::sameObject(inside->layer(0), original[0]));
    EXPECT_TRUE(kv::com::sameObject(inside->layer(1), original[1]));
    EXPECT_TRUE(kv::com::sameObject(outerLayers->layer(1), original[2]));
    // The tree must follow the collections: the layer's row now hangs under the new group's row.
    EXPECT_TRUE(node(original[0].get()) && node(original[0].get())->parent() == node(made.get()));
    // Ungroup puts the very same layers back where the group was, in order.
    mark({made.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_GROUP_UNGROUP));
    pane->RunCommand(ID_GROUP_UNGROUP);
    settle();
    // The reverse sum: the group leaves and its two members return, 2 - 1 + 2 = 3.
    ASSERT_EQ(outerLayers->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(kv::com::sameObject(outerLayers->layer(i), original[i])) << i;
    EXPECT_EQ(original[1]->maximumScale(), 123456);
    EXPECT_FALSE(original[1]->visible());
    EXPECT_FALSE(node(made.get()));
    EXPECT_TRUE(node(original[1].get()) && node(original[1].get())->parent() == node(outer.get()));
    // Ungrouping the outer group empties it into the map and keeps every layer.
    mark({outer.get()});
    pane->RunCommand(ID_GROUP_UNGROUP);
    settle();
    // Three layers from the outer group plus the one that was always at the top; the emptied group
    // itself is gone.
    EXPECT_EQ(layers->count(), 4);
    for (const auto& l : original) EXPECT_TRUE(FindLayerParent(map.get(), l.get(), true) == layers) << l->title();
    EXPECT_TRUE(FindLayerParent(map.get(), other.get(), true) == layers);
    // A layer row offers no Ungroup.
    mark({other.get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_GROUP_UNGROUP));
}

TEST_F(LayerCommandsTest, RemoveTakesEveryMarkedLayerOutOfItsOwnCollection)
{
    auto group = addGroup("Group");
    auto inner = add("world.shp", group.get());
    auto keep = add("naturalearth_cities.shp", group.get());
    auto top = add("columbus.shp");
    auto stays = add("rivers.geojson");
    settle();
    mark({keep.get()});
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_REMOVE));
    // A layer inside a group and one at the top go together.
    mark({inner.get(), top.get()});
    pane->RunCommand(ID_LAYER_REMOVE);
    settle();
    EXPECT_FALSE(FindLayerParent(map.get(), inner.get(), true));
    EXPECT_FALSE(FindLayerParent(map.get(), top.get(), true));
    EXPECT_FALSE(node(inner.get()));
    EXPECT_FALSE(node(top.get()));
    // The neighbour of the removed member must still sit in the same group, not merely somewhere
    // in the map.
    EXPECT_TRUE(FindLayerParent(map.get(), keep.get(), true) == group.query<ILayerGroup>());
    // A group marked with its own member: both go, nothing else.
    mark({group.get(), keep.get()});
    // The member's own collection goes away in the same command, so removal has to cope with a
    // marked layer whose group is marked too, whichever is taken first.
    pane->RunCommand(ID_LAYER_REMOVE);
    settle();
    // Of the three top-level entries at the start, one went in the first removal and the group in
    // this one.
    ASSERT_EQ(layers->count(), 1);
    EXPECT_TRUE(kv::com::sameObject(layers->layer(0), stays));
    // With no layer marked there is nothing to remove.
    ClearMarks(tree);
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_REMOVE));
}

TEST_F(LayerCommandsTest, TurnAllLayersSwitchesTheMapOrTheMarkedLayers)
{
    auto group = addGroup("Group");
    auto inner = add("world.shp", group.get());
    auto a = add("naturalearth_cities.shp");
    auto b = add("columbus.shp");
    settle();
    const std::vector<IMapLayer*> all = {group.get(), inner.get(), a.get(), b.get()};
    // Counts each layer's own flag. A member keeps its flag whatever its group shows, so the group
    // and the layer inside it are counted separately.
    auto visibleCount = [&] { return int(std::count_if(all.begin(), all.end(), [](IMapLayer* l) { return l->visible(); })); };
    // The map's row: every layer, groups and members alike.
    mark({map.get()});
    for (IMapLayer* l : all) l->setVisible(true);
    // Each direction is offered only while it would change something: with everything visible, On
    // is disabled and Off enabled.
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_TURN_ALL_LAYERS_ON));
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_TURN_ALL_LAYERS_OFF));
    pane->RunCommand(ID_MAPFRAME_TURN_ALL_LAYERS_OFF);
    EXPECT_EQ(visibleCount(), 0);
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_TURN_ALL_LAYERS_ON));
    pane->RunCommand(ID_MAPFRAME_TURN_ALL_LAYERS_ON);
    EXPECT_EQ(visibleCount(), 4);
    // Marked rows: only those.
    mark({a.get(), b.get()});
    // The marked rows have their own pair of command ids, separate from those of the map's row.
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYERS_TURN_ALL_OFF));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYERS_TURN_ALL_ON));
    pane->RunCommand(ID_LAYERS_TURN_ALL_OFF);
    EXPECT_FALSE(a->visible());
    EXPECT_FALSE(b->visible());
    // Neither was marked, so both keep the visibility that the map-wide command gave them.
    EXPECT_TRUE(inner->visible() && group->visible());
    // The active map's row is marked afterwards.
    EXPECT_EQ(NextSelectedItem(nullptr, tree, true, nullptr), mapNode());
}

TEST_F(LayerCommandsTest, EachPasteAddsAnIndependentCopyOfTheCopiedLayer)
{
    auto world = add("world.shp");
    settle();
    mark({map.get()});
    // Checked before anything is copied; the same row offers Paste once Copy has run.
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_PASTE_LAYER));
    mark({world.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_COPY));
    pane->RunCommand(ID_LAYER_COPY);
    // Changes after Copy do not reach the copy.
    world->setMaximumScale(777);
    mark({map.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_PASTE_LAYER));
    pane->RunCommand(ID_MAPFRAME_PASTE_LAYER);
    // A second paste from one Copy: each has to make a new layer, or the map would hold the same
    // object twice.
    pane->RunCommand(ID_MAPFRAME_PASTE_LAYER);
    settle();
    ASSERT_EQ(layers->count(), 3);
    std::vector<ComPtr<IMapLayer>> pasted;
    // The copies are told apart from the original by identity, since all three share one title.
    for (int i = 0; i < 3; ++i)
        if (!kv::com::sameObject(layers->layer(i), world)) pasted.push_back(layers->layer(i));
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_FALSE(kv::com::sameObject(pasted[0], pasted[1]));
    for (const auto& p : pasted) {
        EXPECT_EQ(p->title(), world->title());
        // The limit of 777 was set after Copy, so the copies still have none.
        EXPECT_EQ(p->maximumScale(), 0);
        EXPECT_TRUE(node(p.get()));
    }
    // Two distinct objects could still share state underneath, so one is changed and the other
    // must not follow.
    pasted[0]->setMinimumScale(99);
    EXPECT_EQ(pasted[1]->minimumScale(), 0);
    // Only a single layer row is copied.
    mark({map.get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_COPY));
    mark({world.get(), pasted[0].get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_COPY));
}

TEST_F(LayerCommandsTest, ReferenceScaleIsTakenClearedAndZoomedTo)
{
    add("world.shp");
    settle();
    mark({map.get()});
    // No reference scale has been set yet, so there is nothing to zoom to.
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE));
    setScale(25000);
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_SET_REFERENCE_SCALE));
    pane->RunCommand(ID_MAPFRAME_SET_REFERENCE_SCALE);
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE));
    // Moves away from 25000 first; otherwise the zoom back could pass without doing anything.
    setScale(80000);
    pane->RunCommand(ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE);
    EXPECT_NEAR(scale(), 25000, 1e-3);
    pane->RunCommand(ID_MAPFRAME_CLEAR_REFERENCE_SCALE);
    // Both commands depend on a reference scale being set, so clearing it disables them together.
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_CLEAR_REFERENCE_SCALE));
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE));
}
