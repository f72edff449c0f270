#pragma once
// The editing half of the map view: starts, saves and stops the edit session
// of the active map frame, asks whether to save when a session ends or the
// document goes, deletes selected features as one undo step and keeps the
// feature being modified in step with the selection. One per view.
#include <QObject>
#include <QString>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"

struct IEditOperation;
class CKestrava3View;
class CMapFrameData;
namespace kv::framework {
class CmdUI;
}

class CEditSession : public QObject {
    Q_OBJECT
public:
    explicit CEditSession(CKestrava3View* view);
    // The view's session object, made on first use; none without a view.
    static CEditSession* of(CKestrava3View* view);
    CKestrava3View* view() const { return view_; }

    // Start Editing, Stop Editing, Save Edits and their update handlers.
    void OnStartEditing();
    void OnStopEditing();
    // 1 when the session ended or none ran, 0 when it goes on (the user
    // cancelled, or edits could not be saved or dropped).
    int StopEditing();
    void OnSaveEdits();
    void OnUpdateStartEditing(kv::framework::CmdUI& ui);
    void OnUpdateStopSaveEditing(kv::framework::CmdUI& ui);

    // Asks, layer by layer, whether to save the pending edits of the frame
    // showing map (none: every frame) or of one layer (none: every feature
    // layer), then saves or drops them as answered and ends those layers'
    // sessions. Without ask every layer is saved. False when the user chose
    // Cancel (nothing changed then) or when edits could not be saved or
    // dropped (those layers keep their sessions and edits).
    bool SaveEditsPrompt(IMap* map, IMapLayer* layer, bool allowCancel, bool ask);
    // Before the document is replaced or closed: the prompt for every frame,
    // and then every frame's session ends. False when the user cancelled or
    // edits could not be saved (every session goes on then).
    bool EndAllSessions(bool allowCancel);

    // Selection changes while editing and the feature being modified.
    bool OnEditSelectionChanged(bool refresh);
    bool LoadSelectedFeatureForModify(bool skipRebind);
    void RefreshEditSketch();
    void RefreshAttributeViews(int bits);
    // The selected features of one layer of a map, deleted as one undo step
    // of the map's frame while it is editing.
    bool DeleteFeaturesWithUndo(IMap* map, IMapLayer* layer);
    // The Delete key and Edit > Delete: the selected features of every
    // feature layer of the active frame deleted as one undo step, while the
    // frame is editing and an editing or selecting tool is current. Whether
    // any were deleted.
    bool CanDeleteSelectedFeatures();
    bool DeleteSelectedFeatures();

    int currentEditTask() const { return currentTask_; }
    kv::com::ComPtr<IFeature> modifiedFeature() const { return modified_; }
    int modifiedKind() const { return modifiedKind_; }
    kv::com::ComPtr<IFeatureLayer> modifiedLayer() const { return modifiedLayer_; }
    // The tools and tasks of the view choose the task and the feature that
    // Modify Feature works on.
    void setCurrentEditTask(int id) { currentTask_ = id; }
    void setModifiedFeature(kv::com::ComPtr<IFeature> feature, int kind, IFeatureLayer* layer = nullptr)
    {
        modified_ = std::move(feature);
        modifiedKind_ = kind;
        modifiedLayer_ = kv::com::ComPtr<IFeatureLayer>(layer);
        TellModifyTask();
    }
    // The current Modify Feature task writes the sketch back to the feature
    // loaded into it, never to whatever happens to be selected when the sketch
    // is finished.
    void TellModifyTask();

private:
    CMapFrameData* activeFrame() const;
    // A frame whose layers left their sessions: not editing, no target, an
    // empty record; for the active frame the tools and panes follow.
    void endSession(CMapFrameData& frame);
    // Clears the selection of every feature layer of the active map.
    void clearSelection();
    void fireEndEdit(IMap* map);
    // A layer whose edits could not be saved or dropped, with the reason
    // its data gave (taken from the failed call); without one, or when its
    // data cannot be written at all, it counts as read-only.
    struct SaveFailure {
        QString layer;
        QString reason;
        bool readOnly = true;
    };
    // Runs one call of the layer's edit operation (saveEdits, stopEditing)
    // with no earlier error about; when it fails, the layer goes into
    // failures with the reason the call left. Whether it succeeded.
    static bool runEditCall(IMapLayer* layer, IEditOperation& operation, HRESULT (IEditOperation::*call)(),
                            std::vector<SaveFailure>& failures);
    // One message: "Read-only layer(s) found: a, b Cannot save editing
    // changes." for read-only layers, and "Cannot save editing changes."
    // with each other layer and its reason.
    void reportFailures(const std::vector<SaveFailure>& failures);

    CKestrava3View* view_;
    // The frames whose layers all left their sessions in the last prompt.
    std::vector<CMapFrameData*> leftFrames_;
    int currentTask_ = 0;
    kv::com::ComPtr<IFeature> modified_;
    int modifiedKind_ = 0;
    kv::com::ComPtr<IFeatureLayer> modifiedLayer_;
};

// The feature layers of a map, group layers recursed, hidden ones included.
std::vector<kv::com::ComPtr<IMapLayer>> FeatureLayersOfMap(IMap* map);
// Deletes the selected features of an editable layer in one edit operation
// and clears its selection; the number deleted (0 for a layer that cannot be edited).
int DeleteSelectedFeaturesOfLayer(IMapLayer* layer);
