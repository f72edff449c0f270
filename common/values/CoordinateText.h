#pragma once
// The cursor position as the status bar shows it: the map position in the
// display unit of the map (degrees as DD, DMM or DMS with their hemisphere
// letters, or a length unit with its name) and the paper position on the page
// layout. Numbers are written with a point whatever the user's locale.
#include <QString>

// The map pair after "Map: ". For the units 11 (decimal degrees), 12 (degrees
// and decimal minutes) and 13 (degrees, minutes and seconds) x and y are the
// longitude and latitude in degrees; for every other unit they are already in
// that unit and are followed by its name. `decimals` (clamped to 0..8) gives
// the decimals of minutes, seconds and lengths; decimal degrees always have 8.
// Minutes and seconds that round up to 60 carry into the next place.
// Empty when x or y is not a finite number.
QString FormatCoordinatePair(int displayUnit, double x, double y, int decimals);

// "Screen: 5, 6  Map: " followed by the pair (only the screen part when the
// pair is empty).
QString FormatMapCursorText(int screenX, int screenY, int displayUnit, double x, double y, int decimals);

// The page unit of the layout: 0 inches, 1 centimetres, anything else millimetres.
// "Screen: 5, 6  Paper: 1.00 Inches, 2.00 Inches" for a page position given in
// millimetres.
QString FormatPaperCursorText(int screenX, int screenY, double xMm, double yMm, int pageUnit);
// Millimetres in one page unit (0 inches, 1 centimetres, 2 millimetres).
double MillimetresPerPageUnit(int pageUnit);
