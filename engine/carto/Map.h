#pragma once
// The map: top-level layers, naming, background, spatial reference and
// drawing; events through _IGeneralMapEvents.
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILabelRecord.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapElements.h"
#include "engine/carto/LayerList.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Persist.h"

namespace kv::engine {

class Map : public kv::com::ComObject<IMap, IMapProperties, ILayerGroup, ILegendGroup, IMapDraw, IMapElements,
                                      IPersist, IPersistXML, IConnectionPointContainer, IDrawnLabels> {
public:
    Map();
    ~Map() override;

    // IMapProperties
    std::string name() override { return name_; }
    void setName(const std::string& n) override
    {
        name_ = n;
        dirty_ = true;
    }
    std::string description() override { return description_; }
    void setDescription(const std::string& d) override
    {
        description_ = d;
        dirty_ = true;
    }
    kv::com::ComPtr<IFillSymbol> background() override { return background_; }
    void setBackground(IFillSymbol* s) override
    {
        background_ = s;
        dirty_ = true;
    }
    // IMap
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return sr_; }
    void setSpatialReference(ISpatialReference* sr) override;
    kv::com::ComPtr<IEnvelope> fullExtent() override;
    void bindDisplay(IDisplay* display) override;
    kv::com::ComPtr<IDisplay> boundDisplay() override { return display_; }
    // IDrawnLabels
    kv::com::ComPtr<ILabelRecord> lastLabels() override { return lastLabels_; }
    void setLastLabels(ILabelRecord* record) override { lastLabels_ = record; }
    // ILayerGroup
    kv::com::ComPtr<IMapLayer> layer(int32_t index) override { return layers_.at(index, ILayerGroup::iid); }
    int32_t count() override { return layers_.count(); }
    void add(IMapLayer* layer) override;
    void remove(IMapLayer* layer) override;
    void removeAll() override;
    // ILegendGroup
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
    // IMapElements: a graphics layer first, the tracking layer last, made on
    // first use by class id.
    void drawElements(IDisplay* display, ICancelTracker* tracker) override;
    int32_t layerCount() override;
    kv::com::ComPtr<IMapElementLayer> layerAt(int32_t index) override;
    void addLayer(IMapElementLayer* layer) override;
    void removeLayer(IMapElementLayer* layer) override;
    void removeAllLayers() override;
    // IMapDraw
    void drawLayers(IDisplay* display, ICancelTracker* tracker) override;
    // IPersist, IPersistXML (loads in place)
    HRESULT GetClassID(CLSID* out) override;
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;
    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    void fireExtentChanged();
    // Takes over everything the other map holds from a file (layers, element
    // layers, name, description, background, coordinate system) as Load sets
    // it, firing this map's layer events; the other map is left empty.
    void takeContentOf(Map& source);

private:
    class TransformRelay;

    kv::com::ComPtr<ILabelRecord> lastLabels_;  // of the last finished drawing on the screen

    // The content as Load sets it; element layers only when given.
    void assign(std::string name, std::string description, kv::com::ComPtr<IFillSymbol> background,
                kv::com::ComPtr<ISpatialReference> sr, std::vector<kv::com::ComPtr<IMapLayer>> topFirst,
                std::optional<std::vector<kv::com::ComPtr<IMapElementLayer>>> elementLayers);

    void adoptSpatialReference(IMapLayer* layer);
    void ensureElementLayers();

    std::string name_ = "Layers";
    std::string description_;
    kv::com::ComPtr<IFillSymbol> background_;
    kv::com::ComPtr<ISpatialReference> sr_;
    LayerList layers_;
    std::vector<kv::com::ComPtr<IMapElementLayer>> elementLayers_;
    bool elementLayersMade_ = false;
    kv::com::ComPtr<IDisplay> display_;
    kv::com::Connection transformLink_;
    kv::com::ComPtr<TransformRelay> relay_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IGeneralMapEvents>> events_;
    bool dirty_ = false;
};

// Moves the content of a map read from a file into another map of this
// engine (Map::takeContentOf), so a document is read into new objects first
// and shown only once all of it was read. Raises E_INVALIDARG for a map of
// another kind.
void moveMapContent(IMap* from, IMap* into);

}  // namespace kv::engine
