#pragma once
// Descriptions of coordinate systems and the text form of seven-parameter
// datum transformations.
#include <string>

#include "engine/geometry/ISpatialReference.h"

// A multi-line description ("\r\n" line ends); empty for none or for an
// object that is neither projected nor geographic.
std::string DescribeSpatialReference(ISpatialReferenceInfo* sr);
// A new transformation with copies of the systems, the seven parameters and
// the descriptive properties; none for none. A source with fewer than seven
// parameters gives zeros for the missing ones.
kv::com::ComPtr<IGeographicTransform> CopySpatialReference(IGeographicTransform* source);
// "%.16g" x7 joined by commas; empty without a transformation or parameter list.
std::string FormatDatumTransformation(IGeographicTransform* transformation);
// None unless the text starts with seven numbers separated by commas.
kv::com::ComPtr<IGeographicTransform> ParseDatumTransformation(const std::string& text);
