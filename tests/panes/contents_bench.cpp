// The map contents of a map with 1,000 layers: building the whole tree and
// painting it, beside a plain tree widget given the same rows; switching one
// layer off by its check box and repainting, beside rebuilding the map's rows
// for the same change.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTreeWidget>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "panes/CKvMapContent.h"
#include "platform/com/ComObject.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {
constexpr int kLayers = 1000;

std::string sample(const char* name)
{
    return QDir::homePath().toStdString() + "/.cache/kestrava/sample-data/samples/" + name;
}

// Stands in for the map view: it hands out the map and an empty transformation, and refresh() does
// nothing, so no map redraw asked for through it enters the times.
class Target : public kv::com::ComObject<ICommandTarget> {
public:
    explicit Target(IMap* m) : map(m) {}
    ComPtr<IMap> targetMap() override { return map; }
    ComPtr<IDisplayTransformation> displayTransformation() override { return {}; }
    void refresh() override {}
    ComPtr<IMap> map;
};

// The data file is opened once and its feature class is shared by the layers "layer 0" to "layer
// 999". The layer that opened it is not added itself, so the map holds exactly kLayers layers.
ComPtr<Map> makeMap()
{
    registerCartoClasses();
    auto map = kv::com::make<Map>();
    auto first = kv::com::make<FeatureLayer>();
    first->openData(sample("world.gpkg"));
    for (int i = 0; i < kLayers; ++i) {
        auto layer = kv::com::make<FeatureLayer>();
        layer->setFeatureClass(first->featureClass().get());
        layer->setName("layer " + std::to_string(i));
        map->add(static_cast<IMapLayer*>(layer.get()));
    }
    return map;
}

// Serves the queued events, paints included. The second pass picks up what handlers of the first
// may have left in the queue.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void BM_BuildContents(benchmark::State& state)
{
    auto map = makeMap();
    auto target = kv::com::make<Target>(static_cast<IMap*>(map.get()));
    CKvMapContent tree;
    tree.resize(300, 700);
    tree.InitializeTree();
    tree.show();
    for (auto _ : state) {
        // Going through no target first makes each pass start from the same state instead of
        // setting the target the tree already holds.
        tree.SetCommandTarget(nullptr);
        tree.SetCommandTarget(static_cast<ICommandTarget*>(target.get()));
        settle();
    }
    // Read once after the timed loop, so the report shows how many rows stood under the map.
    state.counters["rows"] = tree.topLevelItem(0)->childCount();
}

void BM_BuildPlainTree(benchmark::State& state)
{
    auto map = makeMap();
    QTreeWidget tree;
    tree.resize(300, 700);
    tree.show();
    for (auto _ : state) {
        tree.clear();
        auto* root = new QTreeWidgetItem(QStringList{QString::fromStdString(map->name())});
        for (int i = 0; i < map->count(); ++i) {
            auto* layer = new QTreeWidgetItem(root, QStringList{QString::fromStdString(map->layer(i)->title())});
            // One empty child under each layer stands for its patch row, which gives 1 + 2 * 1000
            // = 2001 items in all.
            new QTreeWidgetItem(layer, QStringList{QString()});
        }
        // The finished root goes in as one insertion. The tree owns it from here on, and clear()
        // deletes it in the next pass.
        tree.addTopLevelItem(root);
        // Must follow the insertion, as items outside a tree cannot be expanded.
        tree.expandAll();
        settle();
    }
}

// The point is in the coordinates of w. sendEvent() delivers directly, so the handlers have run on
// return; the release reports no button held, since the left one is already up.
void click(QWidget* w, QPoint p)
{
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

// The check box of the fifth layer row.
struct ToggleSetup {
    // Members are built in this order: the target needs the map, and the tree goes before both on
    // destruction.
    ComPtr<Map> map = makeMap();
    ComPtr<Target> target = kv::com::make<Target>(static_cast<IMap*>(map.get()));
    CKvMapContent tree;
    QPoint box;
    ToggleSetup()
    {
        tree.resize(300, 700);
        tree.InitializeTree();
        tree.show();
        tree.SetCommandTarget(static_cast<ICommandTarget*>(target.get()));
        settle();
        // Read only after settle(), when the shown tree has been laid out.
        const QRect patch = tree.patchRect(tree.topLevelItem(0)->child(4));
        // Half a row below the top rather than the patch's centre, so the click stays in the first
        // row height when the patch is taller.
        box = QPoint(patch.center().x(), patch.top() + CKvMapContent::kRowHeight / 2);
    }
};

// Each click flips the layer, so the passes alternate between off and on and the time is a mean of
// both.
void BM_ToggleOneLayer(benchmark::State& state)
{
    ToggleSetup s;
    for (auto _ : state) {
        click(s.tree.viewport(), s.box);
        settle();
    }
}

void BM_ToggleByRebuilding(benchmark::State& state)
{
    ToggleSetup s;
    // Index 4 matches child(4), the row that the click benchmark switches.
    auto layer = s.map->layer(4);
    for (auto _ : state) {
        layer->setVisible(!layer->visible());
        s.tree.RebuildLayerNode(static_cast<IMap*>(s.map.get()));
        settle();
    }
}
}  // namespace

BENCHMARK(BM_BuildContents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlainTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleOneLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleByRebuilding)->Unit(benchmark::kMillisecond);
