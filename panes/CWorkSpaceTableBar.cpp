/*
 * Shows the document's tables in a tree of workspaces and their tables, and carries out the
 * commands of that tree's context menus. Signals from the tree and picks from a menu end in the
 * same handlers; menu commands pass through CommandEnabled first, both to grey an item and again
 * before it runs. The handlers read the marked rows from the tree, open or remove table sources
 * and keep a list of the table windows they opened. An editing flag shared by the commands decides
 * which editing commands are available and is passed to new windows. OnCreate must run before the
 * handlers, since they use the tree it makes.
 */
#include "panes/CWorkSpaceTableBar.h"
#include "panes/TableSourcePage.h"

#include <QDockWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "app/CKestrava3App.h"
#include "app/CKvFileDialog.h"
#include "app/CMainFrame.h"
#include "common/data/FeatureAccess.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/data/IWorkspaceEdit.h"
#include "panes/CDlgAddTable.h"
#include "panes/CKvTableContent.h"
#include "panes/CKvTableSourceControl.h"
#include "panes/CommandMenus.h"
#include "panes/ITableWindows.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/UiResources.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::panes;
using namespace kv::ids;

namespace {
// One file dialog entry: a localized label, a bar, the four patterns separated by semicolons, and
// two bars that end the list.
QString tableFilter() { return LoadLocalizedString(IDS_TABLES) + QStringLiteral("|*.dbf;*.xls;*.txt;*.csv||"); }

}  // namespace

CWorkSpaceTableBar::CWorkSpaceTableBar(CMainFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("tableContentsPane"));
}

// The window list is emptied here by deleting the windows, while the members that
// CloseAllTableWindows uses still exist.
CWorkSpaceTableBar::~CWorkSpaceTableBar() { CloseAllTableWindows(); }

// Builds the tree first, because the control is made around it, and connects the signals last, so
// nothing the tree emits during InitializeTree reaches the pane. Always returns 0.
int CWorkSpaceTableBar::OnCreate()
{
    tree_ = new CKvTableContent(this);
    // The control goes with the pane to its clients; the tree knows nothing of it.
    control_ = kv::com::make<CKvTableSourceControl>(tree_.data()).query<IUnknown>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    tree_->InitializeTree();
    connect(tree_, &CKvTableContent::tableSourceInserted, this, &CWorkSpaceTableBar::OnTableSourceInserted);
    connect(tree_, &CKvTableContent::openTableRequested, this, [this] {
        // This signal does not come through RunCommand, so the check that greys the menu item is
        // repeated here.
        if (CommandEnabled(ID_TABLES_OPEN_TABLE)) OnOpenTable();
    });
    connect(tree_, &CKvTableContent::contextMenuRequested, this, &CWorkSpaceTableBar::OnContextMenu);
    connect(tree_, &CKvTableContent::tableFilesDropped, this, &CWorkSpaceTableBar::AddTableFiles);
    return 0;
}

CKestrava3View* CWorkSpaceTableBar::view() const { return frame_ ? frame_->mapViewWnd() : nullptr; }

// Does nothing while there is no frame or the frame has no map view.
void CWorkSpaceTableBar::setDocumentModified()
{
    if (CKestrava3View* v = view()) v->SetDocumentModified();
}

// Commands.

bool CWorkSpaceTableBar::CommandEnabled(int id)
{
    if (!tree_) return false;
    switch (id) {
    case ID_TABLES_SELECT_ALL:
    case ID_TABLES_EXPAND_ALL:
    case ID_TABLES_COLLAPSE_ALL:
    case ID_TABLES_REMOVE_WORKSPACES:
    case ID_TABLES_REMOVE_TABLES:
    case ID_TABLES_ADD_FROM_FILE:
        return true;
    case ID_TABLES_ADD_TABLE:
        // Also true with no workspace marked; OnAddTable then returns without opening its dialog.
        return tree_->CountSelected(1) < 2;
    case ID_TABLES_OPEN_TABLE:
        // Table windows come with the attribute-table module.
        return tableWindows().offered();
    case ID_TABLES_EXPORT_TABLE: {
        // Export Data comes with the table windows' module, for one table whose rows can be read.
        if (tree_->CountSelected(2) >= 2 || !tableWindows().offered()) return false;
        // With nothing marked the source is null, so ts is tested before its dataset is read.
        auto ts = tree_->GetFirstSelectedSource().query<ITableSource>();
        return ts && kv::com::query<ITable>(ts->dataset().get());
    }
    case ID_TABLES_TABLE_PROPERTIES:
        return tree_->CountSelected(2) < 2 && tree_->GetFirstSelectedSource();
    case ID_TABLES_START_EDITING:
        return !editing_ && HasEditableTables();
    case ID_TABLES_STOP_EDITING:
    case ID_TABLES_SAVE_EDITS:
        return editing_;
    default: {
        // Export and properties of tables come with their own features.
        bool known = false;
        // The join commands are asked first and the relate commands only when the id is not one of
        // theirs. An id that neither group knows stays disabled, whatever enabled holds.
        bool enabled = joinCommandEnabled(id, known);
        if (!known) enabled = relateCommandEnabled(id, known);
        return known && enabled;
    }
    }
}

void CWorkSpaceTableBar::RunCommand(int id)
{
    // A caller other than a menu gets the same refusal as a grey item. The cases below rely on it:
    // Table Properties, for instance, gets here only with a marked source.
    if (!CommandEnabled(id)) return;
    switch (id) {
    case ID_TABLES_SELECT_ALL:
        OnSelectAllTables();
        break;
    case ID_TABLES_EXPAND_ALL:
    case ID_TABLES_COLLAPSE_ALL:
        OnExpandAllTables(id == ID_TABLES_EXPAND_ALL);
        break;
    case ID_TABLES_REMOVE_WORKSPACES:
        OnRemoveWorkspaces();
        break;
    case ID_TABLES_REMOVE_TABLES:
        OnRemoveTables();
        break;
    case ID_TABLES_ADD_FROM_FILE:
        OnAddTableFromFile();
        break;
    case ID_TABLES_ADD_TABLE:
        OnAddTable();
        break;
    case ID_TABLES_OPEN_TABLE:
        OnOpenTable();
        break;
    case ID_TABLES_EXPORT_TABLE:
        OnExportTable();
        break;
    case ID_TABLES_TABLE_PROPERTIES:
        ShowTableSourceProperties(tree_->GetFirstSelectedSource().query<ITableSource>().get(), this);
        break;
    case ID_TABLES_START_EDITING:
        OnStartEditing();
        break;
    case ID_TABLES_STOP_EDITING:
        OnStopEditing();
        break;
    case ID_TABLES_SAVE_EDITS:
        EditTables(3, false);
        break;
    default: {
        bool join = false;
        // Called only to learn whether the id belongs to the joins; its answer is not needed, as
        // the command is known to be enabled. An id that is not a join must then be a relate
        // command, because CommandEnabled refuses ids unknown to both.
        joinCommandEnabled(id, join);
        if (join) runJoinCommand(id);
        else
            runRelateCommand(id);
        break;
    }
    }
}


// Picks the menu by the depth of the row: no parent is the root, a parent without a parent of its
// own is a workspace, anything deeper is a table. Returns null for no row, or when the resource is
// empty or does not start with a popup. The pane is the menu's parent, so a menu nobody deletes
// goes with the pane.
QMenu* CWorkSpaceTableBar::BuildContextMenu(QTreeWidgetItem* node)
{
    if (!node) return nullptr;
    const int menuId = !node->parent()             ? IDR_TABLE_ROOT_POPUP
                       : !node->parent()->parent() ? IDR_TABLE_WORKSPACE_POPUP
                                                   : IDR_TABLE_POPUP;
    CKestrava3App* app = CKestrava3App::theApp();
    const kv::framework::MenuResource res = app ? app->LoadMenu(menuId) : kv::framework::MenuResource{};
    if (res.items.empty() || !res.items.front().popup) return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tableContentsMenu%1").arg(menuId));
    AddCommandItems(
        menu, res.items.front().children, this, [this](int id) { return CommandEnabled(id); },
        [this](int id) { RunCommand(id); });
    greySubMenusWithoutCommands(menu);
    return menu;
}

void CWorkSpaceTableBar::OnContextMenu(QPoint screen)
{
    // The node is looked for a little above the point: a click just below a row's edge still finds it.
    const QPoint at = tree_->viewport()->mapFromGlobal(screen) - QPoint(0, 3);
    QMenu* menu = BuildContextMenu(tree_->HitTestTableSource(at, nullptr));
    if (!menu) return;
    // popup returns at once while the menu is still open, so the menu deletes itself on closing;
    // otherwise each right click would leave one more child on the pane.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(screen);
}

// Leaves just the tables marked: the root and the workspaces are unmarked on the way down, and
// both levels are expanded so that the marked rows can be seen.
void CWorkSpaceTableBar::OnSelectAllTables()
{
    QTreeWidgetItem* root = tree_->root();
    if (!root) return;
    UnmarkItem(root);
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* w = root->child(i);
        w->setExpanded(true);
        UnmarkItem(w);
        for (int j = 0; j < w->childCount(); ++j) MarkItem(w->child(j));
    }
    tree_->viewport()->update();
}

void CWorkSpaceTableBar::OnExpandAllTables(bool expand)
{
    QTreeWidgetItem* root = tree_->root();
    if (!root) return;
    root->setExpanded(expand);
    for (int i = 0; i < root->childCount(); ++i) root->child(i)->setExpanded(expand);
}

void CWorkSpaceTableBar::OnAddTableFromFile()
{
    CKvFileDialog dialog(true, QStringLiteral("dbf"), QString(), tableFilter(), this);
    dialog.request().multiple = true;
    if (dialog.DoModal() != kv::framework::IDOK) return;
    AddTableFiles(dialog.GetPathNames());
}

// Serves both the file dialog and files dropped on the tree. A file that fails does not stop the
// others; the failures are collected and reported in one message at the end.
void CWorkSpaceTableBar::AddTableFiles(const QStringList& paths)
{
    QStringList unopened;
    bool listed = false;
    for (const QString& path : paths) {
        // The insertion stands to the left of the "or" so that it runs for every file. With listed
        // first, the second file would be skipped as soon as the first had gone in.
        if (auto ts = OpenTableFile(path))
            listed = tree_->InsertTableSource(ts.get(), true) != nullptr || listed;
        else
            unopened << path;
    }
    // The user sees what was added: the pane comes to the front of its dock.
    if (listed)
        if (auto* dock = qobject_cast<QDockWidget*>(parentWidget())) {
            dock->show();
            dock->raise();
        }
    // A chosen file that is no table is named, so the user knows why it is not listed.
    if (!unopened.isEmpty())
        UiSeam::messageBox(QStringLiteral("These files could not be opened as tables:\n%1").arg(unopened.join(QLatin1Char('\n'))),
                           QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
}

void CWorkSpaceTableBar::OnAddTable()
{
    QTreeWidgetItem* node = NextSelectedItem(nullptr, tree_, true, nullptr);
    auto* workspace = dynamic_cast<TableContentItem*>(node);
    // The cast gives null for no row as well, so node is not followed when nothing is marked. A
    // marked row that is not directly under the root is no workspace and is refused too.
    if (!workspace || node->parent() != tree_->root()) return;
    // The tables listed under the workspace already are not offered again.
    QStringList listed;
    for (int i = 0; i < node->childCount(); ++i) listed << node->child(i)->text(0);
    CDlgAddTable dialog(this);
    dialog.ListFolder(workspace->workspace, listed);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    for (const auto& table : dialog.openedTables()) tree_->InsertTableSource(table.get(), true);
}

// Removing tables.

QWidget* CWorkSpaceTableBar::windowOf(IUnknown* source) const
{
    if (!source) return nullptr;
    for (const auto& w : tableWindows_) {
        if (!w) continue;
        ComPtr<IUnknown> shown = tableWindows().sourceOf(w.data());
        if (shown.get() == source || kv::com::sameObject(shown.get(), source)) return w.data();
    }
    return nullptr;
}

void CWorkSpaceTableBar::RemoveTableWindow(QWidget* window)
{
    for (auto it = tableWindows_.begin(); it != tableWindows_.end(); ++it)
        if (it->data() == window) {
            // Erasing makes the iterator invalid, so the loop is left right after the delete. The
            // entry goes first, so the list no longer holds the window while it is being
            // destroyed.
            tableWindows_.erase(it);
            delete window;
            return;
        }
}

void CWorkSpaceTableBar::CloseAllTableWindows()
{
    // The list is moved out before any window is deleted, so code that runs during a deletion
    // finds it empty rather than changing it under the loop.
    auto windows = std::move(tableWindows_);
    tableWindows_.clear();
    for (auto& w : windows) delete w.data();
}

void CWorkSpaceTableBar::ResetContents()
{
    // The windows go before the tree is reset, since each of them shows a source listed there.
    CloseAllTableWindows();
    tree_->ResetTree();
    // The tables' sessions went with them; a table of the next document does not join one.
    editing_ = false;
}

// Returns 1 when the caller may delete the row and 0 when the table must stay, after Cancel or a
// failed save. It does not touch the row itself. A source that is no table source also gives 1, so
// its row can still be deleted.
int CWorkSpaceTableBar::RemoveTableSource(IUnknown* source)
{
    auto ts = kv::com::query<ITableSource>(source);
    if (!ts) return 1;
    auto session = kv::com::query<IWorkspaceEdit>(ts->dataset().get());
    // A table without edits goes without asking: Yes and No would do the same.
    if (session && session->isEditing() && session->hasEdits()) {
        const QString question = LoadLocalizedString(IDS_SAVE_CHANGES_TO).replace(QStringLiteral("%s"), QString::fromStdString(ts->name()));
        const int answer = UiSeam::messageBox(question, QString(),
                                              kv::framework::MB_YESNOCANCEL | kv::framework::MB_ICONQUESTION, this);
        if (answer == kv::framework::IDCANCEL) return 0;
        // Saving is tried only on Yes; No goes straight on to the removal. A failed save returns
        // before the window and the session are touched, so the edits are still there.
        if (answer == kv::framework::IDYES && FAILED(session->saveEdits())) {
            ReportSaveFailure(ts.get());
            return 0;
        }
    }
    if (QWidget* w = windowOf(source)) RemoveTableWindow(w);
    // Ending the session hands back a dataset, which replaces the session in the source.
    if (session) ts->setDataset(session->endEditing().get());
    setDocumentModified();
    return 1;
}

// Editing stays on as long as the dataset of at least one listed table is still an edit session.
// The callers run this only while editing is on, so after a removal it can switch the flag off but
// not on.
void CWorkSpaceTableBar::recomputeEditing()
{
    bool any = false;
    ForEachTreeItem(tree_, nullptr, [&](QTreeWidgetItem* item) {
        if (auto ts = CKvTableContent::GetItemTableSource(item, tree_))
            any = any || kv::com::query<IWorkspaceEdit>(ts->dataset().get()) != nullptr;
    });
    editing_ = any;
}

void CWorkSpaceTableBar::OnRemoveTables()
{
    // The rows are gathered before any is removed, because DeleteNode changes the child lists
    // being walked.
    std::vector<QTreeWidgetItem*> nodes;
    QTreeWidgetItem* root = tree_->root();
    for (int i = 0; root && i < root->childCount(); ++i)
        for (int j = 0; j < root->child(i)->childCount(); ++j)
            if (IsMarked(root->child(i)->child(j))) nodes.push_back(root->child(i)->child(j));
    for (QTreeWidgetItem* node : nodes) {
        auto ts = CKvTableContent::GetItemTableSource(node, tree_);
        // Cancel ends the whole command, but tables already removed stay removed: with A, B and C
        // marked and Cancel at B, A is gone and B and C remain.
        if (RemoveTableSource(ts.get()) != 1) break;
        tree_->DeleteNode(node);
    }
    if (editing_) recomputeEditing();
}

void CWorkSpaceTableBar::OnRemoveWorkspaces()
{
    std::vector<QTreeWidgetItem*> workspaces;
    for (QTreeWidgetItem* it = NextSelectedItem(nullptr, tree_, true, nullptr); it;
         it = NextSelectedItem(it, tree_, true, nullptr)) {
        if (it->parent() != tree_->root()) break;
        workspaces.push_back(it);
    }
    bool stopped = false;
    for (QTreeWidgetItem* w : workspaces) {
        // Takes the first child each time, as deleting a row moves the next one up. The workspace
        // row goes only once it is empty; a refusal at one table keeps that table, those after it,
        // their workspace and the workspaces still to come.
        while (w->childCount() > 0 && !stopped) {
            QTreeWidgetItem* node = w->child(0);
            if (RemoveTableSource(CKvTableContent::GetItemTableSource(node, tree_).get()) != 1)
                stopped = true;
            else
                tree_->DeleteNode(node);
        }
        if (stopped) break;
        tree_->DeleteNode(w);
    }
    if (editing_) recomputeEditing();
}

void CWorkSpaceTableBar::OnOpenTable()
{
    ITableWindows& windows = tableWindows();
    for (ComPtr<IUnknown> source = tree_->GetFirstSelectedSource(); source;
         source = tree_->GetNextSelectedSource(source.get())) {
        auto ts = source.query<ITableSource>();
        ComPtr<IUnknown> data = ts ? ts->dataset() : ComPtr<IUnknown>();
        // A feature class is shown as a table too, so either interface will do; other sources are
        // skipped and the loop goes on.
        if (!kv::com::query<ITable>(data.get()) && !kv::com::query<IFeatureClass>(data.get())) continue;
        // A table that already has a window gets that one back instead of a second, and the
        // command ends there. Marked tables before it have had their windows opened by then.
        if (QWidget* w = windowOf(source.get())) {
            // A window the user closed is hidden: its grid is read again before it shows.
            if (w->isHidden()) windows.reload(w);
            w->showNormal();
            w->activateWindow();
            return;
        }
        // Only a window that was really made is shown and put on the list, which is where windowOf
        // finds it next time.
        if (QWidget* w = windows.open(source.get(), editing_, view())) {
            w->show();
            tableWindows_.emplace_back(w);
        }
    }
}

void CWorkSpaceTableBar::OnExportTable()
{
    ComPtr<IUnknown> source = tree_->GetFirstSelectedSource();
    auto ts = source.query<ITableSource>();
    ComPtr<IUnknown> data = ts ? ts->dataset() : ComPtr<IUnknown>();
    if (!kv::com::query<ITable>(data.get())) return;
    // The table's open window is passed along, or null when it has none.
    tableWindows().exportTable(source.get(), windowOf(source.get()));
}
