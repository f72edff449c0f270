// Select Features by Polyline and by Polygon: the features of the map's
// visible, selectable feature layers that the sketch meets (crosses,
// touches or, for a polygon, lies over) are selected under the selection
// method the view set (a new selection, added, selected from the current
// one, toggled, or removed from it). Selecting changes no data: no edit
// operation, nothing to undo; the sketch is taken whenever there is a map.
#include "engine/carto/FeatureLayer.h"
#include "engine/data/SpatialFilter.h"
#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/TaskFeatures.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

class SelectByShapeTask final : public EditTaskBase, public ISketchSelectionTask {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return EditTaskBase::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return EditTaskBase::AddRef(); }
    uint32_t Release() override { return EditTaskBase::Release(); }

    int32_t selectionMethod() override { return method_; }
    void setSelectionMethod(int32_t method) override { method_ = method; }

    bool finishSketch(IGeometry* sketch) override
    {
        auto map = boundMap();
        if (!sketch || !map) return false;
        for (auto& layer : featureLayersOf(map.get())) {
            auto appearance = layer.query<IMapLayer>();
            auto selection = layer.query<IFeatureSelection>();
            if (!selection || !selection->selectable() || (appearance && !appearance->visible())) continue;
            auto filter = kv::com::make<GeometryFilter>();
            filter->setGeometry(inClassSystem(sketch, layer->featureClass().get()).get());
            filter->setSpatialRelation(kRelationIntersects);
            ComPtr<IFeatureFilter> applied(static_cast<IFeatureFilter*>(filter.get()));
            int32_t code = method_;
            if (method_ == kSketchSelectRemove) {
                // Removing keeps what the sketch does not meet.
                auto others = kv::com::make<SelectionQuery>();
                others->setFilter(applied.get());
                others->setMethod(3);
                applied = ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(others.get()));
                code = kSelectKeepCommon;
            }
            selection->select(applied.get(), code);
        }
        refreshMap();
        return true;
    }

protected:
    void* queryExtra(REFIID riid) override
    {
        return riid == ISketchSelectionTask::iid ? static_cast<ISketchSelectionTask*>(this) : nullptr;
    }

private:
    int32_t method_ = kSelectReplace;
};

}  // namespace

ComPtr<IEditTask> makeSelectByShapeTask(bool /*polygon: the same selection, the view draws another sketch*/)
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<SelectByShapeTask>().get()));
}

}  // namespace kv::engine
