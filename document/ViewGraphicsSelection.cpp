// The map view's commands over the selection of graphic elements: select all,
// unselect all, and zoom to the selected ones. They act on the graphics layer
// of the active map frame only.
#include <algorithm>

#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

ComPtr<IGraphicsLayer> activeGraphics(CKestrava3View& view) { return MapGraphicsLayer(view.GetActiveMap().get()); }

}  // namespace

void CKestrava3View::registerGraphicsSelectionCommands()
{
    onCommand(ID_EDIT_SELECT_ALL, [this] {
        auto graphics = activeGraphics(*this);
        auto selection = graphics.query<IElementSelection>();
        if (!selection) return;
        for (int32_t i = 0; i < graphics->count(); ++i) selection->select(graphics->element(i).get());
        update();
        RefreshActiveView(0);
    });
    onUpdate(ID_EDIT_SELECT_ALL, [this](kv::framework::CmdUI& ui) {
        auto graphics = activeGraphics(*this);
        ui.Enable(graphics && graphics.query<IElementSelection>() && graphics->count() > 0);
    });

    onCommand(ID_EDIT_UNSELECT_ALL_GRAPHICS, [this] {
        auto selection = activeGraphics(*this).query<IElementSelection>();
        if (!selection) return;
        selection->clearSelection();
        update();
        RefreshActiveView(0);
    });
    onUpdate(ID_EDIT_UNSELECT_ALL_GRAPHICS, [this](kv::framework::CmdUI& ui) { ui.Enable(graphicsSelected()); });

    // The Draw toolbar's twin runs the same zoom.
    for (int id : {ID_EDIT_ZOOM_TO_SELECTED_GRAPHICS, ID_DRAW_ZOOM_TO_SELECTED_GRAPHICS}) {
        onCommand(id, [this] {
            // Texts and markers measured at the present scale, drawn yet or not.
            auto selection = ActiveGraphicsLayer().query<IElementSelection>();
            if (!selection || selection->selectedCount() <= 0) return;
            WKSEnvelope all = selection->selected(0)->bounds();
            for (int32_t i = 1; i < selection->selectedCount(); ++i) {
                const WKSEnvelope e = selection->selected(i)->bounds();
                all.minx = std::min(all.minx, e.minx);
                all.miny = std::min(all.miny, e.miny);
                all.maxx = std::max(all.maxx, e.maxx);
                all.maxy = std::max(all.maxy, e.maxy);
            }
            auto envelope = kv::engine::makeEnvelope(all.minx, all.miny, all.maxx, all.maxy);
            ZoomToGeometry(envelope.query<IGeometry>().get(), false);
        });
        onUpdate(id, [this](kv::framework::CmdUI& ui) {
            if (!IsNavigationEnabled(ui.id())) {
                ui.SetCheck(0);
                ui.Enable(false);
                return;
            }
            ui.Enable(graphicsSelected());
        });
    }
}
