/*
 * Paints the toolbar's button pictures with QPainter. Each drawing function refuses an unusable
 * size with a null image, draws on a Canvas in 16-unit coordinates and returns the Canvas's image.
 */
#include "extensions/sample/SampleIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk(0x23, 0x26, 0x29);
const QColor kAccent(0x3D, 0xAE, 0xE9);

// A transparent square of the size with a painter drawing in a 16-unit square.
struct Canvas {
    // Declared before the painter so that it is destroyed after it: a painter must not outlive the
    // image it draws on.
    QImage image;
    QPainter painter;
    explicit Canvas(int32_t size) : image(size, size, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // At size 32 the factor is 2, so the eye from 1 to 15 covers pixels 2 to 30.
        painter.scale(size / 16.0, size / 16.0);
    }
};

bool usable(int32_t size) { return size > 0 && size <= 256; }

}  // namespace

QImage DrawToggleLayerIcon(int32_t size)
{
    if (!usable(size)) return {};
    Canvas c(size);
    QPainterPath eye(QPointF(1, 8));
    eye.quadTo(QPointF(8, 0.5), QPointF(15, 8));
    eye.quadTo(QPointF(8, 15.5), QPointF(1, 8));
    c.painter.setPen(QPen(kInk, 1.2));
    c.painter.setBrush(Qt::white);
    c.painter.drawPath(eye);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(kAccent);
    c.painter.drawEllipse(QPointF(8, 8), 3, 3);
    c.painter.setBrush(kInk);
    c.painter.drawEllipse(QPointF(8, 8), 1.3, 1.3);
    // The image is copied out before the Canvas's painter is destroyed, so painting is ended by
    // hand first.
    c.painter.end();
    return c.image;
}

QImage DrawLayerPanelIcon(int32_t size)
{
    if (!usable(size)) return {};
    Canvas c(size);
    c.painter.setPen(QPen(kInk, 1));
    c.painter.setBrush(Qt::white);
    c.painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1, 1);
    c.painter.setPen(Qt::NoPen);
    c.painter.setBrush(kAccent);
    c.painter.drawRect(QRectF(2, 3, 12, 2.5));
    c.painter.setBrush(kInk);
    for (double y : {7.0, 9.25, 11.5}) {
        c.painter.drawRect(QRectF(3.5, y - 0.5, 1.5, 1.2));
        c.painter.drawRect(QRectF(6, y - 0.4, 6.5, 1));
    }
    c.painter.end();
    return c.image;
}
