/*
 * Lists the selected features of the map's layers in a tree and shows the values of the current
 * one in an editable two-column list. RefreshAttributeWindow gathers the features, relabels or
 * rebuilds the tree and has FillFieldList read the current feature again; it also hands over the
 * view, without which nothing here counts as being edited. Tree roots refer to their layers by
 * index into layers_, while shownLayer_, shownId_ and shown_ record what the value list holds, so
 * that an edited row finds its field. Storing a change or asking the user can relist the tree or
 * close the pane, so items are looked up again afterwards.
 */
#include "editing/CAttWnd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/VariantText.h"
#include "document/CKestrava3View.h"
#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"
#include "editing/CEditList.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/SpatialFilter.h"
#include "engine/data/ITableSource.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CellWriteBack.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;

namespace {

// One role serves two meanings: on a layer item it holds the index into layers_, on a feature item
// the feature's id. Whether the item has a parent tells which, so test that before using the
// number.
constexpr int kDataRole = Qt::UserRole;

// A formatter takes precedence over everything, so it is also given null values. Without one, null
// is tested before the types, and a real number goes through FormatFieldValue with an empty
// format.
QString displayTextOf(const FieldValue& value, IFormatter* formatter)
{
    if (formatter) return QString::fromStdString(formatter->format(value));
    if (kv::engine::isNull(value)) return QStringLiteral("<NULL>");
    if (const auto* text = std::get_if<std::string>(&value)) return QString::fromStdString(*text);
    if (const auto* whole = std::get_if<int64_t>(&value)) return QString::number(*whole);
    if (const auto* real = std::get_if<double>(&value)) {
        QString out;
        FormatFieldValue(QString(), kv::com::Variant(*real), out);
        return out;
    }
    return QString::fromStdString(kv::engine::toText(value));
}

// Builds a filter that names a single feature by its id, used both to look the feature up and to
// change the layer's selection.
ComPtr<IFeatureFilter> idFilter(int32_t id)
{
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->addId(id);
    return ComPtr<IFeatureFilter>(filter.query<IFeatureFilter>());
}

// Opens a new cursor on each call, so the tree needs to keep only ids. The result is null when no
// cursor opens or the feature is no longer found, and callers must check for that.
ComPtr<IFeature> featureById(IFeatureLayer* layer, int32_t id)
{
    auto cursor = OpenFeatureCursor(layer->featureClass().get(), idFilter(id).get(), layer);
    return cursor ? cursor->next() : ComPtr<IFeature>();
}

void reloadTableWindows()
{
    if (CWorkSpaceBar* contents = kv::panes::MapContentsPane()) contents->RefreshTableWindows(0);
}

// The flash of a feature chosen by a click in the tree.
constexpr int kFlashMilliseconds = 200;

}  // namespace

CAttWnd::CAttWnd(QWidget* parent) : QWidget(parent)
{
    count_ = new QLabel(this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    fields_ = new CEditList(this);
    fields_->setHeaderLabels({LoadLocalizedString(kv::ids::IDS_FIELD),
                              LoadLocalizedString(kv::ids::IDS_VALUE)});
    fields_->setColumnWidth(0, 110);
    fields_->AddEditableColumn(1);
    // Row 0 shows the feature's id, which is not a field to type into.
    fields_->lockFirstRow = true;
    // The id row shifts the fields down by one: an edit in row 3 concerns entry 2 of shown_. Row 0
    // would give -1, which OnFieldValueEdited refuses.
    fields_->edited = [this](int row, int, const QString& oldText, const QString& newText, double) {
        return OnFieldValueEdited(row - 1, oldText, newText);
    };
    auto* lists = new QHBoxLayout;
    lists->addWidget(tree_, 2);
    lists->addWidget(fields_, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(count_);
    layout->addLayout(lists, 1);
    setMinimumSize(200, 150);

    // Keyboard moves fill the list quietly; a click shows the feature on the
    // map as well, once the click's own selection change has been handled.
    flashTimer_ = new QTimer(this);
    // Starting a running single-shot timer starts its wait again, so clicks closer together than
    // the interval end in one flash.
    flashTimer_->setSingleShot(true);
    flashTimer_->setInterval(10);
    connect(flashTimer_, &QTimer::timeout, this, [this] { FillFieldList(true); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { FillFieldList(false); });
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { flashTimer_->start(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &CAttWnd::contextMenu);
    showCount();
}

void CAttWnd::ClearContents()
{
    layers_.clear();
    {
        // Clearing changes the current item, which would otherwise run FillFieldList while the
        // items are being removed. The list is emptied explicitly below instead.
        const QSignalBlocker quiet(tree_);
        tree_->clear();
    }
    clearFieldList();
}

void CAttWnd::clearFieldList()
{
    // The editor goes first, as it lies over a row that is about to disappear.
    fields_->DeleteEditor();
    fields_->clear();
    // With no layer recorded, the next FillFieldList cannot take its path for a feature already
    // shown and builds the rows anew.
    shownLayer_ = nullptr;
    shownId_ = -1;
}

void CAttWnd::showCount()
{
    // The resource text carries a printf-style placeholder, which is replaced as plain text;
    // QString::arg would not recognise it.
    count_->setText(LoadLocalizedString(kv::ids::IDS_FEATURE_COUNT).replace(QStringLiteral("%d"), QString::number(listed_)));
}

void CAttWnd::RefreshAttributeWindow(CKestrava3View& view)
{
    view_ = &view;
    // A refresh comes also later than the change it follows (once for a
    // burst of selection changes): the feature the user chose stays chosen
    // while it is listed, rather than the first of the last layer.
    QTreeWidgetItem* current = tree_->currentItem();
    // The choice is noted before the tree is touched, because rebuildTree empties layers_ and
    // deletes the items that current points to.
    const ComPtr<IFeatureLayer> chosenLayer = layerOf(current);
    // On a layer item the stored number is an index, not an id. Without this flag, index 2 could
    // be mistaken for feature 2 when the choice is restored.
    const bool chosenFeature = current && current->parent();
    const int chosenId = current ? current->data(0, kDataRole).toInt() : -1;
    listed_ = 0;
    std::vector<Listing> listing;
    std::vector<ComPtr<IFeatureLayer>> layers;
    view.CollectFeatureLayers(layers, true, false, true);
    // The layers are listed in the reverse of the order collected. Layers with nothing selected
    // are passed over and get no root.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        auto selection = it->query<IFeatureSelection>();
        const int32_t selected = selection ? selection->count() : 0;
        if (selected < 1) continue;
        listed_ += selected;
        listLayer(it->get(), listing);
    }
    // The same features as listed (the usual late refresh): the items stay,
    // with the user's place in the tree; only their labels follow.
    if (!updateTree(listing)) {
        rebuildTree(listing);
        // The search goes by layer and id, since the old items no longer exist. It finds nothing
        // when the chosen feature has left the selection.
        QTreeWidgetItem* chosen = chosenLayer && chosenFeature ? findItem(chosenLayer.get(), chosenId) : nullptr;
        // Otherwise the first feature of the layer listed last.
        for (int i = tree_->topLevelItemCount(); i-- > 0 && !chosen;)
            if (tree_->topLevelItem(i)->childCount() > 0) chosen = tree_->topLevelItem(i)->child(0);
        // The signal is held back so that the list is filled once, by the call below. With nothing
        // listed, chosen is null and that call empties the list.
        const QSignalBlocker quiet(tree_);
        tree_->setCurrentItem(chosen);
    }
    // The values of the feature shown follow in place when it stays shown:
    // the row the user is on and a value being typed stay.
    FillFieldList(false);
    showCount();
}

// Works in two passes: the first only compares layers and ids, the second sets labels. A false
// result therefore leaves the tree untouched for rebuildTree. Order counts too: features 4, 7 in
// the tree against 7, 4 in the listing is a mismatch.
bool CAttWnd::updateTree(const std::vector<Listing>& listing)
{
    if (tree_->topLevelItemCount() != int(listing.size())) return false;
    for (size_t i = 0; i < listing.size(); ++i) {
        QTreeWidgetItem* root = tree_->topLevelItem(int(i));
        if (layerOf(root) != listing[i].layer || root->childCount() != int(listing[i].features.size())) return false;
        for (size_t c = 0; c < listing[i].features.size(); ++c)
            if (root->child(int(c))->data(0, kDataRole).toInt() != listing[i].features[c].first) return false;
    }
    for (size_t i = 0; i < listing.size(); ++i) {
        QTreeWidgetItem* root = tree_->topLevelItem(int(i));
        if (root->text(0) != listing[i].name) root->setText(0, listing[i].name);
        for (size_t c = 0; c < listing[i].features.size(); ++c)
            if (root->child(int(c))->text(0) != listing[i].features[c].second)
                root->child(int(c))->setText(0, listing[i].features[c].second);
    }
    return true;
}

void CAttWnd::rebuildTree(const std::vector<Listing>& listing)
{
    // The indexes stored on the roots are valid only for the layers_ they were made with, so both
    // are replaced together.
    layers_.clear();
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    for (const Listing& l : listing) {
        auto* root = new QTreeWidgetItem(QStringList{l.name});
        // The size before the push is the index the layer is about to get: the first root stores
        // 0, the second 1.
        root->setData(0, kDataRole, int(layers_.size()));
        layers_.push_back(l.layer);
        tree_->addTopLevelItem(root);
        for (const auto& [id, label] : l.features) {
            auto* child = new QTreeWidgetItem(QStringList{label});
            child->setData(0, kDataRole, id);
            root->addChild(child);
        }
        root->setExpanded(true);
    }
}

QString CAttWnd::labelOf(IFeatureLayer* layer, IFeature* feature) const
{
    auto fields = feature->fields();
    // Without a display field the last field labels the feature: of five fields, the one at index
    // 4. With no fields at all this gives -1, and the id is used.
    int32_t label = fields ? fields->count() - 1 : -1;
    if (auto infos = kv::com::query<IFieldInfos>(layer)) {
        const std::string display = infos->displayField();
        if (!display.empty() && fields) label = fields->find(display);
    }
    // Index -2 is let through because it addresses the key field, as in FillFieldList. Other
    // negative results mean that no field was found, and the id stands in.
    if (label < 0 && label != -2) return QString::number(feature->oid());
    return displayTextOf(feature->value(label), nullptr);
}

void CAttWnd::listLayer(IFeatureLayer* layer, std::vector<Listing>& listing) const
{
    // An entry is looked for first, so that a layer has one root in the tree.
    auto entry = std::find_if(listing.begin(), listing.end(), [layer](const Listing& l) { return l.layer.get() == layer; });
    if (entry == listing.end()) {
        auto named = kv::com::query<IMapLayer>(layer);
        listing.push_back({ComPtr<IFeatureLayer>(layer), named ? QString::fromStdString(named->name()) : QString(), {}});
        entry = listing.end() - 1;
    }
    auto selection = kv::com::query<IFeatureSelection>(layer);
    ComPtr<IFeatureFilter> filter = selection ? GetSelectionFilter(selection.get()) : nullptr;
    // The entry has been added by now, so a layer without a usable filter still gets a root, only
    // with no features under it.
    if (!filter) return;
    auto cursor = OpenFeatureCursor(layer->featureClass().get(), filter.get(), layer);
    while (cursor) {
        auto feature = cursor->next();
        if (!feature) break;
        entry->features.emplace_back(feature->oid(), labelOf(layer, feature.get()));
    }
}

// Accepts a layer item or a feature item, going up to the root for the latter. No item or an index
// out of range gives null, so callers can pass currentItem() unchecked.
ComPtr<IFeatureLayer> CAttWnd::layerOf(QTreeWidgetItem* item) const
{
    if (!item) return nullptr;
    QTreeWidgetItem* root = item->parent() ? item->parent() : item;
    const int index = root->data(0, kDataRole).toInt();
    return index >= 0 && index < int(layers_.size()) ? layers_[size_t(index)] : nullptr;
}

QTreeWidgetItem* CAttWnd::findItem(IFeatureLayer* layer, int32_t id) const
{
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree_->topLevelItem(i);
        if (layerOf(root).get() != layer) continue;
        for (int c = 0; c < root->childCount(); ++c)
            if (root->child(c)->data(0, kDataRole).toInt() == id) return root->child(c);
    }
    return nullptr;
}

// Gives null for a layer item as well as for no item. The layer is handed out before the lookup,
// so layerOut can be set even though the feature is not found.
ComPtr<IFeature> CAttWnd::selectedFeature(ComPtr<IFeatureLayer>* layerOut)
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !item->parent()) return nullptr;
    ComPtr<IFeatureLayer> layer = layerOf(item);
    if (!layer) return nullptr;
    if (layerOut) *layerOut = layer;
    return featureById(layer.get(), item->data(0, kDataRole).toInt());
}

bool CAttWnd::beingEdited(IFeatureLayer* layer) const
{
    // Outside the session a write would go straight to the file, past undo
    // and past the choice to throw the edits away.
    return layer && view_ && frameEditing().isLayerBeingEdited(view_->GetActiveMap().get(), layer);
}

void CAttWnd::FillFieldList(bool flash)
{
    QTreeWidgetItem* item = tree_->currentItem();
    ComPtr<IFeatureLayer> layer;
    ComPtr<IFeature> feature;
    // Only a feature item fills the list; with a layer item current, the list is emptied.
    if (item && item->childCount() == 0 && item->parent()) feature = selectedFeature(&layer);
    if (!feature) {
        clearFieldList();
        return;
    }
    if (flash && view_)
        if (auto shape = feature->geometry()) view_->FlashFeatureShape(shape.get(), kFlashMilliseconds);
    auto fields = feature->fields();
    std::vector<QStringList> rows;
    QString idName;
    QString idText;
    // The key field is reached through the special index -2, and its value is taken from oid().
    if (auto key = fields ? fields->field(-2) : nullptr) {
        idName = QString::fromStdString(key->name());
        idText = QString::number(feature->oid());
    }
    // This row is added even when there is no key field, with blank texts. The mapping between
    // rows and entries of shown_ relies on it being there.
    rows.push_back({idName, idText});
    FieldList listed;
    BuildFieldList(listed, layer.get(), false);
    const int32_t count = GetFieldListCount(listed);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t field = MapFieldListIndex(listed, i);
        auto formatter = GetFieldListFormatter(listed, i);
        rows.push_back({GetFieldListName(listed, i), displayTextOf(feature->value(field), formatter.get())});
    }
    // The feature shown already, with the same fields: its values are put
    // in place, so the row the user is on and a box open over a value stay.
    bool same = layer == shownLayer_ && feature->oid() == shownId_ && fields_->topLevelItemCount() == int(rows.size());
    // The names in column 0 must match as well as the number of rows, since a changed display
    // order would put values beside the wrong names.
    for (int r = 0; same && r < int(rows.size()); ++r) same = fields_->CellText(r, 0) == rows[size_t(r)][0];
    // Replaced even when the rows stay, so that the next edit maps its row through the current
    // field list and finds the current formatter.
    shown_ = std::move(listed);
    if (same) {
        for (int r = 0; r < int(rows.size()); ++r)
            if (fields_->CellText(r, 1) != rows[size_t(r)][1]) fields_->SetCellText(r, 1, rows[size_t(r)][1]);
        return;
    }
    // Another feature or other fields: a value being typed belongs to the old rows and is dropped
    // along with them.
    fields_->DeleteEditor();
    fields_->clear();
    shownLayer_ = layer;
    shownId_ = feature->oid();
    for (const QStringList& row : rows) fields_->AddRow(row);
}

// The edit is accepted only if the tree's current feature is still the one whose layer the list
// shows, the row maps to a field and the layer is in the edit session. After a write the cell
// shows the stored value, which may differ from the typed text.
bool CAttWnd::OnFieldValueEdited(int index, const QString&, const QString& newText)
{
    // Refused, the list puts the old text back into the row (when the
    // message left it there) and keeps what was typed for correction.
    ComPtr<IFeatureLayer> layer;
    auto feature = selectedFeature(&layer);
    if (!feature || layer != shownLayer_ || index < 0 || index >= GetFieldListCount(shown_) || !beingEdited(layer.get())) {
        ReportCellWriteFailed(this);
        return false;
    }
    // The row shows a field through the layer's display order: the write
    // goes to that same field.
    const int32_t field = MapFieldListIndex(shown_, index);
    auto fields = feature->fields();
    auto info = fields ? fields->field(field) : nullptr;
    // Blanks around the typed text are dropped before conversion, so " 12 " is read as "12".
    const FieldValue typed = TypedFieldValue(info ? info->type() : 8, newText.trimmed());
    // A text longer than the field holds is refused before the data sees it.
    const QString tooLong = TextTooLongForField(info.get(), typed);
    QString refusal;
    // Noted before the write, so that a refill during it can be detected. After a refill, index +
    // 1 might be a different row and must not be overwritten.
    const uint32_t rows = fields_->rowsVersion();
    auto stored = tooLong.isEmpty() ? WriteFeatureValue(layer.get(), feature.get(), field, typed, &refusal) : std::nullopt;
    if (!stored) {
        // A length refused here and one refused by the store are both explained; the store's own
        // wording is passed along in either case.
        ReportCellWriteFailed(this, tooLong.isEmpty() ? TextRefusedForLength(info.get(), typed, refusal) : tooLong, refusal);
        return false;
    }
    // The store's own notices may have filled the list again.
    if (fields_->rowsVersion() == rows)
        fields_->SetCellText(index + 1, 1, displayTextOf(*stored, GetFieldListFormatter(shown_, index).get()));
    reloadTableWindows();
    return true;
}

// Copy, Unselect and Delete depend on the last right-click having hit a feature, while Paste also
// works on a layer item. Delete and Paste need the current item's layer to be in the edit session;
// with no current item that test fails.
bool CAttWnd::IsCommandEnabled(int command) const
{
    switch (command) {
    case kCopy:
    case kUnselect:
        return featureItemClicked_;
    case kDelete:
        return featureItemClicked_ && beingEdited(layerOf(tree_->currentItem()).get());
    case kPaste:
        return !copyBuffer.empty() && beingEdited(layerOf(tree_->currentItem()).get());
    case kZoomTo:
    case kPanTo:
        return view_ && view_->IsNavigationEnabled(command == kZoomTo ? kv::ids::ID_ZOOM_IN : kv::ids::ID_PAN);
    default:
        return false;
    }
}

void CAttWnd::RunCommand(int command)
{
    // Tested again at the moment of running, because the state may have changed since the menu
    // entries were enabled.
    if (!IsCommandEnabled(command)) return;
    switch (command) {
    case kCopy: copyValues(); break;
    case kPaste: pasteValues(); break;
    case kZoomTo: zoomOrPan(true); break;
    case kPanTo: zoomOrPan(false); break;
    case kUnselect: unselectFeature(); break;
    case kDelete: deleteFeature(); break;
    default: break;
    }
}

void CAttWnd::contextMenu(const QPoint& at)
{
    QTreeWidgetItem* item = tree_->itemAt(at);
    layerItemClicked_ = false;
    featureItemClicked_ = false;
    if (!item) return;
    // The commands act on the current item, so the item under the pointer must become current
    // first. This also fills the value list through currentItemChanged.
    tree_->setCurrentItem(item);
    layerItemClicked_ = item->parent() == nullptr;
    featureItemClicked_ = !layerItemClicked_;
    QMenu menu(this);
    const std::pair<int, const char*> entries[] = {{kCopy, "&Copy"},
                                                   {kPaste, "&Paste"},
                                                   {kZoomTo, "&Zoom To Feature"},
                                                   {kPanTo, "P&an To Feature"},
                                                   {kUnselect, "&Unselect Feature"},
                                                   {kDelete, "&Delete Feature"}};
    for (const auto& [command, text] : entries) {
        QAction* a = menu.addAction(QString::fromUtf8(text));
        a->setEnabled(IsCommandEnabled(command));
        connect(a, &QAction::triggered, this, [this, command = command] { RunCommand(command); });
    }
    menu.exec(tree_->viewport()->mapToGlobal(at + QPoint(1, 1)));
}

void CAttWnd::copyValues()
{
    // Emptied first, so a copy that finds no feature leaves nothing to paste rather than the
    // values of an earlier copy.
    copyBuffer.clear();
    auto feature = selectedFeature();
    if (!feature) return;
    auto fields = feature->fields();
    for (int32_t i = 0; fields && i < fields->count(); ++i)
        copyBuffer.push_back({QString::fromStdString(fields->field(i)->name()), feature->value(i)});
}

// On a feature item the values go into that feature; on a layer item they go into every feature of
// the layer, after a question. Fields are matched by name, so values can move between layers, and
// names the target lacks are skipped.
void CAttWnd::pasteValues()
{
    if (copyBuffer.empty()) return;
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return;
    ComPtr<IFeatureLayer> layer = layerOf(item);
    if (!beingEdited(layer.get())) return;
    if (item->parent()) {
        auto feature = selectedFeature();
        auto edit = kv::com::query<IFeatureEdit>(feature.get());
        if (!edit) {
            ReportCellWriteFailed(this);
            return;
        }
        // Setting a value can fail as well as storing, so both are covered. On failure discard()
        // drops the values already set, and none of the paste is kept.
        try {
            auto fields = feature->fields();
            for (const CopiedValue& v : copyBuffer) {
                const int32_t field = fields->find(v.name.toStdString());
                if (field >= 0) feature->setValue(field, v.value);
            }
            // Both objects live until the end of the try block, so the undo step is closed before
            // the tree and the tables are brought up to date.
            EditUndoGroup step;
            LayerOperation operation(layer.get());
            edit->store();
        } catch (const kv::com::ComError&) {
            edit->discard();
            // The message runs an event loop in which the pane may be destroyed; the guarded
            // pointer then turns null and no member is touched.
            QPointer<CAttWnd> self(this);
            ReportCellWriteFailed(this);
            if (self) FillFieldList(false);
            return;
        }
        // Found again: the store's notices may have listed the tree anew.
        if (QTreeWidgetItem* shown = findItem(layer.get(), feature->oid()))
            shown->setText(0, labelOf(layer.get(), feature.get()));
        FillFieldList(false);
        reloadTableWindows();
        return;
    }

    // Onto the layer item: every feature of the layer, not only the listed
    // ones, so the user is asked first.
    auto featureClass = layer->featureClass();
    auto classFields = featureClass ? featureClass->fields() : nullptr;
    // The names are resolved once against the class instead of for each feature. If none matches,
    // the user is not asked at all.
    std::vector<std::pair<int32_t, FieldValue>> found;
    for (const CopiedValue& v : copyBuffer) {
        const int32_t field = classFields ? classFields->find(v.name.toStdString()) : -1;
        if (field >= 0) found.emplace_back(field, v.value);
    }
    if (found.empty()) return;
    const int32_t total = CountFeatures(layer.get(), featureClass.get(), nullptr);
    const QString question = LoadLocalizedString(kv::ids::IDS_PASTE_INTO_EVERY_FEATURE_OF_LAYER)
                                 .arg(total)
                                 .arg(item->text(0));
    QPointer<CAttWnd> self(this);
    if (kv::framework::UiSeam::messageBox(question, QString(), kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION,
                                          this) != kv::framework::IDYES)
        return;
    // The question runs its own event loop: the pane or the session may have
    // gone meanwhile, and a layer out of the session is never written.
    if (!self || !beingEdited(layer.get())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int failed = 0;
    {
        // The group encloses the whole loop, so one undo takes back the paste on all the features.
        // A feature that fails is discarded and counted, and the loop goes on to the next.
        EditUndoGroup step;
        LayerOperation operation(layer.get());
        auto cursor = OpenFeatureCursor(featureClass.get(), nullptr, layer.get());
        while (cursor) {
            auto feature = cursor->next();
            if (!feature) break;
            auto edit = feature.query<IFeatureEdit>();
            if (!edit) continue;
            try {
                for (const auto& [field, value] : found) feature->setValue(field, value);
                edit->store();
            } catch (const kv::com::ComError&) {
                edit->discard();
                ++failed;
            }
        }
    }
    // Restored before the failure message, so that the user does not answer it under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    // The features written stay written (the step undoes them all): say so.
    if (failed)
        kv::framework::UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_PASTE_FAILED_ON_SOME_FEATURES).arg(failed),
                                          QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
    // The failure message, too, may have outlived the pane.
    if (!self) return;
    if (view_) RefreshAttributeWindow(*view_);
    reloadTableWindows();
}

void CAttWnd::unselectFeature()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item || !item->parent()) return;
    ComPtr<IFeatureLayer> layer = layerOf(item);
    const int32_t id = item->data(0, kDataRole).toInt();
    if (auto selection = kv::com::query<IFeatureSelection>(layer.get())) selection->select(idFilter(id).get(), 3);
    if (view_)
        if (auto target = view_->GetCommandTarget()) target->refresh();
    // Found again: the selection's notices may have listed the tree anew.
    item = findItem(layer.get(), id);
    // When the item is gone, a refresh has already listed and counted the features anew, so
    // listed_ must not be lowered a second time.
    if (!item) {
        FillFieldList(true);
        showCount();
        return;
    }
    QTreeWidgetItem* root = item->parent();
    delete item;
    --listed_;
    // A layer without listed features loses its root, but layers_ keeps its entry. The other
    // roots' indexes stay right: with roots 0, 1 and 2, removing root 1 leaves root 2 pointing at
    // layers_[2].
    if (root->childCount() == 0) delete root;
    FillFieldList(true);
    showCount();
}

// Needs a layer that is both editable and in the edit session. The selection is changed ahead of
// the delete, while the feature still exists, and outside the undo step, which covers the deletion
// alone.
void CAttWnd::deleteFeature()
{
    QTreeWidgetItem* item = tree_->currentItem();
    ComPtr<IFeatureLayer> layer = layerOf(item);
    if (!layer || !IsLayerEditable(layer.get(), true) || !beingEdited(layer.get())) return;
    auto feature = selectedFeature();
    auto edit = kv::com::query<IFeatureEdit>(feature.get());
    if (!edit) return;
    if (auto selection = layer.query<IFeatureSelection>())
        selection->select(idFilter(feature->oid()).get(), 3);
    {
        EditUndoGroup step;
        LayerOperation operation(layer.get());
        edit->deleteFeature();
    }
    if (view_) {
        if (auto target = view_->GetCommandTarget()) target->refresh();
        // The deleted feature's item is not removed by hand: the refresh lists the selection again
        // and picks another current feature.
        RefreshAttributeWindow(*view_);
    }
    reloadTableWindows();
}

void CAttWnd::zoomOrPan(bool zoom)
{
    QTreeWidgetItem* item = tree_->currentItem();
    ComPtr<IFeatureLayer> layer = layerOf(item);
    // A layer is found only through an item, so past this line item is known not to be null.
    if (!layer || !view_) return;
    ComPtr<IEnvelope> extent;
    // Features that are gone or have no extent are skipped, so one of them does not spoil the
    // extent of the rest.
    auto take = [&](int32_t id) {
        auto feature = featureById(layer.get(), id);
        auto e = feature ? feature->extent() : nullptr;
        if (!e) return;
        if (!extent)
            extent = e;
        else
            extent->unionWith(e.get());
    };
    // A layer item stands for the features listed under it, that is, the selected ones and not the
    // whole layer.
    if (item->parent())
        take(item->data(0, kDataRole).toInt());
    else
        for (int i = 0; i < item->childCount(); ++i) take(item->child(i)->data(0, kDataRole).toInt());
    if (!extent) return;
    // Panning goes to the middle of the joint extent: features spanning x 0 to 10 and 30 to 50
    // join to 0 to 50, so the view centres on x 25, where neither of them may lie.
    if (zoom)
        view_->ZoomToGeometry(extent.get(), true);
    else
        view_->PanToPoint((extent->xMin() + extent->xMax()) / 2, (extent->yMin() + extent->yMax()) / 2);
}
