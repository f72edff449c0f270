// Export > Features of the map contents: its dialog; after an export the
// user is asked whether the new data set joins the map.
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMapLayer.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgExportFeature.h"

// Runs the dialog, asks whether the result joins the map, then takes one of two ways: without a
// class name the view adds the file by its path; with one, the class is opened and wrapped in a
// layer here. Without a feature layer or a view it returns silently.
void RunExportFeatures(IUnknown* layerObject, CKestrava3View* view)
{
    using kv::framework::UiSeam;
    auto layer = kv::com::query<IFeatureLayer>(layerObject);
    if (!layer || !view) return;
    kv::com::ComPtr<IMap> map = view->GetActiveMap();
    CDlgExportFeature dialog(layer.get(), map.get(), view->displayTransformation().get(), view);
    // The dialog object outlives DoModal, so its path and class name can still be read below.
    if (dialog.DoModal() != kv::framework::IDOK || dialog.outputPath().isEmpty()) return;
    if (UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_ASK_ADD_EXPORTED_FEATURES), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, view) != kv::framework::IDYES)
        return;
    QString reason;
    if (dialog.outputClassName().isEmpty()) {
        // A failure is shown only when the view gave a reason for it.
        if (!view->AddDataFileToMap(map.get(), dialog.outputPath(), true, &reason) && !reason.isEmpty())
            UiSeam::messageBox(reason, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
        return;
    }
    // A class of a database: that class joins the map, whatever else the database holds.
    try {
        kv::com::ComPtr<IFeatureClass> fc = kv::engine::openFeatureClass(dialog.outputPath().toStdString(),
                                                                        dialog.outputClassName().toStdString());
        // This hides the outer layer, the one exported from; the new layer is meant from here on.
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        layer->setFeatureClass(fc.get());
        auto named = layer.query<IMapLayer>();
        named->setName(dialog.outputClassName().toStdString());
        // The layer has its class and name before it joins the map; the refresh and the modified
        // mark are reached only if nothing above threw.
        AddLayerToMap(named.get(), map.query<ILayerGroup>().get());
        view->RefreshActiveView(0);
        view->SetDocumentModified();
    } catch (const std::exception& e) {
        // Only the adding failed: the exported data stays where it was written.
        UiSeam::messageBox(QStringLiteral("%1 (%2) cannot be added: %3")
                               .arg(dialog.outputPath(), dialog.outputClassName(),
                                    QString::fromStdString(kv::com::errorText(e))),
                           {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
    }
}
