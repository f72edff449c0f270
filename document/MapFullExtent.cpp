/*
 * Measures a map once and answers from the kept copy while the map and its spatial reference are
 * the same objects. The sink only clears the flag; the next of() measures again.
 */
#include "document/MapFullExtent.h"

#include <cmath>

#include "engine/geometry/IGeometry.h"

MapFullExtent::~MapFullExtent()
{
    // The sink's handler captures this object, so it must stop listening first.
    if (sink_) sink_->unadvise();
}

WKSEnvelope MapFullExtent::of(IMap* map)
{
    if (!map) return {};
    auto sr = map->spatialReference();
    if (valid_ && map_.get() == map && sr_.get() == sr.get()) return extent_;
    if (map_.get() != map || !sink_ || !sink_->connected()) {
        // Layers added to or removed from the map make the measure stale.
        if (!sink_)
            sink_ = kv::com::make<EventSink<_IGeneralMapEvents>>([this](DISPID id, DISPPARAMS*) {
                if (id == kDispIdLayerAdded || id == kDispIdLayerRemoved) valid_ = false;
            });
        sink_->advise(map);
    }
    map_ = map;
    sr_ = sr;
    extent_ = WKSEnvelope{};
    if (auto full = map->fullExtent(); full && !full->isEmpty()) {
        const WKSEnvelope e = full->extent2D();
        if (std::isfinite(e.minx) && std::isfinite(e.miny) && std::isfinite(e.maxx) && std::isfinite(e.maxy))
            extent_ = e;
    }
    // Set for an empty or non-finite extent too, which is then not measured again each call.
    valid_ = true;
    return extent_;
}
