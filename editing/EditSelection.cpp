// The feature being modified follows the selection while a session runs, and
// selected features are deleted as one undo step.
#include "common/data/FeatureAccess.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "engine/editing/EditTasks.h"
#include "editing/CEditUndoRedo.h"
#include "editing/CViewEditTools.h"
#include "editing/EditPanes.h"
#include "editing/EditingFrames.h"
#include "engine/data/IEditOperation.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
// Keeps an edit operation or an undo step open until the end of the scope,
// also when a call in between raises.
template <class Close>
struct Closing {
    // Runs in the destructor, so a Closing must be declared right after the call it undoes and in
    // the block whose end should undo it.
    Close close;
    ~Closing() { close(); }
};
// Lets Closing{lambda} deduce its type; before C++20 an aggregate gets no such deduction by
// itself.
template <class Close>
Closing(Close) -> Closing<Close>;
}  // namespace

// Deletes inside one edit operation of the layer and returns how many features it deleted; 0 also
// covers a layer that cannot take part. It opens no undo step: that is the caller's job, as
// DeleteFeaturesWithUndo does around it.
int DeleteSelectedFeaturesOfLayer(IMapLayer* layer)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    auto operation = kv::com::query<IEditOperation>(layer);
    // Only a layer in an edit session can delete; without a selection there
    // is nothing to delete (no filter would mean every feature).
    if (!selection || !featureLayer || !operation || !IsLayerEditable(layer, false) || !IsLayerBeingEdited(layer))
        return 0;
    auto filter = GetSelectionFilter(selection.get());
    auto featureClass = featureLayer->featureClass();
    if (!filter || !featureClass) return 0;
    int deleted = 0;
    {
        // Both early returns lie before this point, so an operation is started only when there is
        // a filter and a class to work on. The enclosing block stops it again before the selection
        // is cleared.
        operation->startOperation();
        Closing closeOperation{[&] { operation->stopOperation(); }};
        // The features are gathered first: the cursor is not walked while
        // its class changes.
        std::vector<ComPtr<IFeature>> doomed;
        if (auto cursor = OpenFeatureCursor(featureClass.get(), filter.get(), layer))
            while (auto feature = cursor->next()) doomed.push_back(feature);
        // A feature without IFeatureEdit is passed over and not counted: of five selected with one
        // such, the result is 4.
        for (const auto& feature : doomed)
            if (auto edit = feature.query<IFeatureEdit>()) {
                edit->deleteFeature();
                ++deleted;
            }
    }
    // Clears the whole selection, passed-over features included; if a deletion raises, this is not
    // reached and the selection stays.
    selection->clear();
    return deleted;
}

// Wraps the layer's deletion in one step of the frame's undo record. The frame comes from
// FrameOfMap, so a null map means the active frame. True means that features went from the active
// frame; for another frame the result is false even when features were deleted.
bool CEditSession::DeleteFeaturesWithUndo(IMap* map, IMapLayer* layer)
{
    CMapFrameData* frame = kv::editing::FrameOfMap(view_, map);
    if (!frame || !frame->IsEditing) return false;
    CEditUndoRedo& record = kv::editing::FrameRecord(*frame);
    int deleted = 0;
    {
        // The step encloses the layer's own operation, and the block closes it before the sketch
        // and panes are refreshed below.
        record.OpenStep();
        Closing closeStep{[&] { record.EndStep(); }};
        deleted = DeleteSelectedFeaturesOfLayer(layer);
    }
    // The sketch, the panes and the command target are those of the view, so a deletion in a frame
    // that is not active leaves them alone.
    if (deleted == 0 || frame != activeFrame()) return false;
    CViewEditTools& tools = *CViewEditTools::of(view_);
    tools.SetEditVertexFeature(nullptr);
    tools.SetSketchGeometry(nullptr);
    RefreshAttributeViews(1);
    if (auto target = view_->GetCommandTarget()) target->refresh();
    return true;
}

// Returns whether a feature was loaded for modifying; outside the Modify Feature task the vertices
// are emptied and the result is false.
bool CEditSession::OnEditSelectionChanged(bool refresh)
{
    CMapFrameData* frame = activeFrame();
    bool loaded = false;
    if (currentTask_ == ID_EDITOR_MODIFY_FEATURE && frame && frame->IsEditing) {
        loaded = LoadSelectedFeatureForModify(false);
    } else {
        CViewEditTools::of(view_)->SetEditVertexFeature(nullptr);
        kv::editing::RefreshVertexPane(*view_);
    }
    if (refresh)
        if (auto target = view_->GetCommandTarget()) target->refresh();
    return loaded;
}

// Succeeds only with exactly one selected feature in the active frame, whose layer is then the
// front of the list. Anything else, or a cursor that yields nothing, falls through to the end,
// where the sketch and the modified feature are emptied together.
bool CEditSession::LoadSelectedFeatureForModify(bool skipRebind)
{
    CViewEditTools& tools = *CViewEditTools::of(view_);
    CMapFrameData* frame = activeFrame();
    std::vector<ComPtr<IMapLayer>> layers;
    const int32_t count = frame ? frame->CountSelectedFeatures(&layers) : 0;
    if (!skipRebind && currentTask_ == ID_EDITOR_MODIFY_FEATURE) tools.RebindModifyTask();
    ComPtr<IFeature> feature;
    if (count == 1 && !layers.empty()) {
        auto layer = layers.front().query<IFeatureLayer>();
        auto selection = layers.front().query<IFeatureSelection>();
        auto filter = selection ? GetSelectionFilter(selection.get()) : nullptr;
        auto featureClass = layer ? layer->featureClass() : nullptr;
        if (filter && featureClass)
            if (auto cursor = OpenFeatureCursor(featureClass.get(), filter.get(), layers.front().get()))
                feature = cursor->next();
        if (feature) {
            // 256 lies above the low byte that holds the geometry kind: kind 1 on a multipoint
            // layer gives 257, and 257 & 0xFF is 1 again.
            setModifiedFeature(feature, layer->geometryKind() + (IsMultiPointLayer(layer.get()) ? 256 : 0), layer.get());
            // The feature's vertices go into the view's sketch, where they are
            // shown, edited and listed by the vertex pane.
            auto geometry = feature->geometry();
            tools.SetEditVertexFeature(geometry.get());
            kv::editing::RefreshVertexPane(*view_);
            return true;
        }
    }
    tools.SetEditVertexFeature(nullptr);
    setModifiedFeature(nullptr, 0, nullptr);
    kv::editing::RefreshVertexPane(*view_);
    return false;
}

// Passes the session's modified feature to the current task as layer and object id, or null and -1
// when either is gone. A current task that is not a modify task is left alone.
void CEditSession::TellModifyTask()
{
    if (!view_ || !view_->editState().editEnvironment()) return;
    auto task = view_->editState().editEnvironment()->currentTask();
    auto modify = task ? task.query<IModifyFeatureTask>() : nullptr;
    if (!modify) return;
    if (modified_ && modifiedLayer_)
        modify->setModifiedFeature(modifiedLayer_.get(), modified_->oid());
    else
        modify->setModifiedFeature(nullptr, -1);
}

// Empties the sketch first, since the vertex pane is refilled from it.
void CEditSession::RefreshEditSketch()
{
    CViewEditTools::of(view_)->SetSketchGeometry(nullptr);
    kv::editing::RefreshVertexPane(*view_);
}

// Bit 1 refreshes the attributes pane; 2, 4 and 8 (together 14) refresh the table windows, where
// the highest bit decides the mode: 8 gives 3, 4 gives 1, 2 alone gives 0. So 6 refreshes the
// tables with 1 and leaves the pane alone.
void CEditSession::RefreshAttributeViews(int bits)
{
    if (bits & 1) kv::editing::RefreshAttributePane(*view_);
    if (bits & 14)
        if (CWorkSpaceBar* contents = kv::panes::MapContentsPane())
            contents->RefreshTableWindows((bits & 8) ? 3 : (bits & 4) ? 1 : 0);
}
