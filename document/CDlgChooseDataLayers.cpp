/*
 * Shows the layers of one source as a list with check boxes and returns the positions of the
 * ticked ones. The ticks live in the tree items alone; a change to one, by mouse or by the two
 * buttons, raises itemChanged, which decides anew whether Add can be pressed. Rows are not sorted
 * or moved, so row i stands for entries[i].
 */
#include "document/CDlgChooseDataLayers.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CDlgChooseDataLayers::CDlgChooseDataLayers(const QString& source, const std::vector<Entry>& entries, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Add Data"));
    auto* text = new QLabel(tr("%1 holds several layers. Choose the layers to add:").arg(QFileInfo(source).fileName()), this);
    text->setWordWrap(true);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Layer"), tr("Geometry")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    // Selecting a row only highlights it; the result depends on the check boxes.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const Entry& e : entries) {
        auto* item = new QTreeWidgetItem(list_, {e.name, e.geometry});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* all = new QPushButton(tr("Select All"), this);
    auto* none = new QPushButton(tr("Clear All"), this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    ok_->setText(tr("Add"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(460, 320);

    connect(all, &QPushButton::clicked, this, [this] { setAllChosen(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllChosen(false); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the rows are filled, so that filling them does not trigger a rescan per row.
    // The call below sets the first state, which leaves Add disabled for an empty list.
    connect(list_, &QTreeWidget::itemChanged, this, &CDlgChooseDataLayers::updateOk);
    updateOk();
}

// With three entries and the middle one unticked the result is {0, 2}.
std::vector<int> CDlgChooseDataLayers::chosen() const
{
    std::vector<int> out;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->checkState(0) == Qt::Checked) out.push_back(i);
    return out;
}

void CDlgChooseDataLayers::setAllChosen(bool on)
{
    // Add follows through itemChanged, so no call to updateOk() is needed here.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) list_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

void CDlgChooseDataLayers::updateOk() { ok_->setEnabled(!chosen().empty()); }
