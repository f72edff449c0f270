#pragma once
// Converts a project read whole (LegacyProjectReader) into today's layers and
// puts them into a map: the root group's layers in their stored order, each
// group with its name, visibility, scale range and transparency, and the root
// group's coordinate system as the map's.
#include <QStringList>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "legacy/LegacyProjectReader.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

struct LegacyConversion {
    // The root group's layers, top first.
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    // The map's coordinate system (none when the root group has none).
    kv::com::ComPtr<ISpatialReference> spatialReference;
    // What was read but is not shown, one line each (with the reader's).
    QStringList leftOut;
};

// Raises a ComError when a layer object cannot be made or a coordinate system
// is not understood; nothing is put into a map then.
LegacyConversion convertLegacyProject(const LegacyProject& project);
// Adds the converted layers to the map (the first one ends on top) and gives
// the map the coordinate system.
void addLegacyLayers(const LegacyConversion& conversion, IMap* map);

}  // namespace kv::legacy
