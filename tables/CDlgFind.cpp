/*
 * Searches the text of a map's feature layers in timed slices and acts on the hits. OnGo turns the
 * combo choices into a FindFeaturesSearch and starts slices_; searchSlice takes one step per tick,
 * adding a row and an items_ record for a hit, until endSearch drops the search and restores the
 * buttons. A set search_ means a search is under way, and stopRequest_ asks it to end. A row
 * stores the index of its record, so sorting moves rows while items_ stays put. listedLayers_ and
 * fieldNames_ run parallel to the combo entries and must be changed together with them.
 */
#include "tables/CDlgFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSizeGrip>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "app/CKestrava3App.h"
#include "app/DialogIconSet.h"
#include "common/data/FieldList.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "panes/CommandMenus.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "tables/BuddyLabel.h"
#include "tables/FindFeaturesSearch.h"
#include "tables/SearchHistory.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// A combo box that says when its list is about to drop down.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May be left empty, as it is for the find combo; showPopup then behaves like the plain combo
    // box.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        // Runs before the base call, so entries that the callback adds or removes are already in
        // place when the list is laid out.
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};

// How long one slice of a search may read before the window gets its events.
constexpr int kSliceMilliseconds = 30;
constexpr int kColumnWidth = 102;

}  // namespace

// A function-local static is built at its first use. The reference lets OnGo pass the list itself
// on to be updated.
QStringList& CDlgFind::findHistory()
{
    static QStringList history;
    return history;
}

QString& CDlgFind::rememberedField()
{
    static QString field;
    return field;
}

CDlgFind::CDlgFind(IMap* map, IDisplay* display, CKestrava3View* view, QWidget* parent)
    : CKvDialog(IDD_FIND, parent), view_(view), map_(map), display_(display)
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Find Features"));
    // The dialog's own grip is off because a QSizeGrip is placed in the layout beside the status
    // text.
    setSizeGripEnabled(false);
    auto* find = new DropDownCombo(this);
    auto* layers = new DropDownCombo(this);
    auto* fields = new DropDownCombo(this);
    findCombo_ = find;
    layerCombo_ = layers;
    fieldCombo_ = fields;
    findCombo_->setEditable(true);
    // Qt must not add typed texts by itself: OnGo puts them in through PutOnTopOfHistory, which
    // also keeps the shared history.
    findCombo_->setInsertPolicy(QComboBox::NoInsert);
    wholeWord_ = new QCheckBox(tr("Match &whole word only"), this);
    results_ = new QTreeWidget(this);
    status_ = new QLabel(this);
    go_ = new QPushButton(tr("Go"), this);
    close_ = new QPushButton(tr("Close"), this);
    stop_ = new QPushButton(tr("Stop"), this);
    auto* grip = new QSizeGrip(this);
    setControlId(findCombo_, kFindCombo);
    setControlId(layerCombo_, kLayerCombo);
    setControlId(fieldCombo_, kFieldCombo);
    setControlId(wholeWord_, kWholeWord);
    setControlId(results_, kResultList);
    setControlId(status_, kStatus);
    setControlId(go_, kGo);
    setControlId(close_, 2);
    setControlId(stop_, kStop);
    setControlId(grip, 1022);
    go_->setDefault(true);

    auto* lay = new QGridLayout(this);
    auto label = [this](const QString& text, QWidget* buddy) { return BuddyLabel(text, buddy, this); };
    lay->addWidget(label(tr("&Find:"), findCombo_), 0, 0);
    lay->addWidget(findCombo_, 0, 1);
    lay->addWidget(go_, 0, 2);
    lay->addWidget(label(tr("&In:"), layerCombo_), 1, 0);
    lay->addWidget(layerCombo_, 1, 1);
    lay->addWidget(close_, 1, 2);
    lay->addWidget(label(tr("F&ield:"), fieldCombo_), 2, 0);
    lay->addWidget(fieldCombo_, 2, 1);
    lay->addWidget(stop_, 2, 2);
    lay->addWidget(wholeWord_, 3, 1);
    lay->addWidget(results_, 4, 0, 1, 3);
    lay->addWidget(status_, 5, 0, 1, 2);
    lay->addWidget(grip, 5, 2, Qt::AlignRight | Qt::AlignBottom);
    lay->setColumnStretch(1, 1);
    lay->setRowStretch(4, 1);

    results_->setRootIsDecorated(false);
    results_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setContextMenuPolicy(Qt::CustomContextMenu);
    results_->header()->setSectionsClickable(true);

    slices_ = new QTimer(this);
    // With an interval of 0 the timer fires whenever the event loop has no other events waiting,
    // so slices follow each other closely while clicks and repaints still get their turn.
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, &CDlgFind::searchSlice);
    connect(go_, &QPushButton::clicked, this, &CDlgFind::OnGo);
    connect(stop_, &QPushButton::clicked, this, &CDlgFind::OnStop);
    connect(close_, &QPushButton::clicked, this, &CDlgFind::reject);
    // activated comes only from a choice by the user. The setCurrentIndex calls in
    // RefreshLayerList and CheckChosenLayer therefore do not run OnLayerChanged; code that needs
    // the field list rebuilt calls it directly.
    connect(layerCombo_, qOverload<int>(&QComboBox::activated), this, [this] { OnLayerChanged(); });
    connect(fieldCombo_, qOverload<int>(&QComboBox::activated), this, [this] { OnFieldChanged(); });
    layers->beforePopup = [this] { RefreshLayerList(); };
    fields->beforePopup = [this] { OnFieldDropDown(); };
    connect(results_->header(), &QHeaderView::sectionClicked, this, &CDlgFind::OnHeaderClick);
    connect(results_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (results_->selectedItems().isEmpty()) return;
        if (QMenu* menu = BuildResultMenu()) {
            // The menu is a child of the dialog, so without this each right click would leave one
            // more menu alive until the dialog is destroyed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // A scroll area reports the position in viewport coordinates, so the viewport and not
            // the tree does the mapping; the header would otherwise shift the menu.
            menu->popup(results_->viewport()->mapToGlobal(at));
        }
    });
}

CDlgFind::~CDlgFind()
{
    // Dropping the search first makes ClearResults skip endSearch, so the status and buttons are
    // not updated while the dialog is being destroyed.
    search_.reset();
    ClearResults();
}

bool CDlgFind::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    layerCombo_->clear();
    layerCombo_->addItem(LoadLocalizedString(IDS_ALL_LAYERS));
    layerCombo_->setCurrentIndex(0);
    // listedLayers_ is still empty here, so this leaves only the "all fields" entry. The real
    // layers and fields are read when one of the lists first drops down.
    OnLayerChanged();
    results_->setHeaderLabels(
        {LoadLocalizedString(IDS_VALUE), LoadLocalizedString(IDS_LAYER), LoadLocalizedString(IDS_FIELD)});
    for (int c = 0; c < 3; ++c) results_->setColumnWidth(c, kColumnWidth);
    stop_->setEnabled(false);
    setWindowIcon(LoadIconFromIconSet(kFindIcon));
    adjustSize();
    // The window may grow, and shrink to its first width and two thirds of its height.
    setMinimumSize(width(), height() * 2 / 3);
    return true;
}

QString CDlgFind::statusText() const { return status_->text(); }

// Layers and fields.

void CDlgFind::RefreshLayerList()
{
    // Read before clear(), which resets the current index to -1.
    const int remembered = layerCombo_->currentIndex();
    layerCombo_->clear();
    listedLayers_.clear();
    layerCombo_->addItem(LoadLocalizedString(IDS_ALL_LAYERS));
    // Two fixed entries come before the layers, so combo entry n stands for listedLayers_[n - 2].
    // OnLayerChanged and OnGo rely on this offset.
    layerCombo_->addItem(LoadLocalizedString(IDS_VISIBLE_LAYERS));
    LayerArray layers;
    if (auto group = map_.query<ILayerGroup>()) CollectLayers(group.get(), layers, true, false, true);
    for (const auto& layer : layers) {
        // Layers that are not feature layers are left out of both the combo and listedLayers_,
        // which keeps the two parallel.
        if (!layer.query<IFeatureLayer>()) continue;
        layerCombo_->addItem(QString::fromStdString(layer->title()));
        listedLayers_.push_back(layer);
    }
    // The chosen layer is found again by object identity, not by title or position, so it stays
    // chosen after layers were reordered or renamed, or when two share a title.
    if (chosenLayer_) {
        for (size_t i = 0; i < listedLayers_.size(); ++i)
            if (kv::com::sameObject(listedLayers_[i].get(), chosenLayer_.get())) {
                layerCombo_->setCurrentIndex(int(i) + 2);
                return;
            }
    }
    // Without a match the old position is kept within the new range: position 5 in a list that now
    // has 4 entries becomes 3, and -1 becomes 0.
    layerCombo_->setCurrentIndex(std::clamp(remembered, 0, layerCombo_->count() - 1));
}

// Appends one layer's fields to fieldCombo_ and fieldNames_ in step. withIdentifier is set when
// several layers are merged: it brings in the identifier field and drops names already listed. For
// a single layer both are left out.
void CDlgFind::addFieldNames(IMapLayer* layer, bool withIdentifier)
{
    ComPtr<IFields> fields = GetLayerFields(layer);
    if (!fields) return;
    FieldList list;
    BuildFieldList(list, layer, false);
    auto add = [&](int32_t position) {
        const QString shown = GetFieldListName(list, position);
        // List positions and field indexes are different numberings, so a position is mapped
        // first. The identifier's special index is not a list position and passes through
        // unchanged.
        const int32_t index = position == kv::engine::kObjectIdFieldIndex ? position : MapFieldListIndex(list, position);
        ComPtr<IField> field = fields->field(index);
        if (!field) return;
        // Union of the layers' fields by shown name, in order of first appearance.
        if (withIdentifier && fieldCombo_->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
        fieldCombo_->addItem(shown);
        // The combo shows the list name, while the search needs the field's own name. For a name
        // that several layers share, the own name from the first of those layers is kept.
        fieldNames_.push_back(QString::fromStdString(field->name()));
    };
    if (withIdentifier && list.hasGeometryField) add(kv::engine::kObjectIdFieldIndex);
    for (int32_t p = 0; p < GetFieldListCount(list); ++p) add(p);
}

// Rebuilds the field list for the current layer entry and sets chosenLayer_ to match. Both
// branches add "all fields" first without a fieldNames_ entry, so combo entry n belongs to
// fieldNames_[n - 1].
void CDlgFind::OnLayerChanged()
{
    fieldCombo_->clear();
    fieldNames_.clear();
    const int entry = layerCombo_->currentIndex();
    // Entry 4, for example, means listedLayers_[2]. An entry beyond the list is handled by the
    // other branch, like "all layers".
    if (entry >= 2 && size_t(entry - 2) < listedLayers_.size()) {
        const ComPtr<IMapLayer>& layer = listedLayers_[size_t(entry - 2)];
        chosenLayer_ = layer.query<IFeatureLayer>();
        fieldCombo_->addItem(LoadLocalizedString(IDS_ALL_FIELDS));
        addFieldNames(layer.get(), false);
    } else {
        chosenLayer_ = nullptr;
        fieldCombo_->addItem(LoadLocalizedString(IDS_ALL_FIELDS));
        for (const auto& layer : listedLayers_) {
            // Entry 1 is "visible layers", so hidden layers add no fields there; entry 0 takes the
            // fields of all listed layers.
            if (entry == 1 && !layer->visible()) continue;
            addFieldNames(layer.get(), true);
        }
    }
    fieldCombo_->setCurrentIndex(0);
}

void CDlgFind::OnFieldDropDown()
{
    // The layers come first because OnLayerChanged reads listedLayers_ and the current layer
    // entry.
    RefreshLayerList();
    OnLayerChanged();
    if (!rememberedField().isEmpty()) {
        // OnLayerChanged has just gone back to "all fields". The remembered field is chosen again
        // if the new list has an entry that starts with its text; if not, "all fields" stays.
        const int at = fieldCombo_->findText(rememberedField(), Qt::MatchStartsWith);
        if (at >= 0) fieldCombo_->setCurrentIndex(at);
    }
}

void CDlgFind::OnFieldChanged() { rememberedField() = fieldCombo_->currentText(); }

// Searching.

void CDlgFind::ClearResults()
{
    // The rows of a search under way would stand for nothing: it ends too.
    if (search_) endSearch();
    results_->clear();
    items_.clear();
}

void CDlgFind::OnGo()
{
    // One search at a time: Go does nothing until endSearch has cleared search_.
    if (search_) return;
    ClearResults();
    findText_ = findCombo_->currentText();
    // An empty text ends here, before the buttons change and before the history is touched, so Go
    // stays usable. The old results are already gone.
    if (findText_.isEmpty()) {
        status_->setText(LoadLocalizedString(IDS_NO_RECORDS_FOUND));
        return;
    }
    go_->setEnabled(false);
    stop_->setEnabled(true);
    status_->setText(LoadLocalizedString(IDS_SEARCHING));

    // History: the text once, most recent first.
    PutOnTopOfHistory(findCombo_, findHistory(), findText_);

    std::vector<ComPtr<IFeatureLayer>> layers;
    const int entry = layerCombo_->currentIndex();
    // A single layer is taken from chosenLayer_ rather than by its position in the list. If it is
    // gone, the search starts with no layers.
    if (entry >= 2) {
        if (chosenLayer_) layers.push_back(chosenLayer_);
    } else if (auto group = map_.query<ILayerGroup>()) {
        LayerArray all;
        CollectLayers(group.get(), all, true, true, entry == 0);
        for (const auto& layer : all) {
            // Visibility is judged once, when the search starts; the search keeps the layers
            // gathered here.
            if (entry == 1 && !layer->visible()) continue;
            if (auto features = layer.query<IFeatureLayer>()) layers.push_back(features);
        }
    }
    // Entry 0 is "all fields" and gives an empty name; entry 3 gives fieldNames_[2].
    const int field = fieldCombo_->currentIndex();
    const std::string fieldName =
        field >= 1 && size_t(field - 1) < fieldNames_.size() ? fieldNames_[size_t(field - 1)].toStdString() : std::string();
    search_ = std::make_unique<FindFeaturesSearch>(std::move(layers), fieldName, findText_, wholeWord_->isChecked());
    // Nothing is read yet: the first slice runs once control is back in the event loop.
    slices_->start();
}

// One timer tick: honours a pending stop, reads for up to about kSliceMilliseconds, adds the hits
// to the list and ends the search when nothing is left.
void CDlgFind::searchSlice()
{
    if (!search_) return;
    if (stopRequest_) {
        endSearch();
        return;
    }
    bool more = false;
    try {
        // Painting is held back so the list repaints once per slice and not once per hit. Both the
        // normal path and the catch must turn it on again, or the list would stay frozen.
        results_->setUpdatesEnabled(false);
        more = search_->step(QDeadlineTimer(kSliceMilliseconds), [this](FindFeaturesSearch::Found&& hit) {
            auto* row = new QTreeWidgetItem({hit.value, hit.layerName, hit.fieldName});
            // The index is taken before push_back, so it is the place the record is about to get:
            // the first hit stores 0 and goes to items_[0].
            row->setData(0, Qt::UserRole, qulonglong(items_.size()));
            items_.push_back({std::move(hit.layer), std::move(hit.feature)});
            results_->addTopLevelItem(row);
        });
        results_->setUpdatesEnabled(true);
    } catch (const kv::com::ComError& e) {
        results_->setUpdatesEnabled(true);
        // The rows found before the failure stay and are counted; the error text is shown after
        // the clean-up.
        endSearch(QString::fromStdString(e.text()));
        return;
    }
    if (!more || stopRequest_) endSearch();
}

// The common end of a search, whether it finished, was stopped, failed or lost its rows to
// ClearResults. It keeps the rows, counts them and returns the dialog to its idle state.
void CDlgFind::endSearch(const QString& failure)
{
    slices_->stop();
    search_.reset();
    stopRequest_ = false;
    setStatusCount();
    go_->setEnabled(true);
    stop_->setEnabled(false);
    // The message comes last, when the timer is stopped, search_ is empty and the buttons are set,
    // so events handled while it is open find no search half ended.
    if (!failure.isEmpty())
        kv::framework::UiSeam::messageBox(failure, QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
}

void CDlgFind::setStatusCount()
{
    // The count is taken from the rows themselves and put in place of "%d" in the localized text.
    status_->setText(LoadLocalizedString(IDS_RECORDS_FOUND).replace(QLatin1String("%d"), QString::number(results_->topLevelItemCount())));
}

void CDlgFind::OnStop()
{
    // Only raises the flag; the next slice ends the search and the rows found so far remain. With
    // no search the flag stays down, so it cannot end a later one at its start.
    if (search_) stopRequest_ = true;
}

void CDlgFind::OnCancel()
{
    OnStop();
    CKvDialog::OnCancel();
}

void CDlgFind::keyPressEvent(QKeyEvent* e)
{
    // Enter starts a search whichever control has the focus. While one is running Go is disabled,
    // and the key is swallowed here so that the base dialog does not act on it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (go_->isEnabled()) OnGo();
        e->accept();
        return;
    }
    CKvDialog::keyPressEvent(e);
}

void CDlgFind::showEvent(QShowEvent* e)
{
    CKvDialog::showEvent(e);
    findCombo_->setFocus();
    // A search under way goes on; otherwise the window starts afresh.
    if (!search_) stopRequest_ = false;
    // Layer changes are ignored while the window is hidden (see OnLayersChanged), so the check is
    // made up for here.
    CheckChosenLayer();
}

bool CDlgFind::event(QEvent* e)
{
    switch (kv::framework::windowMessageOf(e)) {
    case kv::framework::WM_KV_LAYERS_CHANGED: OnLayersChanged(); return true;
    case kv::framework::WM_KV_ACTIVE_MAP_CHANGED: OnActiveMapChanged(); return true;
    default: return CKvDialog::event(e);
    }
}

// Resets the window to "all layers" with no results once its chosen layer has left the map. Under
// "visible layers" there is no chosen layer to look up, so the reset follows directly.
void CDlgFind::CheckChosenLayer()
{
    // With all layers chosen the results stay: a search under way or done
    // over the map is not thrown away because a layer came or went.
    if (!chosenLayer_ && layerCombo_->currentIndex() <= 0) return;
    if (chosenLayer_) {
        LayerArray layers;
        if (auto group = map_.query<ILayerGroup>()) CollectLayers(group.get(), layers, true, false, true);
        for (const auto& layer : layers)
            if (kv::com::sameObject(layer.get(), chosenLayer_.get())) return;
    }
    layerCombo_->setCurrentIndex(0);
    ClearResults();
    // Written after ClearResults, because ending a running search there puts the count of the old
    // rows into the status.
    status_->setText(LoadLocalizedString(IDS_RECORDS_FOUND).replace(QLatin1String("%d"), QStringLiteral("0")));
    chosenLayer_ = nullptr;
}

void CDlgFind::OnLayersChanged()
{
    if (isVisible()) CheckChosenLayer();
}

// Starts over for another map. The results go first, which also ends a search over the old map;
// then map_ is replaced and what was remembered of the old map's layers and fields is dropped.
// listedLayers_ is empty when OnLayerChanged runs, so only "all fields" remains until a list drops
// down again.
void CDlgFind::OnActiveMapChanged()
{
    ClearResults();
    if (view_) map_ = view_->GetActiveMap();
    rememberedField().clear();
    findText_.clear();
    sortColumn_ = -1;
    chosenLayer_ = nullptr;
    stopRequest_ = false;
    listedLayers_.clear();
    CheckChosenLayer();
    OnLayerChanged();
    findCombo_->setEditText(findText_);
}

// The result list.

const FindResultItem* CDlgFind::resultAt(int row) const
{
    QTreeWidgetItem* item = results_->topLevelItem(row);
    if (!item) return nullptr;
    // After a sort the top row may carry index 7, and items_[7] is still its record. The pointer
    // returned is into items_, so use it at once: another hit may move the vector and ClearResults
    // empties it.
    const size_t index = size_t(item->data(0, Qt::UserRole).toULongLong());
    return index < items_.size() ? &items_[index] : nullptr;
}

void CDlgFind::OnHeaderClick(int column)
{
    // A second click on the same column reverses the order; another column starts ascending.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    std::vector<QTreeWidgetItem*> rows;
    rows.reserve(size_t(results_->topLevelItemCount()));
    while (results_->topLevelItemCount() > 0) rows.push_back(results_->takeTopLevelItem(results_->topLevelItemCount() - 1));
    // Rows were taken from the end, which avoids shifting the others, so they are turned back to
    // their shown order. The stable sort then leaves rows with equal texts as the user saw them.
    // Texts are compared as such: "10" comes before "9".
    std::reverse(rows.begin(), rows.end());
    // Exact, case-sensitive order of the column's texts; a row's record goes with it.
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = QString::compare(a->text(column), b->text(column), Qt::CaseSensitive);
        return sortAscending_ ? order < 0 : order > 0;
    });
    QList<QTreeWidgetItem*> sorted(rows.begin(), rows.end());
    // Taking the rows out made this function their owner; this hands them back to the tree. Hits
    // found after a sort are appended at the end and not sorted in.
    results_->addTopLevelItems(sorted);
}

std::vector<const FindResultItem*> CDlgFind::selectedResults() const
{
    std::vector<const FindResultItem*> chosen;
    for (int r = 0; r < results_->topLevelItemCount(); ++r)
        if (results_->topLevelItem(r)->isSelected())
            if (const FindResultItem* item = resultAt(r)) chosen.push_back(item);
    return chosen;
}

QMenu* CDlgFind::BuildResultMenu()
{
    CKestrava3App* app = CKestrava3App::theApp();
    const kv::framework::MenuResource res = app ? app->LoadMenu(IDR_FIND_POPUP) : kv::framework::MenuResource{};
    // The commands are the children of the resource's first popup. Without an application or that
    // popup there is no menu, and the caller must expect null.
    if (res.items.empty() || !res.items.front().popup) return nullptr;
    auto* menu = new QMenu(this);
    kv::panes::AddCommandItems(
        menu, res.items.front().children, this, [this](int id) { return CommandEnabled(id); },
        [this](int id) { RunCommand(id); });
    return menu;
}

bool CDlgFind::CommandEnabled(int id)
{
    if (results_->selectedItems().isEmpty()) return false;
    switch (id) {
    case ID_TABLE_FLASH:
    case ID_FIND_SELECT_FEATURE:
    case ID_FIND_UNSELECT_FEATURE: return true;
    case ID_FIND_ADD_TO_BOOKMARK: return view_ && view_->document() && view_->document()->activeBookmarks;
    case ID_TABLE_ZOOM_TO:
    case ID_TABLE_PAN_TO: return view_ && view_->IsNavigationEnabled(id);
    default: return false;
    }
}

void CDlgFind::RunCommand(int id)
{
    // Checked again because the state may have changed since the menu was built. zoomOrPan and
    // addToBookmarks depend on it: they use view_, and the latter also the document and its
    // bookmarks, without testing them.
    if (!CommandEnabled(id)) return;
    switch (id) {
    case ID_TABLE_FLASH:
        for (const FindResultItem* item : selectedResults())
            if (ComPtr<IGeometry> shape = item->feature->geometry()) view_->FlashFeatureShape(shape.get(), 200);
        break;
    case ID_TABLE_ZOOM_TO: zoomOrPan(true); break;
    case ID_TABLE_PAN_TO: zoomOrPan(false); break;
    case ID_FIND_SELECT_FEATURE: selectOrUnselect(true); break;
    case ID_FIND_UNSELECT_FEATURE: selectOrUnselect(false); break;
    case ID_FIND_ADD_TO_BOOKMARK: addToBookmarks(); break;
    default: break;
    }
}

// Joins the extents of the selected features into one box, then zooms to it or pans to its centre.
// Features without an extent or with an empty one are skipped; if none is left the view does not
// move.
void CDlgFind::zoomOrPan(bool zoom)
{
    ComPtr<IEnvelope> box;
    for (const FindResultItem* item : selectedResults()) {
        ComPtr<IEnvelope> extent = item->feature->extent();
        if (!extent || extent->isEmpty()) continue;
        if (!box) {
            // For zooming, the first box comes from the shape itself when it has one that is not
            // empty; otherwise the feature's extent serves.
            ComPtr<IGeometry> shape = zoom ? item->feature->geometry() : ComPtr<IGeometry>();
            ComPtr<IEnvelope> first = shape && !shape->isEmpty() ? shape->envelope() : extent;
            // A new envelope is built from the four coordinates, so unionWith below grows this box
            // and not one handed out by a feature.
            box = kv::engine::makeEnvelope(first->xMin(), first->yMin(), first->xMax(), first->yMax(),
                                           first->spatialReference().get());
            continue;
        }
        box->unionWith(extent.get());
    }
    if (!box) return;
    if (zoom) {
        view_->ZoomToGeometry(box.get(), true);
        return;
    }
    // A box from 0 to 10 in x and 20 to 40 in y gives the point (5, 30).
    auto centre = kv::engine::makePoint((box->xMin() + box->xMax()) / 2, (box->yMin() + box->yMax()) / 2,
                                        box->spatialReference().get());
    view_->PanToPoint(centre.get());
}

void CDlgFind::selectOrUnselect(bool select)
{
    // One filter per layer, applied to that layer's selection when the rows move on to another layer.
    ComPtr<IFeatureSelection> current;
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    bool holds = false;
    auto apply = [&] {
        // holds keeps a filter without any identifier or key from being applied.
        if (!current || !holds) return;
        if (select) {
            current->select(filter.get(), kSelectAdd);
        } else {
            auto query = kv::com::make<kv::engine::SelectionQuery>();
            query->setFilter(filter.get());
            query->setMethod(3);
            current->select(query.get(), kSelectKeepCommon);
        }
        // Identifiers have meaning only within their layer, so the next layer needs an empty
        // filter.
        filter = kv::com::make<kv::engine::SpatialFilter>();
        holds = false;
    };
    for (const FindResultItem* item : selectedResults()) {
        ComPtr<IFeatureSelection> selection = item->layer.query<IFeatureSelection>();
        if (!selection) continue;
        // A layer with nothing selected has nothing to unselect.
        if (!select && selection->count() == 0) continue;
        if (!current || !kv::com::sameObject(current.get(), selection.get())) {
            // Must run before current changes, since the gathered filter belongs to the previous
            // layer. Rows in the order A, B, A give three calls, the last for A again.
            apply();
            current = selection;
        }
        // By identifier; a source without whole-number identifiers by its key.
        if (const int32_t id = item->feature->oid(); id >= 0)
            filter->addId(id);
        else
            filter->addKey(item->feature->value(kv::engine::kObjectIdFieldIndex));
        holds = true;
    }
    // The loop applies a filter only on a change of layer, so the last one is still waiting here.
    apply();
    view_->RefreshActiveView(0);
}

void CDlgFind::addToBookmarks()
{
    CKestrava3Doc* doc = view_->document();
    for (int r = 0; r < results_->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = results_->topLevelItem(r);
        // Walks the rows rather than selectedResults() because the bookmark takes its name from
        // the row's value text. Rows without an extent get no bookmark.
        const FindResultItem* item = row->isSelected() ? resultAt(r) : nullptr;
        ComPtr<IEnvelope> extent = item ? item->feature->extent() : ComPtr<IEnvelope>();
        if (!extent) continue;
        doc->activeBookmarks->push_back(std::make_unique<CBookmark>(row->text(0), extent));
    }
    doc->SetModifiedFlag(true);
}
