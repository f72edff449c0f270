#include "tables/CDlgTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/IFrameEditing.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/FilterRestriction.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "resources/ids/Ids.h"
#include "tables/CellWriteBack.h"
#include "tables/GridLayout.h"
#include "tables/TableCalculatorCommands.h"
#include "tables/TableCommands.h"
#include "tables/TableFieldCommands.h"
#include "tables/TableFindCommands.h"
#include "tables/TableNavigationCommands.h"
#include "tables/TableOutputCommands.h"
#include "tables/TableRecordCommands.h"
#include "tables/TableSelectionCommands.h"
#include "tables/TableSorting.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using namespace kv::ids;

namespace {
// A filter of the given keys that reads the listed fields ("" all).
ComPtr<kv::engine::SpatialFilter> keyFilter(const std::vector<int32_t>& keys, const std::string& subFields)
{
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t k : keys) filter->addId(k);
    if (!subFields.empty()) filter->setSubFields(subFields);
    return filter;
}
}  // namespace

CDlgTable::CDlgTable(QWidget* parent) : LayerTableWindow(parent)
{
    sink_ = kv::com::make<EventSink<_IFeatureSelectionEvents>>([this](DISPID id, DISPPARAMS*) {
        if (id == kDispIdSelectionChanged) OnLayerSelectionChanged();
    });
}

CDlgTable::~CDlgTable()
{
    stopKeyReading();
    stopWatchingEdits();
    disconnectSink();
    sink_->setHandler(nullptr);
}

// Binding and caption.

void CDlgTable::SetLayer(IFeatureLayer* layer, int32_t mapId)
{
    mapId_ = mapId;
    disconnectSink();
    stopKeyReading();
    stopWatchingEdits();
    layer_ = layer;
    UpdateCaption();
    connectSink();
    closed_ = false;
}

void CDlgTable::connectSink()
{
    if (!layer_ || sink_->connected()) return;
    sink_->advise(layer_.query<IFeatureSelection>().get());
}

void CDlgTable::disconnectSink()
{
    if (sink_) sink_->unadvise();
}

void CDlgTable::UpdateCaption()
{
    QString caption = LoadLocalizedString(IDS_TABLE);
    if (auto named = layer_.query<IMapLayer>()) caption += QString::fromStdString(named->title());
    if (IsEditable()) caption += QStringLiteral(" (") + LoadLocalizedString(IDS_EDITING) + QLatin1Char(')');
    setWindowTitle(caption);
}

bool CDlgTable::IsEditable()
{
    if (!layer_) return false;
    CMapFrameData* frame = CKestrava3View::FindMapFrameById(view(), mapId_);
    return frame && frameEditing().isLayerBeingEdited(frame->Map.get(), layer_.get());
}

bool CDlgTable::CanAddFields() { return layer_ && IsLayerEditable(layer_.get(), false); }

void CDlgTable::SaveColumnLayout()
{
    StoreColumnLayout(*this);
}

// Commands: each family answers for its own ids.

bool CDlgTable::CommandEnabled(int id)
{
    bool known = false;
    // One line per family of commands; a command whose family is not built yet stays disabled.
    if (const bool on = tableSortCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableFieldCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableOutputCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableSelectionCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableRecordCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableNavigationCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableFindCommandEnabled(*this, id, known); known) return on;
    if (const bool on = tableCalculatorCommandEnabled(*this, id, known); known) return on;
    return false;
}

namespace {
// Commands that act on the layer alone: the marks of rows still being read
// follow the selection once those rows are in.
bool actsOnLayerAlone(int id)
{
    switch (id) {
    case ID_SELECTION_BY_ATTRIBUTES:
    case ID_TABLE_SELECT_ALL:
    case ID_TABLE_SWITCH_SELECTION:
    case ID_TABLE_CLEAR_SELECTION:
    case ID_TABLE_ZOOM_TO_SELECTED: return true;
    default: return false;
    }
}
}  // namespace

void CDlgTable::RunCommand(int id)
{
    if (!CommandEnabled(id)) return;
    // Commands act on every row: while rows are still being read, the
    // command runs once they are in.
    if (actsOnLayerAlone(id)) runCommandNow(id);
    else
        WhenAllRows([this, id] { runCommandNow(id); });
}

void CDlgTable::runCommandNow(int id)
{
    // The window may have changed while the command waited.
    if (!CommandEnabled(id)) return;
    // One line per family of commands.
    if (runTableSortCommand(*this, id)) return;
    if (runTableFieldCommand(*this, id)) return;
    if (runTableOutputCommand(*this, id)) return;
    if (runTableSelectionCommand(*this, id)) return;
    if (runTableRecordCommand(*this, id)) return;
    if (runTableNavigationCommand(*this, id)) return;
    if (runTableFindCommand(*this, id)) return;
    if (runTableCalculatorCommand(*this, id)) return;
}

// Loading.

std::string CDlgTable::keyFieldName()
{
    ComPtr<IFeatureClass> features = layer_ ? layer_->featureClass() : ComPtr<IFeatureClass>();
    ComPtr<IFields> fields = features ? features->fields() : ComPtr<IFields>();
    if (!fields) return {};
    if (ComPtr<IField> key = fields->field(kv::engine::kObjectIdFieldIndex)) return key->name();
    // Without a key field one field is read, the fewest a cursor can read.
    ComPtr<IField> first = fields->count() > 0 ? fields->field(0) : ComPtr<IField>();
    return first ? first->name() : std::string();
}

bool CDlgTable::loadRowKeys(std::vector<int32_t>& keys)
{
    keys.clear();
    ComPtr<IFeatureClass> features = layer_->featureClass();
    if (!features) return false;
    auto selection = layer_.query<IFeatureSelection>();
    if (showMode_ == 1) {
        // The selection hands out its keys itself: no cursor pass.
        const int32_t n = selection ? std::max(0, selection->count()) : 0;
        keys.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i) keys.push_back(selection->idAt(i));
        return selection != nullptr;
    }
    // One pass over the layer reading the keys only.
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->setSubFields(keyFieldName());
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), filter.get(), layer_.get());
    if (!cursor) return false;
    // The window draws once the keys of its first page and a margin are
    // in; a worker reads the rest (unless a worker just failed).
    size_t limit = readKeysHere_ ? SIZE_MAX : firstPageRows();
    readKeysHere_ = false;
    int32_t running = 0;
    for (;;) {
        if (keys.size() == limit) {
            if (startKeyReading(features.get(), keys.size())) break;
            limit = SIZE_MAX;
        }
        ComPtr<IFeature> f = cursor->next();
        if (!f) break;
        ++running;
        const int32_t id = f->oid();
        keys.push_back(id < 0 ? running : id);
    }
    return true;
}

size_t CDlgTable::firstPageRows() const
{
    // Rows of the window's height at the least; a window not laid out yet
    // counts as a tall one.
    QTableView* view = grid_->view();
    const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
    const int shown = std::max(view->viewport()->height(), 1200) / rowHeight;
    // The margin covers a first scroll and the rows the page cache reads
    // around the page; a small table is read at once, with no worker.
    constexpr size_t kFewest = 1000;
    return std::max(size_t(shown) * 2 + 64, kFewest);
}

bool CDlgTable::startKeyReading(IFeatureClass* features, size_t known)
{
    auto source = kv::com::query<IReadingCopy>(features);
    ComPtr<IFeatureClass> copy;
    try {
        copy = source ? source->readingCopy().query<IFeatureClass>() : ComPtr<IFeatureClass>();
    } catch (const kv::com::ComError&) {
        copy = nullptr;
    }
    if (!copy) return false;
    auto keysOnly = kv::com::make<kv::engine::SpatialFilter>();
    keysOnly->setSubFields(keyFieldName());
    ComPtr<IFeatureFilter> wanted = kv::engine::restrictFilter(keysOnly.get(), layer_->definitionQuery());
    keysTaken_ = known;
    // Told on this window's thread, while it lives.
    keyReading_ = std::make_unique<kv::tables::RowKeyReading>(copy, wanted, this, [this] { takeReadKeys(); });
    return true;
}

void CDlgTable::stopKeyReading()
{
    keyReading_.reset();
    keysTaken_ = 0;
    refreshWhenRead_ = false;
    whenRead_.clear();
    closeReadProgress();
}

void CDlgTable::closeReadProgress()
{
    if (!readProgress_) return;
    readProgress_->disconnect(this);
    readProgress_->hide();
    readProgress_->deleteLater();
    readProgress_ = nullptr;
}

void CDlgTable::WhenAllRows(std::function<void()> then)
{
    if (!keyReading_) {
        then();
        return;
    }
    whenRead_.push_back(std::move(then));
    if (readProgress_) return;
    // Shown only when the wait lasts; Cancel drops what waits, the rows
    // being read on.
    auto* progress = new QProgressDialog(QStringLiteral("Reading the rows..."), QStringLiteral("Cancel"), 0, 0, this);
    progress->setWindowTitle(windowTitle());
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(400);
    connect(progress, &QProgressDialog::canceled, this, [this] {
        whenRead_.clear();
        closeReadProgress();
    });
    readProgress_ = progress;
}

void CDlgTable::takeReadKeys()
{
    if (!keyReading_) return;
    std::vector<int32_t> more;
    const bool done = keyReading_->take(keysTaken_, more);
    keysTaken_ += more.size();
    if (readProgress_) readProgress_->setLabelText(QStringLiteral("Reading the rows... %1").arg(QLocale().toString(qulonglong(keysTaken_))));
    if (!more.empty()) {
        const auto& keys = grid_->rowKeys();
        const bool stillAscending = keysAscending_ && std::is_sorted(more.begin(), more.end()) &&
                                    (keys.empty() || keys.back() < more.front());
        grid_->AppendRowKeys(more);
        // Lookups made before know the rows read then only.
        if (lookupRowsVersion_ == grid_->rowsVersion()) keysAscending_ = stillAscending;
        rowOfKey_.clear();
    }
    if (!done) return;
    const bool failed = keyReading_->failed();
    const bool refresh = refreshWhenRead_;
    std::vector<std::function<void()>> waiting = std::move(whenRead_);
    whenRead_.clear();
    stopKeyReading();
    if (failed) {
        // The worker could not read on: the rows are read here instead,
        // with the edits of the moment.
        readKeysHere_ = true;
        ReloadTableGrid(false);
    } else {
        recordsShown_ = int(grid_->rowKeys().size());
        recordsTotal_ = recordsShown_;
        SetSelectorWidth();
        markRows();
        UpdateStatusText();
        grid_->Redraw();
        // The keys are those of the moment the reading began: edits since
        // then are followed now.
        if (refresh) RefreshEditedRows();
    }
    // What waited runs now, in order; after one that reloads the rows the
    // rest wait for the new reading.
    for (auto& then : waiting) {
        if (keyReading_) WhenAllRows(std::move(then));
        else
            then();
    }
}

void CDlgTable::EnsureAllRows()
{
    if (!keyReading_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    keyReading_->wait();
    takeReadKeys();
    QApplication::restoreOverrideCursor();
}

int CDlgTable::RowOfKey(int32_t key)
{
    EnsureAllRows();
    return rowOfKnownKey(key);
}

int CDlgTable::rowOfKnownKey(int32_t key)
{
    const auto& keys = grid_->rowKeys();
    // Rows sorted or set since the lookup was made: make it again.
    if (lookupRowsVersion_ != grid_->rowsVersion()) {
        lookupRowsVersion_ = grid_->rowsVersion();
        keysAscending_ = std::is_sorted(keys.begin(), keys.end());
        rowOfKey_.clear();
    }
    if (keysAscending_) {
        auto it = std::lower_bound(keys.begin(), keys.end(), key);
        return it != keys.end() && *it == key ? int(it - keys.begin()) + 1 : 0;
    }
    if (rowOfKey_.empty() && !keys.empty()) {
        rowOfKey_.resize(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) rowOfKey_[i] = {keys[i], int32_t(i) + 1};
        std::sort(rowOfKey_.begin(), rowOfKey_.end());
    }
    auto it = std::lower_bound(rowOfKey_.begin(), rowOfKey_.end(), std::pair<int32_t, int32_t>(key, 0));
    return it != rowOfKey_.end() && it->first == key ? it->second : 0;
}

void CDlgTable::RowsReordered()
{
    const auto& keys = grid_->rowKeys();
    keysAscending_ = std::is_sorted(keys.begin(), keys.end());
    rowOfKey_.clear();
}

void CDlgTable::markRows()
{
    grid_->ClearMarks();
    if (showMode_ == 1) {
        for (int32_t id : highlighted_)
            if (const int row = rowOfKnownKey(id)) grid_->SetRowMark(row, true);
        return;
    }
    auto selection = layer_ ? layer_.query<IFeatureSelection>() : ComPtr<IFeatureSelection>();
    const int32_t n = selection ? std::max(0, selection->count()) : 0;
    recordsSelected_ = n;
    for (int32_t i = 0; i < n; ++i)
        if (const int row = rowOfKnownKey(selection->idAt(i))) grid_->SetRowMark(row, true);
}

void CDlgTable::ReloadTableGrid(bool rebuildColumns)
{
    if (!layer_) return;
    stopKeyReading();
    SuspendForReload();
    if (!firstLoad_) KeepGridLayoutForReload(*this);

    ComPtr<IFeatureClass> features = layer_->featureClass();
    ComPtr<IFields> fields = features ? features->fields() : ComPtr<IFields>();
    // A layer whose data moved, or whose fields are others now, gets its columns anew.
    bool rebuild = rebuildColumns || firstLoad_ || FieldsDiffer(fields.get());
    auto status = layer_.query<ILayerStatus>();
    const QString source = status ? QString::fromStdString(status->dataSource()) : QString();
    if (!source.isEmpty() || !lastDataSourceName_.isEmpty())
        rebuild = rebuild || source.compare(lastDataSourceName_, Qt::CaseInsensitive) != 0;
    lastDataSourceName_ = source;

    if (rebuild) {
        grid_->ClearAll();
        headings_.clear();
        cache_.reset();
    } else {
        grid_->ClearRows();
    }
    CKestrava3App* app = CKestrava3App::theApp();
    ApplyGridLook(app ? app->tablehighlightcolor : 65362u);

    if (rebuild) {
        // Data without attribute fields still has records: the record
        // column shows them.
        if (!fields) {
            ResumeAfterReload(false);
            return;
        }
        std::vector<int> hidden;
        auto infos = layer_.query<IFieldInfos>();
        for (int w = 0; infos && w < fields->count(); ++w)
            if (ComPtr<IFieldInfo> e = infos->entry(w); e && e->hidden()) hidden.push_back(w);
        BuildColumns(fields.get(), infos.get(), hidden);
    }

    std::vector<int32_t> keys;
    const bool opened = loadRowKeys(keys);
    recordsShown_ = int(keys.size());
    recordsTotal_ = showMode_ == 1 ? std::max(0, CountFeatures(layer_.get(), features.get(), nullptr)) : recordsShown_;
    grid_->SetRowKeys(std::move(keys));
    watchEdits();
    if (rebuild) SetSelectorWidth();
    markRows();
    if (showMode_ == 1) recordsSelected_ = recordsShown_;
    RestoreGridLayoutAfterReload(*this, firstLoad_);
    ResumeAfterReload(opened);
    // The count is shown once every key is in.
    if (keyReading_) status_->setText(QString());
}

// Following the edits.

void CDlgTable::watchEdits()
{
    ComPtr<IFeatureClass> features = layer_ ? layer_->featureClass() : ComPtr<IFeatureClass>();
    auto events = features.query<IFeatureEditEvents>();
    if (!kv::com::sameObject(events.get(), watchedEdits_.get())) {
        stopWatchingEdits();
        watchedEdits_ = events;
        if (watchedEdits_) watchedEdits_->addEditObserver(this);
    }
    // The rows just read hold every edit so far.
    editedRows_.clear();
    editsUnknown_ = !watchedEdits_;
}

void CDlgTable::stopWatchingEdits()
{
    if (watchedEdits_) watchedEdits_->removeEditObserver(this);
    watchedEdits_ = nullptr;
    editedRows_.clear();
    editsUnknown_ = true;
}

void CDlgTable::featuresChanged(const FeatureChanges& changes)
{
    // Beyond this many a reload reads the rows faster than following them.
    constexpr size_t kMostFollowed = 100000;
    if (editsUnknown_) return;
    if (changes.all || editedRows_.size() + changes.appeared.size() + changes.removed.size() + changes.changed.size() > kMostFollowed) {
        editsUnknown_ = true;
        editedRows_.clear();
        return;
    }
    for (int32_t id : changes.appeared) editedRows_[id] = true;
    for (int32_t id : changes.changed) editedRows_[id] = true;
    for (int32_t id : changes.removed) editedRows_[id] = false;
}

void CDlgTable::RefreshEditedRows()
{
    if (!layer_) return;
    if (!isVisible()) {
        reloadPending_ = true;
        return;
    }
    if (keyReading_) {
        // The worker reads the rows as they were when it began; the edits
        // since are followed once they are in. The rows in view show the
        // values of now.
        refreshWhenRead_ = true;
        InvalidatePageCache();
        return;
    }
    ComPtr<IFeatureClass> features = layer_->featureClass();
    ComPtr<IFields> fields = features ? features->fields() : ComPtr<IFields>();
    // Rows that a definition query decides, or a layer whose data or fields
    // are others now, are read again.
    const bool follow = !editsUnknown_ && !firstLoad_ && !reloadPending_ && features &&
                        kv::com::sameObject(features.query<IFeatureEditEvents>().get(), watchedEdits_.get()) &&
                        layer_->definitionQuery().empty() && !FieldsDiffer(fields.get());
    // Features back in Selected mode are shown only when selected: the
    // selection's keys decide (a reload of them costs no pass over the layer).
    const bool cameBack = std::any_of(editedRows_.begin(), editedRows_.end(), [](const auto& e) { return e.second; });
    if (!follow || (showMode_ == 1 && cameBack)) {
        ReloadTableGrid(false);
        return;
    }
    if (editedRows_.empty()) return;
    // The key lookup (kept while the rows stay) finds which edited features have rows.
    const std::vector<int32_t>& keys = grid_->rowKeys();
    std::vector<int32_t> gone, back;
    // The rows of features still there whose values may differ now.
    std::vector<int> changed;
    for (const auto& [id, there] : editedRows_) {
        const int row = rowOfKnownKey(id);
        if (row && !there) gone.push_back(id);
        else if (!row && there)
            back.push_back(id);
        else if (row)
            changed.push_back(row);
    }
    editedRows_.clear();
    if (gone.empty() && back.empty()) {
        // Only values changed: the rows of the page that show them are read
        // again and repainted, nothing else (an edit out of view costs no
        // reading and no painting).
        RefreshRowsInPage(changed);
        return;
    }
    // Rows read in key order take the features back where a reading
    // would put them; rows sorted otherwise get them at the end.
    const bool ascending = std::is_sorted(keys.begin(), keys.end());
    std::vector<int32_t> rows;
    rows.reserve(keys.size() - gone.size() + back.size());
    auto isGone = [&gone](int32_t k) { return std::binary_search(gone.begin(), gone.end(), k); };
    if (ascending) {
        auto b = back.begin();
        for (int32_t k : keys) {
            for (; b != back.end() && *b < k; ++b) rows.push_back(*b);
            if (!isGone(k)) rows.push_back(k);
        }
        rows.insert(rows.end(), b, back.end());
    } else {
        for (int32_t k : keys)
            if (!isGone(k)) rows.push_back(k);
        rows.insert(rows.end(), back.begin(), back.end());
    }
    // The rows in view stay in view.
    QScrollBar* bar = grid_->view()->verticalScrollBar();
    const int at = bar ? bar->value() : 0;
    grid_->SetRowKeys(std::move(rows));
    if (bar) bar->setValue(at);
    recordsShown_ = int(grid_->rowKeys().size());
    recordsTotal_ = showMode_ == 1 ? std::max(0, CountFeatures(layer_.get(), features.get(), nullptr)) : recordsShown_;
    markRows();
    if (showMode_ == 1) recordsSelected_ = recordsShown_;
    // The page in view is read again: its rows moved.
    InvalidatePageCache();
    UpdateStatusText();
}

void CDlgTable::FillPage(const std::vector<int32_t>& keys, int firstRow)
{
    ComPtr<IFeatureClass> features = layer_ ? layer_->featureClass() : ComPtr<IFeatureClass>();
    if (!features || keys.empty()) return;
    LookUpFormatters(layer_.query<IFieldInfos>().get());
    // The rows of each key (a page holds each key once, but be safe).
    std::vector<std::pair<int32_t, int>> rows;
    rows.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) rows.emplace_back(keys[i], firstRow + int(i));
    std::sort(rows.begin(), rows.end());
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), keyFilter(keys, {}).get(), layer_.get());
    if (!cursor) return;
    // A feature gone since the reload leaves its row blank.
    while (ComPtr<IFeature> f = cursor->next()) {
        const int32_t key = f->oid();
        auto it = std::lower_bound(rows.begin(), rows.end(), std::pair<int32_t, int>(key, 0));
        for (; it != rows.end() && it->first == key; ++it)
            StoreCacheRow(it->second, key, [&](int field) { return f->value(field); });
    }
}

std::optional<FieldValue> CDlgTable::RecordValue(int32_t key, int field)
{
    ComPtr<IFeatureClass> features = layer_ ? layer_->featureClass() : ComPtr<IFeatureClass>();
    if (!features) return std::nullopt;
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features.get(), keyFilter({key}, {}).get(), layer_.get());
    ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>();
    if (!f) return std::nullopt;
    return f->value(field);
}

bool CDlgTable::WriteCell(int row, int column, const QString& text)
{
    QString written = text;
    return ::WriteCellText(*this, row, column, written);
}

void CDlgTable::SortByGridColumn(int column, bool ascending) { SortRowsByColumn(*this, column, ascending); }

void CDlgTable::TurnFieldOff(int field, int displayColumn)
{
    if (auto infos = layer_.query<IFieldInfos>()) {
        if (ComPtr<IFieldInfo> entry = infos->entry(field)) {
            entry->setHidden(true);
            ReloadTableGrid(true);
            return;
        }
    }
    grid_->SetColumnWidth(displayColumn, -1);
    grid_->Redraw();
}

// Status, showing, closing.

void CDlgTable::StatusCounts(int& records, int& selected) const
{
    records = recordsTotal_;
    selected = recordsSelected_;
}

void CDlgTable::SetHighlighted(std::vector<int32_t> ids)
{
    highlighted_ = std::move(ids);
    std::sort(highlighted_.begin(), highlighted_.end());
    if (showMode_ == 1) {
        markRows();
        grid_->Redraw();
    }
}

void CDlgTable::OnShowModeChanged()
{
    // The marks of the other mode stand for other features.
    if (showMode_ == 0) highlighted_.clear();
}

void CDlgTable::OnShown()
{
    if (!layer_) return;
    connectSink();
    if (neverShown_) ReloadTableGrid(true);
    else if (reloadPending_ || closed_)
        ReloadTableGrid(false);
    reloadPending_ = false;
    closed_ = false;
}

void CDlgTable::OnClosed()
{
    stopKeyReading();
    disconnectSink();
    highlighted_.clear();
    // The calculator's last expression is forgotten with any closed window.
    LayerCalculatorExpression().clear();
    // A window shown again reads the rows afresh.
    reloadPending_ = true;
}

// Selection: the layer's and the grid's marks are one.

void CDlgTable::OnLayerSelectionChanged()
{
    if (changingSelection_) return;
    if (!isVisible()) {
        reloadPending_ = true;
        return;
    }
    if (showMode_ == 0) {
        // All records stay; only the marks follow the new selection.
        markRows();
        UpdateStatusText();
        grid_->Redraw();
        return;
    }
    ReloadTableGrid(false);
}

void CDlgTable::OnGridSelChange()
{
    if (!layer_ || changingSelection_) return;
    changingSelection_ = true;
    const std::vector<int> marked = grid_->MarkedRows();
    if (showMode_ == 1) {
        highlighted_.clear();
        for (int row : marked) highlighted_.push_back(grid_->GetRowData(row));
        std::sort(highlighted_.begin(), highlighted_.end());
    } else if (auto selection = layer_.query<IFeatureSelection>()) {
        if (marked.empty()) {
            selection->clear();
        } else {
            std::vector<int32_t> keys;
            keys.reserve(marked.size());
            for (int row : marked) keys.push_back(grid_->GetRowData(row));
            selection->select(keyFilter(keys, keyFieldName()).get(), kSelectReplace);
        }
        recordsSelected_ = std::max(0, selection->count());
    }
    UpdateStatusText();
    // The feature being modified follows the selection, or its sketch goes.
    if (showMode_ == 0 && IsEditable()) frameEditing().onEditSelectionChanged(false);
    if (CKestrava3View* v = view()) v->RefreshActiveView(0);
    changingSelection_ = false;
    grid_->view()->setFocus();
}
