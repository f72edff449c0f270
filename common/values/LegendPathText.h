#pragma once
// The text of a legend patch shape: points "x,y" separated by blanks, in
// pixels of the patch ("0,0 19,0 19,15 0,15 0,0").
#include <QString>
#include <cstdint>
#include <vector>

// At most this many points are read from one text.
inline constexpr int kMaxLegendPathPoints = 100;

// The coordinates x0, y0, x1, y1, ... of the text; a point without a comma is
// (0, number), a part that is no number counts as 0.
std::vector<int32_t> ParseLegendPath(const QString& text);
