#pragma once
// The map contents' New Feature Layer command: an empty data set made with
// the New Feature Layer dialog goes as a layer into the marked map or group.

namespace kv::panes {

struct MapContentsSite;

void NewFeatureLayer(MapContentsSite& site);

}  // namespace kv::panes
