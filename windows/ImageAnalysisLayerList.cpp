/*
 * Handles check box clicks and the space bar itself and leaves other left clicks and keys to the
 * base list. Press, double click and space all end in toggle, which writes the check states as
 * item data and then emits checkChanged. swallowRelease_ ties a press taken here to its release,
 * so that the base class does not get half a click.
 */
#include "windows/ImageAnalysisLayerList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

CCheckListBox2::CCheckListBox2(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

bool CCheckListBox2::isRowChecked(int row) const
{
    const QListWidgetItem* it = item(row);
    // A row that does not exist counts as unchecked.
    return it && it->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CCheckListBox2::setChecked(int row, bool checked)
{
    // Shown as a check box; the list changes it itself (not the item view's own toggling).
    if (QListWidgetItem* it = item(row)) it->setData(Qt::CheckStateRole, checked ? Qt::Checked : Qt::Unchecked);
}

QRect CCheckListBox2::checkBoxRect(int row) const
{
    const QListWidgetItem* it = item(row);
    if (!it) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(it);
    // The style lays out the box from this option, so it must be told that there is one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.text = it->text();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

bool CCheckListBox2::onCheckBox(const QPoint& pos, int& row) const
{
    const QListWidgetItem* it = itemAt(pos);
    // Set even when the answer is false: the press handler needs the row for right clicks, and -1
    // means no item.
    row = it ? this->row(it) : -1;
    return row >= 0 && checkBoxRect(row).contains(pos);
}

void CCheckListBox2::toggle(int row)
{
    QListWidgetItem* clicked = item(row);
    if (!clicked || !(clicked->flags() & Qt::ItemIsEnabled)) return;
    // The clicked row decides for all selected rows; they are not flipped one by one. With rows
    // checked, unchecked, checked, a click on the first leaves all three unchecked.
    const bool checked = !isRowChecked(row);
    setChecked(row, checked);
    if (clicked->isSelected())
        for (QListWidgetItem* selected : selectedItems())
            if (selected->flags() & Qt::ItemIsEnabled) setChecked(this->row(selected), checked);
    // Sent once, after the last change, so that a receiver reads the final states.
    Q_EMIT checkChanged(row);
}

void CCheckListBox2::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    int row = -1;
    const bool box = onCheckBox(e->position().toPoint(), row);
    QListWidgetItem* it = row >= 0 ? item(row) : nullptr;
    if (it && !(it->flags() & Qt::ItemIsEnabled)) return;
    if (e->button() == Qt::LeftButton && box) {
        // The base class never saw this press, so its release is held back too.
        swallowRelease_ = true;
        toggle(row);
        return;
    }
    if (e->button() == Qt::RightButton) {
        // Noted for the context menu; the selection stays as it is.
        if (it) Q_EMIT rowRightClicked(row);
        return;
    }
    QListWidget::mousePressEvent(e);
}

void CCheckListBox2::mouseReleaseEvent(QMouseEvent* e)
{
    if (swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    QListWidget::mouseReleaseEvent(e);
}

void CCheckListBox2::mouseDoubleClickEvent(QMouseEvent* e)
{
    int row = -1;
    // A quick second click on a check box is another click, not a double click.
    if (e->button() == Qt::LeftButton && onCheckBox(e->position().toPoint(), row)) {
        // Qt sends press, release, double click, release; the first release cleared the flag, so
        // it is set again.
        swallowRelease_ = true;
        toggle(row);
        return;
    }
    QListWidget::mouseDoubleClickEvent(e);
}

void CCheckListBox2::keyPressEvent(QKeyEvent* e)
{
    const int caret = currentRow();
    // On a disabled row toggle does nothing, yet the key is used up.
    if (e->key() == Qt::Key_Space && caret >= 0 && count() > 0) {
        toggle(caret);
        return;
    }
    QListWidget::keyPressEvent(e);
}
