// Gives the map view's Spatial Join command its dialog when the program
// starts; the command is offered while the active map holds two feature
// layers. The joined file is added to the map at once.
#include <QFileInfo>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgSpatialJoin.h"

namespace {

void runSpatialJoin(CKestrava3View* view)
{
    if (!view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    if (!CKestrava3View::HasFeatureLayers(map.get(), 2)) return;
    CDlgSpatialJoin dialog(map.get(), view);
    if (dialog.DoModal() != kv::framework::IDOK || dialog.outputPath().isEmpty()) return;
    QString reason;
    if (!view->AddDataFileToMap(map.get(), dialog.outputPath(), true, &reason)) {
        if (!reason.isEmpty())
            kv::framework::UiSeam::messageBox(reason, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
        return;
    }
    // The layer that shows the new file names its statistics in full.
    auto group = map.query<ILayerGroup>();
    for (int32_t i = 0; group && i < group->count(); ++i) {
        kv::com::ComPtr<IMapLayer> layer = group->layer(i);
        auto infos = layer.query<IFieldInfos>();
        std::string data;
        if (!infos || GetLayerDataSource(layer.get(), data) < 0 ||
            QFileInfo(QString::fromStdString(data)) != QFileInfo(dialog.outputPath()))
            continue;
        for (const auto& [field, shown] : dialog.displayNames())
            if (kv::com::ComPtr<IFieldInfo> entry = infos->entryByName(field)) entry->setAlias(shown);
        break;
    }
}

void installSpatialJoin(CMainFrame& frame)
{
    frame.onCommand(kv::ids::ID_TOOLS_SPATIAL_JOIN, [&frame] { runSpatialJoin(frame.mapViewWnd()); });
    frame.onUpdate(kv::ids::ID_TOOLS_SPATIAL_JOIN, [&frame](kv::framework::CmdUI& ui) {
        CKestrava3View* view = frame.mapViewWnd();
        ui.Enable(view && CKestrava3View::HasFeatureLayers(view->GetActiveMap().get(), 2));
    });
}

const bool spatialJoinRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installSpatialJoin);
    return true;
}();

}  // namespace
