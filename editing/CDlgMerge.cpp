/*
 * Lists the features to be merged and reports which one the user picked. Each list item carries
 * its feature's index in features_, and that index links the list, the flash on the map and the
 * result in m_chosen. OK is enabled only while an entry is selected.
 */
#include "editing/CDlgMerge.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/CKestrava3View.h"
#include "engine/data/FieldValue.h"
#include "platform/framework/ControlId.h"

CDlgMerge::CDlgMerge(std::vector<kv::com::ComPtr<IFeature>> features, CKestrava3View* view)
    : CKvDialog(8400, view), view_(view), list_(new QListWidget(this)), features_(std::move(features))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Merge"));
    auto* label = new QLabel(tr("Merging features base on the selected feature"), this);
    setControlId(label, 8401);
    setControlId(list_, 1011);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgMerge::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgMerge::reject);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CDlgMerge::entryChosen);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(label);
    lay->addWidget(list_);
    lay->addWidget(box);
}

bool CDlgMerge::OnInitDialog()
{
    list_->clear();
    for (size_t i = 0; i < features_.size(); ++i) {
        IFeature* f = features_[i].get();
        QString value;
        // The field index is checked against each feature's own fields. At -1 or past the last
        // field the value stays empty, and feature 12 reads "12. ".
        if (m_shownField >= 0 && m_shownField < f->fields()->count())
            value = QString::fromStdString(kv::engine::toText(f->value(m_shownField)));
        auto* item = new QListWidgetItem(QStringLiteral("%1. %2").arg(f->oid()).arg(value), list_);
        // OnOK returns this index, so features_ must keep the order in which the caller passed it.
        item->setData(Qt::UserRole, int(i));
    }
    ok_->setEnabled(false);
    return CKvDialog::OnInitDialog();
}

void CDlgMerge::entryChosen()
{
    QListWidgetItem* item = list_->currentItem();
    // An item can stay current after it is deselected, so both conditions are tested.
    const bool chosen = item && item->isSelected();
    ok_->setEnabled(chosen);
    // The feature shows itself on the map for a moment.
    if (chosen && view_) {
        const int at = item->data(Qt::UserRole).toInt();
        view_->FlashFeatureShape(features_[size_t(at)]->geometry().get(), 200);
    }
}

bool CDlgMerge::OnOK()
{
    QListWidgetItem* item = list_->currentItem();
    // Tests the selection again instead of relying on the button state. A refusal leaves m_chosen
    // as it was.
    if (!item || !item->isSelected()) return false;
    m_chosen = item->data(Qt::UserRole).toInt();
    return true;
}
