#pragma once
// A layer of layers: draws its children bottom to top within its own scale
// range and fires added/removed events.
#include <type_traits>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/LayerBase.h"
#include "engine/carto/LayerList.h"
#include "engine/data/IFeature.h"
#include "engine/display/IBackgroundDraw.h"

namespace kv::engine {

class GroupLayer
    : public LayerBase<CLSID_GroupLayer, ILayerGroup, ILegendGroup, IGroupLayer, IVovDataset, IConnectionPointContainer,
                       IBackgroundDraw> {
public:
    GroupLayer();
    ~GroupLayer() override;

    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override;

    kv::com::ComPtr<IMapLayer> layer(int32_t index) override { return layers_.at(index, ILayerGroup::iid); }
    int32_t count() override { return layers_.count(); }
    void add(IMapLayer* layer) override;
    void remove(IMapLayer* layer) override;
    void removeAll() override;

    // ILegendGroup: the contents tree inserts, moves and removes through it.
    int32_t itemCount() override { return layers_.count(); }
    kv::com::ComPtr<ILegendItem> item(int32_t index) override;
    bool accepts(IUnknown* object, ILegendItem* after) override;
    void insert(ILegendItem* item, ILegendItem* after) override;
    bool mayLeave(ILegendItem* item) override { return layers_.indexOf(item) >= 0; }
    void remove(ILegendItem* item) override;
    // A concrete layer class is both a layer and a legend item: remove it as a layer.
    template <class L>
    requires(std::is_base_of_v<IMapLayer, L> && !std::is_same_v<L, IMapLayer>) void remove(L* layer)
    {
        remove(static_cast<IMapLayer*>(layer));
    }
    int32_t rowCount() override { return 1; }

    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return spatialReference(); }
    kv::com::ComPtr<ISpatialReference> spatialReference() override;
    void setSpatialReference(ISpatialReference*) override {}

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;
    // IBackgroundDraw: a group of the children's draw copies (none when a child has none).
    kv::com::ComPtr<IUnknown> drawCopy(IDisplayTransformation* view) override;

private:
    LayerList layers_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IGroupLayerEvents>> events_;
};

// Checks a legend insertion into a layer list: the item must be a layer and
// must not hold the group it goes into (self; may be none). Returns the layer
// and the insertion index (one past `after`, 0 when after is none or not held).
// Raises E_INVALIDARG with iid otherwise.
std::pair<kv::com::ComPtr<IMapLayer>, int32_t> legendInsertion(const LayerList& layers, IUnknown* self,
                                                               ILegendItem* item, ILegendItem* after);
bool legendAccepts(const LayerList& layers, IUnknown* self, IUnknown* object, ILegendItem* after);

// The union of the layers' extents in target (none when no layer has one).
kv::com::ComPtr<IEnvelope> unionExtent(const LayerList& layers, ISpatialReference* target);
// Writes the layers in contents order into <Layers>; loads them back so that
// the order is the same.
void saveLayers(pugi::xml_node parent, const LayerList& layers);
std::vector<kv::com::ComPtr<IMapLayer>> loadLayers(pugi::xml_node parent);

}  // namespace kv::engine
