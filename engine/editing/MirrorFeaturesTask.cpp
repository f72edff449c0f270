// Mirror Features: the selected features of the layers being edited are
// mirrored in place about the straight line through the sketch's first and
// last vertex. Z and M stay with their vertices; rings keep their turning
// direction (a reflection turns it, so their vertices are written in the
// reverse order). The reflection is computed in double precision in each
// layer's own coordinate system. A sketch whose ends coincide mirrors
// nothing. One operation per layer changed.
#include <cmath>

#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/SketchLinework.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

// The shape mirrored about the line through a and b.
void mirrorShape(const GeometryBuffer& in, const PathVertex& a, const PathVertex& b, GeometryBuffer& out)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    out = in;
    for (size_t v = 0; v < in.vertexCount(); ++v) {
        const double px = in.xy[2 * v] - a.x, py = in.xy[2 * v + 1] - a.y;
        const double t = (px * dx + py * dy) / len2;
        const double fx = a.x + t * dx, fy = a.y + t * dy;  // foot on the axis
        out.xy[2 * v] = 2 * fx - in.xy[2 * v];
        out.xy[2 * v + 1] = 2 * fy - in.xy[2 * v + 1];
    }
    for (size_t part = 0; part < out.partCount(); ++part) {
        if (out.partType[part] != GeometryType::Polygon) continue;
        for (uint32_t path = out.partBegin(part); path < out.partEnd(part); ++path) {
            const uint32_t lo = out.pathBegin(path), hi = out.pathEnd(path);
            for (uint32_t i = lo, j = hi - 1; i < j; ++i, --j) {
                std::swap(out.xy[2 * i], out.xy[2 * j]);
                std::swap(out.xy[2 * i + 1], out.xy[2 * j + 1]);
                if (out.hasZ) std::swap(out.z[i], out.z[j]);
                if (out.hasM) std::swap(out.m[i], out.m[j]);
            }
        }
    }
}

class MirrorFeaturesTask final : public EditTaskBase {
public:
    bool finishSketch(IGeometry* sketch) override
    {
        if (!sketch) return false;
        std::vector<ShapeChange> mirrored;
        for (const Selected& s : selectedFeatures()) {
            ComPtr<IFeatureClass> featureClass = editedClassOf(s.layer.get());
            GeometryBuffer axis, shape, result;
            if (!featureClass || !shapeOf(inClassSystem(sketch, featureClass.get()).get(), axis)) return false;
            const PathVertex a = pathAt(axis, 0).front();
            const PathVertex b = pathAt(axis, axis.pathCount() - 1).back();
            if (a.x == b.x && a.y == b.y) return false;
            ComPtr<IFeature> feature = featureById(featureClass.get(), s.id);
            if (!feature || !shapeOf(feature->geometry().get(), shape)) continue;
            mirrorShape(shape, a, b, result);
            mirrored.push_back(
                {s.layer, feature, makeGeometry(std::move(result), classSpatialReference(featureClass.get()).get())});
        }
        return writeShapeChanges(mirrored);
    }
};

}  // namespace

ComPtr<IEditTask> makeMirrorFeaturesTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<MirrorFeaturesTask>().get()));
}

}  // namespace kv::engine
