/*
 * Keeps the layer that receives edits the same in the frame's record, the toolbar box and the
 * current edit task. Changes arrive from a pick in the box, from a caller naming a layer, or from
 * a message that the map's layers or the active map changed; these paths meet in makeTarget, which
 * writes the frame before it touches task or sketch. The box's list is refreshed first, because
 * its selection supplies the target when the old one is no longer listed. Ending a session clears
 * the frame's target elsewhere and then calls in here to unbind the box.
 */
#include "editing/CEditTarget.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/MapViewFollowers.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "editing/CViewEditTools.h"
#include "editing/EditingFrames.h"
#include "engine/data/IFeature.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

// The view is the QObject parent, so it deletes this object, and `of` finds it among the view's
// direct children.
CEditTarget::CEditTarget(CKestrava3View* view) : QObject(view), view_(view)
{
    setObjectName(QStringLiteral("editTarget"));
    // Another active frame, or layers added to or taken from the map: the
    // box lists what the active frame can edit.
    view->followers().follow(this, MapViewFollowers::Layers | MapViewFollowers::ActiveMap);
}

CEditTarget::~CEditTarget() = default;

CEditTarget* CEditTarget::of(CKestrava3View* view)
{
    if (!view) return nullptr;
    if (auto* target = view->findChild<CEditTarget*>(QString(), Qt::FindDirectChildrenOnly)) return target;
    return new CEditTarget(view);
}

CMapFrameData* CEditTarget::activeFrame() const { return kv::editing::ActiveFrame(view_); }

CMainFrame* CEditTarget::mainFrame() const
{
    CKestrava3App* app = CKestrava3App::theApp();
    return app ? app->mainFrame() : nullptr;
}

int32_t CEditTarget::TargetKindOf(IFeatureLayer* layer)
{
    if (!layer) return 0;
    // The low byte carries the geometry kind and 256 marks multipoint: a low byte of 1 gives 1, or
    // 257 for a multipoint layer. No layer gives 0.
    return (layer->geometryKind() & 0xFF) + (IsMultiPointLayer(layer) ? 256 : 0);
}

// A null layer clears the target, sets the kind to 0 and passes the null on to the task.
void CEditTarget::makeTarget(CMapFrameData& frame, IFeatureLayer* layer, bool restartSketch)
{
    frame.EditTargetLayer = ComPtr<IFeatureLayer>(layer);
    frame.EditTargetKind = TargetKindOf(layer);
    // The current task writes into the new target from now on (Create New
    // Feature, Auto-Complete Polygon and the others that add features).
    if (view_->editState().editEnvironment())
        if (auto task = view_->editState().editEnvironment()->currentTask()) task->setTargetLayer(layer);
    CEditSession* session = CEditSession::of(view_);
    // Only Create New Feature restarts the sketch; under another task the sketch stays as it is.
    if (!restartSketch || !layer || !session || session->currentEditTask() != kv::ids::ID_EDITOR_CREATE_NEW_FEATURE)
        return;
    // The view's sketch starts anew, of the target's kind.
    CViewEditTools& tools = *CViewEditTools::of(view_);
    tools.StartTargetSketch(frame.EditTargetKind);
    tools.ResetFeedback();
    tools.RestoreMapImageAndVertices();
}

void CEditTarget::fireCurrentEditLayer(CMapFrameData& frame)
{
    if (CKestrava3Doc* doc = view_->document())
        doc->editEvents()->RaiseCurrentEditLayerEvent(frame.Map.get(), frame.EditTargetLayer.get());
}

// With unbind nonzero the box lets go of its map and the frame's target is left alone.
void CEditTarget::UpdateEditTargetCombo(int unbind)
{
    CLayToolbarComboBoxButton* box = FindEditTargetCombo(mainFrame());
    if (!box) return;
    CMapFrameData* frame = activeFrame();
    auto wanted = unbind || !frame ? ComPtr<IMap>() : frame->Map;
    if (!kv::com::sameObject(box->boundMap().get(), wanted.get())) box->bindMap(wanted.get());
    const bool found = box->RefreshLayerList(unbind != 0, frame ? frame->EditTargetLayer.get() : nullptr);
    if (unbind || !frame || !frame->IsEditing) return;
    if (found) {
        auto layer = box->GetSelectedLayer();
        if (!layer) {
            // Stopping may ask the user and, when the session ends, re-enters this function with
            // unbind 1, which returns early. Nothing of the frame is used after it.
            CEditSession::of(view_)->StopEditing();
            return;
        }
        // A change of the map's layers that keeps the target keeps the
        // sketch drawn for it: only a new target starts a new sketch.
        makeTarget(*frame, layer.get(), !kv::com::sameObject(layer.get(), frame->EditTargetLayer.get()));
        box->update();
    } else if (!frame->EditTargetLayer) {
        // The first target of a starting session: OnStartEditing raises the layer event itself,
        // later, so none is raised here.
        if (auto layer = box->GetSelectedLayer()) makeTarget(*frame, layer.get(), false);
    } else {
        // The target left the map (or cannot be written now): the first
        // layer listed takes its place, or none when nothing is listed.
        makeTarget(*frame, box->GetSelectedLayer().get(), false);
        fireCurrentEditLayer(*frame);
    }
}

void CEditTarget::SetEditTarget(IUnknown* layer)
{
    auto target = kv::com::query<IFeatureLayer>(layer);
    CMapFrameData* frame = activeFrame();
    if (!target || !frame) return;
    if (CLayToolbarComboBoxButton* box = FindEditTargetCombo(mainFrame())) {
        box->RefreshLayerList(false, target.get());
        box->update();
    }
    // Restarts the sketch even when the layer already was the target, unlike a pick in the box.
    makeTarget(*frame, target.get(), true);
    fireCurrentEditLayer(*frame);
}

void CEditTarget::OnEditTargetChanged()
{
    CMapFrameData* frame = activeFrame();
    CLayToolbarComboBoxButton* box = FindEditTargetCombo(mainFrame());
    auto picked = box ? box->GetSelectedLayer() : nullptr;
    // Picking the current target again keeps the sketch and raises no event.
    if (frame && picked && !kv::com::sameObject(picked.get(), frame->EditTargetLayer.get())) {
        makeTarget(*frame, picked.get(), true);
        fireCurrentEditLayer(*frame);
    }
    view_->setFocus();
}

void CEditTarget::OnUpdateEditTarget(kv::framework::CmdUI& ui)
{
    CMapFrameData* frame = activeFrame();
    bool any = false;
    if (frame && frame->IsEditing)
        for (const auto& layer : FeatureLayersOfMap(frame->Map.get()))
            if ((any = CLayToolbarComboBoxButton::IsTargetCandidate(layer.get()))) break;
    ui.Enable(any);
}

bool CEditTarget::event(QEvent* e)
{
    const unsigned message = kv::framework::windowMessageOf(e);
    if (message == kv::framework::WM_KV_LAYERS_CHANGED || message == kv::framework::WM_KV_ACTIVE_MAP_CHANGED) {
        CMapFrameData* frame = activeFrame();
        // Outside a session the box is unbound, so it lists layers only while the frame is
        // editing.
        UpdateEditTargetCombo(frame && frame->IsEditing ? 0 : 1);
        return true;
    }
    return QObject::event(e);
}
