/*
 * Walks the rows of a contents tree, keeps a selection of its own on them and builds the rows of
 * legend entries. GetItemObject and FindItemNode reach a row's object through record(), which
 * yields nothing for a plain row. Marks live in the item data and are read through IsMarked.
 * InsertLayerNode has makeNode build a detached subtree, adds it in one step and only then expands
 * it, since an item outside a tree cannot take the expanded state.
 */
#include "panes/TreeFunctions.h"

#include <QFontMetrics>
#include <QTreeWidget>
#include <algorithm>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/IFeatureRenderer.h"

namespace kv::panes {

using kv::com::ComPtr;

// The type tag is checked before the cast, because a plain item has no object, rows or labelWidth
// to read. Null comes back as null.
ContentItem* record(QTreeWidgetItem* item)
{
    return item && item->type() == ContentItem::kType ? static_cast<ContentItem*>(item) : nullptr;
}

// The legend interface is asked first, so an object that offers both answers with its label; one
// that offers neither gives an empty text.
std::string EntryLabel(IUnknown* object)
{
    if (auto legend = kv::com::query<ILegendItem>(object)) return legend->label();
    if (auto map = kv::com::query<IMapProperties>(object)) return map->name();
    return {};
}

QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* item, QTreeWidget* tree, QTreeWidgetItem* limit, bool descend)
{
    if (!item || !tree) return nullptr;
    QTreeWidgetItem* next = nullptr;
    if (descend && item->childCount() > 0) {
        next = item->child(0);
    } else {
        // Climbs until some level has a sibling to the right. With top rows A (children A1, A2)
        // and B, starting at A2 gives i = 1 of 2, so the loop moves up to A, where i = 0 of 2
        // leads to B. After the last row of the tree, next stays null.
        for (QTreeWidgetItem* at = item; at && !next; at = at->parent()) {
            QTreeWidgetItem* parent = at->parent();
            const int i = parent ? parent->indexOfChild(at) : tree->indexOfTopLevelItem(at);
            const int count = parent ? parent->childCount() : tree->topLevelItemCount();
            if (i + 1 < count) next = parent ? parent->child(i + 1) : tree->topLevelItem(i + 1);
        }
    }
    // Only the row landed on is compared, so a limit inside a subtree that was stepped over does
    // not stop the walk.
    return next == limit ? nullptr : next;
}

void ForEachTreeItem(QTreeWidget* tree, QTreeWidgetItem* start, const std::function<void(QTreeWidgetItem*)>& fn)
{
    if (!tree) return;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        // The children are read after fn returns, so fn must not delete the item it is given.
        fn(item);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
    };
    if (start) {
        walk(start);
        return;
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i));
}

QTreeWidgetItem* NextSelectedItem(QTreeWidgetItem* item, QTreeWidget* tree, bool descend, QTreeWidgetItem* limit)
{
    if (!tree) return nullptr;
    // Without an item the first top-level row is itself a candidate; with one the search begins
    // after it, so passing each result back in moves on to the next mark.
    QTreeWidgetItem* at = item ? NextTreeItem(item, tree, limit, descend) : tree->topLevelItem(0);
    for (; at; at = NextTreeItem(at, tree, limit, descend))
        if (IsMarked(at)) return at;
    return nullptr;
}

namespace {
// The mark rides on the row's data, so that setting it repaints that row only.
constexpr int kMarkRole = Qt::UserRole + 1;
}  // namespace

void MarkItem(QTreeWidgetItem* item)
{
    if (item && !IsMarked(item)) item->setData(0, kMarkRole, true);
}

void UnmarkItem(QTreeWidgetItem* item)
{
    // A row that was never marked holds no value for the role and reads as false. Skipping the
    // write there keeps ClearMarks from signalling a data change for every row it visits.
    if (item && IsMarked(item)) item->setData(0, kMarkRole, false);
}

void ToggleMark(QTreeWidgetItem* item)
{
    if (item) item->setData(0, kMarkRole, !IsMarked(item));
}

bool IsMarked(QTreeWidgetItem* item) { return item && item->data(0, kMarkRole).toBool(); }

void ClearMarks(QTreeWidget* tree)
{
    ForEachTreeItem(tree, nullptr, [](QTreeWidgetItem* i) { UnmarkItem(i); });
}

void SelectSingleItem(QTreeWidgetItem* item, QTreeWidget* tree, bool keep)
{
    if (!tree) return;
    if (keep && IsMarked(item)) return;
    ClearMarks(tree);
    if (!item) return;
    // NoUpdate moves the caret without touching Qt's own selection, which is separate from the
    // marks.
    tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    MarkItem(item);
}

int CountSelectedTopLevelItems(QTreeWidget* tree)
{
    int n = 0;
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
        if (IsMarked(tree->topLevelItem(i))) ++n;
    return n;
}

QTreeWidgetItem* GetTopLevelItem(QTreeWidgetItem* item)
{
    while (item && item->parent()) item = item->parent();
    return item;
}

ComPtr<IUnknown> GetItemObject(QTreeWidgetItem* item)
{
    ContentItem* r = record(item);
    return r ? r->object : ComPtr<IUnknown>();
}

bool IsMapObject(IUnknown* object) { return kv::com::query<IMapProperties>(object) != nullptr; }
bool IsLayerObject(IUnknown* object) { return kv::com::query<IMapLayer>(object) != nullptr; }

ComPtr<IUnknown> GetItemMapOrLayer(QTreeWidgetItem* item)
{
    ComPtr<IUnknown> o = GetItemObject(item);
    return o && (IsMapObject(o.get()) || IsLayerObject(o.get())) ? o : ComPtr<IUnknown>();
}

int SplitLines(const QString& text, QStringList* lines)
{
    // An empty text still splits into one empty line, so the count is at least 1. "a\r\nb" splits
    // into "a\r" and "b", and the loop trims the first to "a".
    QStringList parts = text.split(QLatin1Char('\n'));
    for (QString& p : parts)
        if (p.endsWith(QLatin1Char('\r'))) p.chop(1);
    if (lines) *lines = parts;
    return int(parts.size());
}

QTreeWidgetItem* FindItemNode(QTreeWidget* tree, IUnknown* object, QTreeWidgetItem* parent, bool wholeSubtree)
{
    if (!tree || !object) return nullptr;
    // Legend entries are compared as one interface, as the records hold them.
    ComPtr<IUnknown> wanted = kv::com::query<IUnknown>(object);
    // A null under stands for the top level, so one function serves the whole tree and a branch;
    // parent itself is never compared.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> search = [&](QTreeWidgetItem* under) -> QTreeWidgetItem* {
        const int count = under ? under->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* child = under ? under->child(i) : tree->topLevelItem(i);
            if (ContentItem* r = record(child); r && r->object && kv::com::sameObject(r->object.get(), wanted.get()))
                return child;
            if (wholeSubtree)
                if (QTreeWidgetItem* found = search(child)) return found;
        }
        return nullptr;
    };
    return search(parent);
}

ComPtr<ILegendGroup> LegendChildren(IUnknown* entry)
{
    // An entry that is itself a group wins over its renderer. Once a feature layer has a renderer,
    // that renderer's answer is final, even when it is empty.
    if (auto group = kv::com::query<ILegendGroup>(entry)) return group;
    // A layer whose renderer lists the legend classes.
    if (auto layer = kv::com::query<IFeatureLayer>(entry))
        if (auto renderer = layer->renderer()) return renderer.query<ILegendGroup>();
    if (auto layer = kv::com::query<IRasterLayer>(entry))
        if (auto renderer = layer->renderer()) return renderer.query<ILegendGroup>();
    return {};
}

namespace {

ContentItem* makeNode(IUnknown* entry, const QFontMetrics* metrics)
{
    auto* item = new ContentItem(ComPtr<IUnknown>(entry));
    QStringList lines;
    const int lineCount = SplitLines(QString::fromStdString(EntryLabel(entry)), &lines);
    if (metrics)
        for (const QString& l : lines) item->labelWidth = std::max(item->labelWidth, metrics->horizontalAdvance(l));
    int swatchRows = 1;
    if (auto legend = kv::com::query<ILegendItem>(entry)) swatchRows = std::max(1, int(legend->rowCount()));
    // A two-line label beside a legend of five rows gives 5; a legend reporting 0 rows still
    // counts as 1.
    item->rows = std::max(lineCount, swatchRows);
    // ItemIsSelectable is left out, so Qt's own selection does not take the row and the marks do
    // that work.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // Children of a group: its legend entries, in order; one that cannot be
    // fetched is left out.
    if (auto group = LegendChildren(entry)) {
        const int n = group->itemCount();
        for (int i = 0; i < n; ++i) {
            ComPtr<ILegendItem> child;
            try {
                child = group->item(i);
            } catch (const std::exception&) {
                continue;
            }
            if (child) item->addChild(makeNode(child.get(), metrics));
        }
    }
    return item;
}

void expandBranch(QTreeWidgetItem* item)
{
    if (item->childCount() == 0) return;
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) expandBranch(item->child(i));
}

}  // namespace

QTreeWidgetItem* InsertLayerNode(QTreeWidget* tree, IUnknown* entry, const QFontMetrics* metrics,
                                 QTreeWidgetItem* parent, QTreeWidgetItem* after)
{
    if (!tree || !entry) return nullptr;
    // The subtree is made whole before it joins the tree: one insertion.
    ContentItem* item = makeNode(entry, metrics);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int at = 0;
    // kInsertLast is a marker and not the address of an item, so it has to be tested before after
    // is used as a row.
    if (after == kInsertLast) {
        at = count;
    } else if (after) {
        const int i = parent ? parent->indexOfChild(after) : tree->indexOfTopLevelItem(after);
        // An after that is not a direct child of parent gives -1 and the new row goes last; an
        // after at index 1 gives 2.
        at = i < 0 ? count : i + 1;
    }
    if (parent) {
        parent->insertChild(at, item);
        parent->setExpanded(true);
    } else {
        tree->insertTopLevelItem(at, item);
    }
    expandBranch(item);
    return item;
}

}  // namespace kv::panes
