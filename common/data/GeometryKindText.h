#pragma once
// The words that name a class's geometry for the user ("Polygon", "Point with
// Z values", "None (table)"), as the layer properties and Add Data show them.
#include <QString>

#include "engine/data/IFeature.h"

QString GeometryKindText(IFeatureClass* featureClass);
