/*
 * Draws and edits the rows of the map contents tree without using the item's own text or icon. For
 * each row, paint takes the ContentItem record, derives a LayerPicture from its object and the
 * current scale, fills the patch column, then writes the label beside it. Row heights come from
 * the line count and label width stored in the record, so these must be up to date before the view
 * asks for sizes. Label editing starts from the tree's text before the edit and hands the result
 * back to the tree, which changes the entry.
 */
#include "panes/ContentDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "engine/carto/IMap.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ISymbol.h"
#include "engine/carto/LegendRows.h"
#include "platform/com/Activation.h"
#include "panes/TreeFunctions.h"

namespace kv::panes {

using kv::com::ComPtr;

// The order of the tests decides which state wins: a layer with invalid data shows as broken even
// when switched off, and a layer switched off shows an empty box even when it is also outside its
// scale range.
LayerPicture PictureOf(IUnknown* object, double scale)
{
    if (kv::com::query<IMapProperties>(object)) return LayerPicture::Map;
    auto layer = kv::com::query<IMapLayer>(object);
    if (!layer) return LayerPicture::None;
    if (auto status = kv::com::query<ILayerStatus>(object); status && !status->valid()) return LayerPicture::Broken;
    if (!layer->visible()) return LayerPicture::Hidden;
    if (scale > 0 && !scaleInRange(layer->minimumScale(), layer->maximumScale(), scale)) return LayerPicture::OutOfScale;
    return LayerPicture::Visible;
}

ContentDelegate::ContentDelegate(IMapContentRows* tree) : QStyledItemDelegate(tree->rowsWidget()), tree_(tree) {}

// A record with 3 rows is three times kRowHeight high. A row without a record still gets one line
// and a label width of 40, so it does not vanish from the view.
QSize ContentDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const ContentItem* r = record(tree_->itemOf(index));
    const int rows = r ? r->rows : 1;
    const int width = IMapContentRows::kPatchWidth + 1 + (r ? r->labelWidth : 40) + 6;
    return QSize(width, rows * IMapContentRows::kRowHeight);
}

void ContentDelegate::drawPicture(QPainter* p, const QRect& rect, LayerPicture picture, const QWidget* widget)
{
    // The picture is always 16 by 16 and centred: in a column 20 wide it starts 2 pixels from the
    // left.
    const QRect box(rect.left() + (rect.width() - 16) / 2, rect.top() + (rect.height() - 16) / 2, 16, 16);
    p->save();
    switch (picture) {
    case LayerPicture::Map: {
        // A stack of coloured sheets.
        p->setRenderHint(QPainter::Antialiasing);
        const QColor colours[3] = {QColor(0x3C, 0x8D, 0x2F), QColor(0xE0, 0xB0, 0x30), QColor(0x2F, 0x6C, 0xC8)};
        for (int i = 0; i < 3; ++i) {
            // The sheets start 10, 6 and 2 pixels below the top of the box, drawn from the lowest
            // up so that each overlaps the one before.
            const int y = box.top() + 10 - i * 4;
            QPolygonF sheet({QPointF(box.left() + 1, y + 2.5), QPointF(box.left() + 8, y), QPointF(box.right(), y + 2.5),
                             QPointF(box.left() + 8, y + 5)});
            p->setPen(QPen(colours[i].darker(150), 1));
            p->setBrush(colours[i]);
            p->drawPolygon(sheet);
        }
        break;
    }
    case LayerPicture::Broken:
        p->setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(1, 1, -2, -2));
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(QColor(0xD0, 0x10, 0x10), 2.2));
        p->drawLine(box.topLeft() + QPoint(4, 4), box.bottomRight() - QPoint(4, 4));
        p->drawLine(QPoint(box.right() - 4, box.top() + 4), QPoint(box.left() + 4, box.bottom() - 4));
        break;
    case LayerPicture::Hidden:
    case LayerPicture::Visible:
    case LayerPicture::OutOfScale: {
        QStyleOptionButton opt;
        opt.rect = box;
        opt.state = picture == LayerPicture::Hidden ? QStyle::State_Off : QStyle::State_On;
        if (picture != LayerPicture::OutOfScale) opt.state |= QStyle::State_Enabled;
        // Styles draw a disabled check box much like an enabled one; fading it
        // tells a layer outside its scale range from one that draws.
        if (picture == LayerPicture::OutOfScale) p->setOpacity(0.4);
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, widget);
        break;
    }
    case LayerPicture::None:
        break;
    }
    p->restore();
}

// Tries the custom fill outline first, then the custom line, and last a plain preview or colour
// box. True means the patch column is done, and paint then draws neither check box nor swatch
// there.
bool ContentDelegate::drawSymbolPatch(IUnknown* entry, QPainter* p, const QRect& rect) const
{
    // A symbol row, or a colour row drawn as a simple fill of that colour.
    ComPtr<ISymbol> symbol;
    if (auto row = kv::com::query<ILegendSymbol>(entry)) symbol = row->symbol();
    auto colourRow = kv::com::query<IColorLegendItem>(entry);
    if (!symbol && !colourRow) return false;
    const QRect r = rect.adjusted(0, 1, 0, -1);
    const int h = IMapContentRows::kRowHeight - 2;
    // The custom paths are laid out for a patch one row high, so in a taller row they are moved
    // down to its middle.
    const QPoint shift(r.left(), (r.top() + r.bottom() - h) / 2);
    const uint32_t c = symbol ? symbol->color() : colourRow->color();
    // The colour value holds red in its lowest byte, then green, then blue: 0xFF8000 gives red 0,
    // green 128 and blue 255.
    const QColor colour(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    p->save();
    p->setClipRect(rect);
    bool drawn = false;
    // Along a custom shape the patch symbol draws itself (hatching, hollow fills, dashes as on the
    // map); a colour row lends its colour to a new simple symbol.
    auto patchSymbol = [&](bool isKind, const CLSID& simple) {
        // A symbol of the other kind gives null here, so a line symbol is not drawn along the fill
        // outline but goes on to the line path or the preview. A colour row fits both kinds and so
        // takes the fill outline when there is one.
        if (isKind) return symbol;
        if (!colourRow) return ComPtr<ISymbol>();
        auto made = kv::com::createInstance<ISymbol>(simple);
        made->setColor(c);
        return made;
    };
    if (!tree_->fillLegendPath().isEmpty())
        if (auto fill = patchSymbol(bool(symbol.query<IFillSymbol>()), kv::engine::CLSID_SimpleFillSymbol))
            drawn = kv::engine::drawSymbolAlongPath(fill.get(), p, QPolygonF(tree_->fillLegendPath().translated(shift)));
    if (!drawn && !tree_->lineLegendPath().isEmpty())
        if (auto line = patchSymbol(bool(symbol.query<ILineSymbol>()), kv::engine::CLSID_SimpleLineSymbol))
            drawn = kv::engine::drawSymbolAlongPath(line.get(), p, QPolygonF(tree_->lineLegendPath().translated(shift)));
    if (!drawn) {
        if (symbol) {
            symbol->drawPreview(p, QRectF(r));
        } else {
            p->fillRect(r.adjusted(3, 2, -3, -2), colour);
            p->setPen(Qt::black);
            // The outline is one pixel smaller than the fill because drawRect with a one pixel pen
            // covers an extra pixel to the right and below; this way the border lies on the edge
            // of the colour.
            p->drawRect(r.adjusted(3, 2, -4, -3));
        }
    }
    p->restore();
    return true;
}

// The base class paint is not called, so the selection background has to be drawn here, and first,
// or it would cover the patch and the label.
void ContentDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QTreeWidgetItem* item = tree_->itemOf(index);
    // Selection is taken from the tree's own marking, not from the state in the style option.
    const bool selected = item && IsMarked(item);
    if (selected) p->fillRect(option.rect, option.palette.highlight());
    // The row a drop would go into, so that "into the group" and "after it" differ.
    if (item && item == tree_->dropHighlight()) {
        QColor into = option.palette.highlight().color();
        // Alpha 70 gives a tint of about a quarter strength, weaker than a real selection; a row
        // that is already selected keeps its full highlight.
        into.setAlpha(selected ? 255 : 70);
        p->fillRect(option.rect, into);
    }
    const ContentItem* r = record(item);
    if (!r || !r->object) return;
    ComPtr<IUnknown> entry = r->object;
    const QRect row = option.rect;
    const QRect patch(row.left(), row.top(), IMapContentRows::kPatchWidth, row.height());
    const LayerPicture picture = PictureOf(entry.get(), tree_->currentScaleDenominator());
    // The symbol patch is tried first, then the layer or map picture, and the entry's own swatch
    // only when neither applies.
    if (!drawSymbolPatch(entry.get(), p, patch)) {
        if (picture != LayerPicture::None) {
            // A layer's check box sits in its first row.
            drawPicture(p, QRect(patch.left(), patch.top(), patch.width(), IMapContentRows::kRowHeight), picture,
                        tree_->rowsWidget());
        } else if (auto legend = entry.query<ILegendItem>()) {
            legend->drawSwatch(p, patch.adjusted(1, 1, -1, -1));
        }
    }
    // The label.
    QFont font = option.font;
    const bool shown = picture == LayerPicture::Map && kv::com::sameObject(entry, tree_->shownMap());
    if (shown) font.setBold(true);
    QString text = QString::fromStdString(EntryLabel(entry.get()));
    // With a single map frame there is nothing to tell apart, so the suffix is left out.
    if (shown && tree_->mapFrameCount() != 1) text += QStringLiteral(" ") + tree_->activeMapSuffix();
    p->save();
    p->setFont(font);
    const QPalette::ColorGroup group = picture == LayerPicture::OutOfScale ? QPalette::Disabled : QPalette::Active;
    // Selection wins over the greyed text of a layer out of scale, which keeps the label readable
    // on the highlight.
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.color(group, QPalette::Text));
    const QRect textRect(patch.right() + 3, row.top(), row.right() - patch.right() - 3, row.height());
    QStringList lines;
    const int count = SplitLines(text, &lines);
    const int h = IMapContentRows::kRowHeight;
    const int shownLines = std::min(count, (textRect.height() + 2) / h);
    for (int i = 0; i < std::max(shownLines, 1) && i < count; ++i) {
        if (lines[i].isEmpty()) continue;
        p->drawText(QRect(textRect.left(), textRect.top() + i * h, textRect.width(), h),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    }
    p->restore();
}

QWidget* ContentDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("labelEditor"));
    edit->setFrame(true);
    return edit;
}

void ContentDelegate::setEditorData(QWidget* editor, const QModelIndex&) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    const QString before = tree_->labelBeforeEdit();
    // The limit is set before the text, because QLineEdit cuts a text longer than its limit. A
    // label of 300 characters raises the limit to 300 instead of losing its end.
    edit->setMaxLength(std::max(int(before.size()), 256));
    edit->setText(before);
    edit->selectAll();
}

void ContentDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The row keeps no text of its own: the entry takes the new label.
    tree_->OnEndLabelEdit(tree_->itemOf(index), static_cast<QLineEdit*>(editor)->text());
}

void ContentDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor starts where the patch column ends and covers one line even in a taller row. It
    // is at least 120 wide, so a short label leaves room to type.
    const QRect r = option.rect;
    editor->setGeometry(QRect(r.left() + IMapContentRows::kPatchWidth + 1, r.top(),
                              std::max(120, r.width() - IMapContentRows::kPatchWidth - 1), IMapContentRows::kRowHeight));
}

}  // namespace kv::panes
