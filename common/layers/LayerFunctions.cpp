/*
 * Walks the tree of layers under a map or group, and classifies, inserts and inspects the layers
 * found there. The walks recurse through ILayerGroup, which a map and a group layer both offer,
 * and append to the caller's array without clearing it. Searches by parent or by path build on
 * those walks and fall back to the installed active map when given none. Insertion first upgrades
 * old renderers, then uses the order kind of the members to choose a place. The remaining
 * functions answer questions about one layer by asking which interfaces it offers.
 */
#include "common/layers/LayerFunctions.h"

#include <QFileInfo>

#include "common/layers/IActiveMapSource.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/IRaster.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/Activation.h"
#include "platform/com/AsciiChars.h"

namespace {

template <class I>
bool offers(IUnknown* o)
{
    return o && kv::com::query<I>(o);
}

// One object can hand out different addresses for different interfaces, so unequal pointers still
// need the identity test.
bool sameLayer(IUnknown* a, IUnknown* b) { return a == b || kv::com::sameObject(a, b); }

// The data-source path of a layer's data: the layer's own source description,
// else its feature class's or raster's.
std::string dataSourcePath(IUnknown* layer)
{
    // The first interface offered decides: a layer with its own source description returns that
    // path even when it is empty, without looking at its class.
    if (auto ds = kv::com::query<ILayerDataSource>(layer)) return ds->path();
    if (auto fl = kv::com::query<IFeatureLayer>(layer)) {
        if (auto fc = fl->featureClass())
            if (auto ds = fc.query<ILayerDataSource>()) return ds->path();
    }
    if (auto rl = kv::com::query<IRasterLayer>(layer)) return rl->path();
    return {};
}

}  // namespace

// Appends in tree order, each group before its members. Without includeHidden a hidden group takes
// its whole subtree with it, even members that are themselves visible. Without recurse, nested
// groups are not entered, though includeGroups still lists them.
void CollectLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool includeGroups, bool includeHidden)
{
    if (!collection) return;
    const int32_t n = collection->count();
    for (int32_t i = 0; i < n; ++i) {
        kv::com::ComPtr<IMapLayer> layer = collection->layer(i);
        if (!layer) continue;
        if (!includeHidden && !layer->visible()) continue;
        if (auto group = layer.query<ILayerGroup>()) {
            if (includeGroups) layers.push_back(layer);
            if (recurse) CollectLayers(group.get(), layers, recurse, includeGroups, includeHidden);
        } else {
            layers.push_back(layer);
        }
    }
}

// Groups are never appended, only entered. The last flag has the opposite sense to the one in
// CollectLayers: true here leaves hidden layers out.
void CollectFeatureLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool skipHidden)
{
    if (!collection) return;
    const int32_t n = collection->count();
    for (int32_t i = 0; i < n; ++i) {
        kv::com::ComPtr<IMapLayer> layer = collection->layer(i);
        if (!layer) continue;
        if (skipHidden && !layer->visible()) continue;
        if (auto group = layer.query<ILayerGroup>()) {
            if (recurse) CollectFeatureLayers(group.get(), layers, recurse, skipHidden);
        } else if (layer.query<IFeatureLayer>()) {
            layers.push_back(layer);
        }
    }
}

void CollectDrawnLayers(ILayerGroup* collection, LayerArray& layers, double scale)
{
    if (!collection) return;
    const int32_t n = collection->count();
    for (int32_t i = 0; i < n; ++i) {
        kv::com::ComPtr<IMapLayer> layer = collection->layer(i);
        if (!layer || !layer->visible()) continue;
        // A group out of its range draws none of its layers.
        if (scale > 0 && !scaleInRange(layer->minimumScale(), layer->maximumScale(), scale)) continue;
        if (auto group = layer.query<ILayerGroup>())
            CollectDrawnLayers(group.get(), layers, scale);
        else
            layers.push_back(layer);
    }
}

// Visibility plays no part, so hidden groups are named too. A parent's name comes before those of
// its subgroups, and equal names are kept.
void CollectGroupLayerNames(ILayerGroup* collection, std::vector<std::string>& names)
{
    if (!collection) return;
    const int32_t n = collection->count();
    for (int32_t i = 0; i < n; ++i) {
        kv::com::ComPtr<IMapLayer> layer = collection->layer(i);
        auto group = layer.query<ILayerGroup>();
        if (!group) continue;
        names.push_back(layer->name());
        CollectGroupLayerNames(group.get(), names);
    }
}

// Direct members are checked first, then the members of every collected group. includeHidden
// limits only which groups are searched: a hidden layer is still found when its parent group is
// reachable, because the member loops do not test visibility.
kv::com::ComPtr<ILayerGroup> FindLayerParent(IUnknown* map, IMapLayer* layer, bool includeHidden)
{
    kv::com::ComPtr<IUnknown> m(map);
    if (!m) m = activeMapSource().activeMap().query<IUnknown>();
    auto group = m.query<ILayerGroup>();
    if (!group || !layer) return {};
    for (int32_t i = 0; i < group->count(); ++i)
        if (sameLayer(group->layer(i).get(), layer)) return group;
    LayerArray all;
    CollectLayers(group.get(), all, true, true, includeHidden);
    for (auto& l : all) {
        auto sub = l.query<ILayerGroup>();
        if (!sub) continue;
        for (int32_t i = 0; i < sub->count(); ++i)
            if (sameLayer(sub->layer(i).get(), layer)) return sub;
    }
    return {};
}

// A layer already reading the path wins over a twin file on disk, so -1 is returned before the
// file system is consulted.
int FindLayerByDataSource(const std::string& path, IUnknown* map)
{
    kv::com::ComPtr<IUnknown> m(map);
    if (!m) m = activeMapSource().activeMap().query<IUnknown>();
    if (auto group = m.query<ILayerGroup>()) {
        LayerArray all;
        CollectLayers(group.get(), all, true, true, true);
        for (auto& l : all) {
            const std::string p = dataSourcePath(l.get());
            // Layers without a path are skipped, otherwise an empty argument would match them.
            // Only ASCII letters are compared without case: "Roads.SHP" equals "roads.shp".
            if (!p.empty() && kv::com::asciiEqualsNoCase(p, path)) return -1;
        }
    }
    // A KVG file and a shapefile of the same name would share one attribute file.
    const auto* format = kv::engine::dataFormats().forEnding(path);
    if (!format || !format->sharesAttributeFile()) return 0;
    for (const std::string& twin : kv::engine::dataFormats().attributeSharers(path))
        if (QFileInfo::exists(QString::fromStdString(twin))) return -2;
    return 0;
}

// The path is cleared first, so it is filled only when 1 or 2 is returned. For feature layers the
// class's path is preferred and the layer's own is the fallback, the reverse of dataSourcePath. A
// feature layer with no path at all falls through to the raster and group tests.
int GetLayerDataSource(IUnknown* layer, std::string& path)
{
    path.clear();
    if (!layer) return -1;
    if (auto fl = kv::com::query<IFeatureLayer>(layer)) {
        auto fc = fl->featureClass();
        std::string p;
        if (fc) {
            if (auto ds = fc.query<ILayerDataSource>()) p = ds->path();
        }
        if (p.empty()) p = dataSourcePath(layer);
        if (!p.empty() || !offers<IRasterLayer>(layer)) {
            if (!p.empty()) {
                path = p;
                return 1;
            }
        }
    }
    if (auto rl = kv::com::query<IRasterLayer>(layer)) {
        const std::string p = rl->path();
        if (!p.empty()) {
            path = p;
            return 2;
        }
    }
    // A group layer has no data of its own; a map, which holds layers too, is no layer.
    return offers<IGroupLayer>(layer) ? 0 : -1;
}

// The raster test comes last and so overrides a geometry kind. Geometry kinds outside 1 to 3 count
// as 0, as does a group layer offering neither interface.
int GetLayerOrderKind(IUnknown* layer)
{
    int kind = 0;
    if (auto fl = kv::com::query<IFeatureLayer>(layer)) {
        const int32_t g = fl->geometryKind();
        if (g >= 1 && g <= 3) kind = g;
    }
    if (offers<IRasterLayer>(layer)) kind = 4;
    return kind;
}

// Looks at direct members only. One member of kind 0 is enough, since the ranking used for
// insertion has no place for it.
bool HasUnorderedLayer(ILayerGroup* collection)
{
    if (!collection) return false;
    const int32_t n = collection->count();
    for (int32_t i = 0; i < n; ++i)
        if (GetLayerOrderKind(collection->layer(i).get()) == 0) return true;
    return false;
}

void ReplaceOldUniqueValueRenderer(IMapLayer* layer)
{
    auto fl = kv::com::query<IFeatureLayer>(layer);
    if (!fl) return;
    auto old = kv::com::query<IUniqueValueRendererOld>(fl->renderer().get());
    if (!old) return;
    // The new renderer is filled completely before it is set on the layer, so the layer keeps its
    // old one until every value, label and symbol has been copied.
    auto renderer = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    for (int32_t i = 0; i < old->valueCount(); ++i)
        renderer->addValue(old->value(i), old->valueLabel(i), old->valueSymbol(i).get());
    renderer->setDefaultSymbol(old->defaultSymbol().get());
    renderer->setField(old->field());
    renderer->setUseDefaultSymbol(old->useDefaultSymbol());
    renderer->setDefaultLabel(old->defaultLabel());
    fl->setRenderer(renderer.query<IFeatureRenderer>().get());
}

void UpgradeLayerRenderers(IMapLayer* layer)
{
    if (!layer) return;
    if (auto group = kv::com::query<ILayerGroup>(layer)) {
        for (int32_t i = 0; i < group->count(); ++i) UpgradeLayerRenderers(group->layer(i).get());
        return;
    }
    ReplaceOldUniqueValueRenderer(layer);
}

// Renderers are upgraded even when there is no collection to add to. Ranked insertion is used only
// when every member has a kind from 1 to 4; otherwise the collection's own add decides the place.
void AddLayerToMap(IMapLayer* layer, ILayerGroup* collection)
{
    if (!layer) return;
    UpgradeLayerRenderers(layer);
    if (!collection) return;
    auto legend = kv::com::query<ILegendGroup>(collection);
    if (!legend) return;
    if (collection->count() == 0 || HasUnorderedLayer(collection)) {
        collection->add(layer);
        return;
    }
    // Stops at the first member ranking the same or higher. With members of kinds 1, 2, 3 and 4, a
    // new line layer (2) stops at index 1 and goes after the point layer, above the existing line
    // layer. A new layer of kind 0 stops at index 0 and is passed to add.
    const int k = GetLayerOrderKind(layer);
    int32_t i = 0;
    for (; i < collection->count(); ++i)
        if (GetLayerOrderKind(collection->layer(i).get()) >= k) break;
    if (i == 0) {
        collection->add(layer);
        return;
    }
    // After the member above the insertion place (the last one when none ranks lower).
    auto item = kv::com::query<ILegendItem>(layer);
    auto after = collection->layer(i - 1).query<ILegendItem>();
    if (!item || !after) {
        collection->add(layer);
        return;
    }
    legend->insert(item.get(), after.get());
}

int GetLayerShapeKind(IUnknown* featureLayer)
{
    auto fl = kv::com::query<IFeatureLayer>(featureLayer);
    if (!fl) return 0;
    kv::com::ComPtr<IUnknown> cls = fl->featureClass().query<IUnknown>();
    // Under joins, the layer's own class.
    if (auto joins = kv::com::query<ILayerJoins>(featureLayer))
        if (auto src = joins->joinSource()) cls = src;
    if (!cls) return 0;
    // The tens digit of the shape code carries the variant: polyline codes 3, 13 and 23 give 0, 1
    // and 2, and multipatch 31 gives 3.
    if (auto kvg = cls.query<IKvgFeatureClass>()) return static_cast<int>(static_cast<uint32_t>(kvg->shapeCode()) / 10);
    if (auto shp = cls.query<IShapefileFeatureClass>()) return static_cast<int>(static_cast<uint32_t>(shp->shapeCode()) / 10);
    return 0;
}

bool IsMultiPointLayer(IUnknown* featureLayer)
{
    auto fl = kv::com::query<IFeatureLayer>(featureLayer);
    if (!fl || fl->geometryKind() != 1) return false;
    auto fc = fl->featureClass();
    if (auto shp = fc.query<IShapefileFeatureClass>()) {
        const int32_t code = shp->shapeCode();
        // These are the shapefile codes for multipoint, multipoint Z and multipoint M; the code
        // settles the answer without reading a feature.
        return code == 8 || code == 18 || code == 28;
    }
    // The layer's own source, else its class's (a GeoPackage class says
    // what its declared shape is).
    auto ds = kv::com::query<ILayerDataSource>(featureLayer);
    if (!ds) ds = fc.query<ILayerDataSource>();
    if (ds && ds->typeText().find("MultiPoint") != std::string::npos) return true;
    if (!fc) return false;
    // With no declared type to go by, the first feature stands for the whole class. An empty class
    // therefore answers false.
    auto cursor = fc->search(nullptr);
    auto first = cursor ? cursor->next() : nullptr;
    if (!first) return false;
    auto geometry = first->geometry();
    if (!geometry.query<IGeometryCollection>()) return false;
    const std::string p = ds ? ds->path() : dataSourcePath(featureLayer);
    // A collection geometry alone is not enough; the data must also be in the shapefile format.
    return kv::engine::dataFormats().is(p, "shapefile");
}

bool IsEditableDataset(IUnknown* object) { return offers<IEditableDataset>(object); }

bool IsLayerEditable(IUnknown* layer, bool checkNow)
{
    // Both editing interfaces of the layer, and a class with fields behind it.
    auto support = kv::com::query<ILayerEditSupport>(layer);
    auto session = kv::com::query<IEditSession>(layer);
    auto fl = kv::com::query<IFeatureLayer>(layer);
    auto fc = fl ? fl->featureClass() : nullptr;
    if (!support || !session || !fc || !fc->fields()) return false;
    // Its data keeps edit sessions; strictly, the data can be written now.
    if (checkNow) return support->supportsEditing();
    // Either condition is enough here, so a class offering IEditOperation passes even while its
    // data cannot be written.
    return kv::com::query<IEditOperation>(fc.get()) || support->supportsEditing();
}

bool IsLayerBeingEdited(IUnknown* layer)
{
    auto session = kv::com::query<IEditSession>(layer);
    // Only state 1 counts as being edited; a layer without an edit session interface answers
    // false.
    return session && session->editState() == 1;
}
