// The identify pane's field list and the commands on its results: the rows
// of the selected result, flashing, hidden fields, sorting, copying, zoom,
// pan, select, unselect and remove.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/data/FieldList.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CBookmark.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/TableClipboardText.h"
#include "windows/CDlgIdentify.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// A location on the feature's own shape: a point, a line's middle vertex (or
// the mean of the two middle ones), a polygon's centre; a collection's first part.
std::optional<WKSPoint> shapeLocation(IGeometry* geometry)
{
    // The shape is narrowed to its first part before the type tests, so a multi-part line is
    // located by its first line alone.
    ComPtr<IGeometry> shape(geometry);
    if (auto collection = shape.query<IGeometryCollection>(); collection && collection->numGeometries() > 0)
        shape = collection->geometry(0);
    if (auto point = shape.query<IPoint>()) return WKSPoint{point->x(), point->y()};
    if (auto line = shape.query<ILineString>()) {
        // With 5 points the middle is pointAt(2); with 4 it is the mean of pointAt(1) and
        // pointAt(2). The middle is counted in vertices, not in length, so uneven spacing moves it
        // away from the halfway point.
        const int32_t n = line->numPoints();
        if (n < 2) return std::nullopt;
        if (n % 2) return line->pointAt(n / 2);
        const WKSPoint a = line->pointAt(n / 2 - 1), b = line->pointAt(n / 2);
        return WKSPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
    }
    if (auto surface = shape.query<ISurface>())
        if (auto c = surface->centroid()) return WKSPoint{c->x(), c->y()};
    return std::nullopt;
}

// A null value becomes an empty text and does not reach the formatter. Without a formatter the
// value reads as it does for related records.
QString fieldValueText(const kv::engine::FieldValue& v, IFormatter* formatter)
{
    if (kv::engine::isNull(v)) return {};
    if (formatter) return QString::fromStdString(formatter->format(v));
    return kv::tables::ClipboardValueText(v);
}

}  // namespace

namespace {
// What Select and Unselect take of a result: a feature's id, or a pixel's
// cell value (whole numbers only), the key of its raster's attribute table.
// The node text of a pixel ("RGB", "NoData", a class value) is never taken
// for an id, and a surface value is no id at all.
std::optional<int32_t> identifyResultId(const CIdentityItem& item)
{
    // A cell value of 12.0 gives 12, while 12.5 gives none. NaN fails the comparison with its own
    // floor and the infinities fail the range test, so the cast sees only values that an int32_t
    // can hold.
    if (item.kind == IdentityKind::Raster) {
        const std::optional<double> v = item.cellValue;
        if (v && *v == std::floor(*v) && *v >= std::numeric_limits<int32_t>::min() &&
            *v <= std::numeric_limits<int32_t>::max())
            return int32_t(*v);
        return std::nullopt;
    }
    if (item.kind == IdentityKind::Surface || item.fid < 0) return std::nullopt;
    return item.fid;
}
}  // namespace

// Matches by object identity of the feature class or raster, not by name. When two layers show the
// same dataset, the first one in the collected order is returned. An empty result tells the
// commands that no layer of the map shows the dataset now.
ComPtr<IMapLayer> CDlgIdentify::FindLayerOfDataset(IUnknown* dataset) const
{
    if (!dataset || !map_) return {};
    LayerArray layers;
    CollectLayers(map_.query<ILayerGroup>().get(), layers, true, false, true);
    for (const auto& layer : layers) {
        if (auto fl = layer.query<IFeatureLayer>()) {
            if (kv::com::sameObject(fl->featureClass(), ComPtr<IUnknown>(dataset))) return layer;
        } else if (auto rl = layer.query<IRasterLayer>()) {
            if (kv::com::sameObject(rl->raster(), ComPtr<IUnknown>(dataset))) return layer;
        }
    }
    return {};
}

// The first entry for the identity decides, which is enough because HideFields keeps a single
// entry per identity. Names must match exactly, case included.
bool CDlgIdentify::isFieldHidden(IUnknown* identity, const QString& name) const
{
    for (const auto& entry : hiddenFields_)
        if (kv::com::sameObject(entry.identity, ComPtr<IUnknown>(identity)))
            return std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end();
    return false;
}

// The table takes ownership of both items. Sorting and copying read the two columns without a null
// test, so a row must have an item in each.
void CDlgIdentify::addFieldRow(const QString& caption, const QString& value)
{
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, 0, new QTableWidgetItem(caption));
    list_->setItem(row, 1, new QTableWidgetItem(value));
}

// Refills the list from the current node. Removing a result, unhiding fields and switching the
// sort off rely on it to rebuild the rows, and they pass false so that nothing flashes on the map.
void CDlgIdentify::ShowResultFields(bool flash)
{
    QTreeWidgetItem* node = tree_->currentItem();
    // The rows go before the checks, so a node without a result leaves an empty list and not the
    // rows of the previous one.
    list_->setRowCount(0);
    if (!node) return;
    CIdentityItem* item = resultOf(node);
    if (!item) return;
    IUnknown* identity = identityOf(node);
    // The item's own point comes first; a location worked out from the shape is used only where
    // the item has none.
    std::optional<WKSPoint> shown = item->point;
    switch (item->kind) {
    case IdentityKind::Feature: {
        ComPtr<IMapLayer> layer = FindLayerOfDataset(item->featureClass.get());
        if (!layer.query<IFeatureLayer>()) break;
        FieldList fieldList;
        BuildFieldList(fieldList, layer.get(), false);
        ComPtr<IFeature> feature = item->feature;
        // An item may carry only the feature's id. The feature is then fetched from its class for
        // this display and is not stored back in the item.
        if (!feature && item->fid >= 0) {
            auto filter = kv::com::make<kv::engine::SpatialFilter>();
            filter->addId(item->fid);
            if (auto cursor = item->featureClass->search(static_cast<IFeatureFilter*>(filter.get())))
                feature = cursor->next();
        }
        if (!feature) break;
        // The row captioned with the geometry field's name carries the feature's id, as plain
        // digits when the list has no formatter for it. It does not pass the hidden-field test.
        if (fieldList.hasGeometryField) {
            ComPtr<IFormatter> formatter = GetFieldListFormatter(fieldList, -2);
            addFieldRow(fieldList.geometryFieldName,
                        formatter ? QString::fromStdString(formatter->format(int64_t(feature->oid())))
                                  : QString::number(feature->oid()));
        }
        // The rows are the displayed positions of the layer's field list:
        // each caption beside the value of the field that position shows, so
        // fields hidden in the layer's settings shift nothing.
        for (int32_t i = 0; i < GetFieldListCount(fieldList); ++i) {
            const QString caption = GetFieldListName(fieldList, i);
            if (isFieldHidden(identity, caption)) continue;
            // The value needs the field's own index, whereas the caption and the formatter go by
            // displayed position. With field 1 hidden in the layer's settings, position 1 stands
            // for field 2.
            const int32_t field = MapFieldListIndex(fieldList, i);
            addFieldRow(caption, fieldValueText(feature->value(field), GetFieldListFormatter(fieldList, i).get()));
        }
        if (flash) {
            ComPtr<IGeometry> geometry = feature->geometry();
            if (!shown && geometry) shown = shapeLocation(geometry.get());
            if (shown) flashLocation(*shown);
            if (geometry) flashShape(geometry.get());
        }
        break;
    }
    case IdentityKind::RelatedRecord: {
        ComPtr<IFields> fields = item->table ? item->table->tableFields() : ComPtr<IFields>();
        // The table's fields and the row are tested in the loop condition, so a record lacking
        // either simply adds no rows.
        for (int32_t i = 0; fields && item->row && i < fields->count(); ++i) {
            const QString name = QString::fromStdString(fields->field(i)->name());
            if (isFieldHidden(identity, name)) continue;
            addFieldRow(name, kv::tables::ClipboardValueText(item->row->value(i)));
        }
        break;
    }
    case IdentityKind::Raster:
    case IdentityKind::Surface:
        // Captions and values are parallel lists, and the shorter one ends the loop. Hidden names
        // are applied to rasters only, so a surface shows all its rows.
        for (size_t i = 0; i < item->captions.size() && i < item->values.size(); ++i) {
            const QString caption = QString::fromStdString(item->captions[i]);
            if (item->kind == IdentityKind::Raster && isFieldHidden(identity, caption)) continue;
            addFieldRow(caption, QString::fromStdString(item->values[i]));
        }
        if (flash && item->kind == IdentityKind::Raster && item->point) flashLocation(*item->point);
        break;
    }
    // The rows were just added in field order, so a sort switched on by ToggleSortFields has to be
    // applied again after each refill.
    if (sortFieldsColumn_ >= 0) sortRows(sortFieldsColumn_, true);
    writeXY(shown);
}

// A result node gives its own box; another node gives the union over the results under it. Boxes
// (0, 0, 2, 1) and (1, -1, 3, 1) unite to (0, -1, 3, 1). Results without a location are left out,
// and none at all gives no envelope.
std::optional<WKSEnvelope> CDlgIdentify::itemEnvelope(QTreeWidgetItem* node) const
{
    if (CIdentityItem* item = resultOf(node)) {
        if (item->feature) {
            // The shape is preferred, then the feature's extent, then the item's point; a missing
            // or empty shape falls through to the next.
            if (ComPtr<IGeometry> g = item->feature->geometry(); g && !g->isEmpty()) {
                // In the map's system, as the view zooms and pans in it.
                ComPtr<IGeometry> shown = view_ ? view_->InActiveMapSystem(g.get()) : g;
                // When the projection yields nothing, the box is taken from the shape in its own
                // system.
                return (shown ? shown : g)->extent2D();
            }
            if (auto e = item->feature->extent()) return e->extent2D();
        }
        // A point gives a box without width or height, a case that AddToBookmark handles
        // separately.
        if (item->point) return WKSEnvelope{item->point->x, item->point->y, item->point->x, item->point->y};
        return std::nullopt;
    }
    std::optional<WKSEnvelope> all;
    for (QTreeWidgetItem* child : resultNodes(node))
        if (auto e = itemEnvelope(child)) {
            if (!all) all = e;
            else
                all = WKSEnvelope{std::min(all->minx, e->minx), std::min(all->miny, e->miny),
                                  std::max(all->maxx, e->maxx), std::max(all->maxy, e->maxy)};
        }
    return all;
}

void CDlgIdentify::ZoomToResult()
{
    if (!view_) return;
    if (auto e = itemEnvelope(tree_->currentItem())) view_->ZoomToExtent(*e, true);
}

void CDlgIdentify::PanToResult()
{
    if (!view_) return;
    // The target is the centre of the box: x from 10 to 30 gives 20.
    if (auto e = itemEnvelope(tree_->currentItem())) view_->PanToPoint((e->minx + e->maxx) / 2, (e->miny + e->maxy) / 2);
}

// Works on every result under the current node, but the dataset of the first one decides the
// single layer that receives the ids. Results without a usable id are skipped, and nothing changes
// when none has one.
void CDlgIdentify::SelectResult(bool select)
{
    const std::vector<QTreeWidgetItem*> nodes = resultNodes(tree_->currentItem());
    if (nodes.empty()) return;
    CIdentityItem* first = resultOf(nodes.front());
    ComPtr<IMapLayer> layer = FindLayerOfDataset(first->featureClass ? static_cast<IUnknown*>(first->featureClass.get())
                                                                     : first->raster.get());
    if (!layer) return;
    std::vector<int32_t> ids;
    for (QTreeWidgetItem* node : nodes) {
        CIdentityItem* item = resultOf(node);
        if (const auto id = identifyResultId(*item)) ids.push_back(*id);
    }
    if (ids.empty()) return;
    if (auto selection = layer.query<IFeatureSelection>()) {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter->addId(id);
        ComPtr<IFeatureFilter> applied(static_cast<IFeatureFilter*>(filter.get()));
        if (select) {
            selection->select(applied.get(), kSelectAdd);
        } else {
            // Unselecting wraps the same id filter in a selection query and passes
            // kSelectKeepCommon in place of kSelectAdd. The outcome depends on the query's method
            // and the combination mode together.
            auto query = kv::com::createInstance<ISelectionQuery>(kv::engine::CLSID_SelectionQuery);
            query->setFilter(applied.get());
            query->setMethod(3);
            selection->select(query.query<IFeatureFilter>().get(), kSelectKeepCommon);
        }
    } else if (auto table = layer.query<ITableSelection>()) {
        // Table selections take the ids one at a time. For a pixel the id is its cell value, as
        // identifyResultId returns it.
        for (int32_t id : ids) {
            if (select) table->add(id);
            else
                table->removeValue(id);
        }
        // The open window of the layer's attribute table shows the selection as it is now.
        if (CWorkSpaceTableBar* tables = kv::panes::TableContentsPane()) tables->ReloadWindowsOfDataset(layer.get());
    } else {
        // The return skips the view's update below, since a layer with neither kind of selection
        // was not changed.
        return;
    }
    if (view_) {
        view_->forgetSelectedCount();
        view_->OnLayerSelectionChanged(layer.get());
        view_->RefreshActiveView(0);
    }
}

void CDlgIdentify::AddToBookmark()
{
    QTreeWidgetItem* node = tree_->currentItem();
    CKestrava3Doc* doc = view_ ? view_->document() : nullptr;
    std::optional<WKSEnvelope> e = itemEnvelope(node);
    ComPtr<IDisplayTransformation> t = view_ ? view_->displayTransformation() : ComPtr<IDisplayTransformation>();
    if (!doc || !doc->activeBookmarks || !e || !t) return;
    // Only a box with neither width nor height is replaced, by one of the visible extent's size
    // around it. With 100 by 60 visible, the point (500, 200) becomes (450, 170, 550, 230).
    if (e->maxx - e->minx <= 0 && e->maxy - e->miny <= 0) {
        const WKSEnvelope shown = t->visibleExtent()->extent2D();
        const double hw = (shown.maxx - shown.minx) / 2, hh = (shown.maxy - shown.miny) / 2;
        e = WKSEnvelope{e->minx - hw, e->miny - hh, e->minx + hw, e->miny + hh};
    }
    doc->activeBookmarks->push_back(std::make_unique<CBookmark>(
        node->text(0), kv::engine::makeEnvelope(e->minx, e->miny, e->maxx, e->maxy, t->spatialReference().get())));
    view_->SetDocumentModified();
}

void CDlgIdentify::RemoveResult()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node) return;
    // The items stay until the next clearing; only the nodes go.
    flashOnSelect_ = false;
    // Deleting the item also takes it and its children out of the tree, which can change the
    // current node. flashOnSelect_ is off for that moment so that the change does not flash the
    // next result.
    delete node;
    flashOnSelect_ = true;
    ShowResultFields(false);
    updateResultCount();
}

// A row counts as selected by its first column. With no row selected, all rows are taken, so a
// copy command works without a selection.
QString CDlgIdentify::CopyText(bool withNames) const
{
    std::vector<int> rows;
    for (int r = 0; r < list_->rowCount(); ++r)
        if (list_->item(r, 0) && list_->item(r, 0)->isSelected()) rows.push_back(r);
    if (rows.empty())
        for (int r = 0; r < list_->rowCount(); ++r) rows.push_back(r);
    // Names are padded to the longest one taken plus 4: if that has 8 characters, each value
    // starts after 12. The columns line up only in a fixed-width font.
    qsizetype width = 0;
    for (int r : rows) width = std::max(width, list_->item(r, 0)->text().size());
    QString text;
    for (int r : rows) {
        if (withNames) text += list_->item(r, 0)->text().leftJustified(width + 4, QLatin1Char(' '));
        text += list_->item(r, 1)->text() + QLatin1String("\r\n");
    }
    return text;
}

void CDlgIdentify::CopyFields(bool withNames)
{
    // An empty list leaves the clipboard as it was.
    if (list_->rowCount() == 0) return;
    QApplication::clipboard()->setText(CopyText(withNames));
}

void CDlgIdentify::HideFields()
{
    QTreeWidgetItem* node = tree_->currentItem();
    IUnknown* identity = identityOf(node);
    if (!identity) return;
    auto entry = std::find_if(hiddenFields_.begin(), hiddenFields_.end(), [identity](const CLayerField& f) {
        return kv::com::sameObject(f.identity, ComPtr<IUnknown>(identity));
    });
    // One entry per identity is found or made here, and isFieldHidden depends on there being no
    // second one.
    if (entry == hiddenFields_.end()) entry = hiddenFields_.insert(hiddenFields_.end(), {ComPtr<IUnknown>(identity), {}});
    // Going from the bottom up keeps the remaining row numbers valid: with rows 2 and 4 selected,
    // removing 4 first leaves 2 in place.
    for (int r = list_->rowCount() - 1; r >= 0; --r)
        if (list_->item(r, 0)->isSelected()) {
            entry->names.push_back(list_->item(r, 0)->text());
            list_->removeRow(r);
        }
}

void CDlgIdentify::UnhideFields()
{
    IUnknown* identity = identityOf(tree_->currentItem());
    // Only the names are cleared; the entry stays for the next HideFields. The rows were removed
    // from the list, so it must be refilled to show them again.
    for (auto& entry : hiddenFields_)
        if (kv::com::sameObject(entry.identity, ComPtr<IUnknown>(identity))) entry.names.clear();
    ShowResultFields(false);
}

void CDlgIdentify::ToggleSortFields()
{
    if (sortFieldsColumn_ < 0) {
        sortFieldsColumn_ = 0;
        sortRows(0, true);
    } else {
        // Sorting overwrites the texts in place and keeps no field order, so switching it off
        // means building the rows anew.
        sortFieldsColumn_ = -1;
        ShowResultFields(false);
    }
}

void CDlgIdentify::SortByColumn(int column)
{
    // A second click on the same header reverses the order; another column starts ascending.
    // sortFieldsColumn_ is untouched, so this order lasts only until the next refill.
    sortAscending_ = column == lastHeaderColumn_ ? !sortAscending_ : true;
    lastHeaderColumn_ = column;
    sortRows(column, sortAscending_);
}

// Sorts copies of the text pairs and writes them back into the existing items. The selection
// therefore stays at its row positions and does not follow the texts.
void CDlgIdentify::sortRows(int column, bool ascending)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < list_->rowCount(); ++r) rows.emplace_back(list_->item(r, 0)->text(), list_->item(r, 1)->text());
    // Ordinal, case-sensitive comparison of the column's texts; rows move whole.
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const auto& a, const auto& b) {
        // Values compare as text, so "10" comes before "9". Descending swaps the operands and does
        // not negate the result, which keeps the comparison strict and leaves equal rows in their
        // earlier order.
        const QString& x = column == 0 ? a.first : a.second;
        const QString& y = column == 0 ? b.first : b.second;
        return ascending ? QString::compare(x, y, Qt::CaseSensitive) < 0 : QString::compare(y, x, Qt::CaseSensitive) < 0;
    });
    for (int r = 0; r < int(rows.size()); ++r) {
        list_->item(r, 0)->setText(rows[size_t(r)].first);
        list_->item(r, 1)->setText(rows[size_t(r)].second);
    }
}

void CDlgIdentify::showTreeMenu(const QPoint& pos)
{
    QTreeWidgetItem* node = tree_->itemAt(pos);
    if (!node) return;
    // The menu's commands and hyperlinkLayer work on the current node, so the node under the
    // pointer must become current before anything is tested or run.
    tree_->setCurrentItem(node);
    const bool hasResults = !resultNodes(node).empty();
    CIdentityItem* first = hasResults ? resultOf(resultNodes(node).front()) : nullptr;
    const bool hasLayer = first && FindLayerOfDataset(first->featureClass ? static_cast<IUnknown*>(first->featureClass.get())
                                                                          : first->raster.get());
    // Features and records carry an id to select by, a pixel its cell value;
    // a surface value has none.
    bool hasIds = false;
    for (QTreeWidgetItem* result : resultNodes(node))
        if (identifyResultId(*resultOf(result))) hasIds = true;
    // With a view, its own state for the command decides as well; without one, having results is
    // enough.
    auto navigation = [this, hasResults](int id) { return hasResults && (!view_ || view_->IsNavigationEnabled(id)); };
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Zoom To"), this, &CDlgIdentify::ZoomToResult)->setEnabled(navigation(ID_TABLE_ZOOM_TO));
    menu.addAction(QStringLiteral("&Pan To"), this, &CDlgIdentify::PanToResult)->setEnabled(navigation(ID_TABLE_PAN_TO));
    menu.addAction(QStringLiteral("&Select"), this, [this] { SelectResult(true); })->setEnabled(hasLayer && hasIds);
    menu.addAction(QStringLiteral("&Unselect"), this, [this] { SelectResult(false); })->setEnabled(hasLayer && hasIds);
    menu.addAction(QStringLiteral("Add To &Bookmark"), this, &CDlgIdentify::AddToBookmark)
        ->setEnabled(navigation(ID_FIND_ADD_TO_BOOKMARK) && view_ && view_->document() &&
                     view_->document()->activeBookmarks);
    int32_t linkFid = -1;
    // The same test guards both hyperlink commands when they run, so the entries are enabled
    // exactly when it finds a layer. The id it returns is not needed here.
    const bool linkable = bool(hyperlinkLayer(linkFid));
    menu.addAction(QStringLiteral("Add To &Hyperlink..."), this, &CDlgIdentify::AddToHyperlink)->setEnabled(linkable);
    menu.addAction(QStringLiteral("Hyperlink &Manager..."), this, &CDlgIdentify::ManageHyperlinks)->setEnabled(linkable);
    // The text after the tab is only displayed in the shortcut column; the key itself is handled
    // in eventFilter.
    menu.addAction(QStringLiteral("&Remove\tDel"), this, &CDlgIdentify::RemoveResult);
    kv::framework::UiSeam::popupMenu(menu, tree_->viewport()->mapToGlobal(pos) + QPoint(1, 1));
}

void CDlgIdentify::showListMenu(const QPoint& pos)
{
    QMenu menu(this);
    const bool anyRows = list_->rowCount() > 0;
    const bool selected = !list_->selectedItems().isEmpty();
    IUnknown* identity = identityOf(tree_->currentItem());
    // An entry whose names were cleared by UnhideFields remains in the list, so its presence alone
    // does not mean that something is hidden.
    bool anyHidden = false;
    for (const auto& entry : hiddenFields_)
        if (kv::com::sameObject(entry.identity, ComPtr<IUnknown>(identity)) && !entry.names.empty()) anyHidden = true;
    menu.addAction(QStringLiteral("Copy"), this, [this] { CopyFields(false); })->setEnabled(anyRows);
    menu.addAction(QStringLiteral("Copy with Field(s)\tCtrl+C"), this, [this] { CopyFields(true); })->setEnabled(anyRows);
    menu.addAction(QStringLiteral("Hide Field(s)\tDel"), this, &CDlgIdentify::HideFields)->setEnabled(selected);
    menu.addAction(QStringLiteral("Unhide Field(s)"), this, &CDlgIdentify::UnhideFields)->setEnabled(anyHidden);
    QAction* sort = menu.addAction(QStringLiteral("Sort Fields"), this, &CDlgIdentify::ToggleSortFields);
    sort->setCheckable(true);
    // The check mark follows ToggleSortFields alone; sorting by a header click does not set it.
    sort->setChecked(sortFieldsColumn_ >= 0);
    kv::framework::UiSeam::popupMenu(menu, list_->viewport()->mapToGlobal(pos) + QPoint(1, 1));
}

bool CDlgIdentify::eventFilter(QObject* watched, QEvent* e)
{
    // The list's and the tree's keys come before the frame's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Accepting the override makes Qt deliver the key as an ordinary key press, handled below,
        // and not trigger a shortcut. Modifiers are not tested, so C alone copies from the list
        // just as Ctrl+C does.
        if (key == Qt::Key_Delete || (watched == list_ && key == Qt::Key_C)) {
            e->accept();
            return true;
        }
    }
    // Delete depends on the widget: it removes the result in the tree and hides the selected
    // fields in the list. Returning true keeps the key from the widget's own handling, such as the
    // search by typed letter.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (watched == tree_ && key == Qt::Key_Delete) {
            RemoveResult();
            return true;
        }
        if (watched == list_ && key == Qt::Key_Delete) {
            HideFields();
            return true;
        }
        if (watched == list_ && key == Qt::Key_C) {
            CopyFields(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
