#pragma once
// How large a page and its elements may be. A sheet's side is at most 100 m,
// far beyond any paper or plotter roll, and an element reaches at most
// twice that from the sheet's corner: the page in pixels then stays within
// what the view, the rulers and the exports compute in, at any zoom and at
// any resolution export offers. Stored pages beyond it are refused when read;
// the dialogs offer no more.
#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

// The longest side of a sheet, and of an element's box, in millimetres.
inline constexpr double kMaxPageSideMm = 100000;
// How far from the sheet's lower left corner an element may reach, each way.
inline constexpr double kMaxElementReachMm = 2 * kMaxPageSideMm;

// Raises ComError (E_INVALIDARG) when a stored side is larger than a sheet
// may be or not a number. Zero and below mean "not given" and pass.
void CheckStoredSheetSide(const char* name, double millimetres);

// Raises ComError (E_INVALIDARG) when the element's box has a side longer
// than kMaxPageSideMm or reaches farther than kMaxElementReachMm from the
// sheet's corner.
void CheckStoredElement(IMapElement* element);
// The same for every element of the layer.
void CheckStoredElements(IGraphicsLayer* layer);

}  // namespace kv::layout
