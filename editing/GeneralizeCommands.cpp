// Generalize and Smooth of the selected lines and polygons of the editable
// layers: each feature the tolerance changes is written again, whole (the
// paths it could not shorten as they were, Z and M kept), with its values,
// and the source is deleted; one undo step.
#include "app/AppStrings.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CDlgMaxOffset.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/ShapeGeneralize.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using namespace kv::ids;

namespace {

void generalizeFeatures(CKestrava3View& view, bool smooth)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    double tolerance = 0;
    {
        CDlgMaxOffset dialog(&view);
        dialog.m_caption = kv::app::LoadAppString(smooth ? IDS_SMOOTH : IDS_GENERALIZE);
        if (smooth) dialog.m_label = kv::app::LoadAppString(IDS_MINIMUM_DISTANCE_BETWEEN_VERTICES);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        tolerance = dialog.m_offset;
    }
    std::vector<SourcedShape> rewrites;
    // The dialog asks in map units; each shape is simplified in its own.
    auto transformation = view.displayTransformation();
    auto mapSystem = transformation ? transformation->spatialReference() : nullptr;
    GeometryBuffer shape, out;
    VisitSelectedFeatures(*frame, [&](const ComPtr<IMapLayer>& layer, const ComPtr<IFeature>& f) {
        if (!IsLayerEditable(layer.get(), false) || !ReadFeatureShape(f.get(), shape)) return;
        auto geometry = f->geometry();
        const double own = DistanceInGeometryUnits(tolerance, mapSystem.get(), geometry.get());
        out.clear();
        // The samples of a smoothed corner lie the entered distance apart.
        const auto outcome = smooth ? kv::engine::SmoothShape(shape, own, own, out)
                                    : kv::engine::GeneralizeShape(shape, own, out);
        if (outcome.changedPaths > 0) rewrites.push_back({layer, f, ShapeGeometry(out, geometry.get())});
    });
    if (rewrites.empty()) return;
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        for (const SourcedShape& r : rewrites) {
            command.createFeature(r.layer.get(), r.shape.get(), r.source.get(), r.layer.get());
            command.deleteFeature(r.layer.get(), r.source.get());
        }
    });
}

const bool generalizePlugged = [] {
    PlugFeatureCommand(ID_EDITOR_GENERALIZE, [](CKestrava3View& view) { generalizeFeatures(view, false); });
    PlugFeatureCommand(ID_EDITOR_SMOOTH, [](CKestrava3View& view) { generalizeFeatures(view, true); });
    return true;
}();

}  // namespace
