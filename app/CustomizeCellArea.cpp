/*
 * Lays out, paints and hit-tests a grid of command pictures. Painting and HitTest both take their
 * rectangles from GetCellRect, so a click finds the cell that is drawn there. A press stores the
 * cell and the point, which later moves use to decide when a drag starts.
 */
#include "app/CustomizeCellArea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

CustomizeCellArea::CustomizeCellArea(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CustomizeCellArea::setCells(std::vector<int> commands, std::vector<QIcon> pictures, QSize imageSize,
                                 double screenScale)
{
    commands_ = std::move(commands);
    pictures_ = std::move(pictures);
    // At a screen scale of 1.5 the margin is 9, so pictures of 16 pixels get cells of 25.
    image_ = imageSize;
    // The margin below and right of each picture grows with the screen.
    const int margin = int(6 * screenScale);
    cell_ = QSize(image_.width() + margin, image_.height() + margin);
    // The old index may not exist in the new list.
    pressed_ = -1;
    update();
}

QRect CustomizeCellArea::GetCellRect(int index) const
{
    QRect r(QPoint(0, 0), cell_);
    // Steps from cell to cell because the wrap depends on the present width. right() is the last
    // pixel inside, hence the + 1: with cells of 22 in a width of 66 the third would end at 66, so
    // it moves down and each row holds two.
    for (int i = 0; i < index; ++i) {
        r.translate(cell_.width(), 0);
        if (r.right() + 1 >= width()) r.moveTo(0, r.top() + cell_.height());
    }
    return r;
}

int CustomizeCellArea::HitTest(const QPoint& p) const
{
    for (int i = 0; i < int(commands_.size()); ++i)
        if (GetCellRect(i).contains(p)) return i;
    return -1;
}

void CustomizeCellArea::setPressed(int index)
{
    pressed_ = index;
    update();
}

QPixmap CustomizeCellArea::picture(int index) const
{
    if (index < 0 || index >= int(pictures_.size())) return {};
    return pictures_[size_t(index)].pixmap(image_);
}

void CustomizeCellArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Goes by the pictures while HitTest goes by the commands, so both lists must be in the same
    // order.
    for (int i = 0; i < int(pictures_.size()); ++i) {
        const QRect r = GetCellRect(i);
        pictures_[size_t(i)].paint(&p, QRect(r.topLeft() + QPoint(3, 3), image_));
    }
    if (pressed_ < 0) return;
    QRect r = GetCellRect(pressed_);
    for (int k = 0; k < 3; ++k) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        r.adjust(1, 1, -1, -1);
    }
}

void CustomizeCellArea::mousePressEvent(QMouseEvent* e)
{
    const int hit = HitTest(e->position().toPoint());
    // A press beside the cells stores -1, which removes the frame and keeps later moves from
    // starting a drag.
    setPressed(hit);
    pressPos_ = e->position().toPoint();
    if (hit >= 0) Q_EMIT cellPressed(hit);
}

void CustomizeCellArea::mouseMoveEvent(QMouseEvent* e)
{
    if (pressed_ < 0 || !(e->buttons() & (Qt::LeftButton | Qt::RightButton))) return;
    if ((e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    Q_EMIT dragStarted(pressed_);
}
