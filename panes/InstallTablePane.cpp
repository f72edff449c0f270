// Puts the table contents pane into the main frame's "Table Source" pane when
// the frame is made and routes the frame's table commands to it; the document
// reaches the pane through the table contents installed when the program starts.
#include <QDockWidget>
#include <QPointer>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3Doc.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/IRelates.h"
#include "panes/CDlgJoin.h"
#include "panes/CKvTableContent.h"
#include "panes/TreeFunctions.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/PaneTableContents.h"
#include "resources/ids/Ids.h"

namespace kv::panes {

namespace {
QPointer<CWorkSpaceTableBar>& tableContentsPane()
{
    static QPointer<CWorkSpaceTableBar> pane;
    return pane;
}

// What the document reaches of the pane.
PaneTableContents& paneTableContents()
{
    static PaneTableContents contents;
    return contents;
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
    paneTableContents().setPane(pane);
    QObject::connect(pane->tree(), &CKvTableContent::tableNotOpened, pane, &noteUnopenedTable);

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
    paneTableContents().setPane(nullptr);
    kv::engine::joinBuilderUi() = nullptr;
    kv::engine::relateBuilderUi() = nullptr;
}

const bool tableContentsPaneRegistered = [] {
    tableContentsSlot().install(paneTableContents());
    QObject::connect(&framePanes(), &FramePanes::created, &installTableContentsPane);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, &removeTableContentsPane);
    return true;
}();
}  // namespace

CWorkSpaceTableBar* TableContentsPane() { return tableContentsPane(); }

}  // namespace kv::panes
