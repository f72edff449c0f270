#pragma once
// Results of raster and surface layers during an identify. The identify pane
// calls these for each raster or surface layer it searches and puts the
// result it gets under the layer's node.
#include <memory>
#include <optional>
#include <string>

#include "engine/geometry/WksTypes.h"
#include "windows/CIdentityItem.h"

struct IMapLayer;
struct IRasterLayer;
struct ISpatialReference;

// A result to list: the text of its node and its item.
struct LayerIdentifyResult {
    std::string nodeText;
    std::unique_ptr<CIdentityItem> item;
};

// The pixel of a raster layer under point (in the display's spatial
// reference displaySr, none = the raster's own): band values, the renderer's
// labelled values and the attribute row of the pixel's class. The item has
// kind Raster and raster set; point set only when isPoint. No result when no
// band could be read at the point.
std::optional<LayerIdentifyResult> IdentifyRasterLayer(IRasterLayer* layer, const WKSPoint& point,
                                                       ISpatialReference* displaySr, bool isPoint);

// True when the layer is a surface layer (elevation data identified as a
// surface rather than as pixels).
bool IsSurfaceLayer(IMapLayer* layer);

// Elevation, slope and aspect (degrees) of a surface layer at the centre of
// the search envelope. The item has kind Surface; point set only when
// isPoint (the envelope's centre, which is then the clicked point). No result outside the surface's data.
std::optional<LayerIdentifyResult> IdentifySurfaceLayer(IMapLayer* layer, const WKSEnvelope& search,
                                                        ISpatialReference* displaySr, bool isPoint);
