#pragma once
// The table contents tree: the document's stand-alone tables under one root
// "Tables", grouped by workspace (the folder of their data). It inserts,
// finds, removes and enumerates table sources, keeps a multi-selection of its
// own (the marks of the contents trees), accepts dropped table files, and
// writes and reads its list of table sources in the document.
#include <QTreeWidget>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "engine/control/ICommands.h"
#include "engine/data/ITableSource.h"
#include "panes/ITableSourceList.h"
#include "platform/com/ComPtr.h"

// A node's record: a workspace node keeps its workspace text, a table node
// the table source (one reference, released with the node).
class TableContentItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 15;
    TableContentItem(QString workspace, kv::com::ComPtr<IUnknown> source)
        : QTreeWidgetItem(kType), workspace(std::move(workspace)), source(std::move(source))
    {
    }
    QString workspace;
    kv::com::ComPtr<IUnknown> source;
};

class CKvTableContent : public QTreeWidget, public kv::panes::ITableSourceList {
    Q_OBJECT
public:
    enum : int {
        kControlId = 5,
        kInsertedNotification = 111,
        kRowHeight = 20,
    };
    explicit CKvTableContent(QWidget* parent = nullptr);
    ~CKvTableContent() override;

    void InitializeTree();
    // Deletes every node and inserts the root.
    void ResetTree();
    // Lists the source under its workspace, selects it and tells the pane
    // (the new node, or none when it was not listed). Returns the new node.
    QTreeWidgetItem* InsertTableSource(IUnknown* source, bool suspend);
    void RemoveTableSource(IUnknown* source);
    // Deletes a node with what lies below it (a workspace left empty stays).
    void DeleteNode(QTreeWidgetItem* node);
    // The table node holding the source (same object or identity) below start
    // (none: the whole tree); none when there is none or no source.
    static QTreeWidgetItem* FindTableSourceNode(QTreeWidget* tree, IUnknown* source, QTreeWidgetItem* start);
    // The table source of a table node, none for other nodes.
    static kv::com::ComPtr<ITableSource> GetItemTableSource(QTreeWidgetItem* item, QTreeWidget* tree);
    // The node at a point of the viewport and, for a table node, its data set as a table.
    QTreeWidgetItem* HitTestTableSource(QPoint point, kv::com::ComPtr<IUnknown>* table);
    kv::com::ComPtr<IUnknown> GetFirstSelectedSource();
    kv::com::ComPtr<IUnknown> GetNextSelectedSource(IUnknown* source);
    // The table source after source in tree order (the first for none).
    kv::com::ComPtr<IUnknown> GetNextTableSource(IUnknown* source);
    // Every listed table source, in tree order.
    std::vector<kv::com::ComPtr<ITableSource>> ListedTableSources();
    // kind 1: marked workspace nodes; kind 2: marked table nodes.
    int CountSelected(int kind);
    void SerializeTableSources(XmlNode element, bool loading);
    void SetCommandTarget(IUnknown* target);
    kv::com::ComPtr<IMap> targetMap() const { return targetMap_; }

    // True while the list is read from a document.
    bool loading() const { return loading_; }
    QTreeWidgetItem* root() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    // The workspace and label a source is listed under; false when it names neither.
    static bool ListingOf(IUnknown* source, QString& workspace, QString& label);

    // What the control object asks (ITableSourceList).
    void listTableSource(ITableSource* source) override { InsertTableSource(source, true); }
    void unlistTableSource(ITableSource* source) override { RemoveTableSource(source); }
    kv::com::ComPtr<IUnknown> nextListedSource(ITableSource* source) override { return GetNextTableSource(source); }

Q_SIGNALS:
    // What happened in the tree, for its pane and the program.
    // Notification 111: a source was inserted (the node, none when not listed).
    void tableSourceInserted(QTreeWidgetItem* node);
    // A double click on a table's row.
    void openTableRequested();
    // The context menu of the row under the pointer, at a point of the screen.
    void contextMenuRequested(QPoint screen);
    // Files dropped on the tree; the pane lists those that open and names the others.
    void tableFilesDropped(const QStringList& paths);
    // A stored table left out of the list (no name when even that was not read),
    // or whose data did not open, with the reason.
    void tableNotOpened(const QString& name, const QString& reason);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QTreeWidgetItem* insertNode(IUnknown* source, QTreeWidgetItem* parent);
    // The table source node's walk start: its node, the top (none given), or
    // nothing when a given source is not listed.
    bool walkStart(IUnknown* source, QTreeWidgetItem*& start);
    void leftButtonDown(QTreeWidgetItem* item, Qt::KeyboardModifiers mods);
    void rightButtonDown(QTreeWidgetItem* item);

    kv::com::ComPtr<ICommandTarget> commandTarget_;
    kv::com::ComPtr<IMap> targetMap_;
    bool rightTracking_ = false;
    QTreeWidgetItem* anchor_ = nullptr;
    bool loading_ = false;
};
