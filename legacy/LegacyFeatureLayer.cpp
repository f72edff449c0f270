/*
 * Reads the part of a feature layer's record that follows the common part. The type code settles
 * the geometry first, and the geometry then decides which kind of selection symbol and label
 * placer is read, so a wrong geometry would misplace the fields after them. The lists at the end
 * each start with their own count.
 */
#include "legacy/LegacyFeatureLayer.h"

#include "legacy/LegacyStream.h"

namespace kv::legacy {

// Codes not listed count as points, known or not, so callers must sort out codes that are no
// feature layer beforehand.
LegacyShapeKind legacyFeatureGeometry(int32_t typeCode)
{
    switch (typeCode) {
    case 3:
    case 32: return LegacyShapeKind::Line;
    case 4:
    case 33: return LegacyShapeKind::Polygon;
    default: return LegacyShapeKind::Point;
    }
}

LegacyFeatureLayer readLegacyFeatureLayer(LegacyStream& in, int32_t typeCode)
{
    LegacyFeatureLayer f;
    f.geometry = legacyFeatureGeometry(typeCode);
    // The code is kept even when readLegacyRenderer returns none, so the conversion can name the
    // kind it could not show.
    f.rendererCode = in.int32();
    f.renderer = readLegacyRenderer(in, f.rendererCode);
    switch (f.geometry) {
    case LegacyShapeKind::Point: f.selectionSymbol = readLegacyPointSymbol(in); break;
    case LegacyShapeKind::Line: f.selectionSymbol = readLegacyLineSymbol(in); break;
    case LegacyShapeKind::Polygon: f.selectionSymbol = readLegacyFillSymbol(in); break;
    }
    f.placer = readLegacyLabelPlacer(in, f.geometry);
    f.firstValue = in.int32();
    f.firstDisplayText = in.text();
    f.secondDisplayText = in.text();
    f.displayFlag = in.int32();
    for (int32_t& v : f.values) v = in.int32();
    readLegacyFeatureLists(in, f);
    return f;
}

void readLegacyFeatureLists(LegacyStream& in, LegacyFeatureLayer& f)
{
    // A hyperlink is at least its id and its count; a join four texts, a relate five.
    const int32_t links = in.count(8);
    for (int32_t i = 0; i < links; ++i) f.hyperlinks.push_back(readLegacyHyperlink(in));
    const int32_t selected = in.count(4);
    f.selectedIds.reserve(size_t(selected));
    for (int32_t i = 0; i < selected; ++i) f.selectedIds.push_back(in.int32());
    const int32_t joins = in.count(4);
    for (int32_t i = 0; i < joins; ++i) f.joins.push_back(readLegacyJoin(in));
    const int32_t relates = in.count(5);
    for (int32_t i = 0; i < relates; ++i) f.relates.push_back(readLegacyRelate(in));
}

}  // namespace kv::legacy
