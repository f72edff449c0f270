// Edit > Cut, Copy, Paste and Delete of the map view while the Select
// Graphics tool is current: the selected graphic elements of the active map
// travel through the clipboard's drawing-objects format (so they also go to
// and come from the page layout: pasted here, an element copied on the map
// lands 15 pixels right of and above its copy, one copied on the page where
// it showed on the page). Each change of the elements is one undo step.
// Copying features belongs to the edit session, which takes the commands
// while it runs under its Select Features tool; with another tool Delete
// hands over to the deletion of features.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>

#include "common/graphics/GraphicElements.h"
#include "common/graphics/GraphicsClipboardText.h"
#include "document/CKestrava3View.h"
#include "document/IMapViewEditTools.h"
#include "document/IPageLayout.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementShapes.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// How far a pasted element moves from where it was copied: right and up.
constexpr double kPasteOffsetPixels = 15;

bool selectGraphicsTool() { return mapViewSettings().currentToolId == ID_DRAW_SELECT_GRAPHICS; }

// Elements that belong on a page and not on a map.
bool pageOnly(IMapElement* e)
{
    return kv::com::query<ILegendElement>(e) || kv::com::query<IMapFrameElement>(e) ||
           kv::com::query<IScaleBarElement>(e) || kv::com::query<ITableElement>(e);
}

// The selected graphics of the map on the clipboard; false when they did not
// get there whole.
bool copySelectedGraphics(IMap* map)
{
    auto graphics = MapGraphicsLayer(map);
    return graphics && CopyElementsToClipboard(graphics.get(), RegisterDrawingObjectsFormat());
}

void tellNotCopied(const QString& message, QWidget* parent)
{
    kv::framework::UiSeam::messageBox(message, QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent);
}

}  // namespace

void CKestrava3View::placeAsOnThePage(IMapElement* element)
{
    // Copied on the page: it covers on the map the pixels it covered on the
    // page layout. Without a page layout it stays where its numbers put it.
    const WKSEnvelope b = element->bounds();
    const QRectF device = pageLayout().pageToLayoutDevice(b.minx, b.miny, b.maxx, b.maxy);
    auto t = displayTransformation();
    if (device.isEmpty() || !t) return;
    const WKSPoint low = t->deviceToMap(device.left(), device.bottom());
    const WKSPoint high = t->deviceToMap(device.right(), device.top());
    element->applyTransform(kv::engine::elements::boxToBox(
        b, {std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x), std::max(low.y, high.y)}));
}

void CKestrava3View::registerGraphicsClipboardCommands()
{
    onCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    onCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
    onCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
    // Delete takes the selected graphics with Select Graphics, else the
    // selected features while an edit session runs.
    onCommand(ID_EDIT_CLEAR, [this] {
        if (selectGraphicsTool()) OnEditDelete();
        else
            DeleteSelectedFeatures();
    });
    onUpdate(ID_EDIT_CLEAR, [this](kv::framework::CmdUI& ui) {
        ui.Enable(selectGraphicsTool() ? graphicsSelected() : CanDeleteSelectedFeatures());
    });
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT})
        onUpdate(id, [this, id](kv::framework::CmdUI& ui) {
            if (const int features = mapViewEditTools().featureClipboardCommand(this, id, false); features >= 0)
                ui.Enable(features == 1);
            else
                ui.Enable(selectGraphicsTool() && graphicsSelected());
        });
    onUpdate(ID_EDIT_PASTE, [this](kv::framework::CmdUI& ui) {
        if (const int features = mapViewEditTools().featureClipboardCommand(this, ID_EDIT_PASTE, false); features >= 0) {
            ui.Enable(features == 1);
            return;
        }
        const QMimeData* mime = selectGraphicsTool() ? QGuiApplication::clipboard()->mimeData() : nullptr;
        ui.Enable(mime && GetActiveMap() && mime->hasFormat(RegisterDrawingObjectsFormat()));
    });
}

void CKestrava3View::OnEditCopy()
{
    // Every Copy starts the copy buffer of features anew, also one that
    // copies graphics.
    if (mapViewEditTools().featureClipboardCommand(this, ID_EDIT_COPY, true) > 0) return;
    if (!selectGraphicsTool()) return;
    if (!copySelectedGraphics(GetActiveMap().get())) tellNotCopied(GraphicsNotCopiedText(false), this);
}

void CKestrava3View::OnEditCut()
{
    if (mapViewEditTools().featureClipboardCommand(this, ID_EDIT_CUT, true) > 0) return;
    if (!selectGraphicsTool()) return;
    // Only what reached the clipboard whole leaves the map.
    if (!copySelectedGraphics(GetActiveMap().get())) {
        tellNotCopied(GraphicsNotCopiedText(true), this);
        return;
    }
    OnEditDelete();
}

void CKestrava3View::OnEditDelete()
{
    if (!selectGraphicsTool()) return;
    ChangeGraphicsWithUndo([](IGraphicsLayer* graphics) {
        auto selection = kv::com::query<IElementSelection>(graphics);
        return selection && selection->deleteSelected() > 0;
    });
}

void CKestrava3View::OnEditPaste()
{
    if (mapViewEditTools().featureClipboardCommand(this, ID_EDIT_PASTE, true) > 0) return;
    if (!selectGraphicsTool()) return;
    auto graphics = MapGraphicsLayer(GetActiveMap().get());
    std::vector<ComPtr<IMapElement>> pasted;
    if (!graphics || !PasteElementsFromClipboard(RegisterDrawingObjectsFormat(), pasted, {}, graphics.get())) return;
    const double offset = DeviceToMapDistance(kPasteOffsetPixels);
    int refused = 0;
    ChangeGraphicsWithUndo([&](IGraphicsLayer* layer) {
        auto selection = kv::com::query<IElementSelection>(layer);
        if (selection) selection->clearSelection();
        bool added = false;
        for (auto& e : pasted) {
            if (pageOnly(e.get())) {
                ++refused;
                continue;
            }
            if (e->flags() & kElementInPageUnits) {
                // A group copied on the page is pasted whole; what in it
                // belongs on a page is still told.
                if (auto group = kv::com::query<IMapGroupElement>(e.get()))
                    for (int32_t i = 0; i < group->memberCount(); ++i)
                        if (pageOnly(group->member(i).get())) ++refused;
                placeAsOnThePage(e.get());
            } else {
                e->applyTransform(QTransform::fromTranslate(offset, offset));
            }
            // On the map its coordinates are map units, whatever it was copied from:
            // copied again from here, the page places it by the pixels it covers.
            e->setFlags(e->flags() & ~kElementInPageUnits);
            LinkMapFrameElements(e.get(), cmdTarget_.get());
            layer->add(e.get());
            if (selection) selection->select(e.get());
            added = true;
        }
        return added;
    });
    if (refused > 0)
        kv::framework::UiSeam::messageBox(
            QStringLiteral("Some objects you intend to paste here are not compatible with the environment."));
}
