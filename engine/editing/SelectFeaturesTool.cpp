#include "engine/editing/SelectFeaturesTool.h"

#include "engine/editing/EditTasks.h"

namespace kv::engine {

void SelectFeaturesTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    dropVertexHold();
    if (button != kButtonLeft || !editor_ || !environment_) return;
    mouseX_ = x;
    mouseY_ = y;
    // Only the shape of a feature being modified is reshaped here: a sketch
    // being drawn for another task is the Sketch tool's.
    auto task = environment_->currentTask();
    if (!task || !kv::com::query<IModifyFeatureTask>(task.get())) return;
    pressVertex(x, y);
}

void SelectFeaturesTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !holdsVertex()) return;
    releaseVertex(x, y);
    repaint();
}

}  // namespace kv::engine
