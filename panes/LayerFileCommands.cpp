// The layer-file commands of the map contents menus: export the layers of a
// map, a group or the marked layers into a ".kly" file, and import such files
// into a map or a group.
#include <QFileInfo>

#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "engine/carto/IMap.h"
#include "engine/carto/LayerFile.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::framework;

namespace {
const QString kLayerFileFilter = QStringLiteral("Kestrava Layer Files (*.kly)|*.kly||");

void reportFailure(const std::exception& e, QWidget* parent)
{
    UiSeam::messageBox(QString::fromStdString(kv::com::errorText(e)), QString(), MB_OK | MB_ICONERROR, parent);
}
}  // namespace

QString WithFileEnding(const QString& path, const QString& ending)
{
    return path.right(ending.size()).compare(ending, Qt::CaseInsensitive) == 0 ? path : path + ending;
}

QString ChooseFileToWrite(FileDialogRequest request, const QString& ending, QWidget* parent)
{
    request.open = false;
    request.defaultExt = ending.mid(1);
    const FileDialogResult chosen = UiSeam::fileDialog(request, parent);
    if (!chosen.accepted || chosen.files.isEmpty()) return {};
    const QString path = WithFileEnding(chosen.files.front(), ending);
    // The dialog asked about the name it returned; a file under the longer name would be lost unasked.
    if (path != chosen.files.front() && QFileInfo::exists(path) &&
        UiSeam::messageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path), QString(),
                           MB_YESNO | MB_ICONWARNING, parent) != IDYES)
        return {};
    return path;
}

bool CWorkSpaceBar::CanImportLayerFile() { return GetSelectedLayer().query<ILayerGroup>() != nullptr; }

bool CWorkSpaceBar::CanExportAllLayers()
{
    ComPtr<IUnknown> selected = GetSelectedLayer();
    auto map = kv::com::query<ILayerGroup>(tree_->GetMapOfItem(selected.get()).get());
    LayerArray layers;
    if (map) CollectLayers(map.get(), layers, true, true, true);
    return !layers.empty();
}

bool CWorkSpaceBar::CanExportSelectedLayers() { return GetSelectedLayer().query<IMapLayer>() != nullptr; }

void CWorkSpaceBar::OnExportLayerFile(bool wholeMap)
{
    FileDialogRequest request;
    request.fileName = QStringLiteral("Layers.kly");
    request.filter = kLayerFileFilter;
    const QString chosen = ChooseFileToWrite(request, QStringLiteral(".kly"), this);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toStdString();
    try {
        ComPtr<IUnknown> selected = GetSelectedLayer();
        if (wholeMap) selected = tree_->GetMapOfItem(selected.get());
        if (auto group = selected.query<ILayerGroup>()) {
            kv::engine::saveLayerFile(path, group.get());
            return;
        }
        // Marked layers outside one group are written side by side.
        std::vector<ComPtr<IMapLayer>> layers;
        CollectSelectedLayers(&layers);
        kv::engine::saveLayerFile(path, layers);
    } catch (const std::exception& e) {
        reportFailure(e, this);
    }
}

void CWorkSpaceBar::OnImportLayerFile()
{
    FileDialogRequest request;
    request.open = true;
    request.multiple = true;
    request.filter = kLayerFileFilter;
    const FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    ComPtr<IUnknown> selected = GetSelectedLayer();
    auto target = selected.query<ILayerGroup>();
    if (!target) return;
    auto map = kv::com::query<IMap>(tree_->GetMapOfItem(selected.get()).get());
    LayerArray before;
    if (auto all = map.query<ILayerGroup>()) CollectLayers(all.get(), before, true, false, true);
    int added = 0;
    for (const QString& file : chosen.files) {
        try {
            kv::engine::loadLayerFile(file.toStdString(), target.get());
            ++added;
        } catch (const std::exception& e) {
            // The files read so far stay; the rest are not read.
            reportFailure(e, this);
            break;
        }
    }
    CKestrava3View* v = view();
    if (!added || !v) return;
    v->SetDocumentModified();
    if (!map || !v->IsActiveMap(map.get())) return;
    if (!before.empty())
        refreshMainFrame();
    else if (!documentFrame().zoomExtentCommand(kv::ids::ID_FULL_EXTENT))
        v->FullExtent();
}
