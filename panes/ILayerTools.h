#pragma once
// The tools the map contents hand a marked layer to: Export > Raster, Export
// > Features, Convert To Graphics, Convert to Mapnote and Export Mapnote (the
// image analysis window exports its results through it too). The tools
// implement it and install it when the program starts (tools/LayerTools.cpp);
// a program put together without the tools installs WithoutLayerTools, which
// offers none of them.
#include <QString>

#include "platform/com/Unknown.h"
#include "platform/framework/InstalledInterface.h"

class CKestrava3View;

class ILayerTools {
public:
    virtual ~ILayerTools() = default;
    // Whether the program has the tools: their entries are offered only then.
    virtual bool offered() = 0;
    // Export Raster of a raster layer, with a preset output path (or none).
    virtual void exportRaster(IUnknown* rasterLayer, const QString& presetPath) = 0;
    // Export Features of a feature layer shown in the map view.
    virtual void exportFeatures(IUnknown* featureLayer, CKestrava3View* view) = 0;
    // The conversions of a layer of map (view: the map view, or none).
    virtual void convertToGraphics(CKestrava3View* view, IUnknown* map, IUnknown* featureLayer) = 0;
    virtual void convertToMapnote(CKestrava3View* view, IUnknown* map, IUnknown* featureLayer) = 0;
    // Whether a layer shows a mapnote, and the export of one.
    virtual bool isMapnote(IUnknown* layer) = 0;
    virtual void exportMapnote(CKestrava3View* view, IUnknown* map, IUnknown* mapnoteLayer) = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<ILayerTools>& layerToolsSlot();
ILayerTools& layerTools();
