// Buffer, Intersect and Union: new shapes derived from the selected features
// written to the edit target layer, in its kind; the selected features stay.
// Each is one undo step; the shapes are computed before anything is opened.
#include "app/AppStrings.h"
#include "app/CDlgInputStr.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CommandShapes.h"
#include "editing/DialogNumbers.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/OverlayEdits.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using namespace kv::ids;

namespace {

// The edit target that takes lines or polygons; none (with the message) else.
ComPtr<IFeatureLayer> lineOrPolygonTarget(CKestrava3View& view, CMapFrameData& frame)
{
    const int kind = frame.EditTargetKind & 0xFF;
    if (frame.EditTargetLayer && (kind == 2 || kind == 3)) return frame.EditTargetLayer;
    ShowCommandMessage(IDS_CAN_NOT_WRITE_FEATURES_TO, &view);
    return nullptr;
}

void bufferFeatures(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    ComPtr<IFeatureLayer> target = lineOrPolygonTarget(view, *frame);
    if (!target) return;
    const int kind = frame->EditTargetKind;
    double distance = 0;
    {
        CDlgInputStr dialog(&view);
        dialog.m_value = kv::app::LoadAppString(IDS_INPUT_DISTANCE);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        // Text that is no number reads as 0: nothing to do.
        if (!ReadDialogNumber(dialog.m_value, distance)) distance = 0;
    }
    if (distance == 0) return;
    std::vector<SourcedShape> made;
    GeometryBuffer shape, out;
    VisitSelectedFeatures(*frame, [&](const ComPtr<IMapLayer>& layer, const ComPtr<IFeature>& f) {
        if (!ReadFeatureShape(f.get(), shape) || !kv::engine::BufferShape(shape, distance, out)) return;
        auto geometry = ConvertGeometryType(ShapeGeometry(out, f->geometry().get()).get(), kind);
        if (geometry) made.push_back({layer, f, geometry});
    });
    if (made.empty()) {
        kv::framework::UiSeam::messageBox(QStringLiteral("Can't create buffer!"), QString(), kv::framework::MB_OK, &view);
        return;
    }
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        for (const SourcedShape& m : made) {
            // Values go with the buffer only into the feature's own layer.
            const bool own = kv::com::sameObject(m.layer.get(), target.get());
            auto created = command.createFeature(target.get(), m.shape.get(), own ? m.source.get() : nullptr);
            view.FireDirtyArea(created->geometry().get());
        }
    });
}

void overlayFeatures(CKestrava3View& view, kv::engine::OverlayFold mode)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    // The shapes are combined in one system: the target's, else the first
    // feature's; layers of other systems are projected into it.
    ComPtr<IFeatureLayer> target = frame->EditTargetLayer;
    ComPtr<ISpatialReference> system = target ? LayerSystem(target.get()) : nullptr;
    std::vector<GeometryBuffer> shapes;
    VisitSelectedFeatures(*frame, [&](const ComPtr<IMapLayer>&, const ComPtr<IFeature>& f) {
        auto geometry = f->geometry();
        if (!geometry || geometry->isEmpty()) return;
        if (!system) system = geometry->spatialReference();
        auto here = GeometryInSystem(geometry.get(), system.get());
        GeometryBuffer shape;
        if (here && kv::engine::geometryToBuffer(here.get(), shape) && !shape.isEmpty()) shapes.push_back(std::move(shape));
    });
    GeometryBuffer folded;
    size_t taken = 0;
    if (shapes.size() < 2 || !kv::engine::FoldShapes(shapes, mode, folded, &taken) || taken == 0) {
        ShowCommandMessage(mode == kv::engine::OverlayFold::Intersect ? IDS_UNABLE_TO_GENERATE_INTERSECT_RESULT
                                                                       : IDS_UNABLE_TO_GENERATE_UNION_RESULT,
                           &view);
        return;
    }
    auto geometry = target ? ConvertGeometryType(kv::engine::makeGeometry(folded, system.get()).get(), frame->EditTargetKind)
                           : nullptr;
    if (!geometry) {
        ShowCommandMessage(IDS_CAN_NOT_WRITE_FEATURES_TO, &view);
        return;
    }
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        auto created = command.createFeature(target.get(), geometry.get());
        view.FireDirtyArea(created->geometry().get());
    });
}

const bool bufferOverlayPlugged = [] {
    PlugFeatureCommand(ID_EDITOR_BUFFER, &bufferFeatures);
    PlugFeatureCommand(ID_EDITOR_INTERSECT,
                       [](CKestrava3View& view) { overlayFeatures(view, kv::engine::OverlayFold::Intersect); });
    PlugFeatureCommand(ID_EDITOR_UNION, [](CKestrava3View& view) { overlayFeatures(view, kv::engine::OverlayFold::Union); });
    return true;
}();

}  // namespace
