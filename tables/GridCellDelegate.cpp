#include "tables/GridCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "tables/GridCellLook.h"

namespace kv::tables {

namespace {
// Beyond this many texts the layouts are dropped and made again as drawn:
// a page holds a few hundred cells, a long scroll many more.
constexpr qsizetype kMostLaidOut = 8192;
}  // namespace

const QStaticText& GridCellDelegate::laidOut(const QString& text, int width, const QStyleOptionViewItem& option) const
{
    if (!(option.font == font_)) {
        laidOut_.clear();
        font_ = option.font;
    }
    Key key{text, width};
    auto it = laidOut_.constFind(key);
    if (it != laidOut_.constEnd()) return *it;
    if (laidOut_.size() >= kMostLaidOut) laidOut_.clear();
    const QFontMetrics metrics(option.font);
    QStaticText laid(metrics.horizontalAdvance(text) > width ? metrics.elidedText(text, option.textElideMode, width) : text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), option.font);
    return *laidOut_.insert(std::move(key), std::move(laid));
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Selected and current cells take the style's highlight and focus frame.
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus) || !index.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    painter->fillRect(option.rect, grid_->backgroundOf(row));
    const QString text = grid_->textOfDataCell(row, column);
    if (text.isEmpty()) return;
    // The margins the style leaves either side of an item's text.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    if (textRect.width() <= 0) return;
    const QStaticText& laid = laidOut(text, textRect.width(), option);
    // Placed as the style places an item's text: across by the exact width
    // of the text, down by whole pixels.
    const QSizeF size = laid.size();
    const Qt::Alignment across = QStyle::visualAlignment(option.direction, grid_->alignmentOfData(column)) & Qt::AlignHorizontal_Mask;
    const qreal room = textRect.width() - size.width();
    const qreal x = textRect.left() + (across & Qt::AlignRight ? room : across & Qt::AlignHCenter ? room / 2 : 0);
    const int y = textRect.top() + (textRect.height() - int(size.height())) / 2;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(grid_->textColor());
    painter->drawStaticText(QPointF(x, y), laid);
    painter->restore();
}

}  // namespace kv::tables
