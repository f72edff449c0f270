/*
 * Keeps an ordered list of child layers and passes drawing, legend edits, extents and storage on
 * to it. Index 0 is the top of the contents, so adding goes to the front and loading runs
 * backwards. Layer and legend calls change the same list, and listeners hear of a change once the
 * list already shows it. The free functions take the list and the owning group as arguments, so
 * their rules for insertion, extent and storage do not depend on this class.
 */
#include "engine/carto/GroupLayer.h"

#include "engine/carto/TranslucentDrawing.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

namespace kv::engine {

GroupLayer::GroupLayer() : events_(kv::com::make<kv::com::ConnectionPoint<_IGroupLayerEvents>>()) {}
// A client may still hold the connection point after the group is gone, so it is cleared here.
GroupLayer::~GroupLayer() { events_->clear(); }

void GroupLayer::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker)
{
    if (!drawsOn(display)) return;
    if (transparency_ == 0 || !(phase & kDrawPhaseGeography)) {
        layers_.draw(phase, display, tracker);
        return;
    }
    // The members' geography is seen through as one picture; their
    // selections and labels stay opaque.
    drawTranslucent(display, transparency_, [&](IDisplay* d) { layers_.draw(kDrawPhaseGeography, d, tracker); });
    // The remaining phases run as a second pass, after the blended picture is on the display, so
    // they lie over it at full strength.
    if (phase & ~kDrawPhaseGeography) layers_.draw(phase & ~kDrawPhaseGeography, display, tracker);
}

kv::com::ComPtr<IUnknown> GroupLayer::drawCopy(IDisplayTransformation* view)
{
    auto copy = kv::com::make<GroupLayer>();
    copy->takeCommon(*this);
    for (int32_t i = 0; i < layers_.count(); ++i) {
        auto child = layers_.at(i, ILayerGroup::iid);
        auto b = child.query<IBackgroundDraw>();
        auto drawn = b ? b->drawCopy(view).query<IMapLayer>() : nullptr;
        // One child that cannot be copied voids the whole copy; a partial group would draw with a
        // layer missing.
        if (!drawn) return {};
        copy->layers_.insertAt(i, drawn.get());
    }
    // The group inherits IUnknown through several interfaces, so the cast names one path to it.
    return kv::com::ComPtr<IUnknown>(static_cast<IMapLayer*>(copy.get()));
}

void GroupLayer::add(IMapLayer* layer)
{
    if (!layer) throw kv::com::ComError(E_POINTER, ILayerGroup::iid, "No layer to add.");
    layers_.insertTop(layer);
    fireDispatch(*events_, kDispIdGroupLayerAdded, layer);
}

void GroupLayer::remove(IMapLayer* layer)
{
    // The list hands back what it removed, which keeps each layer alive until its event has fired.
    for (auto& l : layers_.removeAll(layer)) fireDispatch(*events_, kDispIdGroupLayerRemoved, l.get());
}

void GroupLayer::removeAll()
{
    while (auto l = layers_.popBottom()) fireDispatch(*events_, kDispIdGroupLayerRemoved, l.get());
}

bool legendAccepts(const LayerList& layers, IUnknown* self, IUnknown* object, ILegendItem* after)
{
    auto layer = kv::com::query<IMapLayer>(object);
    if (!layer) return false;
    if (self) {
        if (kv::com::sameObject(layer.get(), self)) return false;
        // A group holding this group would hold itself.
        if (auto group = layer.query<ILayerGroup>()) {
            // The deep search is a method of LayerList, so the group's direct children are
            // gathered into a temporary one.
            LayerList inside;
            for (int32_t i = 0; i < group->count(); ++i) inside.insertAt(i, group->layer(i).get());
            if (inside.holdsDeep(self)) return false;
        }
    }
    return !after || layers.indexOf(after) >= 0 || kv::com::sameObject(object, after);
}

std::pair<kv::com::ComPtr<IMapLayer>, int32_t> legendInsertion(const LayerList& layers, IUnknown* self,
                                                               ILegendItem* item, ILegendItem* after)
{
    if (!item) throw kv::com::ComError(E_POINTER, ILegendGroup::iid, "No legend item to insert.");
    // No position is passed here, so an unknown position is not refused but puts the item at the
    // top.
    if (!legendAccepts(layers, self, item, nullptr))
        throw kv::com::ComError(E_INVALIDARG, ILegendGroup::iid, "The item cannot be inserted into this group.");
    const int32_t at = layers.indexOf(after);
    return {kv::com::query<IMapLayer>(item), at >= 0 ? at + 1 : 0};
}

kv::com::ComPtr<ILegendItem> GroupLayer::item(int32_t index)
{
    return layers_.at(index, ILegendGroup::iid).query<ILegendItem>();
}

bool GroupLayer::accepts(IUnknown* object, ILegendItem* after)
{
    return legendAccepts(layers_, identity(), object, after);
}

void GroupLayer::insert(ILegendItem* item, ILegendItem* after)
{
    auto [layer, at] = legendInsertion(layers_, identity(), item, after);
    if (kv::com::sameObject(layer.get(), after)) return;  // after itself: stays where it is
    // A move within the group: take it out first so it is held once.
    const int32_t old = layers_.indexOf(layer.get());
    if (old >= 0) {
        layers_.removeAll(layer.get());
        // The index was counted with the layer still in the list. In A, B, C, moving A after C
        // gives 3; once A is out it must be 2, giving B, C, A. Moving C after A gives 1, which the
        // removal does not shift.
        if (old < at) --at;
    }
    layers_.insertAt(at, layer.get());
    // A move within the group fires no event; only a newcomer counts as added.
    if (old < 0) fireDispatch(*events_, kDispIdGroupLayerAdded, layer.get());
}

void GroupLayer::remove(ILegendItem* item)
{
    if (auto layer = kv::com::query<IMapLayer>(item)) remove(layer.get());
}

kv::com::ComPtr<IEnvelope> unionExtent(const LayerList& layers, ISpatialReference* target)
{
    kv::com::ComPtr<IEnvelope> all;
    for (auto& l : layers.layers()) {
        auto ds = l.query<IVovDataset>();
        if (!ds) continue;
        kv::com::ComPtr<IEnvelope> e;
        try {
            e = ds->extent(target);
        } catch (const kv::com::ComError&) {
            continue;  // a broken layer adds nothing
        }
        if (!e || e->isEmpty()) continue;
        // The first extent is copied into a new envelope, so the union never widens one that a
        // layer handed out.
        if (!all)
            all = makeEnvelope(e->xMin(), e->yMin(), e->xMax(), e->yMax(), target);
        else
            all->unionWith(e.get());
    }
    return all;
}

kv::com::ComPtr<IEnvelope> GroupLayer::extent(ISpatialReference* target) { return unionExtent(layers_, target); }

// The first child in contents order that has a reference decides; children without one are passed
// over.
kv::com::ComPtr<ISpatialReference> GroupLayer::spatialReference()
{
    for (auto& l : layers_.layers())
        if (auto ds = l.query<IVovDataset>())
            if (auto sr = ds->spatialReference()) return sr;
    return {};
}

HRESULT GroupLayer::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT GroupLayer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _IGroupLayerEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

void saveLayers(pugi::xml_node parent, const LayerList& layers)
{
    pugi::xml_node list = parent.append_child("Layers");
    for (auto& l : layers.layers()) cartoxml::saveChild(list, "Layer", l.get());
}

// Elements that do not load as a layer are skipped, so the result can be shorter than the stored
// list.
std::vector<kv::com::ComPtr<IMapLayer>> loadLayers(pugi::xml_node parent)
{
    std::vector<kv::com::ComPtr<IMapLayer>> out;
    for (pugi::xml_node n : parent.child("Layers").children("Layer"))
        if (auto layer = cartoxml::loadElementAs<IMapLayer>(n)) out.push_back(layer);
    return out;
}

void GroupLayer::Save(pugi::xml_node e)
{
    saveCommon(e);
    saveLayers(e, layers_);
    // Cleared only after the children are written, so an exception on the way leaves the group
    // marked as changed.
    changed_ = false;
}

void GroupLayer::Load(pugi::xml_node e)
{
    loadCommon(e);
    // The new children are read before the old ones are dropped, so an exception while reading
    // them leaves the old list in place.
    auto loaded = loadLayers(e);
    removeAll();
    // Adding inserts at the top, so add bottom first.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) add(it->get());
    changed_ = false;
}

}  // namespace kv::engine
