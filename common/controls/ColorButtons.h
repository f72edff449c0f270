#pragma once
// The program's 54-colour palette and the set-up of its colour buttons.
// Colours are COLORREF (red in the low byte); a non-zero top byte means that
// no colour is set.
#include <array>
#include <cstdint>
#include <vector>

#include <QColor>

namespace kv::framework {
class ColorButton;
}
class QWidget;

// The palette, row by row (6 rows of 9 columns).
inline constexpr int kColorPaletteColumns = 9;
const std::array<uint32_t, 54>& ColorPaletteEntries();

// Fills the palette object with the 54 colours (it is replaced, not appended).
void CreateColorPalette(std::vector<QColor>& palette);

// A colour button for choosing a colour: automatic entry "Default" (string
// IDS_DEFAULT) when colorref is a colour, "No Color" (IDS_NO_COLOR) when it is none,
// with colorref as its colour; "Other Colors..." (IDS_OTHER_COLORS); 9 columns of
// the palette.
void SetupColorButton(uint32_t colorref, kv::framework::ColorButton* button);
// A colour menu button of a toolbar: automatic entry "No Color" (IDS_NO_COLOR,
// default text "Default") in the button-face colour, "Other Colors...", 9 columns.
void SetupColorMenuButton(kv::framework::ColorButton* button);

// Sets up every colour menu button of the toolbars under root that carry the
// command (a toolbar button whose widget is a colour button).
void SetupToolbarColorMenuButtons(QWidget* root, int commandId);

// COLORREF <-> QColor; kNoColor and any value with its top byte set give an
// invalid QColor, which converts back to 0xFFFFFFFF.
QColor ColorFromColorref(uint32_t colorref);
uint32_t ColorrefFromColor(const QColor& color);
