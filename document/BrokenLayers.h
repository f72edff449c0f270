#pragma once
// The layers of an opened document whose data could not be read, told to the
// user in one message: each layer with its file and what failed in words;
// full paths, result codes and interface ids in the details.
#include <QString>

#include "common/layers/LayerFunctions.h"

class CKestrava3View;

struct BrokenLayerReport {
    QString text;  // "" when every layer reads its data
    QString details;
};

// The layers whose data is not open, of every map frame, groups walked,
// hidden layers included.
LayerArray BrokenLayersOf(const CKestrava3View& view);
// Those layers, told.
BrokenLayerReport DescribeBrokenLayers(const CKestrava3View& view, const QString& documentName);
