// Edit sessions of the stand-alone tables: started, stopped and saved for all
// tables at once, and joined by a table added while the tables are edited.
#include "common/strings/LocalizedStrings.h"
#include "engine/data/ITableSource.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/data/WorkspaceEdit.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/ITableWindows.h"
#include "panes/TreeFunctions.h"
#include "platform/com/ErrorInfo.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {
// A new session on the data set, or none when it cannot be edited.
ComPtr<IWorkspaceEdit> startSession(IUnknown* dataset)
{
    auto session = kv::com::make<kv::engine::WorkspaceEdit>().query<IWorkspaceEdit>();
    return session->startEditing(dataset) ? session : ComPtr<IWorkspaceEdit>();
}
}  // namespace

void CWorkSpaceTableBar::ReportSaveFailure(ITableSource* table)
{
    QString text = LoadLocalizedString(IDS_UPDATE_ERROR);
    const auto why = kv::com::takeErrorInfo();
    if (table && why)
        text += QStringLiteral("\n\n") + QString::fromStdString(table->name()) + QStringLiteral(": ") +
                QString::fromStdString(why->text());
    UiSeam::messageBox(text, QString(), kv::framework::MB_OK, this);
}

bool CWorkSpaceTableBar::HasEditableTables()
{
    for (const auto& ts : tree_->ListedTableSources())
        if (kv::com::query<IEditableDataset>(ts->dataset().get())) return true;
    return false;
}

void CWorkSpaceTableBar::OnStartEditing() { editing_ = EditTables(1, false) > 0; }

int CWorkSpaceTableBar::OnStopEditing()
{
    const int result = EditTables(2, true);
    if (result >= 0) editing_ = false;
    return result;
}

int CWorkSpaceTableBar::EditTables(int action, bool ask)
{
    ITableWindows& windows = tableWindows();
    const auto sources = editedTableSources();
    int count = 0;
    // Tables whose save failed on stopping keep their sessions, so their edits are not lost.
    std::vector<ITableSource*> kept;
    for (const auto& ts : sources) {
        ComPtr<IUnknown> data = ts->dataset();
        if (!kv::com::query<IEditableDataset>(data.get())) continue;
        auto session = kv::com::query<IWorkspaceEdit>(data.get());
        if (action == 1) {
            bool started = session != nullptr;
            if (!started)
                if (auto fresh = startSession(data.get())) {
                    ts->setDataset(fresh.get());
                    started = true;
                }
            if (started) ++count;
            if (QWidget* w = windowOf(ts.get())) windows.setEditing(w, started);
            continue;
        }
        if (!session || !session->isEditing()) continue;
        if (action == 2) {
            // Nothing to save: Yes and No would do the same, so nothing is
            // asked (a question no one can answer, as over the bus, would
            // otherwise keep the session from ending).
            if (!session->hasEdits()) continue;
            int answer = kv::framework::IDYES;
            if (ask) {
                const QString question = LoadLocalizedString(IDS_SAVE_CHANGES_TO)
                                             .replace(QStringLiteral("%s"), QString::fromStdString(ts->name()));
                answer = UiSeam::messageBox(question, QString(),
                                            kv::framework::MB_YESNOCANCEL | kv::framework::MB_ICONQUESTION, this);
            }
            if (answer == kv::framework::IDCANCEL) return -1;
            if (answer != kv::framework::IDYES) continue;
        }
        if (FAILED(session->saveEdits())) {
            ReportSaveFailure(ts.get());
            if (action == 2) kept.push_back(ts.get());
        } else {
            ++count;
        }
        setDocumentModified();
    }
    if (action != 2) return count;
    for (const auto& ts : sources) {
        if (std::find(kept.begin(), kept.end(), ts.get()) != kept.end()) continue;
        auto session = kv::com::query<IWorkspaceEdit>(ts->dataset().get());
        if (!session) continue;
        ts->setDataset(session->endEditing().get());
        if (QWidget* w = windowOf(ts.get())) windows.setEditing(w, false);
    }
    return kept.empty() ? count : -1;
}

void CWorkSpaceTableBar::OnTableSourceInserted(QTreeWidgetItem* node)
{
    auto ts = CKvTableContent::GetItemTableSource(node, tree_);
    if (!ts) return;
    ComPtr<IUnknown> data = ts->dataset();
    if (editing_ && kv::com::query<IEditableDataset>(data.get()) && !kv::com::query<IWorkspaceEdit>(data.get()))
        if (auto session = startSession(data.get())) ts->setDataset(session.get());
    // Reading the document's own list changes nothing in it.
    if (!tree_->loading()) setDocumentModified();
}
