#include "legacy/LegacyFeatureLayer.h"
#include "legacy/LegacyImageLayer.h"
#include "legacy/LegacyStream.h"

namespace kv::legacy {

LegacyFeatureLayer readLegacyUserFeatureLayer(LegacyStream& in)
{
    LegacyFeatureLayer f;
    f.userKind = in.int32();
    if (f.userKind != -1) {
        f.rendererCode = in.int32();
        // No chart record follows in these layers.
        f.renderer = readLegacyRenderer(in, f.rendererCode, false);
        // Only lines carry a symbol and a placer: the layer has no data yet
        // when they are read, so no other geometry is known.
        if (f.userKind == 4) {
            f.geometry = LegacyShapeKind::Line;
            f.selectionSymbol = readLegacyLineSymbol(in);
            f.placer = readLegacyLabelPlacer(in, LegacyShapeKind::Line);
        }
    }
    f.firstValue = in.int32();
    f.firstDisplayText = in.text();
    f.secondDisplayText = in.text();
    f.displayFlag = in.int32();
    readLegacyFeatureLists(in, f);
    f.pluginId = readLegacyPluginId(in);
    return f;
}

}  // namespace kv::legacy
