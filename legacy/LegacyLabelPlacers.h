#pragma once
// The label-placer record of an old feature layer: the common part (labels
// on, field, scale range, text symbol, placement), then what lines and points
// add. Formats before 3003 stored two placement flags in place of the
// placement settings; the defaults below are what such records mean.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "legacy/LegacySymbols.h"

namespace kv::legacy {

class LegacyStream;

// The geometry of an old feature layer, which picks its placer record.
enum class LegacyShapeKind { Point,
                            Line,
                            Polygon };

struct LegacyLabelPlacer {
    LegacyShapeKind geometry = LegacyShapeKind::Polygon;
    int32_t first = 0;
    double firstScale = 0, secondScale = 0;  // ratios: a scale's reciprocal
    int32_t labelsOn = 0;
    QString field, secondText;
    LegacyTextSymbol textSymbol;
    double placementNumber = 0;
    int32_t negated = 1;
    int32_t placementMode = 1;
    int32_t shortFlag = 0;
    int32_t placementOption = 0;
    // Lines.
    int32_t firstLineCode = 0, secondLineCode = 0, lineValue = 0;
    // Points.
    int32_t pointMode = 0;
    std::array<uint8_t, 8> positions{1, 2, 2, 3, 3, 3, 2, 2};
    std::vector<double> values;
    QString pointText;
    int32_t pointOption = 1;
};

LegacyLabelPlacer readLegacyLabelPlacer(LegacyStream& in, LegacyShapeKind geometry);

}  // namespace kv::legacy
