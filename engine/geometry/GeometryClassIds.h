#pragma once
// Class identifiers of the creatable geometry and spatial-reference classes.
#include "platform/com/Guid.h"

namespace kv::engine::clsid {

inline constexpr CLSID Envelope = kv::com::guid("{AA665FEF-5C9D-4A93-B88B-1C4C87AC8C1C}");
inline constexpr CLSID Point = kv::com::guid("{44E0D043-C280-4B6A-8A44-4A0C1CD436F9}");
inline constexpr CLSID GeometryFactory = kv::com::guid("{FC693E48-6B9B-4220-BCFF-1E28F8A74C1F}");
// The well-known-text factory (also known as DataSourceName).
inline constexpr CLSID SpatialReferenceWktFactory = kv::com::guid("{01B624B9-718C-4B90-8B50-C800E1EFA355}");
// The code factory; the second id is the same class under its older id.
inline constexpr CLSID SpatialReferenceFactory = kv::com::guid("{2A004697-77E1-45A6-9F56-9B3A85F67657}");
inline constexpr CLSID SpatialReferenceFactoryAlt = kv::com::guid("{BBFA2A92-213C-4E32-BD1E-89F468D11CF1}");
inline constexpr CLSID GeographicTransform = kv::com::guid("{40657EEC-9826-4262-826E-A05007599DAB}");
inline constexpr CLSID Parameter = kv::com::guid("{55A20E71-8D07-46FB-AD13-96328FEEE222}");
inline constexpr CLSID CoordinateTransformer = kv::com::guid("{36A3BABE-130C-4F7E-A34C-4857AE6F9AED}");
// Stored coordinate systems: an object of the right kind is created, then loads its WKT.
inline constexpr CLSID GeographicCoordinateSystem = kv::com::guid("{8F1C5E2A-3B7D-4C19-A6E4-2D95B07C1F38}");
inline constexpr CLSID ProjectedCoordinateSystem = kv::com::guid("{C4A7D913-5E28-4B6F-9D31-7A0E8B2C6F45}");
inline constexpr CLSID NewProjectedCoordinateSystem = kv::com::guid("{3BE7488A-66CE-4FF4-B5A6-A7A7FDC97061}");
inline constexpr CLSID NewGeographicCoordinateSystem = kv::com::guid("{5D6336F2-9AB7-4E9E-971B-A2D9A5D3D972}");

}  // namespace kv::engine::clsid
