// Separate Parts and Split at Vertex: selected features broken into smaller
// features, one undo step, the results selected.
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/PartSeparation.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using namespace kv::ids;

namespace {

// The selected features of the editable layers with the pieces split makes
// of each; sources that give no piece are left out.
template <class Split>
std::vector<std::vector<SourcedShape>> piecesOfSelection(CMapFrameData& frame, Split split)
{
    std::vector<std::vector<SourcedShape>> all;
    GeometryBuffer shape;
    std::vector<GeometryBuffer> parts;
    VisitSelectedFeatures(frame, [&](const ComPtr<IMapLayer>& layer, const ComPtr<IFeature>& f) {
        parts.clear();
        if (!IsLayerEditable(layer.get(), false) || !ReadFeatureShape(f.get(), shape)) return;
        split(shape, parts);
        std::vector<SourcedShape> pieces;
        auto geometry = f->geometry();
        for (const GeometryBuffer& part : parts) pieces.push_back({layer, f, ShapeGeometry(part, geometry.get())});
        if (!pieces.empty()) all.push_back(std::move(pieces));
    });
    return all;
}

void separateParts(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    const auto all = piecesOfSelection(*frame, [](const GeometryBuffer& shape, std::vector<GeometryBuffer>& out) {
        kv::engine::SeparateParts(shape, out);
    });
    if (all.empty()) {
        ShowCommandMessage(IDS_NO_MULTI_PART_FEATURES_SELECTED, &view);
        return;
    }
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        for (const auto& pieces : all) {
            for (const SourcedShape& p : pieces) command.createFeature(p.layer.get(), p.shape.get(), p.source.get(), p.layer.get());
            command.deleteFeature(pieces.front().layer.get(), pieces.front().source.get());
        }
    });
}

void splitAtVertices(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    ComPtr<IFeatureLayer> target = frame->EditTargetLayer;
    // Without a target that can be edited nothing is written.
    if (!target || !IsLayerEditable(target.get(), false)) return;
    const auto all = piecesOfSelection(*frame, [](const GeometryBuffer& shape, std::vector<GeometryBuffer>& out) {
        kv::engine::SegmentsOfLines(shape, out);
    });
    if (all.empty()) return;
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        for (const auto& pieces : all) {
            for (const SourcedShape& p : pieces)
                command.createFeature(target.get(), p.shape.get(), p.source.get(), p.layer.get());
            // A source of another layer stays.
            if (kv::com::sameObject(pieces.front().layer.get(), target.get()))
                command.deleteFeature(target.get(), pieces.front().source.get());
        }
        // The source layers' selection gives way to the segments.
        if (command.view()) command.view()->ClearSelection();
    });
}

const bool separatePartsPlugged = [] {
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, &separateParts);
    PlugFeatureCommand(ID_EDITOR_SPLIT_AT_VERTEX, &splitAtVertices);
    return true;
}();

}  // namespace
