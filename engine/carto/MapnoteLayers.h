#pragma once
// Mapnote layers. A mapnote is text kept with its position, angle, font, size
// and colour, one point row per note in a table of a GeoPackage. A layer of
// such a table shows every note as it is kept, like annotation: its text in
// its own style at its own spot, never left out for overlapping other text,
// and no marker at its point.
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"

namespace kv::engine {

// The mapnote columns, in their order.
inline constexpr const char* kMapnoteText = "TextString";
inline constexpr const char* kMapnoteAngle = "Angle";
inline constexpr const char* kMapnoteFont = "FontName";
inline constexpr const char* kMapnoteSize = "FontSize";
inline constexpr const char* kMapnoteColor = "Color";
inline constexpr const char* kMapnoteScale = "RefScale";
inline constexpr const char* kMapnotePlaced = "Placed";
inline constexpr const char* kMapnoteFeature = "FeatureID";

// Whether a feature class holds mapnotes: a GeoPackage table with the
// mapnote columns.
bool isMapnoteTable(IFeatureClass* featureClass);

// Makes the layer show its notes: labels of the text column, each in its own
// angle, font, size and colour, centred on its point and placed as stored;
// the points themselves draw nothing.
void showAsMapnote(IFeatureLayer* layer);

// Whether the layer's labels are switched on and placed as stored.
bool labelsPlacedAsStored(IMapLayer* layer);

// The layers in the order their labels are placed: those placed as stored
// first, so that the other layers' labels keep clear of the notes wherever
// the notes' layer lies in the map; each kind keeps its own order.
std::vector<kv::com::ComPtr<IMapLayer>> notesFirst(std::vector<kv::com::ComPtr<IMapLayer>> layers);

}  // namespace kv::engine
