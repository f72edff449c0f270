#pragma once
// Select Features (for Edit): the map view selects with it (a click or a
// box); the tool itself only gives the arrow cursor, snaps nothing and draws
// the sketch like every edit tool.
#include "engine/editing/EditToolBase.h"

namespace kv::engine {

class SelectFeaturesTool : public EditToolBase {
public:
    SelectFeaturesTool() : EditToolBase("Select Features", "Selects features to edit by a click or a box") {}

    QCursor cursor() override { return QCursor(Qt::ArrowCursor); }
    void mouseMove(int32_t, int32_t, int32_t, int32_t) override {}
};

}  // namespace kv::engine
