#pragma once
// The drawings of an old page made into today's page elements, and the old
// sheet into the page of the layout view: graphics with their old symbols,
// texts with their fonts, colours, alignment and callouts, and map surrounds
// following the map frame of the imported map.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "engine/elements/IElements.h"
#include "legacy/LegacyLayoutView.h"
#include "platform/com/ComPtr.h"

class CLayoutView;

namespace kv::legacy {

// Well-known binary (little-endian) of the first part of an old polygon or
// line: a polygon of one ring when closed (13 + 16n bytes; a ring stored
// open, as the old program kept them, ends on its first point again), else a
// line string (9 + 16n bytes). Empty without a part and for a shape that
// cannot be drawn and read back: a ring of fewer than three points, a line
// of fewer than two.
std::vector<uint8_t> legacyPolygonWkb(const LegacyPolyPolygon& polygon);
// The line of the import message naming the old map frame's values that a
// map frame of this program cannot hold: options V1 to V5, properties P1 to
// P16 (P3 to P10 only when stored) and the frame text.
QString legacyMapFrameLeftOut(const LegacyDrawObject& d);

// Where a text stands in its old box: the stored alignment 1 is left, 2
// right, any other centred.
enum class LegacyTextAlign { Left, Centre, Right };
LegacyTextAlign legacyTextAlignment(int32_t stored);
// The callout's box as whole numbers, each value truncated toward zero.
std::array<int32_t, 4> legacyCalloutBox(const std::array<double, 4>& values);

// Scale bars: the old program's eight styles were two kinds of bar (A: 0,
// 4, 5, 7; B: 1, 2, 3, 6) in variants; none for any other style.
struct LegacyScaleBarStyle {
    bool kindA = true;
    int32_t variant = 0;
};
std::optional<LegacyScaleBarStyle> legacyScaleBarStyle(int32_t style);
// The old units: 0 metres, 1 kilometres, 2 feet, 3 miles, 4 nautical miles
// ("Meters", ...); any other value has no name. The unit code is the stored
// value read as unsigned.
QString legacyScaleBarUnitLabel(int32_t units);
double legacyScaleBarUnitCode(int32_t units);
// The scale-bar style (ScaleBarStyle) that draws an old kind and variant:
// A 0 alternating, 1 two rows, 2 hollow; B 0 a line with ticks, 1 a single
// bar, 2 a line with ticks across it. The variant 99 of either kind has no
// look of its own and draws as the kind's first (A alternating, B single).
int32_t legacyScaleBarLook(const LegacyScaleBarStyle& style);

// The legend's format of its old values: L1 whether the title shows, L2
// where it stands (0 left, 1 centred, 2 right), L3 and L4 the swatch's
// width and height and L5 the gap under every row (points), L10 whether the
// layers are named.
LegendFormat legacyLegendFormat(const LegacyDrawLegend& legend);

// What the conversion binds elements to.
struct LegacyPageContext {
    // The map the old map frames show (the import's active map).
    kv::com::ComPtr<IMap> map;
    int32_t mapId = 0;
    // What the frames show (the old map view's extent); none: the whole map.
    std::optional<WKSEnvelope> mapExtent;
    // The imported layers, group layers searched, for tables bound by path.
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    // Type sizes of surrounds against A4.
    double sizeFactor = 1;
};

// The element of one drawing; null for drawings that make none (groups,
// embedded objects, tables bound to no layer), with a line for the user in
// leftOut where something of the old page is not shown.
kv::com::ComPtr<IMapElement> makeLegacyElement(const LegacyDrawObject& drawing, const LegacyPageContext& context,
                                               QStringList& leftOut);

// Lays the old page out in the layout view: the sheet's size, orientation and
// page settings, then every drawing's element in list order, surrounds
// following their map frames (scale bars the frame of their old frame's
// name). The page is then bound as a stored page is.
void applyLegacyLayout(const LegacyLayoutView& layout, CLayoutView* view, const LegacyPageContext& context,
                       QStringList& leftOut);

}  // namespace kv::legacy
