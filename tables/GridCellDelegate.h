#pragma once
// Paints the data cells of the table grid. A plain cell (neither selected
// nor current) is its row's background and its text, elided to the cell;
// the text is laid out once per distinct text and width and drawn from
// that layout afterwards, so repainting a page whose values stay (after an
// undo step, a scroll back, a window brought up) shapes no text again. A
// selected or current cell is painted by the style as any item view's.
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kv::tables {

class GridCellLook;

class GridCellDelegate : public QStyledItemDelegate {
public:
    GridCellDelegate(GridCellLook* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The laid-out texts kept (bounded), for tests.
    qsizetype laidOutTexts() const { return laidOut_.size(); }

private:
    struct Key {
        QString text;
        int width = 0;
        friend bool operator==(const Key& a, const Key& b) { return a.width == b.width && a.text == b.text; }
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width); }
    };
    // The text as shown in that width (elided when longer), laid out.
    const QStaticText& laidOut(const QString& text, int width, const QStyleOptionViewItem& option) const;

    GridCellLook* grid_;
    mutable QHash<Key, QStaticText> laidOut_;
    // The font the texts above were laid out in.
    mutable QFont font_;
};

}  // namespace kv::tables
