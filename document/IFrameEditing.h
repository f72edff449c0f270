#pragma once
// The edit sessions and undo records of the map frames, as the document, the
// attribute tables and automation reach them from below editing: whether a
// layer is being edited, the undo steps of the active frame, the feature
// being modified following the selection, deleting features as one step,
// refilling the views of the attributes after an edit, the edit target, and
// the prompts that save or drop pending edits before a save, before the
// document goes and before a layer leaves its map.
// Editing implements it and installs it when the program starts; a program
// (or a test program) without editing must install its own.
#include "document/IEditTaskControl.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/InstalledInterface.h"

class CMapFrameData;

class IFrameEditing {
public:
    virtual ~IFrameEditing() = default;

    // Whether the layer takes part in the edit session of the frame showing
    // map (none: the active frame): the layer is edited and that frame's
    // session runs.
    virtual bool isLayerBeingEdited(IMap* map, IUnknown* layer) = 0;

    // Opens one step of the active frame's undo record; false when the frame
    // has no record (nothing to close then). Use EditUndoGroup.
    virtual bool beginUndoGroup() = 0;
    // Closes the open step; a step in which nothing was recorded leaves no trace.
    virtual void endUndoGroup() = 0;
    // Records an edited object (one answering IEditOperation) in the active
    // frame's record: one entry for one operation of the object. Feature
    // layers report each operation to their frame themselves (see
    // frameLayerEdited); this is for objects that do not. False when nothing
    // was recorded.
    virtual bool addOperation(IUnknown* edited) = 0;
    // Gives the frame its undo record when it has none yet (graphic elements
    // are undone outside edit sessions too).
    virtual void ensureUndoRecord(CMapFrameData& frame) = 0;
    // A layer of the frame's map reported an operation: it goes into the
    // frame's undo record.
    virtual void frameLayerEdited(CMapFrameData& frame, IUnknown* edited) = 0;

    // After the selection changed while editing: the feature being modified
    // follows it (refresh: the map's command target is refreshed too); true
    // when one feature is loaded for modifying.
    virtual bool onEditSelectionChanged(bool refresh) = 0;
    // Deletes the selected features of one layer of the map as one undo step
    // of the map's frame when that frame is editing; true when features were
    // deleted and the frame is the active one.
    virtual bool deleteFeaturesWithUndo(IMap* map, IMapLayer* layer) = 0;
    // After an edit: bit 0 refills the attributes pane, bits 1 and 2 reload
    // the attribute table windows (bit 2 handed on as their reload mode);
    // bit 3 brings the windows' rows of the features edited up to date only.
    virtual void refreshAttributeViews(int bits) = 0;
    // Makes a feature layer the edit target of the active frame.
    virtual void setEditTarget(IUnknown* layer) = 0;
    // A new edit-task control for automation.
    virtual kv::com::ComPtr<IEditTaskControl> createEditTaskControl() = 0;

    // Before the document is saved: the active frame's edit session ends,
    // its pending edits saved or dropped as the user answers. False when
    // the user cancelled or edits could not be saved (the save stops then);
    // true without a session.
    virtual bool stopEditing() = 0;
    // Before the document is replaced or closed: asks whether to save the
    // pending edits of every map frame (allowCancel: the prompt offers
    // Cancel) and ends every session. False when the user cancelled or
    // edits could not be saved (the document stays then).
    virtual bool saveEditsPrompt(bool allowCancel) = 0;
    // Before a layer (or every layer of map's frame, layer none) leaves its
    // map: asks whether to save the pending edits of its data (ask false:
    // saves without asking) and ends their sessions. False when the user
    // cancelled or edits could not be saved (the layer stays then).
    virtual bool saveLayerEditsPrompt(IMap* map, IMapLayer* layer, bool allowCancel, bool ask) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IFrameEditing>& frameEditingSlot();
IFrameEditing& frameEditing();
