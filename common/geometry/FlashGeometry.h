#pragma once
// Flashing a geometry on the map window: the geometry is drawn once in green
// over what the window shows and taken away after a moment.
#include <QPainter>
#include <QRect>

#include "engine/display/IDisplay.h"
#include "engine/geometry/IGeometry.h"

// Draws the geometry in the flash symbols (green 0x00FF00: a 15-point character
// marker, a 5-point line, a solid fill with a green outline) with the
// transformation, inside the device frame. A collection is drawn member by
// member with the symbol its first member's kind selects; other geometries
// draw nothing.
void DrawFlashGeometry(QPainter* painter, IGeometry* geometry, IDisplayTransformation* transformation);

// Draws the geometry over the display's window, keeps it there for the given
// milliseconds (the user-interface thread waits), then repaints the window
// from its picture, which removes it. A display without a window draws
// nothing. A missing geometry or display raises E_POINTER; a display that is
// not a screen display raises E_NOINTERFACE.
void FlashGeometry(IGeometry* geometry, IDisplay* display, int milliseconds);
