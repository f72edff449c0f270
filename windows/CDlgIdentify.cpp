// The identify pane: its controls, the search and the tree of results.
#include "windows/CDlgIdentify.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/sources/IRelates.h"
#include "engine/data/ITableSource.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"
#include "tables/TableClipboardText.h"
#include "windows/IdentifySearch.h"
#include "windows/RasterIdentify.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {
// Holds a number, not a pointer. On layer and relate nodes it indexes nodeIdentities_, on result
// nodes results_; the node's depth in the tree tells which (see resultOf).
constexpr int kDataRole = Qt::UserRole;
constexpr int kFlashMs = 200;
constexpr int kDeferMs = 500;
}  // namespace

// The view supplies the active map and draws the flashes. Code here tests it before use, so
// without one the flashes are skipped and map_ serves as the map.
void CDlgIdentify::setView(CKestrava3View* view) { view_ = view; }

CKestrava3View* CDlgIdentify::view() const { return view_; }

// Builds the controls and wires their signals. The combo must exist before RefreshLayerList fills
// it, and that first fill runs before the signals are connected.
CDlgIdentify::CDlgIdentify(QWidget* parent) : QWidget(parent)
{
    kv::framework::setControlId(this, IDS_IDENTIFY_CAPTION);
    auto* label = new QLabel(QStringLiteral("&Layer:"), this);
    kv::framework::setControlId(label, 7101);
    combo_ = new QComboBox(this);
    kv::framework::setControlId(combo_, 1093);
    label->setBuddy(combo_);
    tree_ = new QTreeWidget(this);
    kv::framework::setControlId(tree_, 1082);
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    xy_ = new QLineEdit(this);
    kv::framework::setControlId(xy_, 1084);
    xy_->setReadOnly(true);
    list_ = new QTableWidget(0, 2, this);
    kv::framework::setControlId(list_, 1011);
    list_->setHorizontalHeaderLabels({LoadLocalizedString(IDS_FIELD), LoadLocalizedString(IDS_VALUE)});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->setColumnWidth(0, 88);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setShowGrid(false);
    count_ = new QLabel(this);
    kv::framework::setControlId(count_, 1103);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    rightLayout->addWidget(xy_);
    rightLayout->addWidget(list_);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(combo_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(count_);
    setMinimumSize(190, 135);

    RefreshLayerList(nullptr);
    // Single shot, so a kept request runs once; starting the timer again while it runs begins the
    // wait anew.
    pendingTimer_.setSingleShot(true);
    connect(&pendingTimer_, &QTimer::timeout, this, &CDlgIdentify::RunPendingRequest);
    // flashOnSelect_ suppresses the flash for one change of the current item only: the handler
    // sets it back to true, so the user's next selection flashes again.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        ShowResultFields(flashOnSelect_);
        flashOnSelect_ = true;
    });
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A click on the result that was already selected flashes it again.
        if (item == tree_->currentItem() && tree_->property("clickSelected").toBool()) ShowResultFields(true);
        tree_->setProperty("clickSelected", true);
    });
    connect(tree_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) {
        tree_->setProperty("clickSelected", item == tree_->currentItem());
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &CDlgIdentify::showTreeMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &CDlgIdentify::showListMenu);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CDlgIdentify::SortByColumn);
    tree_->installEventFilter(this);
    list_->installEventFilter(this);
}

CDlgIdentify::~CDlgIdentify() = default;

// Must come before IdentifyInRect, which throws when there is no display. ClearResults drops both
// again.
void CDlgIdentify::SetMapAndDisplay(IMap* map, IDisplay* display)
{
    map_ = ComPtr<IMap>(map);
    display_ = ComPtr<IDisplay>(display);
}

// Takes a rectangle in device units; one without width and height counts as a point. It is turned
// into a map envelope at once, so a deferred search still covers the place clicked even if the
// display's transformation changes during the wait. Throws E_POINTER without a display or
// transformation.
void CDlgIdentify::IdentifyInRect(int flags, bool deferred, int left, int top, int right, int bottom)
{
    const bool isPoint = left == right && top == bottom;
    if (!display_) throw kv::com::ComError(E_POINTER, IDisplay::iid, "The identify pane has no display.");
    ComPtr<IDisplayTransformation> t = display_->transformation();
    if (!t) throw kv::com::ComError(E_POINTER, IDisplay::iid, "The display has no transformation.");
    const WKSPoint p0 = t->deviceToMap(left, top);
    // Flashed before the search, and before any deferral, so the user sees the click answered
    // straight away.
    if (isPoint) flashLocation(p0);
    ComPtr<IEnvelope> search = IdentifySearchEnvelope(t.get(), left, top, right, bottom);
    if (deferred) {
        // The clicked point goes with the request, so the results of a
        // deferred point identify still know where the user clicked.
        pending_ = Request{flags & 0xFFFF, search, p0};
        // Bit 0x10000 marks a rectangle, above the 16 bits left to the caller's flags. A dragged
        // rectangle with flags 1 is kept as 0x10001; RunPendingRequest reads the mark and masks
        // the value back to 1.
        if (!isPoint) pending_->flags |= 0x10000;
        // Only one request is kept: a second one within the wait replaces the first and restarts
        // the delay.
        pendingTimer_.start(kDeferMs);
        return;
    }
    IdentifyInGeometry(flags, search.get(), isPoint ? std::optional<WKSPoint>(p0) : std::nullopt, isPoint);
    flashed_ = false;
}

// Timer slot that runs the kept request through IdentifyInGeometry, as an immediate identify
// would. Does nothing when ClearResults has dropped the request.
void CDlgIdentify::RunPendingRequest()
{
    pendingTimer_.stop();
    if (!pending_) return;
    // Taken out and emptied before the search, so a search that throws does not leave the request
    // behind to be run again.
    Request r = std::move(*pending_);
    pending_.reset();
    const bool isPoint = !(r.flags & 0x10000);
    // The location was flashed when the request was kept.
    flashed_ = true;
    IdentifyInGeometry(r.flags & 0xFFFF, r.search.get(), isPoint ? std::optional<WKSPoint>(r.point) : std::nullopt,
                       isPoint);
    flashed_ = false;
}

// The search shared by immediate and deferred identifies. It walks the layers picked by the combo,
// adds their results to the tree, then selects the last one added and shows its fields. The point
// is given only for a click; a rectangle passes none, which also empties the coordinate box.
void CDlgIdentify::IdentifyInGeometry(int flags, IEnvelope* search, const std::optional<WKSPoint>& point, bool isPoint)
{
    // Bit 1 of the flags adds to the results already listed. Without it everything is emptied
    // together, because the tree nodes hold positions in results_ and nodeIdentities_ and would
    // otherwise point at the wrong entries.
    if (!(flags & 1)) {
        results_.clear();
        tree_->clear();
        list_->setRowCount(0);
        nodeIdentities_.clear();
    }
    if (!display_ || !search) throw kv::com::ComError(E_POINTER, IDisplay::iid, "The identify pane has no display.");
    const int choice = combo_->currentIndex();
    ComPtr<IMapLayer> chosen;
    // Entries from kIdentifyFirstSingleLayer on name one layer each, offset into layerChoices_;
    // the entries before them are the fixed choices and leave chosen null.
    if (choice >= kIdentifyFirstSingleLayer && size_t(choice - kIdentifyFirstSingleLayer) < layerChoices_.size())
        chosen = layerChoices_[size_t(choice - kIdentifyFirstSingleLayer)];
    const LayerArray layers = IdentifyLayers(map_.query<ILayerGroup>().get(), choice, chosen.get());
    const std::optional<WKSPoint> resultPoint = isPoint ? point : std::nullopt;
    QTreeWidgetItem* last = nullptr;
    tree_->setUpdatesEnabled(false);
    // Lasts to the end of the method, so neither adding nodes nor setCurrentItem below reaches the
    // selection handler; ShowResultFields is therefore called by hand.
    const QSignalBlocker block(tree_);
    ComPtr<IDisplayTransformation> t = display_->transformation();
    for (const auto& layer : layers) {
        // An empty combo reports -1, which is treated as all layers.
        if (!IdentifyLayerTakesPart(layer.get(), choice < 0 ? kIdentifyAllLayers : choice, search)) continue;
        // Comparing last with this value afterwards tells whether this layer added a result.
        QTreeWidgetItem* before = last;
        if (auto featureLayer = layer.query<IFeatureLayer>()) {
            identifyFeatureLayer(layer.get(), featureLayer.get(), search, resultPoint, last);
        } else {
            std::optional<LayerIdentifyResult> r;
            const WKSEnvelope s = search->extent2D();
            // Stands in for the clicked point on raster layers when a rectangle was dragged: a
            // search from 0 to 10 across and 20 to 40 up reads the raster at (5, 30).
            const WKSPoint centre{(s.minx + s.maxx) / 2, (s.miny + s.maxy) / 2};
            if (IsSurfaceLayer(layer.get()))
                r = IdentifySurfaceLayer(layer.get(), s, t ? t->spatialReference().get() : nullptr, isPoint);
            else if (auto raster = layer.query<IRasterLayer>())
                r = IdentifyRasterLayer(raster.get(), point.value_or(centre), t ? t->spatialReference().get() : nullptr,
                                        isPoint);
            // The layer node is looked up or made only once there is an item, so a layer that
            // found nothing leaves no empty node.
            if (r && r->item) last = addResult(findOrAddLayerNode(layer.get()), QString::fromStdString(r->nodeText),
                                               std::move(r->item));
        }
        // last is a direct child of the layer node, so its parent is the node to open.
        if (last && last != before) last->parent()->setExpanded(true);
        // Top-most means the first layer in order that yields a result, not simply the first
        // layer: layers without a hit are passed over.
        if (choice == kIdentifyTopMostLayer && last != before) break;
    }
    tree_->setUpdatesEnabled(true);
    // Asks for a repaint only when neither the location nor a feature was flashed in this
    // identify.
    if (!flashed_ && view_) view_->update();
    flashed_ = false;
    flashOnSelect_ = false;
    if (last) {
        // Signals are blocked here, so the fields of the last result are shown explicitly, and
        // without a flash.
        tree_->setCurrentItem(last);
        ShowResultFields(false);
    }
    flashOnSelect_ = true;
    updateResultCount();
    writeXY(point);
}

// Lists each feature the cursor returns under the layer's node, with related records below it.
// last is an in-out value: it moves to the newest node and stays as it was when nothing is found,
// which is how the caller detects a hit.
void CDlgIdentify::identifyFeatureLayer(IMapLayer* layer, IFeatureLayer* featureLayer, IEnvelope* search,
                                        const std::optional<WKSPoint>& point, QTreeWidgetItem*& last)
{
    ComPtr<IFeatureCursor> cursor = OpenIdentifyCursor(featureLayer, search);
    if (!cursor) return;
    ComPtr<IFeatureClass> featureClass = featureLayer->featureClass();
    const int32_t displayIndex = displayFieldIndex(layer, featureClass.get());
    auto relates = kv::com::query<ILayerRelates>(layer);
    const bool hasRelates = relates && relates->relateCount() > 0;
    QTreeWidgetItem* layerNode = nullptr;
    int listed = 0;
    ComPtr<IGeometry> lastShape;
    while (ComPtr<IFeature> feature = cursor->next()) {
        // Made on the first feature, so a cursor that returns none adds no layer node.
        if (!layerNode) layerNode = findOrAddLayerNode(layer);
        const QString text = featureResultText(feature.get(), displayIndex);
        auto item = std::make_unique<CIdentityItem>();
        item->kind = IdentityKind::Feature;
        item->featureClass = featureClass;
        item->point = point;
        item->fid = feature->oid();
        item->feature = feature;
        QTreeWidgetItem* node = addResult(layerNode, text, std::move(item));
        if (hasRelates) listRelatedRecords(node, layer, feature.get());
        last = node;
        ++listed;
        lastShape = feature->geometry();
        // The first three are flashed as they are listed, the last once more.
        if (listed <= 3 && lastShape) {
            flashShape(lastShape.get());
            flashed_ = true;
        }
    }
    // Up to three features have each been flashed already. With five, features 1, 2 and 3 flash in
    // the loop and 5 here, while 4 does not.
    if (listed > 3 && lastShape) flashShape(lastShape.get());
}

// Adds two levels under a feature: a node for each relate that has rows, then one result per row.
// Layers are thus at level 0, features at 1, relates at 2 and related rows at 3, the odd and even
// pattern resultOf depends on. Related rows are not followed further.
void CDlgIdentify::listRelatedRecords(QTreeWidgetItem* featureNode, IMapLayer* layer, IFeature* feature)
{
    auto relates = kv::com::query<ILayerRelates>(layer);
    for (int32_t i = 0; relates && i < relates->relateCount(); ++i) {
        auto definition = relates->relateAt(i).query<IRelateDefinition>();
        if (!definition) continue;
        auto table = kv::com::query<ITable>(definition->table());
        if (!table) continue;
        // Related features are results as the layer's own are: listed with
        // the field list of the layer that shows their class.
        auto relatedClass = kv::com::query<IFeatureClass>(definition->table());
        // A class without geometry is treated as a plain table, so its rows become related
        // records, not features.
        if (relatedClass && relatedClass->geometryKind() == kGeometryNone) relatedClass = nullptr;
        QTreeWidgetItem* relateNode = nullptr;
        ComPtr<IFields> fields = table->tableFields();
        // Rows are labelled with the value of the relate's key field in the table; when the field
        // is not found the label stays blank.
        const int32_t keyIndex = fields ? fields->find(definition->tableField()) : -1;
        for (int32_t position : definition->relatedRows(feature)) {
            ComPtr<ITableRow> row = table->row(position);
            if (!row) continue;
            // Waits for the first row that can be read, so a relate without any adds no node.
            if (!relateNode) {
                relateNode = new QTreeWidgetItem(featureNode, {QString::fromStdString(definition->name())});
                relateNode->setData(0, kDataRole, int(nodeIdentities_.size()));
                nodeIdentities_.emplace_back(definition);
            }
            auto item = std::make_unique<CIdentityItem>();
            if (relatedClass) {
                item->kind = IdentityKind::Feature;
                item->featureClass = relatedClass;
                item->feature = row.query<IFeature>();
            } else {
                item->kind = IdentityKind::RelatedRecord;
                item->table = table;
                item->row = row;
            }
            item->fid = row->id();
            const QString text = keyIndex >= 0 ? kv::tables::ClipboardValueText(row->value(keyIndex)) : QString();
            addResult(relateNode, text, std::move(item));
        }
    }
}

// Returns -1 when the layer has no field infos, no display field is set or the class has no
// fields; featureResultText then falls back to the id.
int32_t CDlgIdentify::displayFieldIndex(IMapLayer* layer, IFeatureClass* featureClass)
{
    std::string displayField;
    if (auto infos = kv::com::query<IFieldInfos>(layer)) displayField = infos->displayField();
    auto fields = featureClass ? featureClass->fields() : ComPtr<IFields>();
    return fields && !displayField.empty() ? fields->find(displayField) : -1;
}

QString CDlgIdentify::featureResultText(IFeature* feature, int32_t displayIndex)
{
    if (displayIndex >= 0) {
        const kv::engine::FieldValue v = feature->value(displayIndex);
        const QString shown = kv::tables::ClipboardValueText(v);
        // The condition covers both tests: a null value and one whose text is empty are both shown
        // as <NULL>, so no node is left without a label.
        return kv::engine::isNull(v) || shown.isEmpty() ? QStringLiteral("<NULL>") : shown;
    }
    // Without a display field each feature is told by its own id, not by the
    // text of the one listed before it.
    return QString::number(feature->oid());
}

// Layers are matched by object, not by title: two layers with the same title get separate nodes,
// while an identify that adds to the results reuses the node a layer already has.
QTreeWidgetItem* CDlgIdentify::findOrAddLayerNode(IMapLayer* layer)
{
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree_->topLevelItem(i);
        const int index = node->data(0, kDataRole).toInt();
        if (index >= 0 && size_t(index) < nodeIdentities_.size() &&
            kv::com::sameObject(nodeIdentities_[size_t(index)], ComPtr<IUnknown>(layer)))
            return node;
    }
    auto* node = new QTreeWidgetItem(tree_, {QString::fromStdString(layer->title())});
    // The number is the size before the append, so it is the position the identity gets on the
    // next line.
    node->setData(0, kDataRole, int(nodeIdentities_.size()));
    nodeIdentities_.emplace_back(layer);
    return node;
}

// The tree owns the node and results_ owns the item; the number stored on the node joins them. It
// is read before the push, so the first result gets 0. Nodes keep these numbers, so entries must
// not be erased from the middle of results_.
QTreeWidgetItem* CDlgIdentify::addResult(QTreeWidgetItem* parent, const QString& text, std::unique_ptr<CIdentityItem> item)
{
    auto* node = new QTreeWidgetItem(parent, {text});
    node->setData(0, kDataRole, int(results_.size()));
    results_.push_back(std::move(item));
    return node;
}

namespace {
// Counts the ancestors: 0 for a layer node, 3 for a related row. A null node also gives 0, the
// same as a top-level one.
int levelOf(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}
}  // namespace

// Results sit on odd levels; layer and relate nodes on even ones give null, as their number
// belongs to nodeIdentities_. Null also comes back for a slot emptied by RemoveLayer. The item
// stays owned by results_, so the pointer must not be kept past a clear.
CIdentityItem* CDlgIdentify::resultOf(QTreeWidgetItem* node) const
{
    if (!node || levelOf(node) % 2 == 0) return nullptr;
    const int index = node->data(0, kDataRole).toInt();
    return index >= 0 && size_t(index) < results_.size() ? results_[size_t(index)].get() : nullptr;
}

// Gives what a result hangs under: the layer for a feature, the relate definition for a related
// row. Pass result nodes only, since a relate node's parent is itself a result, whose number
// counts in results_.
IUnknown* CDlgIdentify::identityOf(QTreeWidgetItem* node) const
{
    QTreeWidgetItem* parent = node ? node->parent() : nullptr;
    if (!parent) return nullptr;
    const int index = parent->data(0, kDataRole).toInt();
    return index >= 0 && size_t(index) < nodeIdentities_.size() ? nodeIdentities_[size_t(index)].get() : nullptr;
}

// A result node gives just itself; a layer or relate node gives its direct child results in tree
// order. Related rows below a layer's features are not gathered.
std::vector<QTreeWidgetItem*> CDlgIdentify::resultNodes(QTreeWidgetItem* node) const
{
    std::vector<QTreeWidgetItem*> out;
    if (!node) return out;
    if (resultOf(node)) out.push_back(node);
    else
        for (int i = 0; i < node->childCount(); ++i)
            if (resultOf(node->child(i))) out.push_back(node->child(i));
    return out;
}

// Counts only the direct children of the layer nodes: two features with five related rows each
// count as 2.
int CDlgIdentify::resultCount() const
{
    int n = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) n += tree_->topLevelItem(i)->childCount();
    return n;
}

void CDlgIdentify::updateResultCount()
{
    // The localized text carries a %d placeholder, which is replaced as plain text instead of
    // being used as a format string.
    count_->setText(LoadLocalizedString(IDS_IDENTIFY_COUNT).replace(QLatin1String("%d"), QString::number(resultCount())));
}

// Seven decimals, so 12.5 and 3 read "X: 12.5000000, Y: 3.0000000". Without a point the box is
// emptied, so it does not keep the place of an earlier click.
void CDlgIdentify::writeXY(const std::optional<WKSPoint>& p)
{
    xy_->setText(p ? QString::asprintf("X: %.7f, Y: %.7f", p->x, p->y) : QString());
}

void CDlgIdentify::flashLocation(const WKSPoint& p)
{
    if (!view_ || !display_) return;
    ComPtr<IDisplayTransformation> t = display_->transformation();
    // A point outside the visible frame is not flashed and leaves flashed_ unset, so
    // IdentifyInGeometry may still ask the view to repaint.
    if (!t || !t->deviceFrame().contains(t->mapToDevice(p.x, p.y).toPoint())) return;
    flashShape(kv::engine::makePoint(p.x, p.y, t->spatialReference().get()).get());
    flashed_ = true;
}

void CDlgIdentify::flashShape(IGeometry* geometry)
{
    if (view_ && geometry) view_->FlashFeatureShape(geometry, kFlashMs);
}

// Drops the results, the layer choices, the map and display, and any deferred request, so the
// timer cannot start a search afterwards. SetMapAndDisplay is needed before the next
// IdentifyInRect.
void CDlgIdentify::ClearResults()
{
    results_.clear();
    hiddenFields_.clear();
    nodeIdentities_.clear();
    layerChoices_.clear();
    sortFieldsColumn_ = -1;
    map_ = nullptr;
    display_ = nullptr;
    pending_.reset();
    pendingTimer_.stop();
    tree_->clear();
    list_->setRowCount(0);
    count_->clear();
    xy_->clear();
}

// Refills the combo while keeping the user's choice: a fixed entry by its position, a single layer
// by its object, since its position may have moved. The layers come from the given map, else the
// view's active map, else map_.
void CDlgIdentify::RefreshLayerList(IMap* map)
{
    const int current = combo_->currentIndex();
    ComPtr<IMapLayer> remembered;
    if (current >= kIdentifyFirstSingleLayer && size_t(current - kIdentifyFirstSingleLayer) < layerChoices_.size())
        remembered = layerChoices_[size_t(current - kIdentifyFirstSingleLayer)];
    // Clearing and refilling changes the current index several times; blocking keeps those passing
    // values from being signalled.
    const QSignalBlocker block(combo_);
    combo_->clear();
    // The combo index is compared directly with the kIdentify choice constants, so the order and
    // number of these fixed entries must match them.
    for (uint32_t id : {IDS_VISIBLE_LAYERS, IDS_TOP_MOST_LAYER, IDS_ALL_LAYERS, IDS_SELECTABLE_LAYERS})
        combo_->addItem(LoadLocalizedString(id));
    layerChoices_.clear();
    ComPtr<IMap> source(map);
    if (!source && view_) source = view_->GetActiveMap();
    if (!source) source = map_;
    // -1 means a single layer was chosen and is still to be found below. An empty combo gives -1
    // as current, which becomes entry 0.
    int select = current < kIdentifyFirstSingleLayer ? std::max(current, 0) : -1;
    if (source) {
        LayerArray layers;
        CollectLayers(source.query<ILayerGroup>().get(), layers, true, false, true);
        for (const auto& layer : layers) {
            if (!layer.query<IFeatureLayer>() && !layer.query<IRasterLayer>() && !IsSurfaceLayer(layer.get())) continue;
            // Read before addItem, the count is the position this layer is about to take.
            if (remembered && kv::com::sameObject(remembered, layer)) select = combo_->count();
            combo_->addItem(QString::fromStdString(layer->title()));
            // Kept in step with the combo: after the four fixed entries, combo entry 5 stands for
            // layerChoices_[1]. A layer skipped above must be missing from both.
            layerChoices_.push_back(layer);
        }
    }
    // A chosen layer that went: the entry of the same number, else the first.
    if (select < 0) select = current < combo_->count() ? current : 0;
    combo_->setCurrentIndex(select);
}

// Takes one layer out of the combo and out of the tree with its results, leaving the results of
// other layers in place.
void CDlgIdentify::RemoveLayer(IMapLayer* layer)
{
    for (size_t i = 0; i < layerChoices_.size(); ++i) {
        if (!kv::com::sameObject(layerChoices_[i], ComPtr<IMapLayer>(layer))) continue;
        const int entry = int(i) + kIdentifyFirstSingleLayer;
        // The removed layer was the choice, so the first fixed entry is selected before its entry
        // goes; otherwise the combo would pick a neighbouring entry itself.
        if (combo_->currentIndex() == entry) combo_->setCurrentIndex(0);
        combo_->removeItem(entry);
        layerChoices_.erase(layerChoices_.begin() + long(i));
        break;
    }
    // Runs backwards because deleting a node shifts those after it.
    for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* node = tree_->topLevelItem(i);
        const int index = node->data(0, kDataRole).toInt();
        if (index < 0 || size_t(index) >= nodeIdentities_.size() ||
            !kv::com::sameObject(nodeIdentities_[size_t(index)], ComPtr<IUnknown>(layer)))
            continue;
        for (int c = 0; c < node->childCount(); ++c) {
            const int r = node->child(c)->data(0, kDataRole).toInt();
            // The slot is emptied, not erased: erasing would shift the later results away from the
            // numbers their nodes hold. The same holds for nodeIdentities_ below.
            if (r >= 0 && size_t(r) < results_.size()) results_[size_t(r)].reset();
        }
        nodeIdentities_[size_t(index)] = nullptr;
        delete node;
        list_->setRowCount(0);
    }
    updateResultCount();
}

// Results belong to the map they were found on, so a change of map empties them and rebuilds the
// layer list. A hidden pane returns at once and keeps what it had.
void CDlgIdentify::OnMapChanged()
{
    if (!isVisible()) return;
    map_ = view_ ? view_->GetActiveMap() : ComPtr<IMap>();
    results_.clear();
    tree_->clear();
    list_->setRowCount(0);
    nodeIdentities_.clear();
    hiddenFields_.clear();
    updateResultCount();
    RefreshLayerList(nullptr);
}

// Handles the two messages sent as events and reports them as done; other events go on to QWidget.
bool CDlgIdentify::event(QEvent* e)
{
    switch (kv::framework::windowMessageOf(e)) {
    case kv::framework::WM_KV_ACTIVE_MAP_CHANGED:
        OnMapChanged();
        return true;
    case kv::framework::WM_KV_LAYERS_CHANGED: {
        // Layers that left the map leave the choice and the results.
        LayerArray present;
        // Without any map the list stays empty, so each layer in the results counts as gone.
        if (ComPtr<IMap> map = view_ ? view_->GetActiveMap() : map_)
            CollectLayers(map.query<ILayerGroup>().get(), present, true, false, true);
        auto gone = [&present](const ComPtr<IUnknown>& layer) {
            for (const auto& p : present)
                if (kv::com::sameObject(p, layer)) return false;
            return true;
        };
        // RemoveLayer empties slots without shortening nodeIdentities_, so the index stays valid
        // during the loop. Relate definitions are no map layers and are passed over. The local
        // layer pointer keeps the object in hand while its slot is emptied.
        for (size_t i = 0; i < nodeIdentities_.size(); ++i)
            if (auto layer = nodeIdentities_[i].query<IMapLayer>(); layer && gone(nodeIdentities_[i]))
                RemoveLayer(layer.get());
        // Layers without results are not reached by the loop; rebuilding the list drops them from
        // the combo and adds new ones.
        RefreshLayerList(nullptr);
        return true;
    }
    default:
        return QWidget::event(e);
    }
}
