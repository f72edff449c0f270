#pragma once
// The transformation of a part of a picture: what a transformation shows in
// an area of its device pixels, drawn in a frame of the area's size; and the
// settings such a copy takes over.
#include <QPoint>
#include <QRect>

#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

// The same resolution, scale, turn and spatial reference as whole, its frame
// the area's size with its top left corner at `at`, its centre the area's
// centre: it shows only the area's part of the map and puts every point where
// whole does, moved by at less the area's corner (at = the area's corner
// keeps every point where whole has it).
// Gives to what from has besides its frame, centre and scale: its extras,
// spatial reference, turn and reference scale.
void CopyViewSettings(IDisplayTransformation* from, IDisplayTransformation* to);

kv::com::ComPtr<IDisplayTransformation> PartTransformation(IDisplayTransformation* whole, const QRect& area,
                                                           const QPoint& at);

}  // namespace kv::engine
