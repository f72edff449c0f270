/*
 * Lists feature layers as rows of a five-column tree and ticks the snap types that are on for
 * each. A row's index is also the index of its layer in layers_, so both are filled and emptied
 * together and sorting stays off. The ticks are a copy: refreshRow reads the flags from the view's
 * snapping environment and sets the check states, which the delegate then paints. Set the view
 * before adding layers, because addLayer fills its row at once; rows filled without a view stay
 * unticked until they are refreshed.
 */
#include "editing/CCheckListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "editing/CDlgSnap.h"
#include "engine/carto/IMapLayer.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// Draws a snap-type cell as its check box alone, centred in the cell.
class CenteredCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in two passes: the style draws the item with its check indicator switched off, then
    // the box is drawn by itself from the index's check state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        // The row's background and selection, without the box.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        QStyleOptionButton box;
        // Just the size of this rectangle matters, as the next line moves it to the middle of the
        // cell.
        box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, cell.widget);
        box.rect.moveCenter(option.rect.center());
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, cell.widget);
    }
};

}  // namespace

void CCheckListCtrl::setMapView(CKestrava3View* view) { view_ = view; }

CKestrava3View* CCheckListCtrl::mapView() const { return view_; }

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    kv::framework::setControlId(this, CDlgSnap::kLayerList);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setColumnCount(5);
    setHeaderLabels({LoadLocalizedString(IDS_LAYER), LoadLocalizedString(IDS_VERTEX), LoadLocalizedString(IDS_EDGE),
                     LoadLocalizedString(IDS_MID), LoadLocalizedString(IDS_END)});
    const int widths[5] = {118, 43, 43, 43, 43};
    for (int c = 0; c < 5; ++c) setColumnWidth(c, widths[c]);
    header()->setStretchLastSection(false);
    // Headings take double clicks (every layer's flag of the column), never sort.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    auto* centred = new CenteredCheckDelegate(this);
    for (int c = 1; c < 5; ++c) setItemDelegateForColumn(c, centred);
}

void CCheckListCtrl::clearLayers()
{
    clear();
    layers_.clear();
}

void CCheckListCtrl::addLayer(IFeatureLayer* layer)
{
    // The layer must be stored before refreshRow runs, which looks it up by row. With two layers
    // listed, the third gets index 2 in both the tree and layers_, and layerCount() - 1 is then 2.
    layers_.emplace_back(layer);
    auto* item = new QTreeWidgetItem(this);
    // Check boxes the user cannot tick himself: the pane flips them through
    // the snapping environment and shows what it then holds.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (auto named = kv::com::query<IMapLayer>(layer)) item->setText(0, QString::fromStdString(named->title()));
    for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignHCenter);
    refreshRow(layerCount() - 1);
}

IFeatureLayer* CCheckListCtrl::layerAt(int row) const
{
    return row >= 0 && row < layerCount() ? layers_[static_cast<size_t>(row)].get() : nullptr;
}

void CCheckListCtrl::refreshRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    IFeatureLayer* layer = layerAt(row);
    if (!item || !layer) return;
    // Stays 0 when there is no view or no snapping environment, which unticks all four boxes.
    int32_t type = 0;
    double tolerance = 0;
    if (auto snapping = view_ ? view_->GetLayerSnap() : kv::com::ComPtr<ISnapEnvironment>()) snapping->layerSnap(layer, type, tolerance);
    // A type of 5 is 4 + 1, so it ticks column 2 (edge) and column 4 (end) and clears columns 1
    // and 3.
    for (int c = 1; c < 5; ++c) item->setCheckState(c, (type & kColumnBits[c]) ? Qt::Checked : Qt::Unchecked);
}

void CCheckListCtrl::refreshRows()
{
    for (int row = 0; row < layerCount(); ++row) refreshRow(row);
}
