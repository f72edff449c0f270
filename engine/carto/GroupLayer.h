#pragma once
// A layer of layers: draws its children bottom to top within its own scale
// range and fires added/removed events.
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/LayerBase.h"
#include "engine/carto/LayerList.h"
#include "engine/data/IFeature.h"

namespace kv::engine {

class GroupLayer : public LayerBase<CLSID_GroupLayer, ILayerGroup, IGroupLayer, IVovDataset, IConnectionPointContainer> {
public:
    GroupLayer();
    ~GroupLayer() override;

    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override;

    kv::com::ComPtr<IMapLayer> layer(int32_t index) override { return layers_.at(index, ILayerGroup::iid); }
    int32_t count() override { return layers_.count(); }
    void add(IMapLayer* layer) override;
    void remove(IMapLayer* layer) override;
    void removeAll() override;

    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return spatialReference(); }
    kv::com::ComPtr<ISpatialReference> spatialReference() override;
    void setSpatialReference(ISpatialReference*) override {}

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    LayerList layers_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IGroupLayerEvents>> events_;
};

// The union of the layers' extents in target (none when no layer has one).
kv::com::ComPtr<IEnvelope> unionExtent(const LayerList& layers, ISpatialReference* target);
// Writes the layers in contents order into <Layers>; loads them back so that
// the order is the same.
void saveLayers(pugi::xml_node parent, const LayerList& layers);
std::vector<kv::com::ComPtr<IMapLayer>> loadLayers(pugi::xml_node parent);

}  // namespace kv::engine
