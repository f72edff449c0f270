/*
 * Fixes the ids that tie stored elements to their classes, and checks at compile time that the two
 * layer ids agree with the map's own. As inline constexpr objects they are the same object in
 * every source file, which lets ElementBase take one by reference as a template argument.
 */
#pragma once
// Class identifiers of the element module (stored in documents; never change).
#include "engine/carto/IMapElements.h"
#include "platform/com/Guid.h"

namespace kv::engine {

// This id and the next are also spelled out on the map's side; change both sides together or the
// build stops.
inline constexpr CLSID CLSID_GraphicsLayer = kv::com::guid("{9C4E8A24-CE00-4A5E-842E-A8E955B2D2C5}");
inline constexpr CLSID CLSID_TrackingLayer = kv::com::guid("{4F0B2C7E-8A15-4D63-9B2E-1C7A5E3D9F40}");
// Covers ellipses too: the stored "shape" attribute tells them apart, not the id.
inline constexpr CLSID CLSID_RectangleElement = kv::com::guid("{D033E46F-0EEE-4DFC-9C24-C9C8041FF85E}");
inline constexpr CLSID CLSID_MarkerElement = kv::com::guid("{5CACCBD6-0EAC-408E-B4EC-804931463C63}");
// Lines and polygons share this id; the stored "type" attribute says which it is.
inline constexpr CLSID CLSID_GeometryElement = kv::com::guid("{31C09DDF-0E93-46FE-B51B-C417320E3210}");
inline constexpr CLSID CLSID_TextElement = kv::com::guid("{8D3C5E17-6B2A-4F49-A0D4-E7B1C92F3A56}");
inline constexpr CLSID CLSID_GroupElement = kv::com::guid("{1A7E4C93-D25B-4E08-96F3-B4C0D1E2A758}");
inline constexpr CLSID CLSID_MapFrameElement = kv::com::guid("{885B58CA-FB6D-4F0F-88E1-5C58437A72BC}");
inline constexpr CLSID CLSID_LegendElement = kv::com::guid("{3B7D92E6-0C4A-4F15-A8D3-61E9B5C2F704}");
inline constexpr CLSID CLSID_NorthArrowElement = kv::com::guid("{C91E5A37-28B4-4D6F-9E03-7A5D1B8C4F26}");
inline constexpr CLSID CLSID_ScaleBarElement = kv::com::guid("{7F4A1C85-D3E2-4B96-8A1F-25C9E06B3D48}");
inline constexpr CLSID CLSID_ScaleTextElement = kv::com::guid("{E2569B0D-7A81-4C3E-B6F4-93D8A1C5E072}");
inline constexpr CLSID CLSID_PictureElement = kv::com::guid("{4D8E3F61-B25C-47A9-9D16-C0E7A3B58F19}");
inline constexpr CLSID CLSID_TableElement = kv::com::guid("{6E2B9A47-3C18-4D5F-A07E-9B4C1D83E265}");
// A further class needs an id of its own, since a repeated one could not tell two classes' stored
// nodes apart.
inline constexpr CLSID CLSID_EmbeddedObjectElement = kv::com::guid("{D8189ABF-1F01-42AF-A023-5F80CE87DD89}");

// A map makes its element layers by these ids.
static_assert(CLSID_GraphicsLayer == kMapGraphicsLayerClass);
static_assert(CLSID_TrackingLayer == kMapTrackingLayerClass);

// Registers the element classes as persistable; call once at start.
void registerElementClasses();

}  // namespace kv::engine
