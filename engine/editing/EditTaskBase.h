#pragma once
// What the edit tasks share: the target layer, the geometry editor and the
// map's command target they are bound to, and the layers and selected
// features they work on. Every task takes a drawn sketch (ISketchTask).
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/control/ICommands.h"
#include "engine/editing/IEditTools.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class EditTaskBase : public kv::com::ComObject<IEditTask, ISketchTask> {
public:
    void setTargetLayer(IFeatureLayer* layer) override { target_ = layer; }
    // A command target that is not one is refused (E_NOINTERFACE).
    void bind(IGeometryEditTool* editor, IUnknown* commandTarget) override;

protected:
    // The layers being edited: the target first, then the map's from the top.
    std::vector<kv::com::ComPtr<IFeatureLayer>> editedLayers();
    // A selected feature of an edited layer.
    struct Selected {
        kv::com::ComPtr<IFeatureLayer> layer;
        int32_t id = -1;
    };
    std::vector<Selected> selectedFeatures();
    kv::com::ComPtr<IMap> boundMap();
    void refreshMap();
    // A feature's new shape (in its class's system).
    struct ShapeChange {
        kv::com::ComPtr<IFeatureLayer> layer;
        kv::com::ComPtr<IFeature> feature;
        kv::com::ComPtr<IGeometry> shape;
    };
    // Stores the new shapes, one operation per layer (all or nothing), and
    // redraws; false when there is none.
    bool writeShapeChanges(const std::vector<ShapeChange>& changes);

    kv::com::ComPtr<IFeatureLayer> target_;
    kv::com::ComPtr<IGeometryEditTool> editor_;
    kv::com::ComPtr<ICommandTarget> commandTarget_;
};

}  // namespace kv::engine
