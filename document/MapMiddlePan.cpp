/*
 * Follows one gesture from pressed() through dragged() to finished(), swapping the cursor once.
 */
#include "document/MapMiddlePan.h"

#include <QWidget>

void MapMiddlePan::pressed(QPoint press)
{
    // Equal points make clicked() true until released() gives another one.
    press_ = release_ = press;
    cursorSaved_ = false;
}

void MapMiddlePan::dragged(QWidget* w, QPoint at)
{
    if (!w || at == press_ || cursorSaved_) return;
    cursorSaved_ = true;
    savedCursor_ = w->cursor();
    w->setCursor(Qt::ClosedHandCursor);
}

void MapMiddlePan::finished(QWidget* w)
{
    if (!cursorSaved_) return;
    if (w) w->setCursor(savedCursor_);
    cursorSaved_ = false;
}
