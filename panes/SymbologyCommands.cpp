// The symbology-file commands of the map contents menus: export the renderer
// of the marked layer into a ".ksy" file, and apply such a file to the marked
// layer or to every marked layer and the members of marked groups.
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMapLayer.h"
#include "engine/carto/SymbologyFile.h"
#include "panes/CKvMCC.h"
#include "panes/FileToWrite.h"
#include "panes/MapContentsSite.h"
#include "panes/SymbologyCommands.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {
const QString kSymbologyFilter = QStringLiteral("Kestrava Symbology Files (*.ksy)|*.ksy||");

// The chosen file, or empty when the dialog was cancelled.
QString chooseSymbologyFile(bool open, QWidget* parent)
{
    FileDialogRequest request;
    request.open = open;
    request.filter = kSymbologyFilter;
    if (!open) {
        request.fileName = QStringLiteral("Symbology.ksy");
        return ChooseFileToWrite(request, QStringLiteral(".ksy"), parent);
    }
    const FileDialogResult chosen = UiSeam::fileDialog(request, parent);
    return chosen.accepted && !chosen.files.isEmpty() ? chosen.files.front() : QString();
}

void showSymbologyMessage(const QString& text, QWidget* parent) { UiSeam::messageBox(text, QString(), MB_OK, parent); }

// Reads a symbology file; false (reported by name) when it cannot be read.
bool readSymbology(QWidget* parent, const QString& path, kv::engine::Symbology& out)
{
    try {
        out = kv::engine::loadSymbologyFile(path.toStdString());
        return true;
    } catch (const std::exception& e) {
        // Reported rather than passed over: the user learns why nothing changed.
        UiSeam::messageBox(QString::fromStdString(kv::com::errorText(e)), QString(), MB_OK | MB_ICONERROR, parent);
        return false;
    }
}
}  // namespace

namespace kv::panes {

void ExportSymbology(MapContentsSite& site)
{
    ComPtr<IUnknown> layer = site.markedObject();
    const QString path = chooseSymbologyFile(false, site.pane);
    if (path.isEmpty()) return;
    try {
        kv::engine::saveSymbologyFile(path.toStdString(), layer.get());
    } catch (const std::exception& e) {
        UiSeam::messageBox(QString::fromStdString(kv::com::errorText(e)), QString(), MB_OK | MB_ICONERROR, site.pane);
    }
}

void ImportSymbology(MapContentsSite& site)
{
    ComPtr<IUnknown> layer = site.markedObject();
    const QString path = chooseSymbologyFile(true, site.pane);
    if (path.isEmpty()) return;
    kv::engine::Symbology symbology;
    if (!readSymbology(site.pane, path, symbology)) return;
    std::string why;
    if (!kv::engine::applySymbology(symbology, layer.get(), &why)) {
        QString text = LoadLocalizedString(IDS_SYMBOLOGY_TYPE_MISMATCH_WITH_THE);
        if (!why.empty()) text += QLatin1Char('\n') + QString::fromStdString(why);
        showSymbologyMessage(text, site.pane);
        return;
    }
    RefreshContentsControl(site.control.get(), layer.get());
    site.refreshMap();
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
}

void ImportSymbologyToLayers(MapContentsSite& site)
{
    const QString path = chooseSymbologyFile(true, site.pane);
    if (path.isEmpty()) return;
    kv::engine::Symbology symbology;
    if (!readSymbology(site.pane, path, symbology)) return;
    std::vector<ComPtr<IMapLayer>> marked;
    site.markedLayers(&marked);
    LayerArray targets(marked.begin(), marked.end());
    for (const auto& layer : marked)
        if (auto group = layer.query<ILayerGroup>()) CollectLayers(group.get(), targets, true, true, true);
    bool mismatch = false;
    int applied = 0;
    for (const auto& layer : targets) {
        if (kv::engine::applySymbology(symbology, layer.get())) {
            RefreshContentsControl(site.control.get(), layer.get());
            ++applied;
        } else if (!layer.query<ILayerGroup>()) {
            // Group layers hold no renderer of their own and are passed over.
            mismatch = true;
        }
    }
    if (mismatch) showSymbologyMessage(LoadLocalizedString(IDS_SOME_LAYER_TYPES_MISMATCH_WITH), site.pane);
    if (applied) {
        site.refreshMap();
        if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
    }
}

}  // namespace kv::panes
