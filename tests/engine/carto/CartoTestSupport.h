#pragma once
// Small helpers of the map tests: registered classes, a map drawn into an
// image, symbols by colour.
#include <QImage>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/ScreenDisplay.h"

namespace kv::test {

void registerClassesOnce();

// Draws the map onto a w x h picture of the extent (white background).
// (display: the screen display to draw with, a new one when none)
QImage drawMap(IMap* map, int w, int h, const WKSEnvelope& extent, ICancelTracker* tracker = nullptr,
               IDisplayTransformation** usedTransformation = nullptr, kv::engine::ScreenDisplay* display = nullptr);

kv::com::ComPtr<ISymbol> fillSymbol(uint32_t colorref, bool outline = false);
kv::com::ComPtr<ISymbol> squareMarker(uint32_t colorref, double size);
kv::com::ComPtr<kv::engine::FeatureLayer> featureLayer(const std::string& file, ISymbol* symbol = nullptr);

// Device position of a map point in a picture drawn by drawMap.
QPoint devicePoint(int w, int h, const WKSEnvelope& extent, double x, double y);

}  // namespace kv::test
