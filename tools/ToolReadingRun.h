#pragma once
// A tool's run over a layer's data: on a worker with a reading copy of the
// data while the dialog answers, or, for data that has no such copy (an edit
// session's), on the calling thread with the dialog served between features.
#include <functional>

#include "engine/data/IFeature.h"

class QProgressBar;

namespace kv::tools {

// What a run gets: the class to read, where its progress (0..100) goes,
// and what it calls between features (nothing on a worker).
using ReadingJob = std::function<void(IFeatureClass* reader, const std::function<void(int)>& progress,
                                      const std::function<void()>& tick)>;

void RunToolReading(IFeatureClass* data, QProgressBar* bar, const ReadingJob& job);

}  // namespace kv::tools
