// Relates of the first marked table of the table contents: one made with the
// relate dialog, the first one removed ("Relate" of the Remove list), or all
// removed. The document is marked modified.
#include "engine/sources/IRelates.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/RelateCommands.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

bool CWorkSpaceTableBar::relateCommandEnabled(int id, bool& known)
{
    known = id == ID_LAYER_CREATE_RELATE || id == ID_LAYER_REMOVE_ALL_RELATES || id == ID_LAYER_REMOVE_RELATE_FIRST;
    if (!known || !tree_) return false;
    auto relates = kv::com::query<ILayerRelates>(tree_->GetFirstSelectedSource().get());
    if (!relates) return false;
    return id == ID_LAYER_CREATE_RELATE || relates->relateCount() > 0;
}

void CWorkSpaceTableBar::runRelateCommand(int id)
{
    bool known = false;
    if (!relateCommandEnabled(id, known)) return;
    ComPtr<IUnknown> item = tree_->GetFirstSelectedSource();
    auto relates = item.query<ILayerRelates>();
    if (id == ID_LAYER_CREATE_RELATE) {
        if (!kv::panes::CreateRelate(item.get(), relates.get())) return;
    } else if (id == ID_LAYER_REMOVE_ALL_RELATES) {
        relates->removeAllRelates();
    } else {
        relates->removeRelate(0);
    }
    setDocumentModified();
}
