// The map pane's commands that add and remove layers, run on the shown
// program: New Group Layer, Add Layer, the recent-layer list, Remove, and when
// Properties is offered.
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/WithoutEditing.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::panes;
using namespace kv::ids;

namespace {
// Runs the map pane's commands the way a user would: mark rows in the tree, ask CommandEnabled,
// call RunCommand, then compare the layer collections, the tree nodes and the document. Layers get
// their rows before they are marked, so the tests add layers, call settle and only then mark. File
// dialogs, property dialogs and messages go through UiSeam, whose responders and log let a test
// answer and count them. The setting for newly added layers is shared state that outlives a test.
class LayerAddCommandsTest : public MapContentsTest {
protected:
    void TearDown() override
    {
        // One test sets this to 0. Resetting it here and not in the test body also covers a test
        // that an ASSERT ends early; otherwise groups made by later tests would start hidden.
        mapViewSettings().newlyvisible = 1;
        MapContentsTest::TearDown();
    }
    // The rows given become the whole selection, since earlier marks are dropped first. Each
    // object needs its tree row by now: the result of node is passed on unchecked.
    void mark(std::initializer_list<IUnknown*> rows)
    {
        ClearMarks(tree);
        for (IUnknown* o : rows) MarkItem(node(o));
    }
    // The entries of the map menu's recent-layer list.
    std::vector<QAction*> recentEntries()
    {
        mark({map.get()});
        // The menu is kept in the fixture because callers trigger the returned actions after this
        // function ends. The next call replaces it, so entries from an earlier call must not be
        // used again.
        menu.reset(pane->BuildContextMenu());
        std::vector<QAction*> out;
        // The list is recognised by its 16 command ids, not by a title or position, and only one
        // submenu level is searched.
        for (QAction* a : menu->actions())
            if (QMenu* sub = a->menu())
                for (QAction* e : sub->actions())
                    if (e->data().toInt() >= ID_RECENT_LAYER_FIRST && e->data().toInt() < ID_RECENT_LAYER_FIRST + 16) out.push_back(e);
        return out;
    }
    std::unique_ptr<QMenu> menu;
};
}  // namespace

TEST_F(LayerAddCommandsTest, NewGroupLayerGetsAFreeNameAndFollowsTheVisibilitySetting)
{
    auto world = add("world.shp");
    settle();
    mark({map.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_NEW_GROUP_LAYER));
    pane->RunCommand(ID_MAPFRAME_NEW_GROUP_LAYER);
    pane->RunCommand(ID_MAPFRAME_NEW_GROUP_LAYER);
    // The first two groups were made with the setting at 1, so only the third, "Group Layer (3)",
    // is expected to be hidden.
    mapViewSettings().newlyvisible = 0;
    pane->RunCommand(ID_MAPFRAME_NEW_GROUP_LAYER);
    settle();
    // The world layer and three groups.
    ASSERT_EQ(layers->count(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < layers->count(); ++i)
        if (auto g = layers->layer(i); g.query<IGroupLayer>()) {
            names.push_back(g->name());
            EXPECT_EQ(g->title(), g->name());
            EXPECT_EQ(g->visible(), g->name() != "Group Layer (3)") << g->name();
            EXPECT_TRUE(node(g.get())) << g->name();
        }
    // Sorted because the position at which each group is inserted is not what is checked here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Group Layer", "Group Layer (2)", "Group Layer (3)"}));
    EXPECT_TRUE(program.doc->IsModified());

    // Inside a group: the group's node is rebuilt and shows the new one.
    auto outer = layers->layer(0);
    // Layer 0 has to be one of the new groups and not world, since its ILayerGroup is queried
    // below.
    mark({outer.get()});
    pane->RunCommand(ID_MAPFRAME_NEW_GROUP_LAYER);
    auto inner = outer.query<ILayerGroup>();
    ASSERT_EQ(inner->count(), 1);
    // Names need to be free only within the receiving collection: the map already has a "Group
    // Layer", yet the inner one gets no number.
    EXPECT_EQ(inner->layer(0)->name(), "Group Layer");
    // There is no settle before this check, so the command itself must have rebuilt the row.
    EXPECT_EQ(childLabels(node(outer.get())), std::vector<std::string>{"Group Layer"});
    // A plain layer takes no members.
    mark({world.get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_NEW_GROUP_LAYER));
    EXPECT_FALSE(pane->CommandEnabled(ID_MAPFRAME_ADD_LAYER));
}

TEST_F(LayerAddCommandsTest, AddLayerPutsTheChosenFilesIntoTheMarkedGroup)
{
    auto group = addGroup("Survey");
    settle();
    const QString file = QString::fromStdString(kv::test::samplePath("naturalearth_cities.shp"));
    UiSeam::setFileResponder([file](const kv::framework::FileDialogRequest& r) {
        kv::framework::FileDialogResult out;
        // Only a request to open files is accepted; a save dialog would come back as cancelled.
        out.accepted = r.open;
        out.files << file;
        return out;
    });
    mark({group.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_MAPFRAME_ADD_LAYER));
    pane->RunCommand(ID_MAPFRAME_ADD_LAYER);
    settle();
    auto members = group.query<ILayerGroup>();
    ASSERT_EQ(members->count(), 1);
    EXPECT_EQ(layers->count(), 1) << "nothing beside the group";
    EXPECT_EQ(childLabels(node(group.get())), std::vector<std::string>{members->layer(0)->title()});
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(LayerAddCommandsTest, RemoveTakesLayersOfTwoMapsAndRefreshesOnce)
{
    auto first = add("world.shp");
    auto keptHere = add("columbus.shp");
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    second.query<IMapProperties>()->setName("Second");
    ASSERT_GE(program.view->AddMapFrame(second.get(), true), 0);
    auto there = add("naturalearth_cities.shp", second.get());
    auto refused = add("rivers.geojson", second.get());
    settle();
    ASSERT_TRUE(node(there.get()));
    // The user cancels the edit-save prompt of one layer: it stays.
    std::vector<std::pair<IMap*, IMapLayer*>> asked;
    struct PromptOfTheCase : WithoutEditing {
        std::function<bool(IMap*, IMapLayer*, bool, bool)> ask;
        bool saveLayerEditsPrompt(IMap* m, IMapLayer* l, bool allowCancel, bool prompt) override
        {
            return ask(m, l, allowCancel, prompt);
        }
    } prompt;
    // Declared after prompt and therefore destroyed before it, so the slot's holder never outlives
    // the object it was given.
    const kv::framework::ScopedInterface<IFrameEditing> promptInPlace(frameEditingSlot(), prompt);
    // The callback has to be set before Remove runs, as calling an empty std::function throws. It
    // returns false, a cancel, for one layer only.
    prompt.ask = [&](IMap* m, IMapLayer* l, bool allowCancel, bool ask) {
        asked.emplace_back(m, l);
        EXPECT_TRUE(allowCancel);
        EXPECT_TRUE(ask);
        return l != refused.get();
    };
    int refreshes = 0;
    QObject::connect(program.frame->router(), &kv::framework::CommandRouter::commandRouted, tree,
                     [&](int id, bool) { refreshes += id == ID_VIEW_REFRESH; });
    mark({refused.get(), first.get(), there.get(), second.get()});
    // Map by map in tree order, each map's rows counted once.
    int total = 0;
    std::vector<int> counts;
    std::vector<ComPtr<IMapLayer>> marked;
    // Four rows are marked, but one is the second map's own row, so total is 3. The counts are 1
    // for the first map and 2 for the second.
    EXPECT_EQ(pane->CollectSelectedLayersByMap(&total, &counts, &marked), 4);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    ASSERT_EQ(marked.size(), 3u);
    // This layer was marked second but comes out first, because the result follows the tree and
    // not the order of marking.
    EXPECT_TRUE(kv::com::sameObject(marked[0], first));
    mark({first.get(), there.get(), refused.get()});
    ASSERT_TRUE(pane->CommandEnabled(ID_LAYER_REMOVE));
    pane->RunCommand(ID_LAYER_REMOVE);
    settle();
    // Cancelling one layer does not end the command: all three are asked about, and the other two
    // still leave.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(asked[0].first == map.get());
    EXPECT_TRUE(asked[1].first == second.get());
    // Two maps lose a layer, yet the refresh command is routed once for the whole removal.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(FindLayerParent(map.get(), first.get(), true));
    EXPECT_FALSE(FindLayerParent(second.get(), there.get(), true));
    EXPECT_FALSE(node(first.get()));
    EXPECT_FALSE(node(there.get()));
    EXPECT_TRUE(FindLayerParent(second.get(), refused.get(), true));
    EXPECT_TRUE(FindLayerParent(map.get(), keptHere.get(), true));
    EXPECT_FALSE(tree->anchorItem());
    // Every prompt cancelled: nothing leaves, nothing is redrawn.
    prompt.ask = [](IMap*, IMapLayer*, bool, bool) { return false; };
    mark({refused.get()});
    pane->RunCommand(ID_LAYER_REMOVE);
    EXPECT_TRUE(FindLayerParent(second.get(), refused.get(), true));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(LayerAddCommandsTest, ARecentLayerThatIsGoneIsNamedAndLeavesTheList)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone.shp"));
    const QString cities = QString::fromStdString(kv::test::samplePath("naturalearth_cities.shp"));
    program.doc->recentLayers = {gone, cities};
    std::vector<QAction*> entries = recentEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->text(), gone);
    ASSERT_TRUE(entries[0]->isEnabled());
    // Emptied so that the count of one below covers this trigger alone.
    UiSeam::clearLog();
    entries[0]->trigger();
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages().back().text, QStringLiteral("'%1'\nFile not found.").arg(gone));
    EXPECT_EQ(layers->count(), 0);
    EXPECT_EQ(program.doc->recentLayers, QStringList{cities});
    // The next menu no longer lists it; the one left adds its layer to the map.
    entries = recentEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->text(), cities);
    entries[0]->trigger();
    ASSERT_EQ(layers->count(), 1);
    EXPECT_TRUE(node(layers->layer(0).get()));
    // A file that is there but cannot be read is named with the reason, and leaves the list too.
    const QString broken = dir.filePath(QStringLiteral("broken.geojson"));
    {
        // The inner scope closes the file, which writes its text to disk before the layer is
        // opened.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    program.doc->recentLayers = {broken};
    UiSeam::clearLog();
    recentEntries().front()->trigger();
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    // Only the start is compared, since the reason after the line break depends on what failed.
    EXPECT_TRUE(UiSeam::messages().back().text.startsWith(QStringLiteral("'%1'\n").arg(broken)));
    EXPECT_FALSE(UiSeam::messages().back().text.contains(QStringLiteral("File not found")));
    EXPECT_TRUE(program.doc->recentLayers.isEmpty());
    EXPECT_EQ(layers->count(), 1);
    // An empty list offers its placeholder only, greyed.
    program.doc->recentLayers.clear();
    entries = recentEntries();
    // The placeholder is found by recentEntries, so it carries an id from the recent-layer range
    // too.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0]->isEnabled());
}

TEST_F(LayerAddCommandsTest, PropertiesAreOfferedForExactlyOneMarkedLayer)
{
    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    settle();
    mark({world.get()});
    EXPECT_TRUE(pane->CommandEnabled(ID_LAYER_PROPERTIES));
    mark({world.get(), cities.get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_PROPERTIES));
    bool opened = false;
    UiSeam::setDialogResponder([&](QDialog&) {
        opened = true;
        return int(kv::framework::IDCANCEL);
    });
    // Two layers are still marked. Running the disabled command directly shows that it does
    // nothing even when the menu is bypassed; the responder would record any dialog.
    pane->RunCommand(ID_LAYER_PROPERTIES);
    EXPECT_FALSE(opened);
    mark({map.get()});
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_PROPERTIES));
}
