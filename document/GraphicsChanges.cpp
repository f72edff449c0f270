/*
 * Applies a caller's change to the selected graphics and makes it undoable. An operation is made
 * for an element before the change, and its Record call afterwards decides whether it joins the
 * undo step. Both entry points then mark the document modified and redraw the view.
 */
#include "document/GraphicsChanges.h"

#include <vector>

#include "common/graphics/ChangedElementOperation.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"

using kv::com::ComPtr;

namespace {

ComPtr<IElementSelection> selectionOf(CKestrava3View& view)
{
    return MapGraphicsLayer(view.GetActiveMap().get()).query<IElementSelection>();
}

// Records the operations whose element changed as one step of the active frame.
int record(CKestrava3View& view, std::vector<ComPtr<ChangedElementOperation>>& operations)
{
    IFrameEditing& editing = frameEditing();
    // The step opens on the frame's undo record, so the record has to be there first.
    if (CMapFrameData* frame = view.GetMapFrame(-99)) editing.ensureUndoRecord(*frame);
    int changed = 0;
    {
        // Lives only for this block, so the step is closed before the caller redraws.
        EditUndoGroup step;
        for (auto& operation : operations)
            if (operation && operation->Record()) {
                editing.addOperation(static_cast<IEditOperation*>(operation.get()));
                ++changed;
            }
    }
    return changed;
}

}  // namespace

int ChangeSelectedGraphics(CKestrava3View& view, const std::function<bool(IMapElement*)>& change)
{
    auto selection = selectionOf(view);
    if (!selection || selection->selectedCount() <= 0 || !change) return 0;
    std::vector<ComPtr<ChangedElementOperation>> operations;
    int changed = 0;
    for (int32_t i = 0; i < selection->selectedCount(); ++i) {
        ComPtr<IMapElement> element = selection->selected(i);
        // Made before change runs, while the element still has its old settings; dropped if change
        // answers false.
        auto operation = kv::com::make<ChangedElementOperation>(element.get());
        if (!change(element.get())) continue;
        ++changed;
        operations.push_back(operation);
    }
    if (changed == 0) return 0;
    // The count from record is not used: if change answers true for three elements and two are
    // recorded, the result is 3.
    record(view, operations);
    view.SetDocumentModified();
    view.RefreshActiveView(0);
    return changed;
}

int ChangeSelectionWithUndo(CKestrava3View& view, const std::function<bool()>& change)
{
    auto selection = selectionOf(view);
    if (!selection || selection->selectedCount() <= 0 || !change) return 0;
    std::vector<ComPtr<ChangedElementOperation>> operations;
    for (int32_t i = 0; i < selection->selectedCount(); ++i)
        operations.push_back(kv::com::make<ChangedElementOperation>(selection->selected(i).get()));
    if (!change()) return 0;
    // Here Record decides the count: five selected and two altered gives 2.
    const int changed = record(view, operations);
    view.SetDocumentModified();
    view.RefreshActiveView(0);
    return changed;
}
