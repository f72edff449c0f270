#pragma once
// The map contents' mapnote commands: Convert to Mapnote of a feature layer
// and Export Mapnote of a mapnote layer, each through its dialog, then the
// question whether to add the new mapnote to the active map.
#include <QString>
#include <functional>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"

class CKestrava3View;
class QWidget;
namespace kv::framework {
class Dialog;
}

// Asks for a GeoPackage to keep mapnotes in (an existing one or a new name);
// empty when none was chosen.
QString ChooseMapnoteDatabase(const QString& current, QWidget* parent);
// A layer of the mapnote table of the database, labelled with its texts,
// added on top of the map; false with the reason naming the file.
bool AddMapnoteToMap(CKestrava3View* view, IMap* map, const QString& database, const QString& name, QString* reason);
// The OK of a mapnote dialog: a database path that is no GeoPackage is
// refused in words and the dialog stays; else write runs under the wait
// cursor, and when it fails (or raises) "Convert Failed" with the reason is
// shown and the dialog ends cancelled. True when write succeeded.
bool WriteMapnoteForDialog(kv::framework::Dialog& dialog, const QString& database,
                           const std::function<bool(QString* reason)>& write);
// Whether a layer shows a mapnote table.
bool IsMapnoteLayer(IUnknown* layer);

void RunConvertToMapnote(CKestrava3View* view, IUnknown* layer);
void RunExportMapnote(CKestrava3View* view, IUnknown* layer);
