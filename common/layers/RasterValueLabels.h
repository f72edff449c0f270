#pragma once
// Captions of the values that a raster renderer reads from a pixel, as the
// identify pane, the map tip and the pixel viewer show them.
#include <QString>
#include <cstdint>

#include "engine/carto/IRasterLayer.h"

// "Red", "Green", "Blue", "Color(R, G, B)", "Pixel Value", "Stretched Value",
// "Class Value", "Color Index" for the kinds 0 to 7; empty for any other.
QString GetRasterValueLabel(int32_t kind);

// A cell value as text, in the fewest digits that give it back (a value
// that a 32-bit float holds exactly in those of the float: 0.3f -> "0.3").
QString RasterNumberText(double value);

// The text of a labelled value: a colour as "r, g, b" ("No Color" for
// kRasterNoColor or any value outside 0 to 0xFFFFFF), any other kind as its number.
QString RasterValueText(int32_t kind, double value);
