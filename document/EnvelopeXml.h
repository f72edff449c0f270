#pragma once
// Envelopes in object elements. Envelopes that cannot store themselves are
// written as the attributes "xmin", "ymin", "xmax", "ymax" and read back
// from them; an element with a class is read as an object element.
#include "common/xml/XmlTypes.h"
#include "engine/geometry/IGeometry.h"

void SaveEnvelopeToXml(IEnvelope* envelope, XmlNode element);
// Null for a null or empty element, or bounds that are not numbers.
kv::com::ComPtr<IEnvelope> LoadEnvelopeFromXml(XmlNode element);
