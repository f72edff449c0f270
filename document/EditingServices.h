#pragma once
// Calls that the attribute tables and the other modules below editing make
// into the edit sessions and undo records of the map frames. Editing fills
// them in when the program starts. While a hook is empty the program has no
// editing: nothing is being edited, no undo step opens, nothing is deleted
// and there is no view of the edits to refresh; the call* helpers answer so.
#include <cstdint>
#include <functional>

#include "document/IEditTaskControl.h"
#include "engine/carto/IMap.h"

class CKestrava3View;
class CMapFrameData;

struct EditingServices {
    // Whether the layer takes part in the edit session of the frame showing
    // map (none: the active frame): the layer is edited and that frame's
    // session runs.
    std::function<bool(IMap* map, IUnknown* layer)> IsLayerBeingEdited;
    // Whether the frame showing map (none: the active frame) runs a session.
    std::function<bool(IMap* map)> IsMapBeingEdited;
    // Opens one step of the active frame's undo record; false when the frame
    // has no record (nothing to close then).
    std::function<bool()> BeginUndoGroup;
    // Closes the open step; a step in which nothing was recorded leaves no
    // trace.
    std::function<void()> EndUndoGroup;
    // Records an edited object (one answering IEditOperation) in the active
    // frame's record: one entry for one operation of the object. Feature
    // layers report each operation to their frame themselves, which records
    // them; this is for objects that do not. False when nothing was recorded.
    std::function<bool(IUnknown* edited)> AddOperation;
    // After the selection changed while editing: the feature being modified
    // follows it (refresh: the map's command target is refreshed too); true
    // when one feature is loaded for modifying.
    std::function<bool(bool refresh)> OnEditSelectionChanged;
    // Loads the one selected feature of the active frame for Modify Feature;
    // false when not exactly one is selected.
    std::function<bool(bool skipRebind)> LoadSelectedFeatureForModify;
    // Deletes the selected features of one layer of the map as one undo step
    // of the map's frame when that frame is editing; true when features were
    // deleted and the frame is the active one.
    std::function<bool(IMap* map, IMapLayer* layer)> DeleteFeaturesWithUndo;
    // After an edit: bit 0 refills the attributes pane, bits 1 and 2 reload
    // the attribute table windows (bit 2 handed on as their reload mode);
    // bit 3 brings the windows' rows of the features edited up to date only.
    std::function<void(int bits)> RefreshAttributeViews;
    // Empties the sketch of the feature being modified.
    std::function<void()> RefreshEditSketch;
    // The map view was refreshed with flags; bit 0 (what was drawn may have
    // moved) refills the vertex pane from the sketch when it is shown.
    std::function<void(CKestrava3View& view, int flags)> MapViewRefreshed;
    // The current edit task of the map view's session (0: none).
    std::function<int()> CurrentEditTask;
    // The Delete key and Edit > Delete on the map: whether the selected
    // features of the active frame can be deleted now (a session runs, an
    // editing or selecting tool is current, features are selected), and
    // deleting them as one undo step (true when any were deleted).
    std::function<bool()> CanDeleteSelectedFeatures;
    std::function<bool()> DeleteSelectedFeatures;
    // Edit > Copy, Cut and Paste of the map view on features (the frame edits
    // under the session's Select Features tool). Asked (run false): -1 the
    // command is not the features' now, 0 it is theirs and disabled, 1
    // enabled. Run: 1 the features took it, -1 not theirs (a Copy has
    // emptied the copy buffer of features all the same).
    std::function<int(CKestrava3View* view, int commandId, bool run)> FeatureClipboardCommand;
    // Makes a feature layer the edit target of the active frame (automation).
    std::function<void(IUnknown* layer)> SetEditTarget;
    // Gives the frame its undo record when it has none yet (graphic elements
    // are undone outside edit sessions too).
    std::function<void(CMapFrameData& frame)> EnsureUndoRecord;

    // The editing tools' share of the map control's events, asked by the map
    // view's event sink before its own handling: true when the current tool
    // is an editing tool and the event went to it (the sink then does
    // nothing more with it than tell automation clients).
    enum class ToolEvent { MouseDown, MouseMove, MouseUp };
    std::function<bool(ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y)> EditToolMouse;
    std::function<bool()> EditToolDoubleClick;
    std::function<bool(int32_t keyCode, int32_t shift)> EditToolKeyDown;

    // The view made another frame the active one: the old frame's session
    // goes on without tools, the new frame's tools come back when it edits.
    std::function<void(CMapFrameData* old, CMapFrameData* active)> ActiveFrameChanged;

    // The map frame's side: a layer of the frame's map reported an operation;
    // it goes into the frame's undo record.
    std::function<void(CMapFrameData& frame, IUnknown* edited)> FrameLayerEdited;
    // The Snap Tolerance tool set the program-wide snapping tolerance: the
    // snapping pane shows it in its tolerance field.
    std::function<void(double tolerance)> ShowSnapTolerance;
    // A new edit-task control for automation.
    std::function<kv::com::ComPtr<IEditTaskControl>()> CreateEditTaskControl;

    bool callIsLayerBeingEdited(IMap* map, IUnknown* layer) const
    {
        return IsLayerBeingEdited && IsLayerBeingEdited(map, layer);
    }
    bool callIsMapBeingEdited(IMap* map) const { return IsMapBeingEdited && IsMapBeingEdited(map); }
    bool callAddOperation(IUnknown* edited) const { return AddOperation && AddOperation(edited); }
    bool callOnEditSelectionChanged(bool refresh) const
    {
        return OnEditSelectionChanged && OnEditSelectionChanged(refresh);
    }
    bool callLoadSelectedFeatureForModify(bool skipRebind) const
    {
        return LoadSelectedFeatureForModify && LoadSelectedFeatureForModify(skipRebind);
    }
    bool callDeleteFeaturesWithUndo(IMap* map, IMapLayer* layer) const
    {
        return DeleteFeaturesWithUndo && DeleteFeaturesWithUndo(map, layer);
    }
    void callRefreshAttributeViews(int bits) const
    {
        if (RefreshAttributeViews) RefreshAttributeViews(bits);
    }
    void callRefreshEditSketch() const
    {
        if (RefreshEditSketch) RefreshEditSketch();
    }
    int callFeatureClipboardCommand(CKestrava3View* view, int commandId, bool run) const
    {
        return FeatureClipboardCommand ? FeatureClipboardCommand(view, commandId, run) : -1;
    }
    int callCurrentEditTask() const { return CurrentEditTask ? CurrentEditTask() : 0; }
    bool callEditToolMouse(ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y) const
    {
        return EditToolMouse && EditToolMouse(event, button, shift, x, y);
    }
    bool callEditToolDoubleClick() const { return EditToolDoubleClick && EditToolDoubleClick(); }
    bool callEditToolKeyDown(int32_t keyCode, int32_t shift) const
    {
        return EditToolKeyDown && EditToolKeyDown(keyCode, shift);
    }
};

EditingServices& editingServices();

// One undo step of the active frame for the lifetime of the object: opened
// on construction, closed on destruction on every path out of a command, so
// that later edits never fall into a stale open step.
class EditUndoGroup {
public:
    EditUndoGroup();
    ~EditUndoGroup();
    EditUndoGroup(const EditUndoGroup&) = delete;
    EditUndoGroup& operator=(const EditUndoGroup&) = delete;
    // Whether a step was opened (the active frame has a record).
    bool opened() const { return opened_; }

private:
    bool opened_ = false;
};
