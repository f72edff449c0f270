// Modify Feature: the sketch is the new shape of the feature being modified
// (the one the view loaded into the geometry editor; without one, the single
// selected feature of the layers being edited). Whatever was done to its
// vertices and parts (moved, inserted, deleted) is written back as one
// operation of its layer; attributes stay. A sketch of another kind than the
// feature's, or one without length or area, writes nothing (deleting a
// feature is Delete's work).
#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/TaskFeatures.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

class ModifyFeatureTask final : public EditTaskBase, public IModifyFeatureTask {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return EditTaskBase::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return EditTaskBase::AddRef(); }
    uint32_t Release() override { return EditTaskBase::Release(); }

    void setModifiedFeature(IFeatureLayer* layer, int32_t id) override
    {
        modifiedLayer_ = id >= 0 ? layer : nullptr;
        modifiedId_ = layer ? id : -1;
    }

    bool finishSketch(IGeometry* sketch) override
    {
        ComPtr<IFeatureLayer> layer = modifiedLayer_;
        int32_t id = modifiedId_;
        if (!layer) {
            const auto selected = selectedFeatures();
            if (selected.size() != 1) return false;
            layer = selected.front().layer;
            id = selected.front().id;
        }
        if (!sketch || !layerIsEdited(layer.get())) return false;
        ComPtr<IFeatureClass> featureClass = editedClassOf(layer.get());
        ComPtr<IFeature> feature = featureById(featureClass.get(), id);
        if (!feature) return false;
        ComPtr<IGeometry> shape = inClassSystem(sketch, featureClass.get());
        GeometryBuffer b;
        if (!shapeOf(shape.get(), b) || !shapeFitsClass(b, featureClass.get())) return false;

        return writeShapeChanges({{layer, feature, shape}});
    }

protected:
    void* queryExtra(REFIID riid) override
    {
        return riid == IModifyFeatureTask::iid ? static_cast<IModifyFeatureTask*>(this) : nullptr;
    }

private:
    ComPtr<IFeatureLayer> modifiedLayer_;
    int32_t modifiedId_ = -1;
};

}  // namespace

ComPtr<IEditTask> makeModifyFeatureTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<ModifyFeatureTask>().get()));
}

}  // namespace kv::engine
