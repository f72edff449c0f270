#pragma once
// The map view's edit state: the geometry editor (the view's edit sketch),
// the edit environment whose current task turns a finished sketch into edits,
// and the current sketch or construction tool. The view owns it; the edit
// tools make and switch the environment and the tool, and everything that
// draws, finishes or hit-tests the sketch reads it from here.
#include <cstdint>
#include <utility>

#include "engine/editing/IEditTools.h"
#include "engine/editing/IGeometryEditTool.h"
#include "platform/com/ComPtr.h"

class MapEditState {
public:
    MapEditState() = default;
    MapEditState(const MapEditState&) = delete;
    MapEditState& operator=(const MapEditState&) = delete;

    // The geometry editor, made once (later calls keep it and its sketch).
    // The user's snap tips and sketch snapping hold from the first sketch,
    // whether or not the snapping pane is ever shown.
    void makeGeometryEditTool(bool snapTips, int32_t sketchSnapMask);
    const kv::com::ComPtr<IGeometryEditTool>& geometryEditTool() const { return geometryEditTool_; }
    // A new document starts without a sketch; the editor itself stays.
    void emptySketch() const;

    // The edit environment (none until the edit tools made one).
    const kv::com::ComPtr<IEditEnvironment>& editEnvironment() const { return editEnvironment_; }
    void setEditEnvironment(kv::com::ComPtr<IEditEnvironment> environment) { editEnvironment_ = std::move(environment); }
    // The current sketch or construction tool; none while no editing tool is current.
    const kv::com::ComPtr<IEditTool>& currentEditTool() const { return currentEditTool_; }
    void setCurrentEditTool(kv::com::ComPtr<IEditTool> tool) { currentEditTool_ = std::move(tool); }

private:
    kv::com::ComPtr<IGeometryEditTool> geometryEditTool_;
    kv::com::ComPtr<IEditEnvironment> editEnvironment_;
    kv::com::ComPtr<IEditTool> currentEditTool_;
};
