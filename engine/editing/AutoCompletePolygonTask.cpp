// Auto-Complete Polygon: a line sketch drawn from the boundary of existing
// polygons of the target layer and back to a boundary closes a new polygon
// along them: the area between the sketch and those boundaries that no
// existing polygon covers becomes one new feature of the target layer
// (attributes as Create New Feature leaves them), so it fits against its
// neighbours without overlapping them. Ends that overshoot a boundary are
// cut back to it. A sketch that closes no area (it meets no polygon, or
// only once) writes nothing. The new feature becomes the selection.
#include "engine/data/SpatialFilter.h"
#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/TaskEditOperations.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/editing/TaskOverlay.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

// The shapes of the class's features that meet the geometry.
void shapesMeeting(IFeatureClass* featureClass, IGeometry* geometry, std::vector<GeometryBuffer>& out)
{
    out.clear();
    auto filter = kv::com::make<GeometryFilter>();
    filter->setGeometry(geometry);
    filter->setSpatialRelation(kRelationIntersects);
    auto cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
    while (ComPtr<IFeature> f = cursor ? cursor->next() : nullptr) {
        GeometryBuffer b;
        if (shapeOf(f->geometry().get(), b)) out.push_back(std::move(b));
    }
}

class AutoCompletePolygonTask final : public EditTaskBase {
public:
    bool finishSketch(IGeometry* sketch) override
    {
        if (!sketch || !target_ || !layerIsEdited(target_.get())) return false;
        ComPtr<IFeatureClass> featureClass = editedClassOf(target_.get());
        if (!featureClass || featureClass->geometryKind() != kGeometryPolygon) return false;
        ComPtr<IGeometry> line = inClassSystem(sketch, featureClass.get());
        GeometryBuffer path;
        if (!shapeOf(line.get(), path) || kindOfGeometry(path.type) != kGeometryLine) return false;
        // The polygons the sketch meets, then every polygon within their
        // reach: a neighbour the sketch does not touch may close the area.
        std::vector<GeometryBuffer> polygons;
        shapesMeeting(featureClass.get(), line.get(), polygons);
        if (polygons.empty()) return false;
        WKSEnvelope reach = path.extent();
        for (const GeometryBuffer& p : polygons) {
            const WKSEnvelope e = p.extent();
            reach.minx = std::min(reach.minx, e.minx);
            reach.miny = std::min(reach.miny, e.miny);
            reach.maxx = std::max(reach.maxx, e.maxx);
            reach.maxy = std::max(reach.maxy, e.maxy);
        }
        auto sr = classSpatialReference(featureClass.get());
        shapesMeeting(featureClass.get(),
                      makeEnvelope(reach.minx, reach.miny, reach.maxx, reach.maxy, sr.get()).query<IGeometry>().get(),
                      polygons);
        GeometryBuffer area;
        if (!closeAreaAlong(polygons, path, area)) return false;

        int32_t id = -1;
        {
            TaskEditOperations operations;
            operations.begin(target_.get());
            ComPtr<IFeature> feature = featureClass->newFeature();
            feature->setGeometry(makeGeometry(std::move(area), sr.get()).get());
            feature->store();
            id = feature->oid();
            operations.commit();
        }
        for (auto& layer : editedLayers())
            if (!kv::com::sameObject(layer.get(), target_.get())) selectFeatureIds(layer.get(), {}, kSelectReplace);
        selectFeatureIds(target_.get(), {id}, kSelectReplace);
        refreshMap();
        return true;
    }
};

}  // namespace

ComPtr<IEditTask> makeAutoCompletePolygonTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<AutoCompletePolygonTask>().get()));
}

}  // namespace kv::engine
