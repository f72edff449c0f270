/*
 * Shows the document's tables as a three-level tree of root, workspace and table, and keeps its
 * own marks in place of the view's selection. Sources enter through InsertTableSource, which asks
 * ListingOf for the workspace and label, lets insertNode place the row, marks it and emits a
 * signal. Lookups and walks start from FindTableSourceNode and skip rows that yield no table
 * source. The mouse handlers share anchor_, the row from which ranges extend, and rightTracking_,
 * which links a right press to its release. InitializeTree has to run before the first insertion,
 * since rows can only go below an existing root.
 */
#include "panes/CKvTableContent.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "common/xml/XmlNodes.h"
#include "engine/data/IFeature.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/sources/TableSource.h"
#include "panes/TreeFunctions.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::panes;

namespace {

// Marked rows are painted as selected; the view's own selection is not used.
class MarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The mark is read from the item's data under Qt::UserRole + 1. The view's own selected state
    // is stripped first, so a row looks selected exactly when that flag is set.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        o.state &= ~QStyle::State_Selected;
        if (index.data(Qt::UserRole + 1).toBool()) o.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, o, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least kRowHeight (20) pixels high; a larger font or icon can still make them
        // taller.
        s.setHeight(std::max(s.height(), int(CKvTableContent::kRowHeight)));
        return s;
    }
};

// The type check is what makes the static_cast valid: the root is a plain QTreeWidgetItem and
// yields null here, as does a null item.
TableContentItem* recordOf(QTreeWidgetItem* item)
{
    return item && item->type() == TableContentItem::kType ? static_cast<TableContentItem*>(item) : nullptr;
}

// Counts the item itself, so the root is 1, a workspace 2 and a table 3; null gives 0. Lookup and
// Ctrl marking both rely on these numbers.
int depthOf(QTreeWidgetItem* item)
{
    int d = 0;
    for (; item; item = item->parent()) ++d;
    return d;
}

bool isPathSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

}  // namespace

CKvTableContent::CKvTableContent(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tableContents"));
}

CKvTableContent::~CKvTableContent() = default;

void CKvTableContent::InitializeTree()
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // With the view's selection switched off, a press changes nothing but the marks that
    // MarkDelegate paints.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Keeps Qt from turning right clicks into context menu events; both press and release reach
    // the mouse handlers, which decide when the menu opens.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(16, 16));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Loading a document runs this method again on the same tree, so the delegate is created once
    // and then kept.
    if (!dynamic_cast<MarkDelegate*>(itemDelegate())) setItemDelegate(new MarkDelegate(this));
    ResetTree();
}

void CKvTableContent::ResetTree()
{
    // The anchor points into the rows that clear() deletes, so it has to be dropped along with
    // them.
    anchor_ = nullptr;
    rightTracking_ = false;
    clear();
    auto* r = new QTreeWidgetItem(QStringList(LoadLocalizedString(kv::ids::IDS_TABLES)));
    r->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addTopLevelItem(r);
}

// A data set with a path is listed by folder and file name: "/data//towns/roads.dbf" gives
// workspace "/data/towns" and label "roads.dbf". Without such a data set, the source's own
// workspace text and name are used. When neither is available the result is false and the source
// cannot be listed.
bool CKvTableContent::ListingOf(IUnknown* source, QString& workspace, QString& label)
{
    auto ts = kv::com::query<ITableSource>(source);
    if (!ts) return false;
    if (auto src = kv::com::query<ILayerDataSource>(ts->dataset().get())) {
        const QString path = QString::fromStdString(src->path());
        int cut = int(path.size()) - 1;
        while (cut >= 0 && !isPathSeparator(path[cut])) --cut;
        // A bare file name has no folder: it goes under the workspace with empty text, and the
        // whole path becomes the label.
        if (cut < 0) {
            workspace.clear();
            label = path;
            return true;
        }
        label = path.mid(cut + 1);
        QString folder = path.left(cut);
        // Trailing separators go (the file system's root keeps its one) and doubled ones are made single.
        while (folder.size() > 1 && isPathSeparator(folder.back())) folder.chop(1);
        // For a file directly in the root, such as "/roads.dbf", the cut is at 0 and the folder
        // comes out empty, so the leading separator itself becomes the workspace.
        if (folder.isEmpty()) folder = path.left(1);
        workspace.clear();
        for (QChar c : folder)
            if (!(isPathSeparator(c) && !workspace.isEmpty() && workspace.back() == c)) workspace += c;
        return true;
    }
    if (auto text = kv::com::query<IWorkspaceText>(source)) {
        workspace = QString::fromStdString(text->workspaceText());
        label = QString::fromStdString(ts->name());
        return true;
    }
    return false;
}

// Returns null without listing when there is no parent, when the source has no listing, or when
// the table is already there. Workspaces are matched by exact text, unlike labels.
QTreeWidgetItem* CKvTableContent::insertNode(IUnknown* source, QTreeWidgetItem* parent)
{
    QString workspace, label;
    if (!parent || !ListingOf(source, workspace, label)) return nullptr;
    QTreeWidgetItem* folder = nullptr;
    for (int i = 0; i < parent->childCount() && !folder; ++i)
        if (TableContentItem* r = recordOf(parent->child(i)); r && r->workspace == workspace) folder = r;
    // A folder created here has no children, so the duplicate check below cannot reject the table
    // and leave a new empty workspace behind.
    if (!folder) {
        auto* w = new TableContentItem(workspace, nullptr);
        w->setText(0, workspace);
        w->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        parent->addChild(w);
        folder = w;
    }
    // Listed already when a table of the workspace has that name or label, case ignored.
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* c = folder->child(i);
        auto listed = GetItemTableSource(c, this);
        if (c->text(0).compare(label, Qt::CaseInsensitive) == 0 ||
            (listed && QString::fromStdString(listed->name()).compare(label, Qt::CaseInsensitive) == 0))
            return nullptr;
    }
    auto* node = new TableContentItem(QString(), ComPtr<IUnknown>(source));
    node->setText(0, label);
    node->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    folder->addChild(node);
    parent->setExpanded(true);
    return node;
}

QTreeWidgetItem* CKvTableContent::InsertTableSource(IUnknown* source, bool suspend)
{
    if (suspend) setUpdatesEnabled(false);
    QTreeWidgetItem* node = insertNode(source, root());
    if (node) {
        ClearMarks(this);
        // NoUpdate moves the current item without touching the view's selection. A later Shift
        // click starts its range at this item if no anchor is set.
        setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        MarkItem(node);
        node->parent()->setExpanded(true);
        node->setExpanded(true);
    }
    if (suspend) setUpdatesEnabled(true);
    // Emitted for a refused source too, with a null node, and after painting is back on, so
    // receivers must check the node.
    Q_EMIT tableSourceInserted(node);
    return node;
}

void CKvTableContent::RemoveTableSource(IUnknown* source)
{
    // A source that is not listed gives a null node, which DeleteNode ignores.
    DeleteNode(FindTableSourceNode(this, source, nullptr));
}

void CKvTableContent::DeleteNode(QTreeWidgetItem* node)
{
    if (!node) return;
    // Walks up from the anchor, because deleting a workspace also deletes its tables: an anchor on
    // one of them would be left dangling just as one on the node itself.
    for (QTreeWidgetItem* a = anchor_; a; a = a->parent())
        if (a == node) anchor_ = nullptr;
    delete node;
}

QTreeWidgetItem* CKvTableContent::FindTableSourceNode(QTreeWidget* tree, IUnknown* source, QTreeWidgetItem* start)
{
    if (!tree || !source) return nullptr;
    QTreeWidgetItem* found = nullptr;
    auto visit = [&](QTreeWidgetItem* item) {
        // The visitor cannot stop the walk, so once a match is found the remaining rows are passed
        // over. Depth is counted from the top of the tree, whatever start is, so only table rows
        // are compared.
        if (found || depthOf(item) != 3) return;
        TableContentItem* r = recordOf(item);
        // Plain pointer equality is tried first; sameObject then catches the same object reached
        // through a different interface pointer.
        if (r && r->source && (r->source.get() == source || kv::com::sameObject(r->source.get(), source))) found = item;
    };
    if (start) {
        for (int i = 0; i < start->childCount() && !found; ++i) ForEachTreeItem(tree, start->child(i), visit);
    } else {
        ForEachTreeItem(tree, nullptr, visit);
    }
    return found;
}

ComPtr<ITableSource> CKvTableContent::GetItemTableSource(QTreeWidgetItem* item, QTreeWidget* tree)
{
    // The root has no parent, and workspace rows are those directly under the first top-level
    // item. The second test needs the tree, so it is skipped when none is passed.
    if (!item || !item->parent() || (tree && item->parent() == tree->topLevelItem(0))) return {};
    TableContentItem* r = recordOf(item);
    return r ? kv::com::query<ITableSource>(r->source.get()) : ComPtr<ITableSource>();
}

QTreeWidgetItem* CKvTableContent::HitTestTableSource(QPoint point, ComPtr<IUnknown>* table)
{
    QTreeWidgetItem* item = itemAt(point);
    if (table) {
        *table = nullptr;
        // The output was cleared above, so it stays empty for the root, a workspace, a point off
        // the rows, or a data set that is not a table.
        if (auto ts = GetItemTableSource(item, this))
            if (auto t = kv::com::query<ITable>(ts->dataset().get())) *table = t.query<IUnknown>();
    }
    return item;
}

bool CKvTableContent::walkStart(IUnknown* source, QTreeWidgetItem*& start)
{
    // A null start has two meanings, which the result tells apart: no source given means walk from
    // the top, while an unlisted source returns false. Without that, a caller stepping on from a
    // removed source would begin again at the first row.
    start = source ? FindTableSourceNode(this, source, nullptr) : nullptr;
    return !source || start;
}

ComPtr<IUnknown> CKvTableContent::GetFirstSelectedSource() { return GetNextSelectedSource(nullptr); }

ComPtr<IUnknown> CKvTableContent::GetNextSelectedSource(IUnknown* source)
{
    QTreeWidgetItem* start = nullptr;
    if (!walkStart(source, start)) return {};
    // A marked root or workspace carries no table source and is stepped over, so the walk goes on
    // to the next marked table.
    for (QTreeWidgetItem* it = NextSelectedItem(start, this, true, nullptr); it;
         it = NextSelectedItem(it, this, true, nullptr))
        if (auto ts = GetItemTableSource(it, this)) return ts.query<IUnknown>();
    return {};
}

ComPtr<IUnknown> CKvTableContent::GetNextTableSource(IUnknown* source)
{
    QTreeWidgetItem* start = nullptr;
    if (!walkStart(source, start)) return {};
    for (QTreeWidgetItem* it = start ? NextTreeItem(start, this, nullptr, true) : topLevelItem(0); it;
         it = NextTreeItem(it, this, nullptr, true))
        if (auto ts = GetItemTableSource(it, this)) return ts.query<IUnknown>();
    return {};
}

std::vector<ComPtr<ITableSource>> CKvTableContent::ListedTableSources()
{
    std::vector<ComPtr<ITableSource>> out;
    ForEachTreeItem(this, nullptr, [&](QTreeWidgetItem* item) {
        if (auto ts = GetItemTableSource(item, this)) out.push_back(ts);
    });
    return out;
}

// Looks at one level at a time; a mark on the root is counted under neither kind, and any other
// kind gives 0.
int CKvTableContent::CountSelected(int kind)
{
    QTreeWidgetItem* r = root();
    int n = 0;
    for (int i = 0; r && i < r->childCount(); ++i) {
        QTreeWidgetItem* w = r->child(i);
        if (kind == 1 && IsMarked(w)) ++n;
        if (kind == 2)
            for (int j = 0; j < w->childCount(); ++j)
                if (IsMarked(w->child(j))) ++n;
    }
    return n;
}

void CKvTableContent::SerializeTableSources(XmlNode element, bool loading)
{
    if (!loading) {
        if (!element) return;
        ForEachTreeItem(this, nullptr, [&](QTreeWidgetItem* item) {
            if (auto ts = GetItemTableSource(item, this)) SaveObjectToXml(ts, AppendChildElement(element, "TableSource"));
        });
        return;
    }
    setUpdatesEnabled(false);
    // Set before the rows go in, so that receivers of the insertion signals can tell through
    // loading() that a document is being read and not a user adding tables.
    loading_ = true;
    InitializeTree();
    for (XmlNode e = element ? element.child("TableSource") : XmlNode(); e; e = e.next_sibling("TableSource")) {
        std::string why;
        ComPtr<IUnknown> object = LoadObjectFromXml(e, &why);
        auto ts = kv::com::query<ITableSource>(object.get());
        if (!ts) {
            Q_EMIT tableNotOpened(QString(), QString::fromStdString(why));
            continue;
        }
        InsertTableSource(ts.get(), true);
        // A source can be read back although its data did not open. The error is reported under
        // its name, and this step does not take it out of the list.
        if (auto* stored = dynamic_cast<kv::engine::TableSource*>(ts.get()); stored && !stored->openError().empty())
            Q_EMIT tableNotOpened(QString::fromStdString(ts->name()), QString::fromStdString(stored->openError()));
    }
    loading_ = false;
    setUpdatesEnabled(true);
}

void CKvTableContent::SetCommandTarget(IUnknown* target)
{
    commandTarget_ = kv::com::query<ICommandTarget>(target);
    // The map is fetched once here and kept, so targetMap() answers with the map the target had at
    // this call.
    targetMap_ = commandTarget_ ? commandTarget_->targetMap() : ComPtr<IMap>();
}

// Mouse and keys: the presses and the double click are the tree's own; the
// view's processing sees only what the rules below pass on.

void CKvTableContent::leftButtonDown(QTreeWidgetItem* item, Qt::KeyboardModifiers mods)
{
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    QTreeWidgetItem* r = root();
    if (item == r && (shift || ctrl)) return;
    // The root is not combined with other rows: a Shift or Ctrl click elsewhere replaces its mark
    // with a single selection instead of extending it.
    if (IsMarked(r)) {
        if (item == r) return;
        if (shift || ctrl) {
            UnmarkItem(r);
            SelectSingleItem(item, this, false);
            anchor_ = item;
            viewport()->update();
            return;
        }
    }
    if (shift) {
        // The range starts at the anchor, else at the current item, else at the clicked row
        // itself. The anchor is not moved, so further Shift clicks resize the range from the same
        // end.
        QTreeWidgetItem* from = anchor_ ? anchor_ : currentItem() ? currentItem()
                                                                  : item;
        if (!ctrl) ClearMarks(this);
        QTreeWidgetItem *top = from, *bottom = item;
        // The walk only goes forward, so the ends are swapped when the clicked row lies above the
        // starting one.
        if (visualItemRect(item).top() < visualItemRect(from).top()) std::swap(top, bottom);
        for (QTreeWidgetItem* it = top; it; it = NextTreeItem(it, this, nullptr, true)) {
            MarkItem(it);
            if (it == bottom) break;
        }
        return;
    }
    if (!ctrl) {
        SelectSingleItem(item, this, false);
        anchor_ = item;
        return;
    }
    // A Ctrl click works within one level: with the anchor on a table (depth 3), a click on a
    // workspace (depth 2) is ignored and the anchor stays.
    if (anchor_ && depthOf(anchor_) != depthOf(item)) return;
    ToggleMark(item);
    anchor_ = item;
    viewport()->update();
}

void CKvTableContent::rightButtonDown(QTreeWidgetItem* item)
{
    if (rightTracking_) return;
    if (!item) return;
    rightTracking_ = true;
    // A press on a marked row keeps all marks, so the menu can act on the whole multi-selection;
    // an unmarked row first becomes the single selection.
    if (IsMarked(item)) return;
    SelectSingleItem(item, this, false);
    anchor_ = item;
    viewport()->update();
}

void CKvTableContent::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(p);
    if (e->button() == Qt::LeftButton) {
        if (!item) return;
        // The expand button lies left of the row's own rectangle.
        if (item->childCount() > 0 && p.x() < visualItemRect(item).left()) {
            // Folding a row leaves marks and anchor as they were.
            item->setExpanded(!item->isExpanded());
            return;
        }
        leftButtonDown(item, e->modifiers());
    } else if (e->button() == Qt::RightButton) {
        // The context menu follows at the release; a press on no row opens none.
        if (!rightTracking_) rightButtonDown(item);
    } else {
        QTreeWidget::mousePressEvent(e);
    }
}

void CKvTableContent::mouseReleaseEvent(QMouseEvent* e)
{
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    // Tracking is set only by a press on a row and cleared by Escape or a reset, so a release
    // after any of these opens no menu.
    if (e->button() == Qt::RightButton && rightTracking_) {
        rightTracking_ = false;
        Q_EMIT contextMenuRequested(e->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mouseReleaseEvent(e);
}

void CKvTableContent::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The event is not handed to the base class, whose default would expand or collapse the row.
    if (e->button() != Qt::LeftButton) return;
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    if (GetItemTableSource(item, this)) Q_EMIT openTableRequested();
}

void CKvTableContent::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) rightTracking_ = false;
    QTreeWidget::keyPressEvent(e);
}

void CKvTableContent::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CKvTableContent::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CKvTableContent::dropEvent(QDropEvent* e)
{
    if (!e->mimeData()->hasUrls()) return;
    QStringList paths;
    // Addresses that are not local files are left out. The signal is sent even if no path remains,
    // so receivers must accept an empty list.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    e->acceptProposedAction();
    Q_EMIT tableFilesDropped(paths);
}
