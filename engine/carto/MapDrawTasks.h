#pragma once
// A map drawn in the background: the tasks of its drawing. The map's
// background, each top-level layer (its geography, then its selection in a
// later slot), the labels of every layer (one placer for all) and the element
// layers each make a task; layers and element layers that hand out draw
// copies are drawn on worker threads, the others on the thread that starts
// the drawing. The slots keep the order of a drawing through IMapDraw: the
// background, all geography bottom to top, all selections, labels, elements.
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/LabelRecord.h"
#include "engine/display/BackgroundDrawing.h"

namespace kv::engine {

// view: the drawing's own transformation (the copies are bound to it).
// record given: it gets a new record of where the drawing puts the labels,
// complete once the drawing has ended uncancelled.
std::vector<BackgroundDrawing::Task> mapDrawTasks(IMap* map, IDisplayTransformation* view,
                                                  kv::com::ComPtr<LabelRecord>* record = nullptr);

}  // namespace kv::engine
