/*
 * Writes an envelope into an XML element and reads it back, through its own class when the element
 * carries a clsid, otherwise through four bound attributes.
 */
#include "document/EnvelopeXml.h"

#include <cmath>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "engine/geometry/Geometries.h"

void SaveEnvelopeToXml(IEnvelope* envelope, XmlNode element)
{
    if (!envelope || !element) return;
    SaveObjectToXml(envelope, element);
    // A clsid means the object stored itself. An empty envelope gets no bounds, so loading finds
    // no xmin and returns null.
    if (element.attribute("clsid") || envelope->isEmpty()) return;
    SetXmlAttribute(element, "xmin", DoubleToText(envelope->xMin()));
    SetXmlAttribute(element, "ymin", DoubleToText(envelope->yMin()));
    SetXmlAttribute(element, "xmax", DoubleToText(envelope->xMax()));
    SetXmlAttribute(element, "ymax", DoubleToText(envelope->yMax()));
}

kv::com::ComPtr<IEnvelope> LoadEnvelopeFromXml(XmlNode element)
{
    if (!element) return {};
    if (element.attribute("clsid")) return kv::com::query<IEnvelope>(LoadObjectFromXml(element).get());
    if (!element.attribute("xmin")) return {};
    // NaN as the fallback makes a bound without a readable number fail the isfinite test, so one
    // bad bound rejects the whole envelope.
    const double nan = std::nan("");
    const double x0 = TextToDouble(GetXmlAttributeText(element, "xmin"), nan);
    const double y0 = TextToDouble(GetXmlAttributeText(element, "ymin"), nan);
    const double x1 = TextToDouble(GetXmlAttributeText(element, "xmax"), nan);
    const double y1 = TextToDouble(GetXmlAttributeText(element, "ymax"), nan);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
    return kv::engine::makeEnvelope(x0, y0, x1, y1);
}
