// Create New Feature: the finished sketch becomes a new feature of the target
// layer. Its attributes are left for the data to fill (the field defaults the
// data declares, otherwise null); Z and M are stored as the layer stores them
// (a layer without M drops the sketch's M, a layer with Z gives a sketch
// without Z a Z of 0). A point sketch goes into a multipoint layer as a
// multipoint of one point; a multipoint sketch into a layer of single points
// makes one feature per point. A sketch of another kind than the layer's
// (a line for a polygon layer) or without length or area writes nothing. The
// new features become the selection of the map's edited layers.
#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/TaskEditOperations.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

class CreateNewFeatureTask final : public EditTaskBase {
public:
    bool finishSketch(IGeometry* sketch) override
    {
        if (!sketch || !target_ || !layerIsEdited(target_.get())) return false;
        ComPtr<IFeatureClass> featureClass = editedClassOf(target_.get());
        if (!featureClass) return false;
        ComPtr<IGeometry> shape = inClassSystem(sketch, featureClass.get());
        GeometryBuffer b;
        if (!shapeOf(shape.get(), b) || !shapeFitsClass(b, featureClass.get())) return false;

        std::vector<ComPtr<IGeometry>> shapes;
        if (b.type == GeometryType::MultiPoint && !featureClass->isMultiPoint()) {
            for (size_t i = 0; i < b.partCount(); ++i) {
                GeometryBuffer point;
                ops::extractPart(b, i, point);
                shapes.push_back(makeGeometry(std::move(point), shape->spatialReference().get()));
            }
        } else {
            shapes.push_back(shape);
        }

        std::vector<int32_t> ids;
        {
            TaskEditOperations operations;
            operations.begin(target_.get());
            for (const auto& s : shapes) {
                ComPtr<IFeature> feature = featureClass->newFeature();
                feature->setGeometry(s.get());
                feature->store();
                ids.push_back(feature->oid());
            }
            operations.commit();
        }
        for (auto& layer : editedLayers())
            if (!kv::com::sameObject(layer.get(), target_.get())) selectFeatureIds(layer.get(), {}, kSelectReplace);
        selectFeatureIds(target_.get(), ids, kSelectReplace);
        refreshMap();
        return true;
    }
};

}  // namespace

ComPtr<IEditTask> makeCreateNewFeatureTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<CreateNewFeatureTask>().get()));
}

}  // namespace kv::engine
