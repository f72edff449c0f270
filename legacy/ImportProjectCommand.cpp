// File > Import Kestrava Desktop 3.0 Project: the chosen old project is read
// whole first; only then is a new document made and the project's layers put
// into its map. A project that cannot be read is refused with one message
// naming the file, and the open document stays as it was.
#include <QFileInfo>

#include "platform/com/ComError.h"
#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "common/graphics/GraphicElements.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "layout/CLayoutView.h"
#include "legacy/LegacyLayoutConversion.h"
#include "legacy/LegacyMapView.h"
#include "legacy/LegacyProjectImport.h"
#include "legacy/LegacyProjectReader.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

using kv::framework::UiSeam;

void refuse(CMainFrame& frame, const QString& path, const QString& why)
{
    UiSeam::messageBox(QStringLiteral("The project \"%1\" cannot be imported. %2").arg(QFileInfo(path).fileName(), why),
                       {}, kv::framework::MB_OK | kv::framework::MB_ICONERROR, &frame);
}

void importProject(CMainFrame& frame)
{
    kv::framework::FileDialogRequest request;
    request.open = true;
    request.filter = QStringLiteral("Kestrava Desktop Projects (*.kvp)|*.kvp||");
    request.defaultExt = QStringLiteral("kvp");
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, &frame);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    const QString path = chosen.files.first();
    if (!QFileInfo(path).isFile()) {
        refuse(frame, path, QStringLiteral("The file does not exist."));
        return;
    }

    const kv::legacy::LegacyReadResult read = kv::legacy::readLegacyProjectFile(path);
    if (!read.project) {
        refuse(frame, path, read.error);
        return;
    }
    kv::legacy::LegacyConversion conversion;
    try {
        conversion = kv::legacy::convertLegacyProject(*read.project);
    } catch (const std::exception& e) {
        refuse(frame, path, QString::fromStdString(kv::com::errorText(e)));
        return;
    }

    // The open document is asked to save its changes and replaced (the user may cancel).
    CKestrava3App* app = CKestrava3App::theApp();
    if (!app || !app->OnFileNew()) return;
    auto* doc = qobject_cast<CKestrava3Doc*>(app->document());
    CKestrava3View* view = doc ? doc->mapView() : nullptr;
    auto map = view ? view->GetActiveMap() : kv::com::ComPtr<IMap>();
    if (!map) return;
    kv::legacy::addLegacyLayers(conversion, map.get());
    // The map as the old view showed it, else all of it.
    kv::legacy::LegacyPageContext page;
    if (const auto& stored = read.project->mapExtent; stored && kv::legacy::legacyExtentUsable(*stored)) {
        WKSEnvelope extent;
        extent.minx = stored->left;
        extent.maxx = stored->right;
        extent.miny = stored->bottom;
        extent.maxy = stored->top;
        view->ZoomToExtent(extent, false);
        page.mapExtent = extent;
    } else {
        view->FullExtent();
    }
    // The graphics drawn on the map; map surrounds belong on the page only.
    if (auto graphics = MapGraphicsLayer(map.get())) {
        kv::legacy::LegacyPageContext onMap;
        for (const kv::legacy::LegacyDrawObject& d : read.project->mapDrawings) {
            if (!kv::legacy::legacyDrawIsGraphic(d.kind)) {
                conversion.leftOut << QStringLiteral("A %1 drawn on the map: only graphics are shown on a map")
                                          .arg(QString::fromLatin1(kv::legacy::legacyDrawClassName(d.kind)));
                continue;
            }
            try {
                if (auto element = kv::legacy::makeLegacyElement(d, onMap, conversion.leftOut)) graphics->add(element.get());
            } catch (const std::exception& e) {
                conversion.leftOut << QStringLiteral("A graphic drawn on the map: %1").arg(QString::fromStdString(kv::com::errorText(e)));
            }
        }
    }
    // The old page, when its record was read (else the page is laid out as
    // for any new document).
    const kv::legacy::LegacyLayoutView& layout = read.project->layout;
    auto* pageView = qobject_cast<CLayoutView*>(frame.layoutView());
    if (pageView && (layout.page || !layout.drawings.empty())) {
        page.map = map;
        if (CMapFrameData* active = view->GetMapFrame(-99)) page.mapId = active->MapID;
        LayerArray layers;
        CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, true);
        page.layers.assign(layers.begin(), layers.end());
        kv::legacy::applyLegacyLayout(layout, pageView, page, conversion.leftOut);
    }
    doc->SetModifiedFlag(true);
    if (!conversion.leftOut.isEmpty())
        UiSeam::messageBox(QStringLiteral("The project \"%1\" was imported without these parts:\n%2")
                               .arg(QFileInfo(path).fileName(), conversion.leftOut.join(QLatin1Char('\n'))),
                           {}, kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, &frame);
}

void installImportProject(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_FILE_IMPORT_PROJECT, [&frame] { importProject(frame); });
    frame.onUpdate(kv::ids::ID_FILE_IMPORT_PROJECT, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
}

const bool importProjectRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installImportProject);
    return true;
}();

}  // namespace
