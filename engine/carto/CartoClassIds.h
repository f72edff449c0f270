/*
 * Gives the classes of the map module fixed identifiers, by which code such as makeCadLayer has
 * kv::com::createInstance make an object without naming its C++ class. The constants are inline,
 * so all files that include them share one definition. registerCartoClasses has to run before the
 * first creation by identifier. A new class needs a GUID of its own, and the GUID of a dropped
 * class must not be given to another, since old documents may still hold it.
 */
#pragma once
// Class identifiers of the map module (stored in documents; never change).
#include "platform/com/Guid.h"

namespace kv::engine {

// The text is turned into a CLSID at compile time, so guid() has to stay usable in constant
// expressions.
inline constexpr CLSID CLSID_Map = kv::com::guid("{29D8DB1B-6C8F-4EBF-A10D-FA2FE3940861}");
// makeCadLayer creates this class as an IMapLayer and then queries it for ILayerGroup, so the
// registered class must offer both.
inline constexpr CLSID CLSID_GroupLayer = kv::com::guid("{4C5B73C7-A86B-4A58-A652-19F956156A8A}");
// Has to offer IFeatureLayer and IMapLayer: makeCadLayer sets the feature class through the first,
// and names and adds the layer through the second.
inline constexpr CLSID CLSID_FeatureLayer = kv::com::guid("{03D174C9-3957-46C4-B798-7F86066AFB96}");
inline constexpr CLSID CLSID_RasterLayer = kv::com::guid("{A622C6ED-CD95-4AFD-B529-C37345FA30EE}");
inline constexpr CLSID CLSID_SimpleMarkerSymbol = kv::com::guid("{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}");
inline constexpr CLSID CLSID_CharacterMarkerSymbol = kv::com::guid("{42EE96EE-35B1-4E33-8130-7E7A75724D75}");
inline constexpr CLSID CLSID_SimpleLineSymbol = kv::com::guid("{21D9FF86-4A3E-43C2-88F5-224130C8D09B}");
inline constexpr CLSID CLSID_SimpleFillSymbol = kv::com::guid("{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}");
inline constexpr CLSID CLSID_LineFillSymbol = kv::com::guid("{05F432A7-42F4-4E64-AE5B-0993682E8867}");
inline constexpr CLSID CLSID_TextSymbol = kv::com::guid("{6B66F66D-8855-42C5-91FA-A1A445EEFC31}");
inline constexpr CLSID CLSID_SimpleRenderer = kv::com::guid("{FE5B0761-95D9-420E-B47B-A9DA2E2704AA}");
inline constexpr CLSID CLSID_UniqueValueRenderer = kv::com::guid("{6C3C2BB4-765E-43DC-9D51-1A872B0DF3C6}");
inline constexpr CLSID CLSID_ClassBreaksRenderer = kv::com::guid("{D8352816-FC3E-40C6-8758-3312A1DD7743}");
inline constexpr CLSID CLSID_ChartRenderer = kv::com::guid("{08E8AA49-572B-4A72-BD9C-59B96DF424B7}");
inline constexpr CLSID CLSID_NoteRenderer = kv::com::guid("{91E9F06F-A0AF-40AB-AC27-88DDD32C491E}");
inline constexpr CLSID CLSID_DotDensityRenderer = kv::com::guid("{4E384959-B99D-4F90-A6A8-88C50B900214}");
inline constexpr CLSID CLSID_LabelProperties = kv::com::guid("{CA12A27B-2C0E-4F26-8113-41731E4F9DEB}");
// makeCadLayer makes its LayerLabels directly with kv::com::make, so that path does not go through
// this identifier.
inline constexpr CLSID CLSID_LayerLabels = kv::com::guid("{4A2A359A-41C4-4FD3-A9C6-15B739CDE0D6}");
inline constexpr CLSID CLSID_SelectionQuery = kv::com::guid("{E73A4123-D672-4C52-80F8-3A54742B81F7}");
inline constexpr CLSID CLSID_RasterRGBRenderer = kv::com::guid("{605BE338-44A5-4C4C-A342-BADA7E70AB7D}");
inline constexpr CLSID CLSID_RasterStretchRenderer = kv::com::guid("{9A9EFD3C-0FE6-49DB-9F56-0F041219B965}");
inline constexpr CLSID CLSID_RasterValueRenderer = kv::com::guid("{84A8E2ED-DEFD-4B6A-BDF0-5D4D11EC4D64}");
inline constexpr CLSID CLSID_RasterClassifyRenderer = kv::com::guid("{0FA95E91-63C3-4456-BFF1-CC99ED22F2D1}");
inline constexpr CLSID CLSID_PointLabelPlacement = kv::com::guid("{805AE755-5E92-4D14-A655-7595C3DD1F45}");
inline constexpr CLSID CLSID_LineLabelPlacement = kv::com::guid("{EC9EC973-1C0D-4BD5-A3E4-FF5E0B77EE8E}");
inline constexpr CLSID CLSID_PolygonLabelPlacement = kv::com::guid("{33824588-7C69-4D5A-A3B6-DE171F0280D6}");
inline constexpr CLSID CLSID_OccupancyLabelPlacer = kv::com::guid("{F4F94328-DC7B-4F81-8D11-85FDF40D8212}");

// Registers the module's classes (persistable where documents store them);
// call once at start.
void registerCartoClasses();

}  // namespace kv::engine
