#pragma once
// The "Table Source" pane of the main frame: shows the document's stand-alone
// tables in the table contents tree, runs the commands of its context menus
// (add, remove, select, expand, collapse), keeps the tables' edit sessions
// and owns the table windows opened from it.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "panes/CKvTableContent.h"
#include "platform/com/ComPtr.h"

class CMainFrame;
class CKestrava3View;
struct IMap;
struct ITable;
class QMenu;
class QTreeWidgetItem;

// The attribute table of a raster layer's raster; none for another layer, a
// raster without one, or one without fields.
kv::com::ComPtr<ITable> RasterLayerTable(IUnknown* layer);

class CWorkSpaceTableBar : public QWidget {
    Q_OBJECT
public:
    explicit CWorkSpaceTableBar(CMainFrame* frame, QWidget* parent = nullptr);
    ~CWorkSpaceTableBar() override;

    // Creates and initialises the tree; 0, or -1 when it could not be made.
    int OnCreate();
    CKvTableContent* tree() const { return tree_; }
    // The tree's control object for the pane's clients (none before OnCreate).
    kv::com::ComPtr<IUnknown> GetTableSourceControl() const { return control_; }

    // Whether the pane carries out a command of its menus now, and running one.
    bool CommandEnabled(int id);
    void RunCommand(int id);
    // The context menu of the node under a point of the tree (none: no node).
    QMenu* BuildContextMenu(QTreeWidgetItem* node);
    void OnContextMenu(QPoint screen);

    void OnSelectAllTables();
    void OnExpandAllTables(bool expand);
    void OnAddTableFromFile();
    // Lists the table files (the chosen or dropped ones); names those that do not open.
    void AddTableFiles(const QStringList& paths);
    void OnAddTable();
    void OnRemoveTables();
    void OnRemoveWorkspaces();
    void OnOpenTable();
    // Export Data of the first marked table (a table, not a feature class).
    void OnExportTable();
    // Open Table of a raster layer whose raster has an attribute table: one
    // window per layer, kept with this pane's windows, lists the table's rows
    // read only; the rows selected there select the layer's cells of their values.
    void OpenRasterTable(IUnknown* layer, IUnknown* table, const std::string& name);
    // The window of a raster layer's table (none when it was never opened).
    QWidget* WindowOfDataset(IUnknown* dataset) const;
    // An edit session starts on the map: the raster layers whose attribute
    // table can be edited open its window (one per layer, as Open Table
    // does), and their tables are edited with the other tables. The number
    // of such layers.
    int OpenRasterTablesForEditing(IMap* map);
    // Every window kept with a data set (a raster layer) reads its rows again.
    void ReloadWindowsOfDataset(IUnknown* dataset);

    // 1 when the table source may go (its window closed, its session ended),
    // 0 when the user cancelled or saving its edits failed.
    int RemoveTableSource(IUnknown* source);
    void CloseAllTableWindows();
    // A new document: no table, no window, no editing.
    void ResetContents();
    void RemoveTableWindow(QWidget* window);

    // Edit sessions of the tables: action 1 start, 2 stop (asking per table
    // when ask is set), 3 save. The number of tables started, saved or saved
    // on stopping; -1 when the user cancelled a stop or a save on stopping
    // failed (that table keeps its session).
    int EditTables(int action, bool ask);
    bool HasEditableTables();
    // The editing commands: they keep the editing flag with the sessions.
    // Stopping gives the result of EditTables (-1: cancelled, flag kept).
    void OnStartEditing();
    int OnStopEditing();
    bool editing() const { return editing_; }
    void OnTableSourceInserted(QTreeWidgetItem* node);

private:
    // Tells that the edits of the table could not be saved, with the reason
    // its data gave (taken from the failed save), which names the file.
    void ReportSaveFailure(ITableSource* table);
    // Joins of the first marked table: create, remove the first, remove all.
    bool joinCommandEnabled(int id, bool& known);
    void runJoinCommand(int id);
    // Relates of the first marked table: create, remove the first, remove all.
    bool relateCommandEnabled(int id, bool& known);
    void runRelateCommand(int id);
    CKestrava3View* view() const;
    void setDocumentModified();
    // The first table window bound to the source (same object or identity).
    QWidget* windowOf(IUnknown* source) const;
    // Clears the editing flag unless a table still holds a session.
    void recomputeEditing();
    // The tables edited in sessions: the listed ones, then those of the
    // raster layers' windows.
    std::vector<kv::com::ComPtr<ITableSource>> editedTableSources() const;

    CMainFrame* frame_;
    QPointer<CKvTableContent> tree_;
    kv::com::ComPtr<IUnknown> control_;
    std::vector<QPointer<QWidget>> tableWindows_;
    bool editing_ = false;
};
