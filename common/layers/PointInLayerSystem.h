#pragma once
// A map point moved into the spatial reference of a layer or dataset.
#include "engine/geometry/WksTypes.h"
#include "platform/com/ComPtr.h"

struct ISpatialReference;

// Moves point from displaySr into the spatial reference of layer (an
// IVovDataset); false when it cannot be projected there. Nothing moves when
// either system is unknown or both are the same.
bool PointToLayerSystem(IUnknown* layer, ISpatialReference* displaySr, WKSPoint& point);
