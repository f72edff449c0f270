/*
 * Enters the map module's classes in the class registry, each under its own class id: the map, its
 * layers, symbols, renderers and label objects. One function does it all and also calls the
 * registration functions of the display and raster display classes, so a single call covers the
 * three groups. The ids matter beyond creation: cartoxml::saveChild writes an object's class id
 * into the document and cartoxml::loadElement creates the object again from that text, so an id
 * has to stay the same for as long as documents hold it.
 */
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/ChartRenderers.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/Labels.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/carto/RasterLayer.h"
#include "engine/carto/RasterRenderers.h"
#include "engine/carto/TextSymbol.h"
#include "engine/display/DisplayClassIds.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

void registerCartoClasses()
{
    registerDisplayClasses();
    auto& r = kv::com::ClassRegistry::instance();
    // Passed for classes whose objects can be stored in a document, such as ChartRenderer with its
    // Save and Load.
    const uint32_t P = kv::com::ClassPersistable;
    r.registerClass<Map>(CLSID_Map, "", P);
    r.registerClass<GroupLayer>(CLSID_GroupLayer, "", P);
    r.registerClass<FeatureLayer>(CLSID_FeatureLayer, "", P);
    r.registerClass<RasterLayer>(CLSID_RasterLayer, "", P);
    r.registerClass<SimpleMarkerSymbol>(CLSID_SimpleMarkerSymbol, "", P);
    r.registerClass<CharacterMarkerSymbol>(CLSID_CharacterMarkerSymbol, "", P);
    r.registerClass<SimpleLineSymbol>(CLSID_SimpleLineSymbol, "", P);
    r.registerClass<SimpleFillSymbol>(CLSID_SimpleFillSymbol, "", P);
    r.registerClass<LineFillSymbol>(CLSID_LineFillSymbol, "", P);
    r.registerClass<TextSymbol>(CLSID_TextSymbol, "", P);
    r.registerClass<SimpleRenderer>(CLSID_SimpleRenderer, "", P);
    r.registerClass<NoteRenderer>(CLSID_NoteRenderer, "", P);
    r.registerClass<UniqueValueRenderer>(CLSID_UniqueValueRenderer, "", P);
    r.registerClass<ClassBreaksRenderer>(CLSID_ClassBreaksRenderer, "", P);
    r.registerClass<ChartRenderer>(CLSID_ChartRenderer, "", P);
    r.registerClass<DotDensityRenderer>(CLSID_DotDensityRenderer, "", P);
    r.registerClass<LabelProperties>(CLSID_LabelProperties, "", P);
    r.registerClass<LayerLabels>(CLSID_LayerLabels, "", P);
    r.registerClass<PointLabelPlacement>(CLSID_PointLabelPlacement, "", P);
    r.registerClass<LineLabelPlacement>(CLSID_LineLabelPlacement, "", P);
    r.registerClass<PolygonLabelPlacement>(CLSID_PolygonLabelPlacement, "", P);
    // The flag is left off here and for OccupancyLabelPlacer, so these two are not registered as
    // persistable, unlike the other classes listed.
    r.registerClass<SelectionQuery>(CLSID_SelectionQuery, "");
    r.registerClass<RasterRGBRenderer>(CLSID_RasterRGBRenderer, "", P);
    r.registerClass<RasterStretchRenderer>(CLSID_RasterStretchRenderer, "", P);
    r.registerClass<RasterValueRenderer>(CLSID_RasterValueRenderer, "", P);
    r.registerClass<RasterClassifyRenderer>(CLSID_RasterClassifyRenderer, "", P);
    r.registerClass<OccupancyLabelPlacer>(CLSID_OccupancyLabelPlacer, "");
    registerRasterDisplayClasses();
}

}  // namespace kv::engine
