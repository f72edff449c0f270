// The page's element commands: arrange (group, order, align, distribute,
// size, rotate, flip, convert), properties, select all, deselect, zoom to the
// selection, delete, undo and redo. Every command that changes the page is
// one step of the page's undo record.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "common/graphics/GraphicElements.h"
#include "common/graphics/GraphicsClipboardText.h"
#include "document/CDlgElementProperties.h"
#include "layout/PageLimits.h"
#include "document/CKestrava3View.h"
#include "layout/CDlgPageElementProperties.h"
#include "layout/CLayoutView.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/ElementShapes.h"
#include "layout/PageElements.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Pasted page elements lie this many pixels right of and above the copied ones.
constexpr double kPasteOffsetPixels = 15;

}  // namespace

// Comes back empty when the layer offers no selection, so callers test it unless an earlier check
// has already shown that there is one.
ComPtr<IElementSelection> CLayoutView::selection() const { return graphicsLayer_.query<IElementSelection>(); }

// Pairs each command's handler with the test that enables it. The functions registered here hold
// this view's pointer, so they must not be called after the view is gone.
void CLayoutView::registerElementCommands()
{
    // Undo and redo bring back no frame of a map the document has lost.
    undo_.SetLiveFrame([this](IMapElement* element) {
        CKestrava3View* view = mapView();
        auto f = kv::com::query<IMapFrameElement>(element);
        auto map = f && f->map() ? f->map().query<IMap>() : ComPtr<IMap>();
        // Without a map view each frame counts as live. With one, an element that is no map frame,
        // or a frame without a map, gives false, so this test suits only map frames.
        return !view || (map && view->FindMapFrameIndex(map.get()) >= 0);
    });
    for (int id : ArrangeGraphicsCommands()) {
        // The id is captured by value, so each handler keeps its own command after the loop has
        // moved on.
        onCommand(id, [this, id] { OnArrange(id); });
        onUpdate(id, [this](kv::framework::CmdUI& ui) { UpdateArrangeGraphicsUI(graphicsLayer_.get(), ui); });
    }
    onCommand(ID_ARRANGE_PROPERTIES, [this] { OnElementProperties(); });
    onUpdate(ID_ARRANGE_PROPERTIES, [this](kv::framework::CmdUI& ui) {
        auto s = selection();
        ui.Enable(s && s->selectedCount() > 0);
    });

    onCommand(ID_DRAW_SELECT_GRAPHICS, [this] { OnSelectGraphicsTool(); });
    onUpdate(ID_DRAW_SELECT_GRAPHICS, [](kv::framework::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS);
    });

    onCommand(ID_EDIT_SELECT_ALL, [this] {
        if (auto s = selection()) {
            // Selecting is not wrapped in a page edit, so it makes no undo step and does not mark
            // the document modified here.
            for (int32_t i = 0; i < graphicsLayer_->count(); ++i) s->select(graphicsLayer_->element(i).get());
            RefreshPage(false);
        }
    });
    onUpdate(ID_EDIT_SELECT_ALL, [this](kv::framework::CmdUI& ui) { ui.Enable(graphicsLayer_ && graphicsLayer_->count() > 0); });
    onCommand(ID_EDIT_UNSELECT_ALL_GRAPHICS, [this] {
        if (auto s = selection()) {
            s->clearSelection();
            RefreshPage(false);
        }
    });
    for (int id : {ID_EDIT_UNSELECT_ALL_GRAPHICS, ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS, ID_DRAW_ZOOM_TO_SELECTED_GRAPHICS})
        onUpdate(id, [this](kv::framework::CmdUI& ui) {
            auto s = selection();
            ui.Enable(s && s->selectedCount() > 0);
        });
    for (int id : {ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS, ID_DRAW_ZOOM_TO_SELECTED_GRAPHICS})
        onCommand(id, [this] { OnZoomToSelectedGraphics(); });

    onCommand(ID_EDIT_CLEAR, [this] { OnEditDelete(); });
    onUpdate(ID_EDIT_CLEAR, [this](kv::framework::CmdUI& ui) {
        ui.Enable(mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS && selectionCopyable());
    });
    auto copyable = [this](kv::framework::CmdUI& ui) {
        ui.Enable(mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS && selectionCopyable());
    };
    onCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    onUpdate(ID_EDIT_COPY, copyable);
    onCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    onUpdate(ID_EDIT_CUT, copyable);
    onCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    // Looks only at whether the format is on the clipboard; the contents are read when pasting,
    // and OnEditPaste gives up quietly if that fails.
    onUpdate(ID_EDIT_PASTE, [](kv::framework::CmdUI& ui) {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ui.Enable(mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS && mime &&
                  mime->hasFormat(RegisterDrawingObjectsFormat()));
    });
    onCommand(ID_VIEW_COPY_TO_CLIPBOARD, [this] { OnCopyToClipboard(); });
    onUpdate(ID_VIEW_COPY_TO_CLIPBOARD, [this](kv::framework::CmdUI& ui) { ui.Enable(pageSetUp()); });
    onCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
    onUpdate(ID_EDIT_UNDO, [this](kv::framework::CmdUI& ui) { ui.Enable(undo_.CanUndo()); });
    onCommand(ID_EDIT_REDO, [this] { OnEditRedo(); });
    onUpdate(ID_EDIT_REDO, [this](kv::framework::CmdUI& ui) { ui.Enable(undo_.CanRedo()); });
}

// Opens an edit that EndPageEdit or CancelPageEdit must close. Edits do not nest: a second call
// would overwrite the captured state, and the first close would end both. Code that may run inside
// an open edit tests editOpen_ first, as changeSelectedGraphics does.
void CLayoutView::BeginPageEdit()
{
    editBefore_ = undo_.Capture(graphicsLayer_.get());
    // Remembers that the page was beyond the limits before the edit. Without this, EndPageEdit
    // would refuse each change to such a page, even one that brings an element part of the way
    // back.
    editBeganBeyond_ = !kv::layout::ElementsBeyondLimits(graphicsLayer_.get()).empty();
    editOpen_ = true;
}

// Returns true only when the page really changed and a step was recorded. A call without an open
// edit just repaints.
bool CLayoutView::EndPageEdit()
{
    if (!editOpen_) {
        update();
        return false;
    }
    // Closed before anything else, so code that runs during the refresh or the message box finds
    // no edit open.
    editOpen_ = false;
    // Moved, resized, pasted or typed beyond what a page holds: the page
    // stays as it was, since a saved page like that would not open again.
    if (const std::string why = kv::layout::ElementsBeyondLimits(graphicsLayer_.get()); !why.empty() && !editBeganBeyond_) {
        undo_.Discard(graphicsLayer_.get(), editBefore_);
        editBefore_ = {};
        RefreshPage(false);
        kv::framework::UiSeam::messageBox(QStringLiteral("The change was not made: %1.").arg(QString::fromStdString(why)),
                                          QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    }
    // Record compares nothing for the caller to see but its result: false means no step was made,
    // so the document is not marked modified.
    const bool changed = undo_.Record(graphicsLayer_.get(), std::move(editBefore_));
    editBefore_ = {};
    // The frames' map pictures follow their size, extent and map by
    // themselves: an edit draws again only what it changed.
    if (changed) {
        RefreshPage(false);
        markModified();
    } else {
        update();
    }
    return changed;
}

// Unlike the end of an edit, this puts the captured page back and records nothing. Without an open
// edit it does nothing.
void CLayoutView::CancelPageEdit()
{
    if (!editOpen_) return;
    editOpen_ = false;
    undo_.Discard(graphicsLayer_.get(), editBefore_);
    editBefore_ = {};
    RefreshPage(false);
}

void CLayoutView::OnEditUndo()
{
    if (!undo_.Undo(graphicsLayer_.get())) return;
    RefreshPage(false);
    // Undoing counts as a change as well: the document is marked modified even if the page is back
    // to what was saved.
    markModified();
}

void CLayoutView::OnEditRedo()
{
    if (!undo_.Redo(graphicsLayer_.get())) return;
    RefreshPage(false);
    markModified();
}

void CLayoutView::OnArrange(int id)
{
    BeginPageEdit();
    ArrangeGraphics(id, graphicsLayer_.get());
    EndPageEdit();
    setFocus();
}

// The caller opens and closes the page edit around this. False means that nothing was selected or
// that the dialog was cancelled; either way Apply did not run.
bool CLayoutView::editSelectedElementProperties()
{
    auto s = selection();
    if (!s || s->selectedCount() <= 0) return false;
    // The element selected first.
    auto element = s->selected(0);
    auto edit = [](auto& dialog) {
        if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return false;
        dialog.Apply();
        return true;
    };
    // The page's own dialog is asked first, and the general one takes the elements it does not
    // handle.
    if (CDlgPageElementProperties::Handles(element.get())) {
        CDlgPageElementProperties dialog(element.get(), this);
        return edit(dialog);
    }
    CDlgElementProperties dialog(element.get(), this, kv::layout::kMaxPageSideMm);
    return edit(dialog);
}

void CLayoutView::OnElementProperties()
{
    // Each accepted change is one undo step; a cancelled dialog changed nothing.
    BeginPageEdit();
    if (editSelectedElementProperties()) {
        EndPageEdit();
    } else {
        // Closes the edit without Discard, since there is nothing to put back; the captured state
        // is simply dropped.
        editOpen_ = false;
        editBefore_ = {};
    }
    if (isVisible()) setFocus();
}

void CLayoutView::insertWithProperties(ComPtr<IMapElement> (CLayoutView::*insert)())
{
    if (!canInsert()) return;
    BeginPageEdit();
    // Inserting and setting the properties make one undo step, and cancelling the dialog takes the
    // new element away again. This relies on insert leaving the new element as the first selected
    // one, because the dialog edits that one.
    if ((this->*insert)() && editSelectedElementProperties()) EndPageEdit();
    else
        CancelPageEdit();
    if (isVisible()) setFocus();
}

void CLayoutView::OnZoomToSelectedGraphics()
{
    auto s = selection();
    if (!s || s->selectedCount() <= 0) return;
    WKSEnvelope all = s->selected(0)->bounds();
    for (int32_t i = 1; i < s->selectedCount(); ++i) kv::engine::elements::unite(all, s->selected(i)->bounds());
    // The order is left, top, right, bottom, with y growing upwards. Elements at 10,10 to 50,30
    // and 40,20 to 90,80 give 10, 80, 90, 10. The zoom passed is the present one.
    SetVisibleArea(true, true, {all.minx, all.maxy, all.maxx, all.miny, visible_.zoom});
}

bool CLayoutView::selectionCopyable() const
{
    auto s = selection();
    if (!s || s->selectedCount() <= 0) return false;
    for (int32_t i = 0; i < s->selectedCount(); ++i) {
        std::vector<ComPtr<IMapElement>> frames;
        kv::layout::CollectFrameElements(s->selected(i).get(), frames);
        // One map frame is enough to refuse the whole selection. Copy, cut and delete all depend
        // on this test.
        if (!frames.empty()) return false;
    }
    return true;
}

void CLayoutView::OnEditDelete()
{
    // Map frames leave the page only with their map.
    if (mapViewSettings().currentToolId != ID_DRAW_SELECT_GRAPHICS || !selectionCopyable()) return;
    BeginPageEdit();
    // The selection needs no test for null here, as selectionCopyable() has just returned true.
    selection()->deleteSelected();
    EndPageEdit();
}

void CLayoutView::OnEditCopy()
{
    if (selectionCopyable()) copySelection(false);
}

// Callers must have checked selectionCopyable() first, since the selection is used without a test.
// The cut flag only chooses the text of the failure message; removing the elements is left to
// OnEditCut.
bool CLayoutView::copySelection(bool cut)
{
    auto s = selection();
    copyList_.clear();
    for (int32_t i = 0; i < s->selectedCount(); ++i) {
        auto e = s->selected(i);
        // Their coordinates are page millimetres, wherever they are pasted.
        e->setFlags(e->flags() | kElementInPageUnits);
        // Keeps references to the page's own elements, not copies; OnEditPaste hands this list to
        // the clipboard reader.
        copyList_.push_back(e);
    }
    if (!CopyElementsToClipboard(graphicsLayer_.get(), RegisterDrawingObjectsFormat())) {
        kv::framework::UiSeam::messageBox(GraphicsNotCopiedText(cut), QString(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    }
    return true;
}

void CLayoutView::OnEditCut()
{
    if (mapViewSettings().currentToolId != ID_DRAW_SELECT_GRAPHICS || !selectionCopyable()) return;
    // Only what reached the clipboard whole leaves the page.
    if (!copySelection(true)) return;
    // Opens an edit of its own, so a cut is one undo step that holds just the removal.
    OnEditDelete();
}

void CLayoutView::OnEditPaste()
{
    auto s = selection();
    if (!s || !pageSetUp()) return;
    std::vector<ComPtr<IMapElement>> pasted;
    // Read before the edit is opened, so a failed read can return without leaving one open.
    if (!PasteElementsFromClipboard(RegisterDrawingObjectsFormat(), pasted, copyList_, graphicsLayer_.get())) return;
    BeginPageEdit();
    {
        // The sinks hear of the new elements and selection once.
        const kv::engine::ElementBatch batch(graphicsLayer_.get());
        s->clearSelection();
        // Converted from pixels at the present zoom, so the shift looks the same on screen: where
        // a pixel covers 0.2 mm, 15 pixels make 3 mm.
        const double o = DeviceToPageDistance(kPasteOffsetPixels);
        CKestrava3View* view = mapView();
        auto mapTransformation = view ? view->displayTransformation() : ComPtr<IDisplayTransformation>();
        for (auto& e : pasted) {
            if (e->flags() & kElementInPageUnits) {
                e->applyTransform(QTransform::fromTranslate(o, o));
            } else if (mapTransformation) {
                // Copied on the map: it covers the same screen pixels on the page.
                const WKSEnvelope b = e->bounds();
                const QPointF a = mapTransformation->mapToDevice(b.minx, b.miny), c = mapTransformation->mapToDevice(b.maxx, b.maxy);
                const QPointF pa = DeviceToPagePoint(a), pc = DeviceToPagePoint(c);
                // Two opposite corners go from map to screen to page. An axis may turn round on
                // the way, so the box is sorted: corners 40,90 and 80,60 give 40,60 to 80,90.
                e->applyTransform(kv::engine::elements::boxToBox(
                    b, {std::min(pa.x(), pc.x()), std::min(pa.y(), pc.y()), std::max(pa.x(), pc.x()), std::max(pa.y(), pc.y())}));
                e->setFlags(e->flags() | kElementInPageUnits);
            }
            graphicsLayer_->add(e.get());
            s->select(e.get());
        }
        // Runs inside the edit, so the new links belong to the same undo step as the paste.
        bindPastedSurrounds(pasted);
    }
    // The batch has ended with the block above. A paste that puts the page beyond its limits is
    // taken back here as a whole.
    EndPageEdit();
}

void CLayoutView::bindPastedSurrounds(const std::vector<ComPtr<IMapElement>>& pasted)
{
    // A pasted legend, scale bar, scale text or north arrow follows the frame
    // of the map it was copied with; else the current map's frame.
    std::vector<ComPtr<IMapElement>> surrounds;
    for (const auto& e : pasted) kv::layout::CollectSurroundElements(e.get(), surrounds);
    const auto frames = CollectMapFrameElements();
    for (const auto& e : surrounds) {
        auto surround = e.query<IMapSurround>();
        if (!surround) continue;
        ComPtr<IMapElement> frame;
        if (auto binding = e.query<IMapFrameBinding>())
            for (const auto& f : frames)
                if (auto fb = f.query<IMapFrameBinding>(); fb && fb->mapId() == binding->mapId()) {
                    frame = f;
                    break;
                }
        // Reached without a frame when the surround has no binding or no frame on the page has its
        // map id. If this gives none either, the surround is left as it was pasted.
        if (!frame) frame = surroundFrame();
        if (frame) surround->setMapFrame(frame.get());
    }
}
