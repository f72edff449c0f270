// The edit environment of a map view: the geometry editor whose sketch the
// current task turns into edits when the sketch is finished. A finished
// sketch the task took is emptied (the editor keeps its kind, Z, M and
// coordinate system for the next one); a sketch the task refused or failed
// on stays for the user to change or delete.
#include "engine/editing/EditTasks.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

class EditEnvironment final : public kv::com::ComObject<IEditEnvironment> {
public:
    void setGeometryEditor(IGeometryEditTool* editor) override { editor_ = editor; }
    ComPtr<IEditTask> currentTask() override { return task_; }
    void setCurrentTask(IEditTask* task) override { task_ = task; }
    bool finishSketch() override
    {
        if (!task_ || !editor_) return false;
        ComPtr<IGeometry> sketch = editor_->geometry();
        if (!sketch || sketch->isEmpty()) return false;
        // The task may be replaced while it works (a script reacting to an
        // edit): the one asked is the one kept for the call.
        ComPtr<IEditTask> task = task_;
        if (!task->finishSketch(sketch.get())) return false;
        editor_->startSketch(editor_->geometryKind(), editor_->hasZ(), editor_->hasM(), sketch->spatialReference().get());
        return true;
    }

private:
    ComPtr<IGeometryEditTool> editor_;
    ComPtr<IEditTask> task_;
};

}  // namespace

ComPtr<IEditEnvironment> makeEditEnvironment()
{
    return ComPtr<IEditEnvironment>(kv::com::make<EditEnvironment>().get());
}

}  // namespace kv::engine
