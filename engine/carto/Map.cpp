/*
 * Holds a map's layers and element layers, draws them, reads and writes them as XML, and tells
 * listeners when layers come or go or the extent changes. Layers enter through add or insert,
 * which may take the map's coordinate system from the first layer before firing the added event.
 * Load and takeContentOf both end in assign, which replaces the content through removeAll and add,
 * so listeners see those changes as well. A bound display's transformation reports back through a
 * relay object that points to the map without owning it.
 */
#include "engine/carto/Map.h"

#include "engine/carto/GroupLayer.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/MapnoteLayers.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/Activation.h"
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
    // The transformation may keep the relay alive longer than the map; with the pointer cleared
    // before disconnecting, a late event finds null and does nothing.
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
    // Binding again first silences and drops the relay of the previous display, so only one
    // transformation reports to this map. A null display just unbinds.
    if (relay_) relay_->map_ = nullptr;
    transformLink_.disconnect();
    relay_ = nullptr;
    display_ = display;
    if (!display) return;
    auto t = display->transformation();
    // A coordinate system already set on the transformation is kept; the map's own only fills a
    // gap.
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
    // Has to come before the insertion, because adoption only happens while the layer list is
    // still empty.
    adoptSpatialReference(layer);
    layers_.insertTop(layer);
    dirty_ = true;
    fireDispatch(*events_, kDispIdLayerAdded, layer);
}

void Map::adoptSpatialReference(IMapLayer* layer)
{
    // A system the map already has is never replaced here, and later layers do not change it.
    if (sr_ || layers_.count() != 0) return;
    if (auto ds = kv::com::query<IVovDataset>(layer)) {
        try {
            if (auto sr = ds->spatialReference()) setSpatialReference(sr.get());
        } catch (const kv::com::ComError& e) {
            // The map keeps no system until a layer gives one; the layer itself reports its fault.
            qInfo("Map: the first layer's coordinate system was not taken: %s", e.text().c_str());
        }
    }
}

kv::com::ComPtr<ILegendItem> Map::item(int32_t index) { return layers_.at(index, ILegendGroup::iid).query<ILegendItem>(); }

bool Map::accepts(IUnknown* object, ILegendItem* after) { return legendAccepts(layers_, nullptr, object, after); }

void Map::insert(ILegendItem* item, ILegendItem* after)
{
    auto [layer, at] = legendInsertion(layers_, nullptr, item, after);
    // Placing a layer after itself changes nothing.
    if (kv::com::sameObject(layer.get(), after)) return;
    // A move within the map: take it out first so it is held once.
    const int32_t old = layers_.indexOf(layer.get());
    if (old >= 0) {
        layers_.removeAll(layer.get());
        // The target index was found with the layer still in the list. Moving A in A, B, C, D from
        // 0 to 3: taking A out shifts the rest down, so it goes in at 2 and gives B, C, A, D.
        if (old < at) --at;
    }
    adoptSpatialReference(layer.get());
    layers_.insertAt(at, layer.get());
    dirty_ = true;
    // A move marks the map as changed but fires no event, since the set of layers is the same.
    if (old < 0) fireDispatch(*events_, kDispIdLayerAdded, layer.get());
}

void Map::remove(ILegendItem* item)
{
    // An item that is not a layer is silently ignored.
    if (auto layer = kv::com::query<IMapLayer>(item)) remove(layer.get());
}

void Map::ensureElementLayers()
{
    // Creation is tried once. The flag is set before any work, so a class that cannot be created
    // is not tried again on every call, and the map simply goes without that layer.
    if (elementLayersMade_) return;
    elementLayersMade_ = true;
    auto classOf = [](IUnknown* o) {
        CLSID id{};
        auto p = kv::com::query<IPersist>(o);
        if (!p || FAILED(p->GetClassID(&id))) return CLSID{};
        return id;
    };
    bool haveGraphics = false, haveTracking = false;
    // Layers already there, for example from a file, count as the defaults: the graphics layer is
    // known by its class id, the tracking layer by its interface.
    for (auto& l : elementLayers_) {
        haveGraphics = haveGraphics || classOf(l.get()) == kMapGraphicsLayerClass;
        haveTracking = haveTracking || l.query<ITrackingLayer>();
    }
    if (!haveGraphics)
        if (auto g = kv::com::tryCreateInstance<IMapElementLayer>(kMapGraphicsLayerClass))
            elementLayers_.insert(elementLayers_.begin(), g);
    if (!haveTracking)
        if (auto t = kv::com::tryCreateInstance<IMapElementLayer>(kMapTrackingLayerClass)) elementLayers_.push_back(t);
}

void Map::drawElements(IDisplay* display, ICancelTracker* tracker)
{
    if (!display || !display->painter())
        throw kv::com::ComError(E_INVALIDARG, IMapElements::iid, "The map draws only on a display that is drawing.");
    ensureElementLayers();
    // A copy: drawing code may change the list.
    const auto snapshot = elementLayers_;
    for (auto& l : snapshot) {
        if (tracker && !tracker->continueDrawing()) return;
        l->draw(display, tracker);
    }
}

int32_t Map::layerCount()
{
    ensureElementLayers();
    return static_cast<int32_t>(elementLayers_.size());
}

kv::com::ComPtr<IMapElementLayer> Map::layerAt(int32_t index)
{
    ensureElementLayers();
    if (index < 0 || index >= static_cast<int32_t>(elementLayers_.size()))
        throw kv::com::ComError(E_INVALIDARG, IMapElements::iid,
                                "Element layer index " + std::to_string(index) + " is out of range.");
    return elementLayers_[static_cast<size_t>(index)];
}

void Map::addLayer(IMapElementLayer* layer)
{
    if (!layer) throw kv::com::ComError(E_POINTER, IMapElements::iid, "No element layer to add.");
    ensureElementLayers();
    // Compared by object identity, so adding the same layer again has no effect and leaves the map
    // unchanged.
    for (auto& l : elementLayers_)
        if (kv::com::sameObject(l.get(), layer)) return;
    elementLayers_.emplace_back(layer);
    dirty_ = true;
}

void Map::removeLayer(IMapElementLayer* layer)
{
    ensureElementLayers();
    if (std::erase_if(elementLayers_, [&](const auto& l) { return kv::com::sameObject(l.get(), layer); }) > 0)
        dirty_ = true;
}

void Map::removeAllLayers()
{
    // Making the default layers first also sets the flag, so the list stays empty afterwards;
    // otherwise the next layerCount would create them and return 2 instead of 0.
    ensureElementLayers();
    if (!elementLayers_.empty()) dirty_ = true;
    elementLayers_.clear();
}

void Map::remove(IMapLayer* layer)
{
    // The returned pointers keep the layers alive until their events have fired. A layer the map
    // does not hold gives an empty result: no event, no change mark.
    auto removed = layers_.removeAll(layer);
    if (!removed.empty()) dirty_ = true;
    for (auto& l : removed) fireDispatch(*events_, kDispIdLayerRemoved, l.get());
}

void Map::removeAll()
{
    // Each layer is already out of the list when its event fires, so a handler sees only those
    // still left.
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
        // QRect's right and bottom are the last pixel inside, hence the + 1: a frame of 800 by 600
        // at 0, 0 has right 799 and bottom 599, and the ring reaches 800, 600. The fifth point
        // repeats the first to close it.
        const QRect f = t->deviceFrame();
        const QPointF ring[5] = {f.topLeft(), QPointF(f.right() + 1, f.top()), QPointF(f.right() + 1, f.bottom() + 1),
                                 QPointF(f.left(), f.bottom() + 1), f.topLeft()};
        const int32_t five = 5;
        background_->setupDraw(display);
        background_->draw(ring, &five, 1);
        background_->resetDraw();
    }
    // Every layer's geography is drawn before any selection, so a selection in a lower layer is
    // not covered by the layers above it.
    for (int32_t phase : {kDrawPhaseGeography, kDrawPhaseSelection}) {
        if (tracker && !tracker->continueDrawing()) return;
        layers_.draw(phase, display, tracker);
    }
    // Labels bottom to top, the notes placed as stored before all others,
    // and every layer's labels keeping clear of the others' (one placer for
    // all, unless the display brings its own).
    kv::com::ComPtr<ILabelPlacer> own;
    if (!display->labelPlacer()) {
        own = kv::com::ComPtr<ILabelPlacer>(static_cast<ILabelPlacer*>(kv::com::make<OccupancyLabelPlacer>().get()));
        own->bind(display);
        display->setLabelPlacer(own.get());
    }
    struct Lend {
        IDisplay* display;
        bool own;
        // Runs on every way out, including cancelling and exceptions, so a placer made for this
        // drawing does not stay on the display. One the display brought itself is left in place.
        ~Lend()
        {
            if (own) display->setLabelPlacer(nullptr);
        }
    } lend{display, own != nullptr};
    // The list is held top first, so it is walked in reverse: A, B, C becomes C, B, A before the
    // notes are moved ahead.
    const auto& topFirst = layers_.layers();
    for (auto& layer : notesFirst({topFirst.rbegin(), topFirst.rend()})) {
        if (tracker && !tracker->continueDrawing()) return;
        layer->draw(kDrawPhaseAnnotation, display, tracker);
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
    // Element layers, except the tracking layer whose graphics are temporary.
    if (elementLayersMade_ || !elementLayers_.empty()) {
        // A map whose element layers were never made or added writes no list. When read back, a
        // missing list leaves the reading map's element layers as they are, while an empty one
        // replaces them.
        pugi::xml_node list = e.append_child("ElementLayers");
        for (auto& l : elementLayers_)
            if (!l.query<ITrackingLayer>()) cartoxml::saveChild(list, "ElementLayer", l.get());
    }
    dirty_ = false;
}

void Map::Load(pugi::xml_node e)
{
    // Everything is read into locals and handed to assign only at the end, so an exception while
    // reading leaves the current content untouched.
    kv::com::ComPtr<ISpatialReference> sr;
    if (pugi::xml_node n = e.child("SpatialReference")) {
        std::string err;
        sr = spatialReferenceFromText(n.text().as_string(), &err);
        if (!sr) cartoxml::fail("<SpatialReference> of the map cannot be read: " + err);
    }
    auto background = cartoxml::loadChildAs<IFillSymbol>(e, "Background");
    auto loaded = loadLayers(e);
    std::optional<std::vector<kv::com::ComPtr<IMapElementLayer>>> elementLayers;
    if (pugi::xml_node list = e.child("ElementLayers")) {
        elementLayers.emplace();
        for (pugi::xml_node n : list.children("ElementLayer"))
            if (auto l = cartoxml::loadElementAs<IMapElementLayer>(n)) elementLayers->push_back(l);
    }
    assign(cartoxml::readText(e, "name", "Layers"), cartoxml::readText(e, "description"), background, sr,
           std::move(loaded), std::move(elementLayers));
}

void Map::assign(std::string name, std::string description, kv::com::ComPtr<IFillSymbol> background,
                 kv::com::ComPtr<ISpatialReference> sr, std::vector<kv::com::ComPtr<IMapLayer>> topFirst,
                 std::optional<std::vector<kv::com::ComPtr<IMapElementLayer>>> elementLayers)
{
    // Goes through the public removal so that listeners are told of each old layer before the new
    // ones arrive.
    removeAll();
    if (elementLayers) {
        elementLayers_ = std::move(*elementLayers);
        elementLayersMade_ = false;  // the tracking layer is made again
    }
    name_ = std::move(name);
    description_ = std::move(description);
    background_ = std::move(background);
    // The system is settled before the layers are added: with one given, no layer's system is
    // adopted; with none, the first layer added, the bottom one, may supply it.
    sr_ = nullptr;
    if (sr) setSpatialReference(sr.get());
    // Adding puts a layer on top, so the bottom one comes first.
    for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it) add(it->get());
    // The calls above marked the map as changed; freshly assigned content counts as unchanged, so
    // this must stay last.
    dirty_ = false;
}

void Map::takeContentOf(Map& source)
{
    // This copy keeps the layers alive while the source list is emptied. Popping them directly
    // means the source fires no removal events; only the target's listeners hear of the move.
    std::vector<kv::com::ComPtr<IMapLayer>> topFirst = source.layers_.layers();
    while (source.layers_.popBottom()) {
    }
    auto elementLayers = std::move(source.elementLayers_);
    source.elementLayers_.clear();
    source.elementLayersMade_ = false;
    // The element layers are always passed, so even an empty list replaces the target's own.
    assign(std::move(source.name_), std::move(source.description_), std::move(source.background_),
           std::move(source.sr_), std::move(topFirst), std::move(elementLayers));
    source.name_ = "Layers";
    source.description_.clear();
    source.dirty_ = false;
}

void moveMapContent(IMap* from, IMap* into)
{
    // A null pointer also fails the cast and raises the error below.
    auto* source = dynamic_cast<Map*>(from);
    auto* target = dynamic_cast<Map*>(into);
    if (!source || !target)
        throw kv::com::ComError(E_INVALIDARG, IMap::iid, "Only the content of one engine map moves into another.");
    // Moving a map into itself must be skipped: takeContentOf ends by resetting the source's name
    // and description, which would wipe those just assigned.
    if (source != target) target->takeContentOf(*source);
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
    // There is one event interface; for others the caller gets the error with the output already
    // set to null.
    if (riid != _IGeneralMapEvents::iid) return CONNECT_E_NOCONNECTION;
    *ppCP = static_cast<IConnectionPoint*>(events_.copy());
    return S_OK;
}

}  // namespace kv::engine
