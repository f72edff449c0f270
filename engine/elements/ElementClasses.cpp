/*
 * Enters the element classes and the two kinds of graphics layer in the shared class registry.
 * Each entry ties a C++ type to a class id and a name that starts with "KvMapElements.", and marks
 * it as persistable. The tracking layer is no separate implementation: a small subclass turns on a
 * flag in GraphicsLayer, and the same code then serves both kinds.
 */
#include "engine/elements/AreaElements.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/EmbeddedObjectElement.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/GroupElement.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/elements/PictureElement.h"
#include "engine/elements/PointElements.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/elements/ScaleTextElement.h"
#include "engine/elements/TableElement.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

namespace {
// Gives the registry a type that is constructed without arguments and still has the tracking flag
// set. With the flag on, GraphicsLayer answers queries for ITrackingLayer and reports the tracking
// class id.
class TrackingLayer : public GraphicsLayer {
public:
    TrackingLayer() : GraphicsLayer(true) {}
};
}  // namespace

void registerElementClasses()
{
    auto& r = kv::com::ClassRegistry::instance();
    using kv::com::ClassPersistable;
    r.registerClass<GraphicsLayer>(CLSID_GraphicsLayer, "KvMapElements.GraphicsLayer", ClassPersistable);
    // This id has to stay the one GraphicsLayer::GetClassID returns for a tracking layer, since
    // that method picks the id from the flag and not from the C++ type.
    r.registerClass<TrackingLayer>(CLSID_TrackingLayer, "KvMapElements.TrackingLayer", ClassPersistable);
    r.registerClass<RectangleElement>(CLSID_RectangleElement, "KvMapElements.RectangleElement", ClassPersistable);
    r.registerClass<MarkerElement>(CLSID_MarkerElement, "KvMapElements.MarkerElement", ClassPersistable);
    r.registerClass<GeometryElement>(CLSID_GeometryElement, "KvMapElements.GeometryElement", ClassPersistable);
    r.registerClass<TextElement>(CLSID_TextElement, "KvMapElements.TextElement", ClassPersistable);
    r.registerClass<GroupElement>(CLSID_GroupElement, "KvMapElements.GroupElement", ClassPersistable);
    r.registerClass<MapFrameElement>(CLSID_MapFrameElement, "KvMapElements.MapFrameElement", ClassPersistable);
    r.registerClass<LegendElement>(CLSID_LegendElement, "KvMapElements.LegendElement", ClassPersistable);
    r.registerClass<NorthArrowElement>(CLSID_NorthArrowElement, "KvMapElements.NorthArrowElement", ClassPersistable);
    r.registerClass<ScaleBarElement>(CLSID_ScaleBarElement, "KvMapElements.ScaleBarElement", ClassPersistable);
    r.registerClass<ScaleTextElement>(CLSID_ScaleTextElement, "KvMapElements.ScaleTextElement", ClassPersistable);
    r.registerClass<PictureElement>(CLSID_PictureElement, "KvMapElements.PictureElement", ClassPersistable);
    r.registerClass<TableElement>(CLSID_TableElement, "KvMapElements.TableElement", ClassPersistable);
    r.registerClass<EmbeddedObjectElement>(CLSID_EmbeddedObjectElement, "KvMapElements.EmbeddedObjectElement",
                                           ClassPersistable);
}

}  // namespace kv::engine
