#pragma once
// The map contents' mapnote commands: Convert to Mapnote of a feature layer
// and Export Mapnote of a mapnote layer, each through its dialog, then the
// question whether to add the new mapnote to the active map.
#include <QString>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"

class CKestrava3View;
class QWidget;

// Asks for a GeoPackage to keep mapnotes in (an existing one or a new name);
// empty when none was chosen.
QString ChooseMapnoteDatabase(const QString& current, QWidget* parent);
// A layer of the mapnote table of the database, labelled with its texts,
// added on top of the map; false with the reason naming the file.
bool AddMapnoteToMap(CKestrava3View* view, IMap* map, const QString& database, const QString& name, QString* reason);
// Whether a layer shows a mapnote table.
bool IsMapnoteLayer(IUnknown* layer);

void RunConvertToMapnote(CKestrava3View* view, IUnknown* layer);
void RunExportMapnote(CKestrava3View* view, IUnknown* layer);
