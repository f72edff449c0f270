#pragma once
// Paints the rows of the map contents: the picture or legend patch in the
// column left of the label (map, check box, greyed check box out of scale,
// broken data, or the entry's own swatch), then the label, the shown map in
// bold. Also makes the label editor.
#include <QStyledItemDelegate>

#include "panes/IMapContentRows.h"
#include "platform/com/ComPtr.h"

class QTreeWidgetItem;

namespace kv::panes {

// The picture a layer row shows in its patch column.
enum class LayerPicture { Map,
                          Hidden,
                          Visible,
                          Broken,
                          OutOfScale,
                          None };

// Which picture a row's object gets at the scale denominator (0: unknown,
// counts as in range).
LayerPicture PictureOf(IUnknown* object, double scaleDenominator);

class ContentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ContentDelegate(IMapContentRows* tree);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Draws a picture centred in rect.
    static void drawPicture(QPainter* painter, const QRect& rect, LayerPicture picture, const QWidget* widget);
    // A symbol entry along the tree's custom outline (fill) or polyline
    // (line); false when the entry is no symbol or no path applies.
    bool drawSymbolPatch(IUnknown* entry, QPainter* painter, const QRect& rect) const;

private:
    IMapContentRows* tree_;
};

}  // namespace kv::panes
