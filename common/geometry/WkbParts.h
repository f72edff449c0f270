#pragma once
// Decoding well-known binary into point arrays for the sketch and editing
// code. Every count is checked against the bytes that remain: truncated or
// malformed data decodes to nothing and appends nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/geometry/WksTypes.h"
#include "platform/com/Variant.h"

using WkbPointParts = std::vector<std::vector<WKSPoint>>;
using WkbValueLists = std::vector<std::vector<double>>;
using WkbRingSizes = std::vector<std::vector<int32_t>>;

// True when the value held a byte array with data that decoded. The value is cleared.
bool WkbToPointParts(WkbPointParts& parts, kv::com::Variant& wkb);
// 0 when there was no data (or it did not decode), else 1 + the coordinate
// flavour of the outermost geometry (1 XY, 2 XYZ, 3 XYM, 4 XYZM). The value is cleared.
int WkbToPointPartsWithValues(WkbPointParts& parts, WkbValueLists& values, WkbRingSizes& ringSizes,
                              kv::com::Variant& wkb);

// The decoders behind the two; false (nothing appended) for malformed data.
bool DecodeWkbParts(std::span<const uint8_t> bytes, WkbPointParts& parts);
int DecodeWkbPartsWithValues(std::span<const uint8_t> bytes, WkbPointParts& parts, WkbValueLists& values,
                             WkbRingSizes& ringSizes);
// Offset just after the complete geometry at the start of bytes; 0 when it is
// malformed or runs past the end.
size_t NextWkbGeometry(std::span<const uint8_t> bytes);
// Offset after a 32-bit point count and its points of the given stride; 0
// when they run past the end.
size_t SkipWkbPointRun(std::span<const uint8_t> bytes, size_t stride);
