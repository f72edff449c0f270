// Dragging rows of the map contents: where a drop lands, moves within a map
// that never lose a layer, copies into another map, the files offered.
#include <QElapsedTimer>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include "tests/app/AppTestSupport.h"
#include "tests/common/layers/FakeLayers.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;

namespace {
// A point in a row: its fraction of the row's height from the top.
QPoint at(CKvMapContent* tree, QTreeWidgetItem* item, double fraction)
{
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + 40, r.top() + int(fraction * (r.height() - 1)));
}
}  // namespace

class MapContentDragTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        // Top to bottom: cities, Group (rivers, relief), world.
        world = add("world.shp");
        group = addGroup("Group");
        relief = add("elev.tif", group.get());
        rivers = add("rivers.geojson", group.get());
        cities = add("naturalearth_cities.shp");
        settle();
        ASSERT_EQ(groupTitles(layers.get()), (std::vector<std::string>{cities->title(), "Group", world->title()}));
    }
    // Marks the rows and collects them as the drag list.
    std::vector<QTreeWidgetItem*> drag(std::initializer_list<IUnknown*> objects)
    {
        ClearMarks(tree);
        for (IUnknown* o : objects) MarkItem(node(o));
        EXPECT_TRUE(tree->CollectDragList());
        std::vector<QTreeWidgetItem*> handles;
        for (auto it = tree->dragList().rbegin(); it != tree->dragList().rend(); ++it) handles.push_back(it->item);
        return handles;
    }
    void dropAt(QPoint p)
    {
        tree->OnTreeDragOver(p);
        tree->OnTreeDrop(p);
    }
    ComPtr<IMapLayer> world, group, relief, rivers, cities;
};

TEST_F(MapContentDragTest, DropPositions)
{
    const auto handles = drag({world.get()});
    struct Case {
        const char* what;
        QTreeWidgetItem* row;
        double fraction;
        QTreeWidgetItem* parent;
        QTreeWidgetItem* after;
    };
    QTreeWidgetItem* g = node(group.get());
    const Case cases[] = {
        {"upper half of a layer: before it", node(cities.get()), 0.2, mapNode(), nullptr},
        {"upper half of the second in a group: after the first", node(relief.get()), 0.2, g, node(rivers.get())},
        {"lower half of a group: its first layer", g, 0.8, g, nullptr},
        {"lower half of a plain layer: after it", node(cities.get()), 0.8, mapNode(), node(cities.get())},
        {"lower half of the map: its first layer", mapNode(), 0.8, mapNode(), nullptr},
    };
    for (const Case& c : cases) {
        const auto t = tree->ComputeDropTarget(handles, at(tree, c.row, c.fraction));
        EXPECT_EQ(t.parent, c.parent) << c.what;
        EXPECT_EQ(t.after, c.after) << c.what;
    }
    // Onto itself: refused.
    EXPECT_FALSE(tree->ComputeDropTarget(handles, at(tree, node(world.get()), 0.5)).parent);

    // Below the last row (the dragged world is last: drag another layer).
    const auto relieved = drag({relief.get()});
    const QRect last = tree->visualItemRect(node(world.get()));
    auto below = [&](int dy) { return tree->ComputeDropTarget(relieved, QPoint(last.left() + 40, last.bottom() + dy)); };
    EXPECT_EQ(below(1).parent, mapNode());
    EXPECT_EQ(below(1).after, node(world.get()));
    // Never past the first map row.
    EXPECT_EQ(below(15).parent, mapNode());

    // A group onto one of its own layers: refused.
    const auto groupDrag = drag({group.get()});
    EXPECT_FALSE(tree->ComputeDropTarget(groupDrag, at(tree, node(rivers.get()), 0.8)).parent);
    EXPECT_FALSE(tree->ComputeDropTarget(groupDrag, at(tree, node(rivers.get()), 0.2)).parent);

    // A map row above the first map row: refused.
    const auto mapDrag = drag({map.get()});
    EXPECT_FALSE(tree->ComputeDropTarget(mapDrag, at(tree, mapNode(), 0.1)).parent);
}

TEST_F(MapContentDragTest, MovesWithinTheMapKeepOrderAndCollapse)
{
    node(group.get())->setExpanded(false);
    // Group and world dropped above cities: both move, in their order.
    drag({group.get(), world.get()});
    dropAt(at(tree, node(cities.get()), 0.2));
    EXPECT_EQ(groupTitles(layers.get()), (std::vector<std::string>{"Group", world->title(), cities->title()}));
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
    EXPECT_FALSE(node(group.get())->isExpanded());
    EXPECT_EQ(childLabels(node(group.get())), (std::vector<std::string>{rivers->title(), relief->title()}));
    EXPECT_FALSE(program.view->movingLayers());
    EXPECT_TRUE(tree->dragList().empty());

    // Cities into the group (lower half of its row): its first layer. While
    // the pointer is there the group's row is the one highlighted; above a
    // layer's middle it is the map's; once dropped, none.
    drag({cities.get()});
    tree->OnTreeDragOver(at(tree, node(world.get()), 0.2));
    EXPECT_EQ(tree->dropHighlight(), mapNode());
    tree->OnTreeDragOver(at(tree, node(group.get()), 0.8));
    EXPECT_EQ(tree->dropHighlight(), node(group.get()));
    dropAt(at(tree, node(group.get()), 0.8));
    EXPECT_EQ(tree->dropHighlight(), nullptr);
    EXPECT_EQ(groupTitles(group.query<ILayerGroup>().get()),
              (std::vector<std::string>{cities->title(), rivers->title(), relief->title()}));
    EXPECT_EQ(groupTitles(layers.get()), (std::vector<std::string>{"Group", world->title()}));
    EXPECT_EQ(childLabels(node(group.get())), groupTitles(group.query<ILayerGroup>().get()));
}

// A group that takes layers on consent and then fails to insert them.
class RefusingGroup : public kv::test::FakeGroupLayer {
public:
    void insert(ILegendItem*, ILegendItem*) override
    {
        throw kv::com::ComError(E_FAIL, ILegendGroup::iid, "No room in this group.");
    }
};

TEST_F(MapContentDragTest, AFailedInsertLeavesTheLayerWhereItWas)
{
    auto refusing = kv::com::make<RefusingGroup>();
    refusing->nm = "Refusing";
    layers->add(static_cast<IMapLayer*>(refusing.get()));
    settle();
    const auto before = groupTitles(layers.get());
    int told = 0;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest&) {
        ++told;
        return kv::framework::IDOK;
    });
    drag({world.get()});
    dropAt(at(tree, node(static_cast<IMapLayer*>(refusing.get())), 0.8));
    EXPECT_EQ(groupTitles(layers.get()), before);
    EXPECT_TRUE(node(world.get()));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(program.view->movingLayers());
}

TEST_F(MapContentDragTest, LayersDroppedIntoAnotherMapAreCopied)
{
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    second.query<IMapProperties>()->setName("Second");
    ASSERT_GE(program.view->AddMapFrame(second.get(), true), 0);
    settle();
    QTreeWidgetItem* secondNode = FindItemNode(tree, second.get(), nullptr, false);
    ASSERT_TRUE(secondNode);
    drag({cities.get(), group.get(), world.get()});
    dropAt(at(tree, secondNode, 0.8));
    auto secondLayers = second.query<ILayerGroup>();
    ASSERT_EQ(secondLayers->count(), 3);
    EXPECT_EQ(groupTitles(secondLayers.get()), (std::vector<std::string>{cities->title(), "Group", world->title()}));
    // The copies are new layers; the dragged ones stay where they were.
    EXPECT_FALSE(kv::com::sameObject(secondLayers->layer(0), cities));
    EXPECT_EQ(groupTitles(layers.get()), (std::vector<std::string>{cities->title(), "Group", world->title()}));
    EXPECT_EQ(childLabels(FindItemNode(tree, second.get(), nullptr, false)), groupTitles(secondLayers.get()));
    EXPECT_FALSE(program.view->movingLayers());
}

TEST_F(MapContentDragTest, TheDragOffersTheLayersFiles)
{
    drag({cities.get(), group.get(), world.get()});
    std::unique_ptr<QMimeData> data(tree->MakeDragData());
    ASSERT_TRUE(data->hasUrls());
    QStringList files;
    for (const QUrl& u : data->urls()) files << u.toLocalFile();
    EXPECT_EQ(files, (QStringList{QString::fromStdString(kv::test::samplePath("world.shp")),
                                  QString::fromStdString(kv::test::samplePath("naturalearth_cities.shp"))}));
    // While the drag runs, files landing on the frame are not added again.
    bool ran = false;
    tree->runDrag = [&](QMimeData* d) {
        ran = true;
        QStringList paths;
        for (const QUrl& u : d->urls()) paths << u.toLocalFile();
        EXPECT_EQ(program.frame->OpenDroppedFiles(paths), 0);
        return Qt::IgnoreAction;
    };
    const int count = layers->count();
    EXPECT_TRUE(tree->StartDrag());
    EXPECT_TRUE(ran);
    EXPECT_EQ(layers->count(), count);
    EXPECT_TRUE(tree->dragList().empty());
    // A moment after the drag, files dropped on the contents are taken again.
    QElapsedTimer waited;
    waited.start();
    while (tree->DragInProgress() && waited.elapsed() < 5000) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(tree->DragInProgress()) << "the drag ended long ago";
    ASSERT_TRUE(kv::test::dropFiles(tree->viewport(), QPoint(20, 20),
                                    {QString::fromStdString(kv::test::samplePath("columbus.shp"))}));
    EXPECT_EQ(layers->count(), count + 1);
}

TEST_F(MapContentDragTest, MapRowsReorderTheFrames)
{
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    second.query<IMapProperties>()->setName("Second");
    ASSERT_GE(program.view->AddMapFrame(second.get(), true), 0);
    settle();
    ASSERT_TRUE(kv::com::sameObject(program.view->GetMapFrameMap(1), second));
    node(group.get())->setExpanded(false);
    // The first map dropped on the lower half of the second goes after it.
    drag({map.get()});
    QTreeWidgetItem* secondNode = FindItemNode(tree, second.get(), nullptr, false);
    dropAt(at(tree, secondNode, 0.8));
    EXPECT_TRUE(kv::com::sameObject(program.view->GetMapFrameMap(0), second));
    EXPECT_TRUE(kv::com::sameObject(program.view->GetMapFrameMap(1), map));
    EXPECT_TRUE(kv::com::sameObject(GetItemObject(tree->topLevelItem(1)), map));
    EXPECT_TRUE(IsMarked(tree->topLevelItem(1)));
    // Its layers came along, and its active frame stayed active.
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
    EXPECT_TRUE(kv::com::sameObject(program.view->GetActiveMap(), map));
    // Above the first map row: refused.
    const auto again = drag({map.get()});
    EXPECT_FALSE(tree->ComputeDropTarget(again, at(tree, tree->topLevelItem(0), 0.2)).parent);
}
