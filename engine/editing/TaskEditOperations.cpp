/*
 * Keeps a list of started operations: begin adds to it, commit empties it by stopping them, and
 * the destructor aborts whatever is still listed.
 */
#include "engine/editing/TaskEditOperations.h"

#include "engine/editing/IEditTools.h"
#include "engine/editing/TaskFeatures.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;

TaskEditOperations::~TaskEditOperations()
{
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) it->abort->abortOperation();
}

void TaskEditOperations::begin(IFeatureLayer* layer)
{
    for (const Open& o : open_)
        if (kv::com::sameObject(o.layer.get(), layer)) return;
    // The operation is reached through the layer, the abort through the class under any joins.
    // Both are checked before the start, so a refused layer has nothing begun.
    auto operation = kv::com::query<IEditOperation>(layer);
    auto abort = kv::com::query<IEditOperationAbort>(editedClassOf(layer).get());
    if (!operation || !layerIsEdited(layer))
        throw ComError(E_UNEXPECTED, IEditTask::iid, "The layer is not being edited");
    if (!abort) throw ComError(E_NOTIMPL, IEditTask::iid, "The layer's data cannot be edited by this task");
    operation->startOperation();
    open_.push_back({kv::com::ComPtr<IFeatureLayer>(layer), operation, abort});
}

void TaskEditOperations::commit()
{
    std::vector<Open> done;
    // Emptying the list first leaves the destructor nothing to abort.
    done.swap(open_);
    for (const Open& o : done) o.operation->stopOperation();
}

}  // namespace kv::engine
