/*
 * Lets the user pick a coordinate system from the catalogue, by browsing or searching, or from a
 * .prj file. Rows carry an index into the catalogue, and making a row current runs takeItem(),
 * which builds the system. Both ways of picking end in setPicked(), which keeps the picked system,
 * its text, the well-known text view and the OK button in step. The rows of an area group are made
 * only when the group opens or choose() looks for one of them.
 */
#include "engine/control/CoordinateSystemPicker.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/geometry/CoordinateSystemCatalog.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/UiSeam.h"

namespace kv::engine {

namespace {
constexpr int kIndexRole = Qt::UserRole;       // catalogue index of a system row; -1 for a group
constexpr int kFilledRole = Qt::UserRole + 1;  // a group whose rows were made
constexpr size_t kShownHits = 500;

QString catalogText(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

SpatialReferenceDialog::SpatialReferenceDialog(QWidget* parent, bool geographicOnly)
    : QDialog(parent), geographicOnly_(geographicOnly)
{
    setObjectName(QStringLiteral("coordinateSystemPicker"));
    setWindowTitle(geographicOnly ? QStringLiteral("Geographic Coordinate System") : QStringLiteral("Coordinate System"));
    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("&Search (name or code):"), this);
    searchRow->addWidget(searchLabel);
    searchBox_ = new QLineEdit(this);
    searchLabel->setBuddy(searchBox_);
    searchBox_->setObjectName(QStringLiteral("searchBox"));
    searchBox_->setClearButtonEnabled(true);
    searchRow->addWidget(searchBox_, 1);
    auto* import = new QPushButton(QStringLiteral("&Import..."), this);
    import->setObjectName(QStringLiteral("importButton"));
    import->setToolTip(QStringLiteral("Read the coordinate system of a .prj file"));
    searchRow->addWidget(import);
    layout->addLayout(searchRow);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("systemTree"));
    tree_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Code")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setStretchLastSection(false);
    tree_->setUniformRowHeights(true);
    layout->addWidget(tree_, 3);
    layout->addWidget(new QLabel(QStringLiteral("Well-known text:"), this));
    wktView_ = new QPlainTextEdit(this);
    wktView_->setObjectName(QStringLiteral("wktView"));
    wktView_->setReadOnly(true);
    wktView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(wktView_, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // Nothing is picked yet; setPicked() enables the button once there is a system.
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    resize(640, 560);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(searchBox_, &QLineEdit::textChanged, this, [this](const QString& t) { search(t); });
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillGroup(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { takeItem(item); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // A double click on a group only opens or closes it. picked_ is tested because a system
        // that PROJ cannot make has a row but must not close the dialog.
        if (item && item->data(0, kIndexRole).toInt() >= 0 && picked_) accept();
    });
    connect(import, &QPushButton::clicked, this, [this] {
        kv::framework::FileDialogRequest request;
        request.title = QStringLiteral("Import Coordinate System");
        request.filter = QStringLiteral("Projection files (*.prj)|*.prj|All files (*.*)|*.*||");
        const auto result = kv::framework::UiSeam::fileDialog(request, this);
        if (result.accepted && !result.files.isEmpty()) importPrj(result.files.front());
    });
    // Comes last because changes to the tree may fire takeItem(), which writes to the text view
    // and the OK button.
    showBrowsingTree();
}

// The text is the authority code of a catalogue row, or the well-known text of an imported file.
// It is empty when cancelled.
std::string SpatialReferenceDialog::RunCoordinateSystemPicker()
{
    if (kv::framework::UiSeam::runModal(*this) != kv::framework::IDOK || !picked_) return {};
    return pickedText_;
}

void SpatialReferenceDialog::showBrowsingTree()
{
    tree_->clear();
    const auto& all = coordinateSystemCatalog();
    // With geographicOnly_ the second entry is null, and the loop below skips projected systems by
    // that.
    QTreeWidgetItem* kinds[2] = {new QTreeWidgetItem(tree_, {QStringLiteral("Geographic Coordinate Systems")}),
                                 geographicOnly_ ? nullptr
                                                 : new QTreeWidgetItem(tree_, {QStringLiteral("Projected Coordinate Systems")})};
    // One row per area group; its systems are made when it opens.
    QTreeWidgetItem* group = nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
        const CoordinateSystemEntry& e = all[i];
        QTreeWidgetItem* kind = kinds[e.projected ? 1 : 0];
        if (!kind || e.deprecated) continue;
        // A new group starts wherever the kind or area differs from the last listed entry, so the
        // catalogue must keep the systems of one group next to each other.
        if (!group || group->parent() != kind || group->text(0) != catalogText(e.areaGroup)) {
            group = new QTreeWidgetItem(kind, {catalogText(e.areaGroup)});
            group->setData(0, kIndexRole, -1);
            group->setData(1, kIndexRole, int(i));  // the group's first system
            // The group has no children yet; without this policy it would show no arrow to open it
            // by.
            group->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    // A row without this value would read as 0, and takeItem() would take it for the first system
    // of the catalogue.
    for (QTreeWidgetItem* k : kinds)
        if (k) k->setData(0, kIndexRole, -1);
}

// The item has no parent yet; the caller puts it into the tree or a group, which then owns it.
QTreeWidgetItem* SpatialReferenceDialog::entryItem(const CoordinateSystemEntry& e, size_t index)
{
    auto* item = new QTreeWidgetItem({catalogText(e.name) + (e.deprecated ? QStringLiteral(" (deprecated)") : QString()),
                                      catalogText(e.authorityCode())});
    item->setData(0, kIndexRole, int(index));
    item->setToolTip(0, catalogText(e.area));
    if (e.deprecated) item->setForeground(0, tree_->palette().brush(QPalette::Disabled, QPalette::Text));
    return item;
}

void SpatialReferenceDialog::fillGroup(QTreeWidgetItem* group)
{
    // Lets only unfilled area groups through: system rows have an index of 0 or more, and the two
    // top rows have no parent.
    if (!group || group->data(0, kIndexRole).toInt() != -1 || group->data(0, kFilledRole).toBool() || !group->parent())
        return;
    group->setData(0, kFilledRole, true);
    const auto& all = coordinateSystemCatalog();
    const size_t first = size_t(group->data(1, kIndexRole).toInt());
    QList<QTreeWidgetItem*> rows;
    // Walks from the group's first system to where the area or kind changes. With first at 40 and
    // a change at 43 it reads 40 to 42, and leaves out 41 if that one is deprecated.
    for (size_t i = first; i < all.size() && all[i].areaGroup == all[first].areaGroup &&
                           all[i].projected == all[first].projected;
         ++i)
        if (!all[i].deprecated) rows.push_back(entryItem(all[i], i));
    group->addChildren(rows);
}

void SpatialReferenceDialog::search(const QString& text)
{
    // Called from code, the text goes into the box first, and the signal's second call does the
    // search, so box and list agree.
    if (searchBox_->text() != text) {
        searchBox_->setText(text);  // comes back here through textChanged
        return;
    }
    if (text.trimmed().isEmpty()) {
        showBrowsingTree();
        return;
    }
    tree_->clear();
    const auto& all = coordinateSystemCatalog();
    QList<QTreeWidgetItem*> rows;
    for (const CoordinateSystemEntry* e : searchCoordinateSystems(text.toStdString(), kShownHits)) {
        if (geographicOnly_ && e->projected) continue;
        // The subtraction gives the index only because the hits point into the catalogue's own
        // storage.
        rows.push_back(entryItem(*e, size_t(e - all.data())));
    }
    tree_->addTopLevelItems(rows);
    // The best hit is shown at once, as if clicked.
    if (!rows.isEmpty()) tree_->setCurrentItem(rows.front());
}

// Looks among the rows that exist, then in the catalogue for groups still closed. Returns false
// when the code is not found, and also when its row is found but PROJ cannot make the system.
bool SpatialReferenceDialog::choose(const std::string& authorityCode)
{
    const QString code = catalogText(authorityCode);
    // Listed rows first (a search shows them flat), then the groups of the tree.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->text(1).compare(code, Qt::CaseInsensitive) == 0) {
            tree_->setCurrentItem(*it);
            // takeItem() has already run through the signal by now, so picked_ tells how it went.
            return picked_ != nullptr;
        }
    const auto& all = coordinateSystemCatalog();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QTreeWidgetItem* group = *it;
        if (group->data(0, kIndexRole).toInt() != -1 || !group->parent()) continue;
        const size_t first = size_t(group->data(1, kIndexRole).toInt());
        for (size_t i = first; i < all.size() && all[i].areaGroup == all[first].areaGroup &&
                               all[i].projected == all[first].projected;
             ++i)
            if (catalogText(all[i].authorityCode()).compare(code, Qt::CaseInsensitive) == 0) {
                // Filling marks the group, so the signal from expanding it adds no second set of
                // rows. A deprecated system gets no row here, so it can be chosen only from search
                // results.
                fillGroup(group);
                group->setExpanded(true);
                for (int c = 0; c < group->childCount(); ++c)
                    if (group->child(c)->data(0, kIndexRole).toInt() == int(i)) {
                        tree_->setCurrentItem(group->child(c));
                        return picked_ != nullptr;
                    }
            }
    }
    return false;
}

// A group, or no row at all, clears the pick and so disables OK.
void SpatialReferenceDialog::takeItem(QTreeWidgetItem* item)
{
    const int index = item ? item->data(0, kIndexRole).toInt() : -1;
    const auto& all = coordinateSystemCatalog();
    if (index < 0 || size_t(index) >= all.size()) {
        setPicked(nullptr, {});
        return;
    }
    const CoordinateSystemEntry& e = all[size_t(index)];
    setPicked(spatialReferenceFromEntry(e), e.authorityCode());
    // Must follow setPicked(), which has just overwritten the text view.
    if (!picked_) wktView_->setPlainText(QStringLiteral("%1 cannot be made by PROJ.").arg(catalogText(e.authorityCode())));
}

bool SpatialReferenceDialog::importPrj(const QString& path)
{
    auto sr = makeSpatialReferenceCodeFactory()->createFromPrjFile(path.toStdString());
    // A projected system read from the file counts as unreadable when only geographic ones are
    // wanted, and the message says so.
    if (sr && geographicOnly_ && !sr.query<IGeographicCoordinateSystem>()) sr = nullptr;
    if (!sr) {
        kv::framework::UiSeam::messageBox(
            QStringLiteral("\"%1\" holds no %2coordinate system that can be read.")
                .arg(QFileInfo(path).fileName(), geographicOnly_ ? QStringLiteral("geographic ") : QString()),
            windowTitle(), kv::framework::MB_ICONWARNING, this);
        return false;
    }
    // Deselecting runs takeItem() with no item, which clears the pick, so the imported system must
    // be set after it. It also lets a later click on the same row count as a change.
    tree_->setCurrentItem(nullptr);
    setPicked(sr, sr->wkt());
    return true;
}

void SpatialReferenceDialog::setPicked(kv::com::ComPtr<ISpatialReference> sr, const std::string& text)
{
    picked_ = std::move(sr);
    // Without a system the text is dropped too, so a code never outlives the system it stands for.
    pickedText_ = picked_ ? text : std::string();
    wktView_->setPlainText(catalogText(readableWkt(picked_.get())));
    ok_->setEnabled(picked_ != nullptr);
}

}  // namespace kv::engine
