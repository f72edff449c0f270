#pragma once
// How large a page and its elements may be. A sheet's side is at most 100 m,
// far beyond any paper or plotter roll, and an element reaches at most
// twice that from the sheet's corner: the page in pixels then stays within
// what the view, the rulers and the exports compute in, at any zoom and at
// any resolution export offers. Stored pages beyond it are refused when read;
// the dialogs offer no more, the page takes no larger paper from a printer,
// and an edit that would leave an element beyond it is taken back, so a
// page that was saved always opens again.
#include <string>

#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

// The longest side of a sheet, and of an element's box, in millimetres.
inline constexpr double kMaxPageSideMm = 100000;
// How far from the sheet's lower left corner an element may reach, each way.
inline constexpr double kMaxElementReachMm = 2 * kMaxPageSideMm;

// Raises ComError (E_INVALIDARG) when a stored side is larger than a sheet
// may be or not a number. Zero and below mean "not given" and pass.
void CheckStoredSheetSide(const char* name, double millimetres);
// A sheet's side as a page may take it: at most kMaxPageSideMm; a side that
// is no number is not given (-1).
double BoundedSheetSide(double millimetres);

// Why the element may not stand on a page, in words naming it: a box side
// longer than kMaxPageSideMm, a box reaching farther than kMaxElementReachMm
// from the sheet's corner, or a box that is no number. Empty when it may. A
// group's members are held to the same; a group without members may stand.
std::string ElementBeyondLimits(IMapElement* element);
// The same for the first element of the layer that may not stand.
std::string ElementsBeyondLimits(IGraphicsLayer* layer);

// Raise ComError (E_INVALIDARG) with that reason for a stored element, or
// for the first element of the layer, that may not stand on a page.
void CheckStoredElement(IMapElement* element);
void CheckStoredElements(IGraphicsLayer* layer);

}  // namespace kv::layout
