#pragma once
// Work of a drawing that nothing reaches (the read of a batch of a few huge
// features; the opening of the data and the start of its stream) done on a
// thread aside while the drawing's thread waits for it and keeps asking the
// tracker: a cancel ends the wait at once, and the work ends alone there,
// letting go there of what it holds. Only for drawings on workers, whose data
// (a copy for reading) no other thread uses.
#include <functional>

#include "engine/data/IFeature.h"
#include "engine/display/ICancelTracker.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// Runs job aside and waits for it; false when the tracker stopped the wait
// (the job then runs on alone: it must hold everything it touches). On the
// application's thread, or without a tracker, the job runs in place.
bool waitAside(std::function<void()> job, ICancelTracker* tracker);

// As stream->nextShape(shape), the stream held by `keep` (its cursor) until
// the read has ended. Null with stopped set when the tracker stopped the
// wait (shape is then left empty). Raises what the read raised.
IFeature* nextShapeAside(IFeatureStream* stream, const kv::com::ComPtr<IUnknown>& keep, GeometryBuffer& shape,
                         ICancelTracker* tracker, bool& stopped);

}  // namespace kv::engine
