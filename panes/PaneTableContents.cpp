/*
 * Passes the document's calls on to the table contents pane and its tree. The QPointer turns null
 * when the pane goes, so each call tests it first; without a pane the answers are false, an empty
 * list, null or 0.
 */
#include "panes/PaneTableContents.h"

#include "panes/CKvTableContent.h"

namespace kv::panes {

bool PaneTableContents::available() { return pane_ != nullptr; }

void PaneTableContents::serializeTableSources(XmlNode element, bool loading)
{
    if (CWorkSpaceTableBar* pane = pane_) pane->tree()->SerializeTableSources(element, loading);
}

bool PaneTableContents::insertTableSource(IUnknown* tableSource)
{
    CWorkSpaceTableBar* pane = pane_;
    // True only when the tree returned a node for the source.
    return pane && pane->tree()->InsertTableSource(tableSource, true) != nullptr;
}

void PaneTableContents::resetTableContents()
{
    if (CWorkSpaceTableBar* pane = pane_) pane->ResetContents();
}

std::vector<kv::com::ComPtr<IUnknown>> PaneTableContents::listedTableSources()
{
    std::vector<kv::com::ComPtr<IUnknown>> out;
    if (CWorkSpaceTableBar* pane = pane_)
        for (const auto& table : pane->tree()->ListedTableSources()) out.push_back(table.query<IUnknown>());
    return out;
}

kv::com::ComPtr<IUnknown> PaneTableContents::tableSourceControl()
{
    CWorkSpaceTableBar* pane = pane_;
    return pane ? pane->GetTableSourceControl() : kv::com::ComPtr<IUnknown>();
}

// The document's closing check stops the edits as the command does, so the
// flag follows the sessions it ends.
int PaneTableContents::editTables(int action, bool ask)
{
    CWorkSpaceTableBar* pane = pane_;
    if (!pane) return 0;
    // Only action 2 with ask set goes through the pane's stop command; the same action without ask
    // goes straight to EditTables.
    return action == 2 && ask ? pane->OnStopEditing() : pane->EditTables(action, ask);
}

}  // namespace kv::panes
