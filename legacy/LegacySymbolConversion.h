#pragma once
// Old symbol records made into today's symbols with the same look. The old
// records keep a line's pen style in value A and its colour (0x00BBGGRR) in
// value B; a fill its style in A (1 hollow) and its colour in B; a simple
// marker its fill's colour and outline; a character marker its own colour.
#include "engine/carto/ISymbol.h"
#include "legacy/LegacyRenderers.h"
#include "legacy/LegacySymbols.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

kv::com::ComPtr<ILineSymbol> makeLegacyLineSymbol(const LegacyLineSymbol& s);
kv::com::ComPtr<IFillSymbol> makeLegacyFillSymbol(const LegacyFillSymbol& s);
kv::com::ComPtr<IMarkerSymbol> makeLegacyPointSymbol(const LegacyPointSymbol& s);
kv::com::ComPtr<ITextSymbol> makeLegacyTextSymbol(const LegacyTextSymbol& s);
// None for a record of no kind.
kv::com::ComPtr<ISymbol> makeLegacySymbol(const LegacyAnySymbol& s);

}  // namespace kv::legacy
