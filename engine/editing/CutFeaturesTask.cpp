// Cut Features: a line sketch cuts the selected polygons and lines of the
// layers being edited. A polygon falls into the faces the sketch divides it
// into (holes stay holes); a line is cut where the sketch crosses it. The
// largest piece (by area, or length) keeps the feature, its identifier and
// attributes; every other piece becomes a new feature with a copy of the
// attributes and is added to the selection. Each part of a feature comes out
// as a piece of its own. Points and features the sketch does not cut stay
// as they are; when nothing is cut nothing is written. One operation per
// layer changed.
#include <algorithm>

#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/SketchLinework.h"
#include "engine/editing/TaskEditOperations.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/editing/TaskOverlay.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

// The lines a line falls into where the sketch crosses it; pieces without
// length (a cut at an end) are left out.
void cutLineByLine(const GeometryBuffer& shape, const GeometryBuffer& sketch, std::vector<GeometryBuffer>& pieces)
{
    pieces.clear();
    const std::vector<VertexPath> cuts = pathsOf(sketch);
    for (size_t i = 0; i < shape.pathCount(); ++i) {
        const VertexPath line = pathAt(shape, i);
        const double length = pathLength(line);
        std::vector<double> at{0.0, length};
        for (const VertexPath& cut : cuts)
            for (const PathMeeting& m : pathMeetings(line, cut)) at.push_back(m.alongA);
        std::sort(at.begin(), at.end());
        for (size_t k = 1; k < at.size(); ++k) {
            if (at[k] - at[k - 1] <= 1e-12 * std::max(1.0, length)) continue;
            GeometryBuffer piece;
            linesToBuffer({subPath(line, at[k - 1], at[k])}, shape.hasZ, shape.hasM, piece);
            pieces.push_back(std::move(piece));
        }
    }
}

class CutFeaturesTask final : public EditTaskBase {
public:
    bool finishSketch(IGeometry* sketch) override
    {
        if (!sketch) return false;
        struct Cut {
            ComPtr<IFeatureLayer> layer;
            ComPtr<IFeatureClass> featureClass;
            ComPtr<IFeature> feature;
            std::vector<GeometryBuffer> pieces;
            size_t largest = 0;
        };
        std::vector<Cut> cuts;
        for (const Selected& s : selectedFeatures()) {
            ComPtr<IFeatureClass> featureClass = editedClassOf(s.layer.get());
            const int32_t kind = featureClass ? featureClass->geometryKind() : 0;
            if (kind != kGeometryLine && kind != kGeometryPolygon) continue;
            GeometryBuffer line, shape;
            if (!shapeOf(inClassSystem(sketch, featureClass.get()).get(), line) || kindOfGeometry(line.type) != kGeometryLine)
                return false;
            ComPtr<IFeature> feature = featureById(featureClass.get(), s.id);
            if (!feature || !shapeOf(feature->geometry().get(), shape)) continue;
            Cut cut{s.layer, featureClass, feature, {}, 0};
            if (kind == kGeometryPolygon) cutPolygonByLine(shape, line, cut.pieces);
            else
                cutLineByLine(shape, line, cut.pieces);
            if (cut.pieces.size() < 2) continue;
            auto size = [kind](const GeometryBuffer& b) { return kind == kGeometryPolygon ? ops::area(b) : ops::length(b); };
            for (size_t i = 1; i < cut.pieces.size(); ++i)
                if (size(cut.pieces[i]) > size(cut.pieces[cut.largest])) cut.largest = i;
            cuts.push_back(std::move(cut));
        }
        if (cuts.empty()) return false;

        std::vector<std::pair<ComPtr<IFeatureLayer>, std::vector<int32_t>>> added;
        {
            TaskEditOperations operations;
            for (Cut& cut : cuts) {
                operations.begin(cut.layer.get());
                auto sr = classSpatialReference(cut.featureClass.get());
                std::vector<int32_t> ids;
                for (size_t i = 0; i < cut.pieces.size(); ++i) {
                    if (i == cut.largest) continue;
                    ComPtr<IFeature> piece = cut.featureClass->newFeature();
                    copyAttributes(cut.feature.get(), piece.get());
                    piece->setGeometry(makeGeometry(cut.pieces[i], sr.get()).get());
                    piece->store();
                    ids.push_back(piece->oid());
                }
                cut.feature->setGeometry(makeGeometry(cut.pieces[cut.largest], sr.get()).get());
                cut.feature->store();
                added.emplace_back(cut.layer, std::move(ids));
            }
            operations.commit();
        }
        for (auto& [layer, ids] : added) selectFeatureIds(layer.get(), ids, kSelectAdd);
        refreshMap();
        return true;
    }
};

}  // namespace

ComPtr<IEditTask> makeCutFeaturesTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<CutFeaturesTask>().get()));
}

}  // namespace kv::engine
