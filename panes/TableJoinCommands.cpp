// Joins of the first marked table of the table contents: one made with the
// join dialog, the first one removed ("Join" of the Remove list), or all
// removed. The table shows its rows with the joined fields appended, its open
// window reads them again, and the document is marked modified.
#include "engine/sources/IJoins.h"
#include "engine/data/ITableSource.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/sources/Join.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/ITableWindows.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

bool CWorkSpaceTableBar::joinCommandEnabled(int id, bool& known)
{
    known = id == ID_LAYER_CREATE_JOIN || id == ID_LAYER_REMOVE_ALL_JOINS || id == ID_LAYER_REMOVE_JOIN_FIRST;
    if (!known || !tree_) return false;
    ComPtr<IUnknown> item = tree_->GetFirstSelectedSource();
    auto joins = item.query<ILayerJoins>();
    auto source = item.query<ITableSource>();
    if (!joins || !source) return false;
    // While the table is edited its rows are the session's: joins wait for the session's end.
    if (kv::com::query<IWorkspaceEdit>(source->dataset().get())) return false;
    return id == ID_LAYER_CREATE_JOIN || joins->joinCount() > 0;
}

void CWorkSpaceTableBar::runJoinCommand(int id)
{
    bool known = false;
    if (!joinCommandEnabled(id, known)) return;
    ComPtr<IUnknown> item = tree_->GetFirstSelectedSource();
    auto joins = item.query<ILayerJoins>();
    auto source = item.query<ITableSource>();
    if (id == ID_LAYER_CREATE_JOIN) {
        if (!joins->joinSource()) joins->setJoinSource(source->dataset().get());
        auto builder = kv::com::make<kv::engine::Join>();
        ComPtr<IJoin> join = builder->build(item.get(), nullptr);
        if (!join) return;
        joins->addJoin(join.get());
    } else if (id == ID_LAYER_REMOVE_ALL_JOINS) {
        for (int32_t i = joins->joinCount() - 1; i >= 0; --i) joins->removeJoin(joins->joinAt(i).get());
    } else {
        joins->removeJoin(joins->joinAt(0).get());
    }
    source->setDataset(kv::com::query<ITable>(joins->joinedResult().get()).get());
    // The table's window shows its fields as they are now (a hidden one when it shows again).
    if (QWidget* window = windowOf(item.get())) tableWindows().reload(window);
    setDocumentModified();
}
