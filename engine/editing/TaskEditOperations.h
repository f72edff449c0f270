#pragma once
// The edit operations of one edit action (of a task or of a tool that
// changes features): one per layer the action changes,
// begun before the layer's first change and all stopped together when the
// action succeeded. When the action fails half-way (an exception leaves the
// scope before commit), every operation begun is dropped with its changes:
// the layers hold what they held before, and no undo step is recorded.
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IEditOperationAbort.h"

namespace kv::engine {

class TaskEditOperations {
public:
    TaskEditOperations() = default;
    TaskEditOperations(const TaskEditOperations&) = delete;
    TaskEditOperations& operator=(const TaskEditOperations&) = delete;
    ~TaskEditOperations();

    // Begins the layer's operation (once per layer). Raises ComError when
    // the layer is not being edited or its data cannot drop a failed
    // operation.
    void begin(IFeatureLayer* layer);
    // Stops every operation begun; each layer records its own.
    void commit();
    bool empty() const { return open_.empty(); }

private:
    struct Open {
        kv::com::ComPtr<IFeatureLayer> layer;
        kv::com::ComPtr<IEditOperation> operation;
        kv::com::ComPtr<IEditOperationAbort> abort;
    };
    std::vector<Open> open_;
};

}  // namespace kv::engine
