#pragma once
// After a tool wrote its file: the question whether to add it to the map,
// and on Yes the file added to the active map (a failure told in words).
#include <QString>

#include "engine/carto/IMap.h"

class CKestrava3View;

void OfferOutputToMap(CKestrava3View* view, IMap* map, const QString& path);
