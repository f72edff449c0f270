// Commands of the Map pane about the hyperlinks of a layer's features.
#include "document/CKestrava3View.h"
#include "engine/carto/ILayerExtras.h"
#include "panes/CKvMapContent.h"
#include "panes/HyperlinkCommands.h"
#include "panes/MapContentsSite.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace kv::panes {

bool HyperlinkCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    known = id == ID_LAYER_REMOVE_ALL_HYPERLINKS;
    if (!known) return false;
    // Only while the marked layer has some.
    auto links = site.markedObject().query<ILayerHyperlinks>();
    return links && !links->isEmpty();
}

void RunHyperlinkCommand(MapContentsSite& site, int id)
{
    if (id != ID_LAYER_REMOVE_ALL_HYPERLINKS) return;
    auto links = site.markedObject().query<ILayerHyperlinks>();
    if (!links) return;
    links->removeAll();
    // Nothing drawn shows hyperlinks: the map stays as it is.
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
}

}  // namespace kv::panes
