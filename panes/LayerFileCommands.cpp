// The layer-file commands of the map contents menus: export the layers of a
// map, a group or the marked layers into a ".kly" file, and import such files
// into a map or a group.
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "engine/carto/IMap.h"
#include "engine/carto/LayerFile.h"
#include "panes/CKvMapContent.h"
#include "panes/FileToWrite.h"
#include "panes/LayerFileCommands.h"
#include "panes/MapContentsSite.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::framework;

namespace {
// The label and its pattern are parted by a bar and the list ends with two; export and import use
// the same filter.
const QString kLayerFileFilter = QStringLiteral("Kestrava Layer Files (*.kly)|*.kly||");

void reportFailure(const std::exception& e, QWidget* parent)
{
    UiSeam::messageBox(QString::fromStdString(kv::com::errorText(e)), QString(), MB_OK | MB_ICONERROR, parent);
}
}  // namespace

namespace kv::panes {

// The same test by which ImportLayerFiles finds its target, so the marked row itself must be able
// to hold layers.
bool CanImportLayerFile(const MapContentsSite& site) { return site.markedObject().query<ILayerGroup>() != nullptr; }

bool CanExportAllLayers(const MapContentsSite& site)
{
    ComPtr<IUnknown> selected = site.markedObject();
    // Any row will do as a start, since its map is looked up; without a map the list stays empty
    // and the answer is false.
    auto map = kv::com::query<ILayerGroup>(site.tree->GetMapOfItem(selected.get()).get());
    LayerArray layers;
    if (map) CollectLayers(map.get(), layers, true, true, true);
    return !layers.empty();
}

bool CanExportSelectedLayers(const MapContentsSite& site) { return site.markedObject().query<IMapLayer>() != nullptr; }

void ExportLayerFile(MapContentsSite& site, bool wholeMap)
{
    FileDialogRequest request;
    request.fileName = QStringLiteral("Layers.kly");
    request.filter = kLayerFileFilter;
    const QString chosen = ChooseFileToWrite(request, QStringLiteral(".kly"), site.pane);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toStdString();
    try {
        ComPtr<IUnknown> selected = site.markedObject();
        // From here a whole map and a marked group take the same path: both are layer groups and
        // are saved as one.
        if (wholeMap) selected = site.tree->GetMapOfItem(selected.get());
        if (auto group = selected.query<ILayerGroup>()) {
            kv::engine::saveLayerFile(path, group.get());
            return;
        }
        // Marked layers outside one group are written side by side.
        std::vector<ComPtr<IMapLayer>> layers;
        site.markedLayers(&layers);
        kv::engine::saveLayerFile(path, layers);
    } catch (const std::exception& e) {
        reportFailure(e, site.pane);
    }
}

void ImportLayerFiles(MapContentsSite& site)
{
    FileDialogRequest request;
    request.open = true;
    request.multiple = true;
    request.filter = kLayerFileFilter;
    const FileDialogResult chosen = UiSeam::fileDialog(request, site.pane);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    ComPtr<IUnknown> selected = site.markedObject();
    // Layers are loaded into the marked group itself, which need not be the top level of the map.
    auto target = selected.query<ILayerGroup>();
    if (!target) return;
    auto map = kv::com::query<IMap>(site.tree->GetMapOfItem(selected.get()).get());
    LayerArray before;
    // Collected before anything is loaded, because afterwards the new layers would be counted too.
    // The whole map is searched, so filling an empty group in a map that has layers does not count
    // as a first import.
    if (auto all = map.query<ILayerGroup>()) CollectLayers(all.get(), before, true, false, true);
    int added = 0;
    for (const QString& file : chosen.files) {
        try {
            kv::engine::loadLayerFile(file.toStdString(), target.get());
            // If the second of three files fails, added is 1: the third is not read, but the
            // document is still marked as modified below.
            ++added;
        } catch (const std::exception& e) {
            // The files read so far stay; the rest are not read.
            reportFailure(e, site.pane);
            break;
        }
    }
    CKestrava3View* v = site.mapView();
    if (!added || !v) return;
    v->SetDocumentModified();
    // Importing into a map that is not the active one changes the document but leaves the view
    // alone.
    if (!map || !v->IsActiveMap(map.get())) return;
    // A map that had layers keeps its extent and is only refreshed. A map that was empty is zoomed
    // to its full extent, by the view itself if the frame's command returns false.
    if (!before.empty())
        site.refreshMap();
    else if (!documentFrame().zoomExtentCommand(kv::ids::ID_FULL_EXTENT))
        v->FullExtent();
}

}  // namespace kv::panes
