// Rotate by a typed angle: the selected features turned clockwise about each
// one's centre or about the centre of each layer's selection.
#include "document/CKestrava3View.h"
#include "editing/CDlgAngle.h"
#include "editing/FeatureCommands.h"
#include "editing/MoveSelectedFeatures.h"
#include "engine/editing/ShapeMoves.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

void rotateByAngle(CKestrava3View& view)
{
    double angle = 0;
    int axis = 1;
    {
        CDlgAngle dialog(&view);
        if (dialog.DoModal() != kv::framework::IDOK) return;
        angle = dialog.m_angle;
        axis = dialog.m_axis;
    }
    // 0 and 360 turn nothing and make no undo step.
    if (kv::engine::ClassifyRotateAngle(angle) != kv::engine::RotateRequest::Turn) return;
    RotateSelectedFeatures(&view, axis == 0 ? kRotateEachAboutItsCentre : kRotateLayerAboutItsCentre, angle, 0, 0);
}

const bool rotatePlugged = [] {
    PlugFeatureCommand(kv::ids::ID_EDITOR_ROTATE, &rotateByAngle);
    return true;
}();

}  // namespace
