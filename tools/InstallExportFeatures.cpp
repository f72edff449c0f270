// Gives the map contents' Export > Features its dialog when the program
// starts; after an export the user is asked whether the new data set joins
// the map.
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "panes/CWorkSpaceBar.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgExportFeature.h"

namespace {

void runExportFeatures(IUnknown* layerObject, CKestrava3View* view)
{
    using kv::framework::UiSeam;
    auto layer = kv::com::query<IFeatureLayer>(layerObject);
    if (!layer || !view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    CDlgExportFeature dialog(layer.get(), map.get(), view->displayTransformation().get(), view);
    if (dialog.DoModal() != kv::framework::IDOK || dialog.outputPath().isEmpty() || !dialog.outputAddable()) return;
    if (UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_ASK_ADD_EXPORTED_FEATURES), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, view) != kv::framework::IDYES)
        return;
    QString reason;
    if (!view->AddDataFileToMap(map.get(), dialog.outputPath(), true, &reason) && !reason.isEmpty())
        UiSeam::messageBox(reason, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
}

const bool exportFeaturesRegistered = [] {
    exportFeatureLayerService() = &runExportFeatures;
    return true;
}();

}  // namespace
