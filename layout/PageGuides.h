#pragma once
// The guides of the page: positions on the sheet in millimetres that the
// rulers set and the Select Graphics tool snaps to. The horizontal ruler's
// guides are measured from the sheet's left edge (vertical lines on the
// page), the vertical ruler's from its bottom edge (horizontal lines); each
// list keeps the order in which its guides were added.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/xml/XmlTypes.h"

namespace kv::layout {

struct PageGuides {
    std::vector<double> horizontal;  // x positions, from the horizontal ruler
    std::vector<double> vertical;    // y positions, from the vertical ruler

    std::vector<double>& of(bool horizontalRuler) { return horizontalRuler ? horizontal : vertical; }
    const std::vector<double>& of(bool horizontalRuler) const { return horizontalRuler ? horizontal : vertical; }
    bool empty() const { return horizontal.empty() && vertical.empty(); }
};

// Appends a guide; an exact copy of an earlier guide is not kept (false).
bool AddGuide(std::vector<double>& guides, double mm);

// The stored text of a ruler's guides: each with six decimals and a point,
// joined by ",", empty for none ("25.400000,100.000000").
std::string GuidePosText(const std::vector<double>& guides);
// The guides of a stored text: one per comma-separated piece, its leading
// number (0 for a piece that does not begin with one); none for an empty text.
std::vector<double> ParseGuidePos(std::string_view text);

// The ruler element ("HorizontalRuler" or "VerticalRuler") under the
// document's "Layout" element: saving appends it with its "GuidePos";
// loading appends the stored guides to the list (a missing element or an
// empty text adds none).
void SerializeRulerXml(XmlNode layout, bool loading, bool horizontalRuler, std::vector<double>& guides);

// Snapping of a dragged box: the offset (page millimetres along one axis)
// moved so that the nearest of the moving edges lands on the nearest guide,
// when one lies within the tolerance; else the offset unchanged. The edges
// are the positions before the drag.
double SnapOffset(const std::vector<double>& guides, std::span<const double> edges, double offset, double tolerance);

}  // namespace kv::layout
