#pragma once
// The program's dialog font on property sheets.
#include <QFont>
#include <QString>

namespace kv::framework {
class PropertySheet;
}

// Gives the sheet, its buttons and every control of all its pages the
// dialog font: the sheet's font with face "Tahoma" at 11 pixels per 96 dots
// per inch of the screen (13 at 120). Each page is shown once on the way, and
// the page that was active is active again at the end. The font made is
// kept in `font` (what it held before is dropped).
void SetPropertySheetFont(kv::framework::PropertySheet* sheet, QFont& font);
