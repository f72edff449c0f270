#pragma once
// Faces of the views' working objects for automation clients: the tracking
// layer (temporary graphics drawn above everything else), the track target
// and the cancel trackers of drawing and tracking, and tools.
#include "automation/ObjectFaces.h"
#include "engine/control/ICommands.h"
#include "engine/display/ICancelTracker.h"
#include "engine/elements/IGraphicsLayer.h"

namespace kv::automation {

// A layer of graphics, a tracking layer or the map's own graphics layer:
// clients add filled rectangles (in the units of what the layer is drawn on:
// map units on a map, page millimetres on the page), count and remove its
// graphics. A view shows them at its next drawing.
class TrackingLayerFace : public EngineFace<TrackingLayerFace, IGraphicsLayer> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "TrackingLayer";
    static constexpr const char* kPath = "/TrackingLayers/";
    static const kv::com::DispatchTable<TrackingLayerFace>& dispatchTable();
};

// A cancel tracker: Cancel stops what it watches (a drawing, a tracking).
class CancelTrackerFace : public EngineFace<CancelTrackerFace, ICancelTracker> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "CancelTracker";
    static constexpr const char* kPath = "/CancelTrackers/";
    static const kv::com::DispatchTable<CancelTrackerFace>& dispatchTable();
};

// A track target: its cancel tracker, which ends a tracking in progress.
class TrackTargetFace : public EngineFace<TrackTargetFace, ITrackTarget> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "TrackTarget";
    static constexpr const char* kPath = "/TrackTargets/";
    static const kv::com::DispatchTable<TrackTargetFace>& dispatchTable();
};

// A tool: the cursor shape it shows. Handed back to CurrentTool it becomes
// current again.
class ToolFace : public EngineFace<ToolFace, ITool> {
public:
    using EngineFace::EngineFace;
    static constexpr const char* kInterface = "Tool";
    static constexpr const char* kPath = "/Tools/";
    static const kv::com::DispatchTable<ToolFace>& dispatchTable();
};

kv::com::ComPtr<IDispatch> faceOf(IGraphicsLayer* layer);
kv::com::ComPtr<IDispatch> faceOf(ICancelTracker* tracker);
kv::com::ComPtr<IDispatch> faceOf(ITrackTarget* target);
kv::com::ComPtr<IDispatch> faceOf(ITool* tool);

}  // namespace kv::automation
