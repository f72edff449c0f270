#pragma once
// The old page layout's record, which follows the map view in an old project:
// the drawings of the page, then the page's settings and its size; and the
// legend view's record after it, read and dropped.
#include <optional>
#include <vector>

#include "legacy/LegacyDrawObjects.h"
#include "legacy/LegacyGeometry.h"

namespace kv::legacy {

class LegacyStream;

// Stored from format 3004 on.
struct LegacyPageSettings {
    int32_t customPage = 0;
    int32_t paperSize = 0;
    double customWidth = 0, customHeight = 0;
    int32_t unit = 0;
    int32_t landscape = 0;
    int32_t printerMargin = 0;
};

struct LegacyLayoutView {
    std::vector<LegacyDrawObject> drawings;
    int32_t landscape = 0;
    std::optional<LegacyPageSettings> settings;
    // The sheet (left, top, right, bottom); none when the record broke off
    // before it.
    std::optional<LegacyRectangle> page;
};

// Reads into out as it goes: a record that breaks off keeps what was read
// before the break, and the archive error leaves.
void readLegacyLayoutView(LegacyStream& in, LegacyLayoutView& out);
void readLegacyLegendView(LegacyStream& in);

}  // namespace kv::legacy
