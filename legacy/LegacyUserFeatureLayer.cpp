#include <QUuid>
#include <cstring>

#include "legacy/LegacyFeatureLayer.h"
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
    const QByteArray id = in.block(16);
    {
        // A GUID in its usual byte order: three little-endian fields, then 8 bytes.
        uint32_t d1;
        uint16_t d2, d3;
        std::memcpy(&d1, id.constData(), 4);
        std::memcpy(&d2, id.constData() + 4, 2);
        std::memcpy(&d3, id.constData() + 6, 2);
        f.pluginId = QUuid(d1, d2, d3, uchar(id[8]), uchar(id[9]), uchar(id[10]), uchar(id[11]), uchar(id[12]),
                           uchar(id[13]), uchar(id[14]), uchar(id[15]))
                         .toString(QUuid::WithoutBraces)
                         .toUpper();
    }
    const int32_t length = in.count(1);
    in.block(length);
    return f;
}

}  // namespace kv::legacy
