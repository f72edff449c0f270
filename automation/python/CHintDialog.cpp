/*
 * Shows completions, moves through them and records a choice while the keyboard stays with the
 * owner. ShowItems starts each round with no choice made; the owner passes keys to HandleKey, and
 * a choosing key or a double click ends in OnChoose. That stores the text and hides the window, so
 * the owner can read the choice afterwards.
 */
#include "automation/python/CHintDialog.h"

#include <QKeyEvent>
#include <QListWidget>

CHintDialog::CHintDialog(QWidget* owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint), list_(new QListWidget(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnChoose(); });
}

void CHintDialog::ShowItems(int x, int y, const QStringList& items)
{
    items_ = items;
    chosen_ = false;
    chosenText_.clear();
    list_->clear();
    for (const QString& item : items) list_->addItem(item.trimmed());
    const int itemHeight = list_->count() > 0 ? list_->sizeHintForRow(0) : 0;
    // Four entries of 16 pixels give 4.5 * 16 = 72 pixels; from 11 entries on the height stays at
    // 10.5 * 16 = 168 and the rest is scrolled to.
    const double rows = list_->count() > 10 ? 10.5 : list_->count() + 0.5;
    const int height = int(rows * itemHeight);
    list_->setGeometry(0, 0, 200, height);
    setGeometry(x, y, 200, height);
}

QString CHintDialog::GetSelectedItem()
{
    if (list_->count() == 0) return {};
    // currentRow() is -1 when nothing is current, so this also keeps currentItem() below from
    // being null.
    if (list_->currentRow() <= 0) list_->setCurrentRow(0);
    return list_->currentItem()->text();
}

void CHintDialog::SelectByPrefix(const QString& prefix)
{
    if (prefix.isEmpty()) return;
    const QString wanted = prefix.toLower();
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->text().trimmed().toLower().startsWith(wanted)) {
            list_->setCurrentRow(i);
            return;
        }
    }
}

bool CHintDialog::HandleKey(const QKeyEvent& key)
{
    const int count = list_->count();
    const int row = list_->currentRow();
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Space: OnChoose(); return true;
    case Qt::Key_PageUp: list_->setCurrentRow(std::max(row - 10, 0)); return true;
    case Qt::Key_PageDown: list_->setCurrentRow(std::min(row + 10, count - 1)); return true;
    case Qt::Key_Up:
        if (row > 0) list_->setCurrentRow(row - 1);
        return true;
    case Qt::Key_Down:
        if (row + 1 < count) list_->setCurrentRow(row + 1);
        return true;
    default: return false;
    }
}

void CHintDialog::OnChoose()
{
    chosenText_ = GetSelectedItem();
    chosen_ = true;
    hide();
}
