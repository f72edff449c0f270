// Puts the table contents pane into the main frame's "Table Source" pane when
// the frame is made, routes the frame's table commands to it, and hands the
// document the pane's services (its stored list, reset, stopping edits).
#include <QDockWidget>
#include <QPointer>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "document/DocumentServices.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/IRelates.h"
#include "panes/CDlgJoin.h"
#include "panes/CKvTableContent.h"
#include "panes/TreeFunctions.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "resources/ids/Ids.h"

namespace kv::panes {

namespace {
QPointer<CWorkSpaceTableBar>& tableContentsPane()
{
    static QPointer<CWorkSpaceTableBar> pane;
    return pane;
}

std::vector<kv::com::ComPtr<ITableSource>> listedTables()
{
    CWorkSpaceTableBar* p = tableContentsPane();
    return p ? p->tree()->ListedTableSources() : std::vector<kv::com::ComPtr<ITableSource>>();
}

void noteUnopenedTable(const QString& name, const QString& reason)
{
    CKestrava3App* app = CKestrava3App::theApp();
    auto* doc = app ? qobject_cast<CKestrava3Doc*>(app->document()) : nullptr;
    if (!doc) return;
    doc->noteLoadProblem(name.isEmpty() ? QStringLiteral("A table of the table contents cannot be read and was left out: %1").arg(reason)
                                        : QStringLiteral("The data of the table \"%1\" cannot be opened: %2").arg(name, reason));
}

void installTableContentsPane(CMainFrame& frame)
{
    auto* pane = CreateDockedPane<CWorkSpaceTableBar>(frame, kv::ids::ID_PANE_TABLE_CONTENTS);
    if (!pane) return;
    tableContentsPane() = pane;
    pane->tree()->hooks.unopenedTable = &noteUnopenedTable;

    // The frame's add-table command and the tables' editing commands are the pane's.
    for (int id : {kv::ids::ID_TABLES_ADD_FROM_FILE, kv::ids::ID_TABLES_START_EDITING, kv::ids::ID_TABLES_STOP_EDITING,
                   kv::ids::ID_TABLES_SAVE_EDITS}) {
        frame.onCommand(id, [id] {
            if (tableContentsPane()) tableContentsPane()->RunCommand(id);
        });
        frame.onUpdate(id, [id](kv::framework::CmdUI& ui) {
            ui.Enable(tableContentsPane() && tableContentsPane()->CommandEnabled(id));
        });
    }

    DocumentServices& s = documentServices();
    s.serializeTableSources = [](XmlNode element, bool loading) {
        if (tableContentsPane()) tableContentsPane()->tree()->SerializeTableSources(element, loading);
    };
    s.resetTableContents = [] {
        if (tableContentsPane()) tableContentsPane()->ResetContents();
    };
    s.insertTableSource = [](IUnknown* source) {
        return tableContentsPane() && tableContentsPane()->tree()->InsertTableSource(source, true) != nullptr;
    };
    s.tableSourceControl = [] {
        return tableContentsPane() ? tableContentsPane()->tree()->GetTableSourceControl() : kv::com::ComPtr<IUnknown>();
    };
    s.listedTableSources = [] {
        std::vector<kv::com::ComPtr<IUnknown>> out;
        for (const auto& table : listedTables()) out.push_back(table.query<IUnknown>());
        return out;
    };
    // The document's closing check stops the edits as the command does, so
    // the flag follows the sessions it ends.
    s.editTables = [](int action, bool ask) {
        if (!tableContentsPane()) return 0;
        return action == 2 && ask ? tableContentsPane()->OnStopEditing() : tableContentsPane()->EditTables(action, ask);
    };
    // Joins and relates are made with the tables of the table contents.
    kv::engine::joinBuilderUi() = [](IUnknown* item, IUnknown*) -> kv::com::ComPtr<IJoin> {
        return CDlgJoin::BuildJoin(item, listedTables(), tableContentsPane());
    };
    kv::engine::relateBuilderUi() = [](const std::string& name, IUnknown* item, IUnknown*) -> kv::com::ComPtr<IRelate> {
        return CDlgJoin::BuildRelate(name, item, listedTables(), tableContentsPane());
    };
}

void removeTableContentsPane(CMainFrame&)
{
    DocumentServices& s = documentServices();
    s.serializeTableSources = nullptr;
    s.resetTableContents = nullptr;
    s.insertTableSource = nullptr;
    s.listedTableSources = nullptr;
    s.tableSourceControl = nullptr;
    s.editTables = nullptr;
    kv::engine::joinBuilderUi() = nullptr;
    kv::engine::relateBuilderUi() = nullptr;
}

const bool tableContentsPaneRegistered = [] {
    framePanes().created.push_back(&installTableContentsPane);
    framePanes().destroyed.push_back(&removeTableContentsPane);
    return true;
}();
}  // namespace

CWorkSpaceTableBar* TableContentsPane() { return tableContentsPane(); }

}  // namespace kv::panes
