// Move To and Offset by typed values: the selected features moved by a
// distance in map units, as one undo step. Move To takes the one selected
// point to typed map coordinates; Offset moves every selected feature.
#include "app/AppStrings.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CDlgXY.h"
#include "editing/CommandShapes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureHelpers.h"
#include "editing/MoveSelectedFeatures.h"
#include "engine/editing/ShapeMoves.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

void moveSelectedPointTo(CKestrava3View& view)
{
    CMapFrameData* frame = kv::editing::ActiveFrame(&view);
    if (!frame) return;
    const auto features = FirstLayerSelection(*frame, nullptr);
    auto geometry = features.empty() ? nullptr : features.front()->geometry();
    if (!geometry || !geometry.query<IPoint>() || geometry->isEmpty()) {
        ShowCommandMessage(IDS_CAN_NOT_WRITE_FEATURES_TO, &view);
        return;
    }
    // The coordinates shown and typed are the map's.
    auto transformation = view.displayTransformation();
    auto shown = GeometryInSystem(geometry.get(), transformation ? transformation->spatialReference().get() : nullptr);
    auto point = shown ? shown.query<IPoint>() : nullptr;
    if (!point) {
        ShowCommandMessage(IDS_CAN_NOT_WRITE_FEATURES_TO, &view);
        return;
    }
    CDlgXY dialog(&view);
    dialog.SetCaption(kv::app::LoadAppString(IDS_MOVE_POINT_TO_X_Y));
    dialog.m_x = point->x();
    dialog.m_y = point->y();
    if (dialog.DoModal() != kv::framework::IDOK) return;
    OffsetSelectedFeatures(&view, dialog.m_x - point->x(), dialog.m_y - point->y());
}

void offsetSelected(CKestrava3View& view)
{
    CDlgXY dialog(&view);
    dialog.SetCaption(kv::app::LoadAppString(IDS_OFFSET_FEATURE_S));
    if (dialog.DoModal() != kv::framework::IDOK) return;
    OffsetSelectedFeatures(&view, dialog.m_x, dialog.m_y);
}

const bool moveToOffsetPlugged = [] {
    PlugFeatureCommand(ID_EDITOR_MOVE_TO, &moveSelectedPointTo);
    PlugFeatureCommand(ID_EDITOR_OFFSET, &offsetSelected);
    return true;
}();

}  // namespace
