// Copy Parallel Line: parallel copies of the selected lines, each on its own
// or all joined end to end into one line, written into the line edit
// target; the selection and its features stay. While the dialog is open the
// map shows the direction of the lines by arrows every 50 pixels.
#include <cmath>

#include "common/values/Angles.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CDlgCopyParallel.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/ParallelCopy.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/VertexValues.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;

namespace {

// One selected line in two forms: geometry is the base of the separate copies, inMap serves the
// joined line and the arrows on screen.
struct SourceLine {
    ComPtr<IMapLayer> layer;
    ComPtr<IFeature> feature;
    ComPtr<IGeometry> geometry;  // its own
    GeometryBuffer inMap;        // in the map's system
};

// Arrows along the points (map coordinates), one at the start and then one
// every `spacing` device pixels, the running length carried across vertices.
void addDirectionArrows(CKestrava3View& view, IDisplayTransformation& t, const std::vector<WKSPoint>& points,
                        double spacing = 50)
{
    // Device pixels run since the last arrow.
    double carried = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // A segment of no length has no direction, and the division by length below would fail.
        if (points[i].x == points[i + 1].x && points[i].y == points[i + 1].y) continue;
        const QPointF a = t.mapToDevice(points[i].x, points[i].y), b = t.mapToDevice(points[i + 1].x, points[i + 1].y);
        const double angle = LineAngleDegrees(a.x(), a.y(), b.x(), b.y());
        if (i == 0) view.AddDirectionArrow(int(std::lround(a.x())), int(std::lround(a.y())), angle);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // With spacing 50, a first segment of 120 pixels gets arrows at 0, 50 and 100 and carries
        // 20 over. The next one, 40 long, gets its arrow at 50 - 20 = 30 and carries 10.
        double d = spacing - carried;
        for (; d <= length; d += spacing) {
            const double f = d / length;
            view.AddDirectionArrow(int(std::lround(a.x() + (b.x() - a.x()) * f)),
                                   int(std::lround(a.y() + (b.y() - a.y()) * f)), angle);
        }
        // The loop ends one step past the last arrow, so d - spacing is that arrow's place. If no
        // arrow fitted, the value is negative and the segment adds to the carry: carried 20 and
        // length 10 give 10 - (30 - 50) = 30.
        carried = length - (d - spacing);
    }
}

std::vector<WKSPoint> pointsOf(const GeometryBuffer& line)
{
    std::vector<WKSPoint> out;
    for (size_t i = 0; i < line.vertexCount(); ++i) out.push_back({line.xy[2 * i], line.xy[2 * i + 1]});
    return out;
}

// Gathers the selected lines, asks for the options, computes each copy, and then writes them in
// one edit command. Nothing is written until the copies are complete, so cancelling or a run
// without results leaves the data alone.
void copyParallel(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    ComPtr<IFeatureLayer> target = frame->EditTargetLayer;
    auto targetClass = target ? target->featureClass() : nullptr;
    // Without a target that can create features there is nowhere to write, so this ends before the
    // dialog opens.
    if (!targetClass || !targetClass.query<IFeatureFactory>()) return;
    auto transformation = view.displayTransformation();
    auto mapSystem = transformation ? transformation->spatialReference() : nullptr;
    auto targetSystem = LayerSystem(target.get());

    std::vector<SourceLine> lines;
    std::vector<ComPtr<IFeatureLayer>> layers;
    view.CollectFeatureLayers(layers, true, false, true);
    for (const auto& layer : layers) {
        if (layer->geometryKind() != 2) continue;
        std::vector<ComPtr<IFeature>> features;
        GetSelectedFeatures(layer.get(), &features);
        for (const auto& f : features) {
            SourceLine s{layer.query<IMapLayer>(), f, f->geometry(), {}};
            if (!s.geometry || s.geometry->isEmpty()) continue;
            // Lines of layers in different systems can be joined only once they share the map's
            // coordinates.
            auto shown = GeometryInSystem(s.geometry.get(), mapSystem.get());
            if (!shown || !kv::engine::geometryToBuffer(shown.get(), s.inMap)) continue;
            lines.push_back(std::move(s));
        }
    }
    if (lines.empty()) return;
    std::vector<GeometryBuffer> mapShapes;
    for (const SourceLine& s : lines) mapShapes.push_back(s.inMap);
    std::vector<WKSPoint> joined;
    std::vector<uint32_t> junctions;
    // The dialog is told whether the lines form one chain; joined and junctions are used again for
    // the single-line result.
    const bool joinable = kv::engine::JoinLinesToChain(mapShapes, joined, junctions);

    // Called by the dialog while it is open. It holds references to the locals above, so it must
    // not outlive this function. Old arrows are cleared first, or switching between the two views
    // would pile them up.
    auto showDirection = [&](bool asOne) {
        view.ClearDirectionArrows();
        if (transformation) {
            if (asOne) addDirectionArrows(view, *transformation, joined);
            else
                for (const SourceLine& s : lines) addDirectionArrows(view, *transformation, pointsOf(s.inMap));
        }
        view.update();
    };
    CDlgCopyParallel dialog(joinable, showDirection, &view);
    const bool accepted = dialog.DoModal() == kv::framework::IDOK;
    // Done before the result is looked at, so the arrows go away after Cancel as well.
    view.ClearDirectionArrows();
    view.update();
    // A distance that is not above 0 copies nothing.
    if (!accepted || !(dialog.m_distance > 0)) return;
    // The dialog counts the sides from 0 and the enumeration from 1: choice 0 becomes value 1. The
    // corner choice is cast without a shift, so the order of both dialog lists must match the
    // enumerations.
    const auto sides = static_cast<kv::engine::ParallelSide>(dialog.m_side + 1);
    const auto corner = static_cast<kv::engine::ParallelCorner>(dialog.m_corners);

    // source points into lines, which must not grow or be reordered until the edit command has
    // run.
    struct Copy {
        ComPtr<IGeometry> shape;
        const SourceLine* source;  // none: no values go with it
    };
    std::vector<Copy> copies;
    // The system passed in must be the one the buffer's coordinates are in; the projection to the
    // target starts from it.
    auto inTarget = [&](const GeometryBuffer& shape, ISpatialReference* system) {
        auto geometry = kv::engine::makeGeometry(shape, system);
        return GeometryInSystem(geometry.get(), targetSystem.get());
    };
    if (dialog.m_singleLine) {
        std::vector<GeometryBuffer> made;
        kv::engine::ParallelCopies(kv::engine::LineThrough(joined), dialog.m_distance, sides, corner, made);
        // The joined line is flat: the copies take Z and M from the lines themselves.
        std::vector<const GeometryBuffer*> sources;
        for (const GeometryBuffer& s : mapShapes) sources.push_back(&s);
        for (const GeometryBuffer& copy : made) {
            std::vector<GeometryBuffer> pieces;
            // One copy becomes several features here, cut where the source lines met; otherwise
            // the whole copy is the only piece.
            if (dialog.m_eachSelection) kv::engine::CutCopyAtJunctions(copy, joined, junctions, pieces);
            else
                pieces.push_back(copy);
            for (GeometryBuffer& piece : pieces) {
                // Must run before inTarget projects the piece, while it and the source lines are
                // still in the same map coordinates.
                kv::engine::CarryVertexValues(sources, piece);
                copies.push_back({inTarget(piece, mapSystem.get()), nullptr});
            }
        }
    } else {
        for (const SourceLine& s : lines) {
            GeometryBuffer own;
            if (!kv::engine::geometryToBuffer(s.geometry.get(), own)) continue;
            std::vector<GeometryBuffer> made;
            kv::engine::ParallelCopies(own, dialog.m_distance, sides, corner, made);
            // The source feature goes along only if it belongs to the target layer. sameObject is
            // needed because the two pointers are of different interfaces and may differ for one
            // object.
            const bool ownLayer = kv::com::sameObject(s.layer.get(), target.get());
            for (const GeometryBuffer& copy : made)
                copies.push_back({inTarget(copy, s.geometry->spatialReference().get()), ownLayer ? &s : nullptr});
        }
    }
    if (copies.empty()) return;
    // The copies are not selected: the selection stays on the source lines.
    std::vector<std::vector<int32_t>> selectedIds;
    // One list per layer, in the order of layers. A layer without a selection interface still gets
    // an empty list, otherwise the indices used when restoring would shift.
    for (const auto& layer : layers) {
        std::vector<int32_t> ids;
        if (auto selection = layer.query<IFeatureSelection>())
            for (int32_t i = 0; i < selection->count(); ++i) ids.push_back(selection->idAt(i));
        selectedIds.push_back(std::move(ids));
    }
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        for (const Copy& c : copies) {
            // A copy that could not be made or projected is left out and the others are still
            // written.
            if (!c.shape) continue;
            auto created = command.createFeature(target.get(), c.shape.get(), c.source ? c.source->feature.get() : nullptr,
                                                 c.source ? c.source->layer.get() : nullptr);
            view.FireDirtyArea(created->geometry().get());
        }
    });
    view.ClearSelection();
    // The ids were noted before the edit, so the new features are not among them.
    for (size_t i = 0; i < layers.size(); ++i) SelectFeatureSet(layers[i].get(), selectedIds[i]);
    view.RefreshActiveView(1);
}

// The initialiser runs when the program's statics are set up and ties the command id to
// copyParallel; the bool exists just to make that happen.
const bool copyParallelPlugged = [] {
    PlugFeatureCommand(kv::ids::ID_EDITOR_COPY_PARALLEL_LINE, &copyParallel);
    return true;
}();

}  // namespace
