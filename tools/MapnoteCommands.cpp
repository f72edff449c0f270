/*
 * Runs the two mapnote commands from the layer to the finished table and its layer in the map.
 * Each command checks its layer, shows a dialog that names a database and a table, and passes both
 * to offerMapnote, which asks and then calls AddMapnoteToMap. Before a conversion, shownLabels
 * fetches the record of where the view drew the labels, and may redraw the view to get it. Errors
 * while adding come back as a reason text and are shown by offerMapnote.
 */
#include "tools/MapnoteCommands.h"

#include <QFileInfo>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMapLayer.h"
#include "engine/carto/LabelRecord.h"
#include "engine/control/IMapCtrl.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgConvertMapnote.h"
#include "tools/CDlgExportMNote.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;

namespace {

// The map of the view's active frame (the one new mapnotes are offered to).
ComPtr<IMap> mapnoteTargetMap(CKestrava3View* view) { return view ? view->GetActiveMap() : ComPtr<IMap>(); }

void offerMapnote(CKestrava3View* view, const QString& database, const QString& name)
{
    if (UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_ASK_ADD_EXPORTED_FEATURES), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, view) != kv::framework::IDYES)
        return;
    QString reason;
    // The map is asked for after the question has been answered, so it is the one active at that
    // moment. An empty reason means that the view, map or format was missing, and then no message
    // is shown.
    if (!AddMapnoteToMap(view, mapnoteTargetMap(view).get(), database, name, &reason) && !reason.isEmpty())
        UiSeam::messageBox(reason, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
}

}  // namespace

QString ChooseMapnoteDatabase(const QString& current, QWidget* parent)
{
    kv::framework::FileDialogRequest request;
    request.open = false;
    request.title = QStringLiteral("Output geodatabase");
    request.filter = QStringLiteral("GeoPackage|*.gpkg||");
    request.defaultExt = QStringLiteral("gpkg");
    request.fileName = current;
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, parent);
    if (!chosen.accepted || chosen.files.isEmpty()) return {};
    QString path = chosen.files.front();
    // The ending is added, not exchanged, when the path is not taken for a GeoPackage: "notes"
    // becomes "notes.gpkg".
    if (!kv::tools::IsMapnoteDatabasePath(path)) path += QStringLiteral(".gpkg");
    return path;
}

bool IsMapnoteLayer(IUnknown* layer)
{
    // Each step allows for the one before having given nothing, so a null layer or one without a
    // feature class answers false.
    auto feature = kv::com::query<IFeatureLayer>(layer);
    auto featureClass = feature ? feature->featureClass() : ComPtr<IFeatureClass>();
    return featureClass && kv::engine::isMapnoteTable(featureClass.get());
}

bool AddMapnoteToMap(CKestrava3View* view, IMap* map, const QString& database, const QString& name, QString* reason)
{
    auto group = kv::com::query<ILayerGroup>(map);
    const kv::engine::DataFormat* format = kv::engine::dataFormats().byId("gpkg");
    if (!view || !group || !format) return false;
    try {
        auto featureClass = kv::com::query<IFeatureClass>(format->open(database.toStdString(), name.toStdString()).get());
        // Caught below in this same function, so an unreadable table gives a reason just as a
        // failing open does.
        if (!featureClass) throw kv::com::ComError(E_FAIL, IFeatureClass::iid, "the mapnote cannot be read");
        // The layer shows the notes as stored once it has their table.
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        layer->setFeatureClass(featureClass.get());
        auto mapLayer = layer.query<IMapLayer>();
        mapLayer->setName(name.toStdString());
        mapLayer->setTitle(name.toStdString());
        // Adding comes last: a failure in any step before it leaves the map as it was.
        group->add(mapLayer.get());
    } catch (const std::exception& e) {
        if (reason)
            *reason = QStringLiteral("%1 of %2: %3")
                          .arg(name, QFileInfo(database).fileName(), QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
    // Reached only after the layer was added, so a failed attempt neither marks the document as
    // changed nor redraws it.
    view->SetDocumentModified();
    view->RefreshActiveView(0);
    return true;
}

namespace {

// Where the view shows the layer's labels: its last drawing's record, after a
// drawing of the view as it is now when that one showed another extent or
// other labels of the layer (changed since, or a drawing still under way).
ComPtr<ILabelRecord> shownLabels(CKestrava3View* view, IFeatureLayer* layer)
{
    auto drawn = kv::com::query<IDrawnLabels>(view->GetActiveMap().get());
    if (!drawn) return {};
    auto t = view->displayTransformation();
    auto key = kv::com::query<ILabelKey>(layer);
    // The record counts only if it was drawn with the present transformation and holds this
    // layer's labels under the same fingerprint of their settings.
    auto current = [&](ILabelRecord* record) {
        return record && record->drawnAt(t.get()) && key &&
               record->labelsOf(key->labelKey(), kv::engine::LabellingFingerprint(layer->labels().get()));
    };
    auto record = drawn->lastLabels();
    if (!current(record.get())) {
        // The record must be fetched again after drawing, since the one in hand is from before. It
        // is returned without a second test; LayerLabelSource makes the same tests on the record
        // it is given.
        if (auto control = view->mapControl()) control->drawNow();
        record = drawn->lastLabels();
    }
    return record;
}

}  // namespace

void RunConvertToMapnote(CKestrava3View* view, IUnknown* layer)
{
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    if (!view || !featureLayer) return;
    CDlgConvertMapnote dialog(view->displayTransformation().get(), featureLayer.get(), view);
    // Evaluated before the dialog opens, so any redraw happens while the view is still as the user
    // left it.
    dialog.setDrawnLabels(shownLabels(view, featureLayer.get()).get());
    if (dialog.DoModal() != kv::framework::IDOK) return;
    offerMapnote(view, dialog.database(), dialog.name());
}

void RunExportMapnote(CKestrava3View* view, IUnknown* layer)
{
    // Layers that do not show a mapnote table end here, before the dialog is built on them.
    if (!view || !IsMapnoteLayer(layer)) return;
    CDlgExportMNote dialog(layer, view);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    offerMapnote(view, dialog.database(), dialog.name());
}
