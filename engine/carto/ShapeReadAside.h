#pragma once
// The next shape of a feature stream read on a thread aside while the
// drawing's thread waits for it and keeps asking the tracker: a cancel ends
// the wait at once, and the read, which nothing reaches (a batch of a few
// huge features, or the first read that starts the data's stream), ends
// alone there and lets its cursor go there.
#include "engine/data/IFeature.h"
#include "engine/display/ICancelTracker.h"
#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// As stream->nextShape(shape), the stream held by `keep` (its cursor) until
// the read has ended. Null with stopped set when the tracker stopped the
// wait (shape is then left empty). Raises what the read raised.
IFeature* nextShapeAside(IFeatureStream* stream, const kv::com::ComPtr<IUnknown>& keep, GeometryBuffer& shape,
                         ICancelTracker* tracker, bool& stopped);

}  // namespace kv::engine
