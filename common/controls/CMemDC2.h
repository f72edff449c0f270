#pragma once
// An off-screen picture to draw into, copied onto the target in one block when
// the object ends, so the target never shows a half-drawn state. On a printer
// (or any target that is not a screen picture) it draws straight onto the target.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

class CMemDC2 {
public:
    // target paints the rect (its clip box when empty); the background fills
    // the off-screen picture first.
    CMemDC2(QPainter* target, const QRect& rect, const QColor& background);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    // The painter to draw with, in the target's coordinates.
    QPainter* painter() { return offScreen_ ? &memory_ : target_; }
    bool offScreen() const { return offScreen_; }
    QRect paintedRect() const { return rect_; }

private:
    QPainter* target_;
    QRect rect_;
    bool offScreen_;
    QImage picture_;
    QPainter memory_;
};
