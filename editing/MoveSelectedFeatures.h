#pragma once
// The two workers behind Offset and Rotate: every selected feature of the
// active map frame moved or turned, as one undo step, each layer's changes
// in one edit operation of that layer.
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;

// Moves the selected features of the visible layers by (dx, dy) map units;
// 0, 0 (or a value that is not finite) moves nothing and makes no step.
// With layers given, only the selected features of those layers move.
void OffsetSelectedFeatures(CKestrava3View* view, double dx, double dy,
                            const std::vector<kv::com::ComPtr<IMapLayer>>* layers = nullptr);

// How RotateSelectedFeatures picks the centre of the turn.
enum RotationCentre : int {
    // Each feature about the centre of its own envelope.
    kRotateEachAboutItsCentre = 0,
    // The selected features of a layer about the centre of their envelope.
    kRotateLayerAboutItsCentre = 1,
    // About (x, y) in the map's system, taken into each layer's system.
    kRotateAboutMapPoint = 2,
    // About (x, y) as it is, in every layer's own system.
    kRotateAboutPoint = 3,
};

// Turns the selected features clockwise by angle degrees about the centre
// mode picks; 0 and 360 (and angles outside them) turn nothing.
void RotateSelectedFeatures(CKestrava3View* view, int mode, double angle, double x, double y);
