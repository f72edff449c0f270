/*
 * Gives the edit tasks their binding to an editor and a map, the list of edited layers with their
 * selected features, and one way to store changed shapes. selectedFeatures builds on editedLayers,
 * which builds on boundMap, so the target layer's features come first.
 */
#include "engine/editing/EditTaskBase.h"

#include "engine/editing/TaskEditOperations.h"
#include "engine/editing/TaskFeatures.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComPtr;

void EditTaskBase::bind(IGeometryEditTool* editor, IUnknown* commandTarget)
{
    auto target = kv::com::query<ICommandTarget>(commandTarget);
    // Only an object that lacks the interface is refused. The throw comes before either member is
    // assigned, so a failed bind leaves the earlier binding as it was.
    if (commandTarget && !target)
        throw kv::com::ComError(E_NOINTERFACE, IEditTask::iid, "The task needs a map to work on");
    editor_ = editor;
    commandTarget_ = target;
}

ComPtr<IMap> EditTaskBase::boundMap() { return commandTarget_ ? commandTarget_->targetMap() : nullptr; }

std::vector<ComPtr<IFeatureLayer>> EditTaskBase::editedLayers()
{
    std::vector<ComPtr<IFeatureLayer>> out;
    if (target_ && layerIsEdited(target_.get())) out.push_back(target_);
    for (auto& layer : featureLayersOf(boundMap().get())) {
        bool seen = false;
        // The target is usually also among the map's layers; comparing object identity keeps its
        // features from being listed twice.
        for (const auto& o : out) seen = seen || kv::com::sameObject(o.get(), layer.get());
        if (!seen && layerIsEdited(layer.get())) out.push_back(layer);
    }
    return out;
}

std::vector<EditTaskBase::Selected> EditTaskBase::selectedFeatures()
{
    std::vector<Selected> out;
    for (auto& layer : editedLayers())
        for (int32_t id : selectedFeatureIds(layer.get())) out.push_back({layer, id});
    return out;
}

void EditTaskBase::refreshMap()
{
    if (commandTarget_) commandTarget_->refresh();
}

bool EditTaskBase::writeShapeChanges(const std::vector<ShapeChange>& changes)
{
    if (changes.empty()) return false;
    TaskEditOperations operations;
    for (const ShapeChange& c : changes) {
        operations.begin(c.layer.get());
        c.feature->setGeometry(c.shape.get());
        c.feature->store();
    }
    // Reached only when every store above returned normally; an exception leaves the function
    // before the commit and the redraw.
    operations.commit();
    refreshMap();
    return true;
}

}  // namespace kv::engine
