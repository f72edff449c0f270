// Split and Divide of the one selected line: its pieces (or division points)
// written as features, one undo step, the dialog asked before anything opens.
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CDlgDivide.h"
#include "editing/CDlgSplit.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "engine/editing/LineDivision.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using namespace kv::ids;

namespace {

// The one selected line feature, its layer and its single-part shape; false
// (with the message) when the feature is not a line of one part.
struct SelectedLine {
    ComPtr<IMapLayer> layer;
    ComPtr<IFeature> feature;
    ComPtr<IGeometry> geometry;
    // The buffer form that is measured and cut; geometry above is the feature's own object, needed
    // for the redraw and as the model for new shapes.
    GeometryBuffer shape;
    double length = 0;
};

// Exactly one selected feature passes; none, several, or a shape without a positive single-line
// length end in the message. Without an active frame it fails silently. The layer, feature,
// geometry and length are set only on success, so callers must not use them after false.
bool readSelectedLine(CKestrava3View& view, SelectedLine& line)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return false;
    ComPtr<IMapLayer> layer;
    const auto features = FirstLayerSelection(*frame, &layer);
    // A multi-line of one member (as a GeoPackage of multi-lines stores
    // every line) is one line too.
    if (features.size() == 1 && ReadFeatureShape(features.front().get(), line.shape) &&
        kv::engine::SingleLineLength(line.shape) > 0) {
        line.layer = layer;
        line.feature = features.front();
        line.geometry = line.feature->geometry();
        line.length = kv::engine::SingleLineLength(line.shape);
        return true;
    }
    ShowCommandMessage(IDS_CAN_NOT_DIVIDE_FEATURE_WITH, &view);
    return false;
}

// Replaces the line by its pieces. Everything that can fail or be cancelled comes before
// RunFeatureEditCommand, so a cancelled dialog or a failed cut leaves no edit behind.
void splitLine(CKestrava3View& view)
{
    SelectedLine line;
    if (!readSelectedLine(view, line)) return;
    double at = 0;
    {
        CDlgSplit dialog(line.length, &view);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        // Mode 1 hands over the percentage, any other mode the length; the third argument tells
        // SplitPosition which of the two it received.
        at = kv::engine::SplitPosition(line.length, dialog.m_mode == 1 ? dialog.m_percentage : dialog.m_length,
                                       dialog.m_mode == 1, dialog.m_direction == 1);
    }
    std::vector<GeometryBuffer> pieces;
    const double cuts[] = {at};
    // With fewer than two pieces nothing was divided, and going on would only swap the line for a
    // copy of itself.
    if (!kv::engine::CutLine(line.shape, cuts, pieces) || pieces.size() < 2) return;
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        view.FireDirtyArea(line.geometry.get());
        for (const GeometryBuffer& piece : pieces)
            command.createFeature(line.layer.get(), ShapeGeometry(piece, line.geometry.get()).get(), line.feature.get(),
                                  line.layer.get());
        // Deleted last, because each createFeature call above still takes the original as the
        // source of its values.
        command.deleteFeature(line.layer.get(), line.feature.get());
    });
}

// Writes the parts or division points into the edit target and, unlike splitLine, keeps the
// original line. The target is checked before the selection, so when both are unsuitable the user
// hears about the target first.
void divideLine(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    // Only the low byte holds the kind: 0x102 & 0xFF gives 2. Kind 1 receives division points and
    // kind 2 receives line parts; other kinds are refused below.
    const int targetKind = frame->EditTargetKind & 0xFF;
    ComPtr<IFeatureLayer> target = frame->EditTargetLayer;
    if (!target || (targetKind != 1 && targetKind != 2)) {
        ShowCommandMessage(IDS_CAN_NOT_WRITE_FEATURES_TO, &view);
        return;
    }
    auto featureClass = target->featureClass();
    if (!featureClass || !featureClass.query<IFeatureFactory>()) {
        ShowCommandMessage(IDS_CAN_NOT_DIVIDE_FEATURE_WITH, &view);
        return;
    }
    SelectedLine line;
    if (!readSelectedLine(view, line)) return;
    std::vector<double> cuts;
    {
        CDlgDivide dialog(line.length, &view);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        // A small length on a long line asks for a huge number of parts: 1000 divided by 0.001 is
        // a million. The test therefore comes before the cuts are computed.
        if (dialog.m_mode == 1 &&
            kv::engine::DivisionPartCount(line.length, dialog.m_length) > kv::engine::kMaxDivisionParts) {
            kv::framework::UiSeam::messageBox(
                QStringLiteral("The line would be divided into more than %1 parts. Enter a greater length.")
                    .arg(kv::engine::kMaxDivisionParts, 0, 'f', 0),
                QString(), kv::framework::MB_OK, &view);
            return;
        }
        cuts = dialog.m_mode == 0 ? kv::engine::DivisionByCount(line.length, dialog.m_parts)
                                  : kv::engine::DivisionByLength(line.length, dialog.m_length);
    }
    // No cuts means nothing to divide, so it ends before an undo step is opened.
    if (cuts.empty()) return;
    std::vector<GeometryBuffer> shapes;
    const bool points = targetKind == 1;
    const bool made = points ? kv::engine::DivisionPoints(line.shape, cuts, shapes)
                             : kv::engine::CutLine(line.shape, cuts, shapes);
    if (!made || shapes.empty()) return;
    // The values go with the parts only into the line's own layer.
    const bool ownLayer = !points && kv::com::sameObject(target.get(), line.layer.get());
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        view.FireDirtyArea(line.geometry.get());
        for (const GeometryBuffer& shape : shapes)
            command.createFeature(target.get(), ShapeGeometry(shape, line.geometry.get()).get(),
                                  ownLayer ? line.feature.get() : nullptr, line.layer.get());
    });
}

// Initialising this constant is what plugs in both commands, before main runs. PlugFeatureCommand
// must therefore work during static initialisation, and both handlers must keep the signature
// void(CKestrava3View&).
const bool splitDividePlugged = [] {
    PlugFeatureCommand(ID_EDITOR_SPLIT_LINE, &splitLine);
    PlugFeatureCommand(ID_EDITOR_DIVIDE, &divideLine);
    return true;
}();

}  // namespace
