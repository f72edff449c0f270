// Start Editing, Stop Editing and Save Edits of the map view's active frame.
#include "editing/CEditSession.h"

#include <QApplication>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/IDocumentFrame.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CEditTarget.h"
#include "editing/CViewEditTools.h"
#include "editing/EditPanes.h"
#include "editing/EditorMenuButton.h"
#include "editing/ViewFeatureClipboard.h"
#include "editing/EditingFrames.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IWorkspaceEdit.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "platform/com/ErrorInfo.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
// The framework's wait cursor for the length of a command.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// As the user named the layer (the map contents show that name).
QString layerName(IMapLayer* layer) { return layer ? QString::fromStdString(layer->title()) : QString(); }
}  // namespace

std::vector<ComPtr<IMapLayer>> FeatureLayersOfMap(IMap* map)
{
    std::vector<ComPtr<IMapLayer>> layers;
    if (auto group = kv::com::query<ILayerGroup>(map)) CollectMapLayers(group.get(), layers, true);
    return layers;
}

CEditSession::CEditSession(CKestrava3View* view) : QObject(view), view_(view) {}

CEditSession* CEditSession::of(CKestrava3View* view)
{
    if (!view) return nullptr;
    if (auto* session = view->findChild<CEditSession*>(QString(), Qt::FindDirectChildrenOnly)) return session;
    return new CEditSession(view);
}

CMapFrameData* CEditSession::activeFrame() const { return kv::editing::ActiveFrame(view_); }

bool CEditSession::runEditCall(IMapLayer* layer, IEditOperation& operation, HRESULT (IEditOperation::*call)(),
                               std::vector<SaveFailure>& failures)
{
    kv::com::clearErrorInfo();
    if ((operation.*call)() == S_OK) return true;
    SaveFailure failure{layerName(layer), {}, true};
    if (const auto why = kv::com::takeErrorInfo()) {
        failure.reason = QString::fromStdString(why->text());
        // Data that cannot be opened for writing at all is read-only; any
        // other failure (a full disk, a folder that refuses the new files,
        // a refused change) is told with its reason.
        failure.readOnly = why->result() == E_ACCESSDENIED;
    }
    failures.push_back(std::move(failure));
    return false;
}

void CEditSession::reportFailures(const std::vector<SaveFailure>& failures)
{
    QStringList readOnly, readOnlyReasons, reasons;
    for (const SaveFailure& f : failures) {
        if (f.readOnly) {
            readOnly << f.layer;
            // Which file refused, and the system's words for it.
            if (!f.reason.isEmpty()) readOnlyReasons << f.layer + QStringLiteral(": ") + f.reason;
        } else {
            reasons << f.layer + QStringLiteral(": ") + f.reason;
        }
    }
    QStringList parts;
    if (!readOnly.isEmpty())
        parts << LoadLocalizedString(IDS_READ_ONLY_LAYER_S_FOUND) + QLatin1Char(' ') + readOnly.join(QStringLiteral(", ")) +
                     QLatin1Char(' ') + LoadLocalizedString(IDS_CANNOT_SAVE_EDITING_CHANGES) +
                     (readOnlyReasons.isEmpty() ? QString() : QStringLiteral("\n\n") + readOnlyReasons.join(QLatin1Char('\n')));
    if (!reasons.isEmpty())
        parts << LoadLocalizedString(IDS_CANNOT_SAVE_EDITING_CHANGES) + QStringLiteral("\n\n") +
                     reasons.join(QLatin1Char('\n'));
    if (parts.isEmpty()) return;
    // With the error icon: these layers' edits cannot be saved, which a
    // script's call hears as its error too.
    kv::framework::UiSeam::messageBox(parts.join(QStringLiteral("\n\n")), QString(),
                                      kv::framework::MB_OK | kv::framework::MB_ICONERROR, view_);
}

void CEditSession::OnStartEditing()
{
    CMapFrameData* frame = activeFrame();
    if (!frame) return;
    if (frame->IsEditing) {
        view_->setFocus();
        return;
    }
    WaitCursor wait;
    CViewEditTools& tools = *CViewEditTools::of(view_);
    frame->IsEditing = true;
    ViewFeatureClipboard::of(view_)->buffer().Clear();
    // The frame's record is made once; later sessions reuse it.
    kv::editing::FrameRecord(*frame);

    // The layers that can be edited take part; those whose data cannot be
    // written now are named and left out, so that no edit is made that
    // could never be saved.
    std::vector<SaveFailure> readOnly;
    int started = 0;
    for (const auto& layer : FeatureLayersOfMap(frame->Map.get())) {
        if (!IsLayerEditable(layer.get(), false)) continue;
        auto operation = layer.query<IEditOperation>();
        bool on = false;
        kv::com::clearErrorInfo();
        if (operation && IsLayerEditable(layer.get(), true)) on = SUCCEEDED(operation->startEditing(on)) && on;
        if (on) {
            ++started;
            continue;
        }
        // The data's own words for why it cannot be edited, when it gave any
        // (another program holding its lock, a folder that cannot be written).
        const auto why = kv::com::takeErrorInfo();
        readOnly.push_back({layerName(layer.get()), why ? QString::fromStdString(why->text()) : QString(), true});
    }
    // The target is chosen among the layers that did start.
    CEditTarget::of(view_)->UpdateEditTargetCombo(0);
    CWorkSpaceTableBar* tables = kv::panes::TableContentsPane();
    // The attribute tables of the map's rasters are edited with the
    // stand-alone tables, in their own windows.
    const int rasterTables = tables ? tables->OpenRasterTablesForEditing(frame->Map.get()) : 0;
    const bool editableTables = tables && (rasterTables > 0 || tables->HasEditableTables());
    reportFailures(readOnly);

    if (started > 0) {
        kv::editing::ShowOnEditorMenuButton(ID_EDITOR_SKETCH_TOOL);
        kv::editing::ShowOnEditorMenuButton(ID_EDITOR_CREATE_NEW_FEATURE);
        tools.OnSketchTool(ID_EDITOR_SELECT_FEATURES);
        currentTask_ = ID_EDITOR_CREATE_NEW_FEATURE;
        tools.OnEditTask(currentTask_);
        kv::editing::RefreshAttributePane(*view_);
        if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->RefreshTableWindows(1);
        tools.CaptureMapBackBuffer();
        if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->UpdateTableCaptions(true);
        if (CKestrava3Doc* doc = view_->document()) {
            DocumentEditEvents* events = doc->editEvents();
            events->Fire_StartEdit();
            events->RaiseStartEdit2Event(frame->Map.get());
            events->RaiseCurrentEditLayerEvent(frame->Map.get(), frame->EditTargetLayer.get());
        }
    } else if (!editableTables) {
        // Nothing to edit: the session does not start.
        frame->IsEditing = false;
    }
    // The stand-alone tables join the session with their windows.
    if (frame->IsEditing && tables) tables->OnStartEditing();
    view_->setFocus();
}

void CEditSession::OnStopEditing()
{
    StopEditing();
    view_->setFocus();
}

int CEditSession::StopEditing()
{
    CMapFrameData* frame = activeFrame();
    if (!frame || !frame->IsEditing) return 1;
    documentFrame().setStatusText(QString());
    const bool ended = SaveEditsPrompt(frame->Map.get(), nullptr, true, true);
    if (ended) endSession(*frame);
    CViewEditTools& tools = *CViewEditTools::of(view_);
    tools.SetSketchGeometry(nullptr);
    tools.ResetFeedback();
    if (auto target = view_->GetCommandTarget()) target->refresh();
    if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->UpdateTableCaptions(frame->IsEditing);
    tools.ResetArcTool();
    // Clients hear of the end only when the session ended.
    if (ended) fireEndEdit(frame->Map.get());
    return ended ? 1 : 0;
}

bool CEditSession::EndAllSessions(bool allowCancel)
{
    const bool ended = SaveEditsPrompt(nullptr, nullptr, allowCancel, true);
    // A frame whose layers left their sessions ends too, also when the edits
    // of another frame could not be saved and the document stays.
    for (CMapFrameData* frame : std::vector(leftFrames_)) {
        if (!frame->IsEditing) continue;
        endSession(*frame);
        if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->UpdateTableCaptions(false);
        fireEndEdit(frame->Map.get());
    }
    return ended;
}

void CEditSession::endSession(CMapFrameData& frame)
{
    frame.IsEditing = false;
    frame.EditTargetLayer = nullptr;
    frame.EditTargetKind = 0;
    // The steps of the ended session go with it: their data left its
    // session (saved or dropped), and a later session must not have its own
    // edits taken back by them. Steps of graphic elements stay undoable.
    if (frame.UndoRedo) frame.UndoRedo->DropStepsOfSessionData();
    if (&frame != activeFrame()) return;
    currentTask_ = 0;
    CViewEditTools& tools = *CViewEditTools::of(view_);
    tools.OnSketchTool(0);
    tools.FreeMapBackBuffer();
    CEditTarget::of(view_)->UpdateEditTargetCombo(1);
    ViewFeatureClipboard::of(view_)->buffer().Clear();
    kv::editing::HideEditPanes();
    clearSelection();
    kv::editing::RefreshAttributePane(*view_);
    if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->RefreshTableWindows(1);
}

void CEditSession::fireEndEdit(IMap* map)
{
    CKestrava3Doc* doc = view_->document();
    if (!doc) return;
    DocumentEditEvents* events = doc->editEvents();
    events->Fire_EndEdit();
    events->RaiseEndEdit2Event(map);
    events->RaiseCurrentEditLayerEvent(map, nullptr);
}

void CEditSession::clearSelection()
{
    bool cleared = false;
    for (const auto& layer : FeatureLayersOfMap(view_->GetActiveMap().get()))
        if (auto selection = layer.query<IFeatureSelection>(); selection && selection->count() > 0) {
            selection->clear();
            cleared = true;
        }
    if (cleared) view_->RefreshActiveView(0);
}

void CEditSession::OnSaveEdits()
{
    CMapFrameData* frame = activeFrame();
    if (!frame || !frame->IsEditing) return;
    CViewEditTools& tools = *CViewEditTools::of(view_);
    if (currentTask_ == ID_EDITOR_MODIFY_FEATURE) tools.RebindModifyTask();
    tools.FreeMapBackBuffer();
    // Every layer of the frame is saved, hidden ones too: the undo record is
    // emptied below, and edits it no longer reaches must not stay behind.
    std::vector<SaveFailure> failed;
    for (const auto& layer : FeatureLayersOfMap(frame->Map.get())) {
        auto operation = layer.query<IEditOperation>();
        if (!operation || operation->pendingEdits() < 1) continue;
        runEditCall(layer.get(), *operation, &IEditOperation::saveEdits, failed);
    }
    if (CWorkSpaceTableBar* tables = kv::panes::TableContentsPane()) tables->EditTables(3, false);
    reportFailures(failed);
    // Saved edits can no longer be undone; while a layer failed to save, its
    // edits stay pending and the record keeps reaching them. Steps of
    // graphic elements stay.
    if (failed.empty() && frame->UndoRedo) frame->UndoRedo->DropStepsOfSessionData();
    // Saving may give new features their stored identifiers.
    if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->RefreshTableWindows(1);
    // A sketch being drawn goes. The feature being modified stays in the
    // sketch, as saved: an empty sketch there would let the Sketch tool draw
    // a shape that replaces the whole feature when finished.
    if (currentTask_ == ID_EDITOR_MODIFY_FEATURE)
        LoadSelectedFeatureForModify(true);
    else
        tools.SetSketchGeometry(nullptr);
    tools.ResetFeedback();
    if (auto target = view_->GetCommandTarget()) target->refresh();
    view_->setFocus();
}

void CEditSession::OnUpdateStartEditing(kv::framework::CmdUI& ui)
{
    CMapFrameData* frame = activeFrame();
    const bool editing = frame && frame->IsEditing;
    ui.SetCheck(editing ? 1 : 0);
    if (editing || !frame) {
        ui.Enable(editing);
        return;
    }
    bool any = false;
    for (const auto& layer : FeatureLayersOfMap(frame->Map.get()))
        if ((any = IsLayerEditable(layer.get(), false))) break;
    if (!any) {
        std::vector<ComPtr<IMapLayer>> layers;
        if (auto group = frame->Map.query<ILayerGroup>()) CollectMapLayers(group.get(), layers, false);
        for (const auto& layer : layers)
            if ((any = bool(RasterLayerTable(layer.get()).query<IEditableDataset>()))) break;
    }
    if (!any)
        if (CWorkSpaceTableBar* tables = kv::panes::TableContentsPane()) any = tables->HasEditableTables();
    ui.Enable(any);
}

void CEditSession::OnUpdateStopSaveEditing(kv::framework::CmdUI& ui)
{
    CMapFrameData* frame = activeFrame();
    ui.Enable(frame && frame->IsEditing);
}
