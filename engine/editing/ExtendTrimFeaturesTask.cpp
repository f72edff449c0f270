// Extend/Trim Features: the selected lines of the layers being edited meet
// the line sketch.
// - A line the sketch crosses is trimmed there: of the two ends beyond the
//   outermost crossings, the shorter one is cut away.
// - A line the sketch does not reach is extended: of its two ends, the one
//   whose last segment, carried on straight, reaches the sketch soonest
//   grows to the sketch (its new vertex keeps the end's Z and M).
// Each part of a multipart line is handled on its own. Lines that neither
// cross nor can reach the sketch stay as they are; when nothing changes
// nothing is written. One operation per layer changed.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/SketchLinework.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

// How far from `from` along the direction (dx, dy) (a unit vector) the ray
// first meets a path; infinity when it does not.
double rayToPaths(const PathVertex& from, double dx, double dy, const std::vector<VertexPath>& paths)
{
    double best = std::numeric_limits<double>::infinity();
    for (const VertexPath& p : paths)
        for (size_t k = 1; k < p.size(); ++k) {
            const double sx = p[k].x - p[k - 1].x, sy = p[k].y - p[k - 1].y;
            const double denom = dx * sy - dy * sx;
            if (std::fabs(denom) < 1e-15) continue;
            const double qx = p[k - 1].x - from.x, qy = p[k - 1].y - from.y;
            const double t = (qx * sy - qy * sx) / denom;  // along the ray
            const double u = (qx * dy - qy * dx) / denom;  // along the segment
            if (t > 1e-12 && u >= -1e-12 && u <= 1 + 1e-12) best = std::min(best, t);
        }
    return best;
}

// The part met by the sketch; false when it stays as it is.
bool extendOrTrim(const VertexPath& line, const std::vector<VertexPath>& sketch, VertexPath& out)
{
    const double length = pathLength(line);
    if (line.size() < 2 || length <= 0) return false;
    std::vector<double> at;
    for (const VertexPath& s : sketch)
        for (const PathMeeting& m : pathMeetings(line, s)) at.push_back(m.alongA);
    if (!at.empty()) {
        const double first = *std::min_element(at.begin(), at.end());
        const double last = *std::max_element(at.begin(), at.end());
        const double head = first, tail = length - last;
        const double tiny = 1e-12 * std::max(1.0, length);
        if (head <= tiny && tail <= tiny) return false;
        // An end that already lies on the sketch leaves the other to cut.
        if (head <= tiny) out = subPath(line, 0, last);
        else if (tail <= tiny)
            out = subPath(line, first, length);
        else
            out = head <= tail ? subPath(line, first, length) : subPath(line, 0, last);
        return out.size() >= 2;
    }
    auto direction = [](const PathVertex& from, const PathVertex& to, double& dx, double& dy) {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        dx = len > 0 ? (to.x - from.x) / len : 0;
        dy = len > 0 ? (to.y - from.y) / len : 0;
        return len > 0;
    };
    double sx = 0, sy = 0, ex = 0, ey = 0;
    const double toStart = direction(line[1], line[0], sx, sy) ? rayToPaths(line[0], sx, sy, sketch)
                                                               : std::numeric_limits<double>::infinity();
    const size_t n = line.size();
    const double toEnd = direction(line[n - 2], line[n - 1], ex, ey) ? rayToPaths(line[n - 1], ex, ey, sketch)
                                                                     : std::numeric_limits<double>::infinity();
    if (!std::isfinite(toStart) && !std::isfinite(toEnd)) return false;
    out = line;
    if (toEnd <= toStart) {
        PathVertex v = line[n - 1];
        v.x += ex * toEnd;
        v.y += ey * toEnd;
        out.push_back(v);
    } else {
        PathVertex v = line[0];
        v.x += sx * toStart;
        v.y += sy * toStart;
        out.insert(out.begin(), v);
    }
    return true;
}

class ExtendTrimFeaturesTask final : public EditTaskBase {
public:
    bool finishSketch(IGeometry* sketch) override
    {
        if (!sketch) return false;
        std::vector<ShapeChange> changed;
        for (const Selected& s : selectedFeatures()) {
            ComPtr<IFeatureClass> featureClass = editedClassOf(s.layer.get());
            if (!featureClass || featureClass->geometryKind() != kGeometryLine) continue;
            GeometryBuffer line, shape;
            if (!shapeOf(inClassSystem(sketch, featureClass.get()).get(), line) || kindOfGeometry(line.type) != kGeometryLine)
                return false;
            ComPtr<IFeature> feature = featureById(featureClass.get(), s.id);
            if (!feature || !shapeOf(feature->geometry().get(), shape)) continue;
            const std::vector<VertexPath> cut = pathsOf(line);
            bool any = false;
            GeometryBuffer result = shape;
            for (size_t i = 0; i < shape.pathCount(); ++i) {
                VertexPath part;
                if (!extendOrTrim(pathAt(result, i), cut, part)) continue;
                GeometryBuffer next;
                replacePath(result, i, part, next);
                result = std::move(next);
                any = true;
            }
            if (any)
                changed.push_back(
                    {s.layer, feature, makeGeometry(std::move(result), classSpatialReference(featureClass.get()).get())});
        }
        return writeShapeChanges(changed);
    }
};

}  // namespace

ComPtr<IEditTask> makeExtendTrimFeaturesTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<ExtendTrimFeaturesTask>().get()));
}

}  // namespace kv::engine
