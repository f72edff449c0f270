#pragma once
// Creation of spatial-reference objects and the bridge to OGR's. Objects are
// built on OGRSpatialReference with the traditional GIS axis order (x =
// easting or longitude).
#include <memory>
#include <string>

#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/geometry/ISpatialReference.h"

class OGRSpatialReference;

namespace kv::engine {

// Geographic or projected object (by the system's kind); none for a system
// that is neither (a vertical or local one).
kv::com::ComPtr<ISpatialReference> makeSpatialReference(const OGRSpatialReference& srs);
// A copy of the OGR system behind an object of this module, or null. A copy,
// since OGR's systems may not be used by two threads at once.
std::unique_ptr<OGRSpatialReference> ogrSpatialReferenceCopy(ISpatialReference* sr);

// From WKT (OGC or ESRI dialect), a PROJ text, "EPSG:n" and the like; none
// when the text is not understood (the reason goes to *error).
kv::com::ComPtr<ISpatialReference> spatialReferenceFromText(const std::string& text,
                                                            std::string* error = nullptr);
// By code: 124 = geographic WGS 84 in degrees; EPSG codes; ESRI codes. None
// for unknown codes.
kv::com::ComPtr<ISpatialReference> spatialReferenceFromCode(int code);

// The well-known text of a system indented over several lines, for reading
// (empty for none or a foreign object).
std::string readableWkt(ISpatialReference* sr);

kv::com::ComPtr<ISpatialReferenceFactory> makeSpatialReferenceFactory();
kv::com::ComPtr<ISpatialReferenceCodeFactory> makeSpatialReferenceCodeFactory();
// A transformation with seven zero parameters and no systems.
kv::com::ComPtr<IGeographicTransform> makeGeographicTransform();
kv::com::ComPtr<IParameter> makeParameter(const std::string& name = {}, double value = 0);
kv::com::ComPtr<ICoordinateTransformer> makeCoordinateTransformer();
// A converter whose datum transformations serve the whole program: every
// transformer (layers drawn in another system, projected geometries) uses
// them where the two geographic systems match one and it has none of its own.
// Adding to it or clearing it changes what every such projection does.
kv::com::ComPtr<ICoordinateConverter> programCoordinateConverter();

}  // namespace kv::engine
