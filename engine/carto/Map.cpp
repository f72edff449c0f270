#include "engine/carto/Map.h"

#include "engine/carto/GroupLayer.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

// Passes the bound transformation's changes on as event 2; holds the map
// without a reference so that the map can go away.
class Map::TransformRelay : public kv::com::ComObject<ITransformationEvents> {
public:
    explicit TransformRelay(Map* map) : map_(map) {}
    void visibleBoundsUpdated(IDisplayTransformation*, bool) override
    {
        if (map_) map_->fireExtentChanged();
    }
    Map* map_;
};

Map::Map() : events_(kv::com::make<kv::com::ConnectionPoint<_IGeneralMapEvents>>()) {}

Map::~Map()
{
    if (relay_) relay_->map_ = nullptr;
    transformLink_.disconnect();
    events_->clear();
}

void Map::setSpatialReference(ISpatialReference* sr)
{
    sr_ = sr;
    dirty_ = true;
    if (display_) display_->transformation()->setSpatialReference(sr);
}

kv::com::ComPtr<IEnvelope> Map::fullExtent() { return unionExtent(layers_, sr_.get()); }

void Map::bindDisplay(IDisplay* display)
{
    if (relay_) relay_->map_ = nullptr;
    transformLink_.disconnect();
    relay_ = nullptr;
    display_ = display;
    if (!display) return;
    auto t = display->transformation();
    if (sr_ && !t->spatialReference()) t->setSpatialReference(sr_.get());
    relay_ = kv::com::make<TransformRelay>(this);
    try {
        transformLink_ = kv::com::Connection::to(t.get(), ITransformationEvents::iid,
                                                 static_cast<ITransformationEvents*>(relay_.get()));
    } catch (const kv::com::ComError&) {
        // A transformation without events: extent changes are not relayed.
    }
}

void Map::fireExtentChanged() { fireDispatch(*events_, kDispIdExtentChanged, nullptr); }

void Map::add(IMapLayer* layer)
{
    if (!layer) throw kv::com::ComError(E_POINTER, ILayerGroup::iid, "No layer to add.");
    if (!sr_ && layers_.count() == 0) {
        if (auto ds = kv::com::query<IVovDataset>(layer)) {
            try {
                if (auto sr = ds->spatialReference()) setSpatialReference(sr.get());
            } catch (const kv::com::ComError&) {
            }
        }
    }
    layers_.insertTop(layer);
    dirty_ = true;
    fireDispatch(*events_, kDispIdLayerAdded, layer);
}

void Map::remove(IMapLayer* layer)
{
    auto removed = layers_.removeAll(layer);
    if (!removed.empty()) dirty_ = true;
    for (auto& l : removed) fireDispatch(*events_, kDispIdLayerRemoved, l.get());
}

void Map::removeAll()
{
    while (auto l = layers_.popBottom()) {
        dirty_ = true;
        fireDispatch(*events_, kDispIdLayerRemoved, l.get());
    }
}

void Map::drawLayers(IDisplay* display, ICancelTracker* tracker)
{
    if (!display || !display->painter())
        throw kv::com::ComError(E_INVALIDARG, IMapDraw::iid, "The map draws only on a display that is drawing.");
    auto t = display->transformation();
    if (sr_ && !t->spatialReference()) t->setSpatialReference(sr_.get());
    if (background_) {
        const QRect f = t->deviceFrame();
        const QPointF ring[5] = {f.topLeft(), QPointF(f.right() + 1, f.top()), QPointF(f.right() + 1, f.bottom() + 1),
                                 QPointF(f.left(), f.bottom() + 1), f.topLeft()};
        const int32_t five = 5;
        background_->setupDraw(display);
        background_->draw(ring, &five, 1);
        background_->resetDraw();
    }
    for (int32_t phase : {kDrawPhaseGeography, kDrawPhaseSelection, kDrawPhaseAnnotation}) {
        if (tracker && !tracker->continueDrawing()) return;
        layers_.draw(phase, display, tracker);
    }
}

HRESULT Map::GetClassID(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = CLSID_Map;
    return S_OK;
}

void Map::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("name") = name_.c_str();
    e.append_attribute("description") = description_.c_str();
    if (sr_) e.append_child("SpatialReference").text() = sr_->wkt().c_str();
    cartoxml::saveChild(e, "Background", background_.get());
    saveLayers(e, layers_);
    dirty_ = false;
}

void Map::Load(pugi::xml_node e)
{
    kv::com::ComPtr<ISpatialReference> sr;
    if (pugi::xml_node n = e.child("SpatialReference")) {
        std::string err;
        sr = spatialReferenceFromText(n.text().as_string(), &err);
        if (!sr) cartoxml::fail("<SpatialReference> of the map cannot be read: " + err);
    }
    auto background = cartoxml::loadChildAs<IFillSymbol>(e, "Background");
    auto loaded = loadLayers(e);
    removeAll();
    name_ = cartoxml::readText(e, "name", "Layers");
    description_ = cartoxml::readText(e, "description");
    background_ = background;
    sr_ = nullptr;
    if (sr) setSpatialReference(sr.get());
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) add(it->get());
    dirty_ = false;
}

HRESULT Map::EnumConnectionPoints(IUnknown** ppEnum)
{
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT Map::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != _IGeneralMapEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

}  // namespace kv::engine
