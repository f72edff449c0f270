/*
 * Lists a group's member layers with check boxes and writes changed checks back as layer
 * visibility. SetObjects must have accepted a group before Activate reads it; Activate fills the
 * list and members_ in step, and Apply pairs them by index.
 */
#include "panes/GroupLayerPage.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

using kv::com::ComPtr;

bool GroupLayerPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            // The first map layer among the objects decides: if it is no group, the page is
            // refused even when a group follows.
            group_ = o.query<IGroupLayer>() ? o.query<ILayerGroup>() : ComPtr<ILayerGroup>();
            return group_ != nullptr;
        }
    return false;
}

void GroupLayerPage::Activate(QWidget* parent, const QRect&, bool)
{
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(new QLabel(QStringLiteral("Layers in this group (checked layers are shown):"), parent));
    list_ = new QListWidget(parent);
    list_->setObjectName(QStringLiteral("groupMembers"));
    members_.clear();
    for (int32_t i = 0; i < group_->count(); ++i) {
        ComPtr<IMapLayer> member = group_->layer(i);
        // A null member gets neither row nor entry, so row i stays members_[i].
        if (!member) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(member->title()), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(member->visible() ? Qt::Checked : Qt::Unchecked);
        members_.push_back(member);
    }
    layout->addWidget(list_, 1);
    // Connected after the rows are filled, so their initial check states do not mark the page
    // dirty.
    QObject::connect(list_, &QListWidget::itemChanged, parent, [this] {
        MarkDirty();
    });
}

bool GroupLayerPage::Apply()
{
    if (!list_) return true;
    for (size_t i = 0; i < members_.size() && int(i) < list_->count(); ++i) {
        const bool on = list_->item(int(i))->checkState() == Qt::Checked;
        if (members_[i]->visible() != on) members_[i]->setVisible(on);
    }
    return true;
}
