#pragma once
// What a tool does with the file it wrote: asks whether to add it to the map
// and, on Yes, adds it to the map the tool read (a failure told in words).
#include <QString>

#include "engine/carto/IMap.h"

class CKestrava3View;

void OfferToolOutputToMap(CKestrava3View* view, IMap* map, const QString& path);
