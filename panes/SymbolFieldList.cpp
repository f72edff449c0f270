/*
 * Keeps a list of fields with their symbols in entries_ and shows it in a two-column tree. Row i
 * of the tree stands for entries_[i], and the handlers rely on that match to get from a clicked or
 * selected row to its entry. An edit by the user changes entries_ first, then rebuilds the rows
 * with fill(), then reports through tell().
 */
#include "panes/SymbolFieldList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/data/FieldTypes.h"

using kv::com::ComPtr;

// The 32 x 16 preview leaves a margin of 2 pixels at the sides and 1 above and below. Without a
// symbol the icon is transparent but of full size.
QIcon symbolRowIcon(ISymbol* symbol)
{
    QPixmap picture(36, 18);
    picture.fill(Qt::transparent);
    if (symbol) {
        QPainter p(&picture);
        symbol->drawPreview(&p, QRectF(2, 1, 32, 16));
    }
    return QIcon(picture);
}

SymbolFieldList::SymbolFieldList(QWidget* parent, const char* name, IFeatureClass* featureClass) : QWidget(parent)
{
    const QString base = QString::fromLatin1(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    choice_ = new QComboBox(this);
    choice_->setObjectName(base + QStringLiteral("Choice"));
    auto fields = featureClass ? featureClass->fields() : ComPtr<IFields>();
    // Without a feature class there are no fields, the choice stays empty and Add is disabled
    // below.
    for (int32_t i = 0; fields && i < fields->count(); ++i)
        if (auto f = fields->field(i); f && kv::engine::isNumericFieldType(f->type()))
            choice_->addItem(QString::fromStdString(f->name()));
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(base + QStringLiteral("Add"));
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(base + QStringLiteral("Remove"));
    top->addWidget(choice_, 1);
    top->addWidget(add);
    top->addWidget(remove);
    layout->addLayout(top);
    list_ = new QTreeWidget(this);
    list_->setObjectName(base);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Field")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(36, 18));
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    add->setEnabled(choice_->count() > 0);
    // The local button hides the method of the same name, hence this->add().
    QObject::connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    QObject::connect(remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    QObject::connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int row = list_->indexOfTopLevelItem(item);
        if (row < 0 || size_t(row) >= entries_.size() || !choose) return;
        Entry& target = entries_[size_t(row)];
        ComPtr<ISymbol> chosen = choose(target.symbol.get());
        // A cancelled choice or the very same symbol object ends here, so changed is not called
        // for it.
        if (!chosen || kv::com::sameObject(chosen, target.symbol)) return;
        target.symbol = chosen;
        fill();
        tell();
    });
}

// Does not call tell(), so an owner loading its entries gets no changed call back.
void SymbolFieldList::setEntries(std::vector<Entry> entries)
{
    entries_ = std::move(entries);
    fill();
}

// Clearing deletes the old items, so the selection is lost and item pointers must not be kept
// across a call.
void SymbolFieldList::fill()
{
    list_->clear();
    for (const Entry& e : entries_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setIcon(0, symbolRowIcon(e.symbol.get()));
        item->setText(1, QString::fromStdString(e.field));
    }
}

// A field drawn twice would draw the same value twice: each field is listed once.
void SymbolFieldList::add()
{
    const std::string field = choice_->currentText().toStdString();
    if (field.empty()) return;
    for (const Entry& e : entries_)
        if (e.field == field) return;
    // The index is the size before the entry is appended: with two entries listed, the new one
    // gets make(2). Without make it has no symbol.
    entries_.push_back({field, make ? make(int(entries_.size())) : ComPtr<ISymbol>()});
    fill();
    tell();
}

void SymbolFieldList::removeSelected()
{
    // Rows are marked first and dropped afterwards, so no index shifts while the selection is
    // read: of rows 0 to 3 with 1 and 3 selected, 0 and 2 stay in order.
    std::vector<bool> gone(entries_.size(), false);
    for (QTreeWidgetItem* item : list_->selectedItems())
        if (const int row = list_->indexOfTopLevelItem(item); row >= 0 && size_t(row) < gone.size())
            gone[size_t(row)] = true;
    std::vector<Entry> kept;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!gone[i]) kept.push_back(entries_[i]);
    // With nothing selected all entries are kept, and no change is reported.
    if (kept.size() == entries_.size()) return;
    entries_ = std::move(kept);
    fill();
    tell();
}

void SymbolFieldList::tell()
{
    if (changed) changed();
}
