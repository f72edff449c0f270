// Clip: the one selected feature, widened by the buffer distance, cuts the
// polygons of the visible polygon layers that are being edited; the cutter
// itself stays. Every result is computed before anything is written, and the
// writes of each layer are one operation of it inside one undo step.
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CDlgClip.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/data/SpatialFilter.h"
#include "engine/editing/OverlayEdits.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using namespace kv::ids;

namespace {

struct ClippedFeature {
    ComPtr<IFeatureLayer> layer;
    ComPtr<IFeature> feature;
    ComPtr<IGeometry> result;  // none: nothing is left of the feature
};

// Only an area cuts: polygon and line meet in a line, which would leave no
// area of the polygon under Preserve (it would be deleted) and nothing to
// take away under Discard.
bool isAreaShape(const GeometryBuffer& shape)
{
    for (size_t p = 0; p < shape.partCount(); ++p)
        if (shape.partType[p] == kv::engine::GeometryType::Polygon) return true;
    return false;
}

void clipFeatures(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    double distance = 0;
    kv::engine::ClipMode mode = kv::engine::ClipMode::Discard;
    {
        CDlgClip dialog(&view);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        distance = dialog.m_distance;
        mode = dialog.m_option == 1 ? kv::engine::ClipMode::Preserve : kv::engine::ClipMode::Discard;
    }
    ComPtr<IMapLayer> cutterLayer;
    const auto selected = FirstLayerSelection(*frame, &cutterLayer);
    if (selected.empty()) return;
    ComPtr<IFeature> cutterFeature = selected.front();
    ComPtr<IGeometry> cutterGeometry = cutterFeature->geometry();
    GeometryBuffer cutter;
    if (!ReadFeatureShape(cutterFeature.get(), cutter)) {
        ShowCommandMessage(IDS_COULD_NOT_CLIP_ANY_FEATURES, &view);
        return;
    }
    if (distance != 0) {
        GeometryBuffer widened;
        if (!kv::engine::BufferShape(cutter, distance, widened)) {
            ShowCommandMessage(IDS_UNABLE_TO_GENERATE_CLIP_RESULT, &view);
            return;
        }
        cutter = std::move(widened);
    }
    if (!isAreaShape(cutter)) {
        ShowCommandMessage(IDS_COULD_NOT_CLIP_ANY_FEATURES, &view);
        return;
    }
    ComPtr<IGeometry> cutterShape = ShapeGeometry(cutter, cutterGeometry.get());

    // Only polygon layers that are shown and being edited are cut: a layer
    // outside the session has no operation to take the change back.
    std::vector<ComPtr<IFeatureLayer>> candidates;
    view.CollectFeatureLayers(candidates, false, false, false);
    std::vector<ClippedFeature> clipped;
    for (const auto& layer : candidates) {
        auto mapLayer = layer.query<IMapLayer>();
        if (!mapLayer || !mapLayer->visible() || layer->geometryKind() != 3) continue;
        if (!IsLayerEditable(layer.get(), false) || !IsLayerBeingEdited(layer.get())) continue;
        auto featureClass = layer->featureClass();
        if (!featureClass) continue;
        const bool cutterHere = kv::com::sameObject(layer.get(), cutterLayer.get());
        // The cutter in the layer's own system.
        ComPtr<IGeometry> here = GeometryInSystem(cutterShape.get(), LayerSystem(layer.get()).get());
        GeometryBuffer hereShape;
        if (!here || !kv::engine::geometryToBuffer(here.get(), hereShape)) continue;
        auto filter = kv::com::make<kv::engine::GeometryFilter>();
        filter.query<IGeometryFilter>()->setGeometry(here.get());
        auto cursor = featureClass->search(filter.query<IFeatureFilter>().get());
        while (auto feature = cursor ? cursor->next() : nullptr) {
            if (cutterHere && feature->oid() == cutterFeature->oid()) continue;
            GeometryBuffer shape, out;
            if (!ReadFeatureShape(feature.get(), shape)) continue;
            const auto outcome = kv::engine::ClipShape(shape, hereShape, mode, out);
            if (outcome == kv::engine::ClipOutcome::Untouched) continue;
            ComPtr<IGeometry> result;
            if (outcome == kv::engine::ClipOutcome::Changed) result = ShapeGeometry(out, feature->geometry().get());
            clipped.push_back({layer, feature, result});
        }
    }
    if (clipped.empty()) {
        ShowCommandMessage(IDS_COULD_NOT_CLIP_ANY_FEATURES, &view);
        return;
    }
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        for (const ClippedFeature& c : clipped) {
            if (c.result) {
                command.storeShape(c.layer.get(), c.feature.get(), c.feature->geometry().get(), c.result.get());
            } else {
                view.FireDirtyArea(c.feature->geometry().get());
                command.deleteFeature(c.layer.get(), c.feature.get());
            }
        }
    });
}

const bool clipPlugged = [] {
    PlugFeatureCommand(ID_EDITOR_CLIP, &clipFeatures);
    return true;
}();

}  // namespace
