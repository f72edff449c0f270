#include "engine/carto/GroupLayer.h"

#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

namespace kv::engine {

GroupLayer::GroupLayer() : events_(kv::com::make<kv::com::ConnectionPoint<_IGroupLayerEvents>>()) {}
GroupLayer::~GroupLayer() { events_->clear(); }

void GroupLayer::draw(int32_t phase, IDisplay* display, ICancelTracker* tracker)
{
    if (!drawsOn(display)) return;
    layers_.draw(phase, display, tracker);
}

void GroupLayer::add(IMapLayer* layer)
{
    if (!layer) throw kv::com::ComError(E_POINTER, ILayerGroup::iid, "No layer to add.");
    layers_.insertTop(layer);
    fireDispatch(*events_, kDispIdGroupLayerAdded, layer);
}

void GroupLayer::remove(IMapLayer* layer)
{
    for (auto& l : layers_.removeAll(layer)) fireDispatch(*events_, kDispIdGroupLayerRemoved, l.get());
}

void GroupLayer::removeAll()
{
    while (auto l = layers_.popBottom()) fireDispatch(*events_, kDispIdGroupLayerRemoved, l.get());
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
        if (!all)
            all = makeEnvelope(e->xMin(), e->yMin(), e->xMax(), e->yMax(), target);
        else
            all->unionWith(e.get());
    }
    return all;
}

kv::com::ComPtr<IEnvelope> GroupLayer::extent(ISpatialReference* target) { return unionExtent(layers_, target); }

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

std::vector<kv::com::ComPtr<IMapLayer>> loadLayers(pugi::xml_node parent)
{
    std::vector<kv::com::ComPtr<IMapLayer>> out;
    pugi::xml_node list = parent.child("Layers");
    // loadChild reads the first child of a name, so walk a copy per element.
    for (pugi::xml_node n : list.children("Layer")) {
        pugi::xml_document one;
        pugi::xml_node holder = one.append_child("Holder");
        holder.append_copy(n);
        auto layer = cartoxml::loadChildAs<IMapLayer>(holder, "Layer");
        if (layer) out.push_back(layer);
    }
    return out;
}

void GroupLayer::Save(pugi::xml_node e)
{
    saveCommon(e);
    saveLayers(e, layers_);
    changed_ = false;
}

void GroupLayer::Load(pugi::xml_node e)
{
    loadCommon(e);
    auto loaded = loadLayers(e);
    removeAll();
    // Adding inserts at the top, so add bottom first.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) add(it->get());
    changed_ = false;
}

}  // namespace kv::engine
