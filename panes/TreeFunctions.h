#pragma once
// Tree-wide functions of the contents trees: walking the items in pre-order,
// the program's own selection marks (independent of the caret), finding the
// row of an object and inserting the row of a legend entry with its children.
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <functional>

#include "engine/carto/ILegend.h"
#include "platform/com/ComPtr.h"

class QFontMetrics;
class QTreeWidget;

namespace kv::panes {

// The record of a row: the object it stands for (a map, a layer or a legend
// entry), with a reference that goes when the row goes. Rows without a
// record (the placeholder) are plain items.
class ContentItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 14;
    explicit ContentItem(kv::com::ComPtr<IUnknown> object) : QTreeWidgetItem(kType), object(std::move(object)) {}
    kv::com::ComPtr<IUnknown> object;
    // Rows of the tree's row height the entry takes (lines of its label or
    // its swatch), and the painted width of its widest label line.
    int rows = 1;
    int labelWidth = 0;
};

ContentItem* record(QTreeWidgetItem* item);

// The text of an entry: a map's name, else the legend entry's label.
std::string EntryLabel(IUnknown* object);

// Pre-order successor: the first child when descending and there is one,
// else the next sibling, else the next sibling of the nearest ancestor; none
// when that is the limit or there is nothing.
QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* item, QTreeWidget* tree, QTreeWidgetItem* limit, bool descend);
// Calls fn for start and everything below it in pre-order (start none: all).
void ForEachTreeItem(QTreeWidget* tree, QTreeWidgetItem* start, const std::function<void(QTreeWidgetItem*)>& fn);
// The first marked item after item in the walk (from the top when none).
QTreeWidgetItem* NextSelectedItem(QTreeWidgetItem* item, QTreeWidget* tree, bool descend, QTreeWidgetItem* limit);
void MarkItem(QTreeWidgetItem* item);
void UnmarkItem(QTreeWidgetItem* item);
void ToggleMark(QTreeWidgetItem* item);
bool IsMarked(QTreeWidgetItem* item);
void ClearMarks(QTreeWidget* tree);
// With keep and an already marked item nothing changes; else every mark is
// cleared and the item (when given) becomes the caret and is marked.
void SelectSingleItem(QTreeWidgetItem* item, QTreeWidget* tree, bool keep);
int CountSelectedTopLevelItems(QTreeWidget* tree);
QTreeWidgetItem* GetTopLevelItem(QTreeWidgetItem* item);
kv::com::ComPtr<IUnknown> GetItemObject(QTreeWidgetItem* item);
// The object only when it is a map or a layer.
kv::com::ComPtr<IUnknown> GetItemMapOrLayer(QTreeWidgetItem* item);
bool IsMapObject(IUnknown* object);
bool IsLayerObject(IUnknown* object);
// The legend entries listed under an entry's row: its own, or those of the
// layer's renderer; none when it has none.
kv::com::ComPtr<ILegendGroup> LegendChildren(IUnknown* entry);
// Lines of a text split at line feeds (a carriage return before one is dropped).
int SplitLines(const QString& text, QStringList* lines);
// The child of parent (none: the top level) whose record holds the object,
// compared by identity; with wholeSubtree each child's subtree is searched
// before the next child.
QTreeWidgetItem* FindItemNode(QTreeWidget* tree, IUnknown* object, QTreeWidgetItem* parent, bool wholeSubtree);
// Inserts the row of entry with the rows of its legend children, under parent
// (none: the top level) right after `after` (none: first; kInsertLast: last).
// Rows are sized with metrics when given. The new row and every row below it
// come out expanded. Returns the new row, none without an entry.
inline QTreeWidgetItem* const kInsertLast = reinterpret_cast<QTreeWidgetItem*>(-1);
QTreeWidgetItem* InsertLayerNode(QTreeWidget* tree, IUnknown* entry, const QFontMetrics* metrics,
                                 QTreeWidgetItem* parent, QTreeWidgetItem* after);

}  // namespace kv::panes
