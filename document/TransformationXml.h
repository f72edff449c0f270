#pragma once
// Stores a display transformation as an object element. Transformations that
// report no class of their own are written with the display transformation
// class, so the element reads back through the persistable classes.
#include "common/xml/XmlTypes.h"
#include "engine/display/IDisplayTransformation.h"

void SaveTransformationToXml(IDisplayTransformation* transformation, XmlNode element);
