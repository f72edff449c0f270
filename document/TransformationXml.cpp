/*
 * Lets the generic object writer fill the element first; only when that leaves no clsid are the
 * display transformation's class id and the object's own persisted state written.
 */
#include "document/TransformationXml.h"

#include "common/persist/ObjectXml.h"
#include "engine/display/DisplayClassIds.h"

void SaveTransformationToXml(IDisplayTransformation* transformation, XmlNode element)
{
    if (!transformation || !element) return;
    SaveObjectToXml(transformation, element);
    if (element.attribute("clsid")) return;
    if (auto p = QueryPersistXml(transformation)) {
        element.append_attribute("clsid") = kv::com::toString(kv::engine::CLSID_DisplayTransformation).c_str();
        p->Save(element);
    }
}
