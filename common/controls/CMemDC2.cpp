/*
 * Buffers drawing in an image and hands it over when the object is destroyed. The constructor
 * settles the rectangle and decides whether to buffer, and the destructor does the copy. The
 * target painter must therefore stay active for the whole life of the object.
 */
#include "common/controls/CMemDC2.h"

#include <QPaintDevice>

CMemDC2::CMemDC2(QPainter* target, const QRect& rect, const QColor& background) : target_(target)
{
    rect_ = rect;
    if (rect_.isEmpty() && target_ && target_->hasClipping())
        rect_ = target_->clipBoundingRect().toAlignedRect();
    if (rect_.isEmpty() && target_ && target_->device())
        rect_ = QRect(0, 0, target_->device()->width(), target_->device()->height());
    // Printers and pictures take the drawing directly; screens get it in one block.
    const int type = target_ && target_->device() ? target_->device()->devType() : 0;
    offScreen_ = target_ && !rect_.isEmpty() && type != QInternal::Printer && type != QInternal::Picture;
    if (!offScreen_) return;
    const qreal dpr = target_->device()->devicePixelRatioF();
    picture_ = QImage(rect_.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(background.isValid() ? background : QColor(Qt::white));
    memory_.begin(&picture_);
    // A target point equal to the top left of rect_ lands on image pixel (0, 0).
    memory_.translate(-rect_.topLeft());
    memory_.setFont(target_->font());
}

CMemDC2::~CMemDC2()
{
    if (!offScreen_) return;
    // Painting on the image ends before the image is drawn.
    memory_.end();
    target_->drawImage(rect_.topLeft(), picture_);
}
