/*
 * Each view paints itself from its current size and keeps no picture between paints. RulerSplitter
 * holds up to four pane pointers, and both setPane and a resize end in RecalcLayout, which places
 * them. SetRowInfo and SetColumnInfo only store a size, so RecalcLayout has to run after them
 * before the panes move.
 */
#include "app/PlaceholderViews.h"

#include <QPainter>

namespace kv::app {

MapViewPlaceholder::MapViewPlaceholder(QWidget* parent) : View(parent)
{
    setAutoFillBackground(true);
    setAcceptDrops(true);
}

void MapViewPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Map view"));
}

void RulerCornerPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
}

void RulerViewPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
    p.setPen(Qt::darkGray);
    const int len = vertical ? height() : width();
    // Ticks count widget pixels from 0 and grow from the right or bottom edge: x = 50 gives one of
    // 8 pixels, x = 60 one of 4.
    for (int x = 0; x < len; x += 10) {
        const int tick = (x % 50 == 0) ? 8 : 4;
        if (vertical)
            p.drawLine(width() - tick, x, width(), x);
        else
            p.drawLine(x, height() - tick, x, height());
    }
}

LayoutViewPlaceholder::LayoutViewPlaceholder(QWidget* parent) : View(parent) {}

void LayoutViewPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xA0, 0xA0, 0xA0));
    // An A4 portrait page centred in the view.
    const double ratio = 210.0 / 297.0;
    int h = int(height() * 0.9);
    int w = int(h * ratio);
    // In a narrow view the width leads instead. At 400 by 1000, h = 900 gives w = 636, over the
    // limit of 360, so w becomes 360 and h 509.
    if (w > width() * 0.9) {
        w = int(width() * 0.9);
        h = int(w / ratio);
    }
    const QRect page((width() - w) / 2, (height() - h) / 2, w, h);
    p.fillRect(page.translated(3, 3), Qt::darkGray);
    p.fillRect(page, Qt::white);
    p.setPen(Qt::gray);
    p.drawText(page, Qt::AlignCenter, QStringLiteral("Page layout"));
}

void RulerSplitter::setPane(int row, int column, QWidget* w)
{
    // The pointer is stored without reparenting; the cell coordinates fit only a child of this
    // splitter.
    panes_[row][column] = w;
    RecalcLayout();
}

void RulerSplitter::RecalcLayout()
{
    const int cw = columnWidth_, rh = rowHeight_;
    const QRect cells[2][2] = {{QRect(0, 0, cw, rh), QRect(cw, 0, width() - cw, rh)},
                               {QRect(0, rh, cw, height() - rh), QRect(cw, rh, width() - cw, height() - rh)}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            if (panes_[r][c]) panes_[r][c]->setGeometry(cells[r][c]);
}

}  // namespace kv::app
