#pragma once
// One run of a map-view command that changes whole features of the active
// map frame. Made when the command starts, it shows the wait cursor and
// opens one step of the frame's undo record; each layer's changes go inside
// that layer's edit operation, opened before its first change. Features it
// creates are remembered per layer. finish() closes the operations and the
// step, selects the created features and redraws. Only layers in the edit
// session are written: any other layer would be changed in its file at once,
// out of reach of Undo, so the command is refused. When the command ends
// early (a call raised), the destructor drops every operation with its
// changes and closes the step: the data is as it was and no step is left.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IEditOperationAbort.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class CMapFrameData;

class FeatureEditCommand {
public:
    // openStep false: the command's writes are recorded as steps of their own.
    explicit FeatureEditCommand(CKestrava3View* view, bool openStep = true);
    ~FeatureEditCommand();
    FeatureEditCommand(const FeatureEditCommand&) = delete;
    FeatureEditCommand& operator=(const FeatureEditCommand&) = delete;

    CKestrava3View* view() const { return view_; }
    // The active frame (none without a view or frame).
    CMapFrameData* frame() const { return frame_; }
    // The layers of the frame that hold selected features, in map order,
    // and how many features are selected in all.
    const std::vector<kv::com::ComPtr<IMapLayer>>& selectedLayers() const { return selectedLayers_; }
    int selectedCount() const { return selectedCount_; }

    // Opens the layer's edit operation unless it is open already; false when
    // the layer has none (its changes then are not grouped). Raises ComError
    // for a layer that is not being edited.
    bool beginLayer(IUnknown* layer);
    // A new feature of the layer with the geometry, the values of source
    // copied in when given (same layer: field by field; another layer: by
    // field name), stored; its identifier is remembered for the selection.
    kv::com::ComPtr<IFeature> createFeature(IUnknown* layer, IGeometry* geometry, IFeature* source = nullptr,
                                            IUnknown* sourceLayer = nullptr);
    // Deletes a source feature (after its results were stored).
    void deleteFeature(IUnknown* layer, IFeature* feature);
    // Gives a feature of the layer its changed shape and stores it.
    void storeShape(IUnknown* layer, IFeature* feature, IGeometry* before, IGeometry* after);
    // The identifiers created in a layer, in creation order.
    std::vector<int32_t> createdIds(IUnknown* layer) const;
    int createdCount() const;
    // Counts a change that created nothing (a moved or deleted feature), for
    // the redraw at the end.
    void noteChange() { ++changes_; }

    // Closes the operations and the step; when features were created the
    // map's selection becomes them; redraws (RefreshActiveView with
    // refreshFlags) when anything changed. Whether anything changed.
    bool finish(int refreshFlags = 1);

private:
    struct LayerRun {
        kv::com::ComPtr<IUnknown> identity;
        kv::com::ComPtr<IMapLayer> layer;
        kv::com::ComPtr<IEditOperation> operation;
        // Drops the open operation with its changes (none: the data cannot).
        kv::com::ComPtr<IEditOperationAbort> abort;
        std::vector<int32_t> created;
    };
    LayerRun* run(IUnknown* layer, bool create);
    // Stops (or, abandoning, drops) every open operation, then closes the
    // step. A stop that raises drops that operation instead; the others are
    // still closed and the first failure is raised afterwards.
    void close(bool abandon);

    CKestrava3View* view_;
    CMapFrameData* frame_ = nullptr;
    std::vector<kv::com::ComPtr<IMapLayer>> selectedLayers_;
    int selectedCount_ = 0;
    std::vector<LayerRun> layers_;
    bool stepOpen_ = false;
    bool closed_ = false;
    int changes_ = 0;
    // A shape stored for the feature loaded for Modify Feature.
    bool modifiedShapeChanged_ = false;
    struct WaitCursor;
    std::unique_ptr<WaitCursor> wait_;
};

// Runs a feature command inside a FeatureEditCommand; a failure of an outside
// call ends the command with a message naming what failed, after its
// operations were dropped and the step closed. Whether the command ran through.
bool RunFeatureEditCommand(CKestrava3View* view, const std::function<void(FeatureEditCommand&)>& work,
                           bool openStep = true);
