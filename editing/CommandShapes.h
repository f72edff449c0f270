#pragma once
// What the feature commands with typed values share: a feature's shape read
// into flat coordinates, a computed shape made into a geometry of a source
// geometry's system, a changed shape stored, and the program's messages.
#include <cstdint>

#include "engine/data/IFeature.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;

// The feature's shape; false without one or for an empty one.
bool ReadFeatureShape(IFeature* feature, kv::engine::GeometryBuffer& out);

// The shape as a geometry in the system of like (none: without a system).
kv::com::ComPtr<IGeometry> ShapeGeometry(const kv::engine::GeometryBuffer& shape, IGeometry* like);

// Gives the feature its changed shape and stores it, telling automation
// clients of the area before and after.
void StoreFeatureShape(CKestrava3View* view, IFeature* feature, IGeometry* before, IGeometry* after);

// Shows the program's message of the string identifier over the view.
void ShowCommandMessage(uint32_t stringId, CKestrava3View* view);
