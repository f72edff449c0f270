#pragma once
// The full extent of the map view's active map as its scroll bars measure it:
// kept until a layer is added to or removed from that map, another map is
// measured, the map's coordinate system changes, or the view forgets it (a
// refresh, a new document). An event sink on the measured map drops it.
#include "document/EventSink.h"
#include "engine/carto/IMap.h"
#include "engine/geometry/WksTypes.h"

class MapFullExtent {
public:
    MapFullExtent() = default;
    // Stops listening to the measured map.
    ~MapFullExtent();
    MapFullExtent(const MapFullExtent&) = delete;
    MapFullExtent& operator=(const MapFullExtent&) = delete;

    // The map's full extent; empty when the map has none, or none that is
    // finite.
    WKSEnvelope of(IMap* map);
    void forget() { valid_ = false; }

private:
    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<ISpatialReference> sr_;
    WKSEnvelope extent_{};
    bool valid_ = false;
    kv::com::ComPtr<EventSink<_IGeneralMapEvents>> sink_;
};
