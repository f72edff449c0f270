#pragma once
// Points of a point collection, and a layer's geometry type for display.
#include <string>
#include <vector>

#include "engine/geometry/IGeometry.h"

// 0 for no geometry, else 1. A collection appends each member as an IPoint (a
// member that is no point raises E_POINTER); any other geometry appends nothing.
int AppendCollectionPoints(IGeometry* geometry, std::vector<kv::com::ComPtr<IPoint>>& points);

// "Unknown", "2D Point", "3D Line", ...; true when the name is a 3D one.
bool GetGeometryTypeName(IUnknown* layer, std::string& text);
