// The map view's context menu: which menu a right click opens (the current
// tool's own, the graphic element's, the edit session's and sketch menus, or
// the map's), and where its commands act.
#include <QWidget>
#include <cmath>

#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "document/ViewEventControl.h"
#include "document/IMapViewEditTools.h"
#include "document/MapEditState.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// The sketch construction tools: the eight commands after the Sketch tool.
constexpr int kFirstConstructionTool = ID_EDITOR_SKETCH_TOOL + 1;
constexpr int kLastConstructionTool = ID_EDITOR_SKETCH_TOOL + 8;
// How near a vertex a click must fall, in pixels.
constexpr double kVertexPixels = 4.1;

int sketchToolMenu(int tool)
{
    if (tool == ID_EDITOR_SKETCH_TOOL) return IDR_SKETCH_POPUP;
    if (tool >= kFirstConstructionTool && tool <= kLastConstructionTool) return IDR_SKETCH_TOOL_POPUP;
    return 0;
}

}  // namespace

double CKestrava3View::DeviceToMapDistance(double pixels)
{
    auto t = displayTransformation();
    if (!t) return 0;
    const WKSPoint a = t->deviceToMap(0, 0), b = t->deviceToMap(pixels, 0);
    return std::abs(b.x - a.x);
}

int CKestrava3View::ChooseContextMenu(QPoint devicePoint)
{
    // The current tool may show its own menu.
    const ComPtr<IMapCtrl> control = ViewEventControl(*this);
    if (auto tool = control ? control->currentTool() : ComPtr<ITool>())
        if (tool->contextMenu(devicePoint.x(), devicePoint.y())) return 0;
    context_.point = devicePoint;
    int menu = IDR_MAP_POPUP;
    const int currentTool = mapViewSettings().currentToolId;
    auto t = displayTransformation();
    CMapFrameData* frame = GetMapFrame(-99);

    if (currentTool == ID_DRAW_SELECT_GRAPHICS && t) {
        if (auto graphics = ActiveGraphicsLayer()) {
            const WKSPoint p = t->deviceToMap(devicePoint.x(), devicePoint.y());
            const double tolerance = DeviceToMapDistance(1);
            // The top-most element under the click, selected or not, becomes
            // the selection alone: the menu's commands act on it.
            ComPtr<IMapElement> hit;
            for (int32_t i = graphics->count() - 1; i >= 0 && !hit; --i) {
                auto e = graphics->element(i);
                if (e->hitTest(p.x, p.y, tolerance, false) > 0) hit = e;
            }
            if (hit) {
                if (auto selection = graphics.query<IElementSelection>()) {
                    selection->clearSelection();
                    selection->select(hit.get());
                    RefreshActiveView(0);
                }
                return IDR_GRAPHIC_ELEMENT_POPUP;
            }
        }
    }
    if (!frame || !frame->IsEditing) return menu;

    context_.onSegment = false;
    menu = IDR_EDIT_SESSION_POPUP;
    if (const int sketchMenu = sketchToolMenu(currentTool)) return sketchMenu;
    if (mapViewEditTools().currentEditTask() == ID_EDITOR_MODIFY_FEATURE && t && editState_->geometryEditTool()) {
        const WKSPoint p = t->deviceToMap(devicePoint.x(), devicePoint.y());
        const double tolerance = DeviceToMapDistance(kVertexPixels);
        context_.part = context_.vertex = -1;
        IGeometryEditTool* sketch = editState_->geometryEditTool().get();
        try {
            int32_t part = -1, vertex = -1;
            sketch->hitTestVertex(p.x, p.y, tolerance, part, vertex);
            if (part >= 0 && vertex >= 0) {
                context_.part = part;
                context_.vertex = vertex;
                return IDR_SKETCH_VERTEX_POPUP;
            }
            // A point sketch has no segments.
            const int kind = sketch->geometryKind() & 0xFF;
            if (kind != 1 && sketch->partCount() > 0) {
                sketch->hitTestSegment(p.x, p.y, tolerance, part, vertex);
                if (part >= 0 && vertex >= 0) {
                    context_.part = part;
                    context_.vertex = vertex;
                    context_.onSegment = true;
                    return IDR_SKETCH_VERTEX_POPUP;
                }
            }
        } catch (const kv::com::ComError& e) {
            qWarning("Map view: the sketch could not be hit-tested: %s", e.what());
        }
    }
    return menu;
}

void CKestrava3View::ShowContextMenu(QPoint devicePoint)
{
    const ComPtr<IMapCtrl> control = ViewEventControl(*this);
    QWidget* w = control ? control->widget() : nullptr;
    if (!w || !documentFrame().frameShown()) return;
    if (const int menu = ChooseContextMenu(devicePoint)) documentFrame().showMapContextMenu(w->mapToGlobal(devicePoint), menu);
}
