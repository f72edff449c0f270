// Hands the edit session and the map view's event sink the view's edit tools
// and tasks when the program starts, and gives the main frame the tool and
// task commands of the Editor toolbar.
#include <QMenu>
#include <QToolButton>

#include "app/CKestrava3App.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/EditingServices.h"
#include "editing/CViewEditTools.h"
#include "editing/EditSessionHooks.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

CViewEditTools* viewTools() { return CViewEditTools::of(EditingMapView()); }

// The drop-down button of the Editor toolbar whose menu holds the command
// shows it on its face.
void showOnMenuButton(int id)
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    CKvDToolBar* bar = frame ? frame->toolBar(kv::ids::IDR_EDITOR_TOOLBAR) : nullptr;
    if (!bar) return;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        QMenu* menu = button->menu();
        if (!menu) continue;
        for (QAction* a : menu->actions())
            if (kv::framework::CommandRouter::commandId(a) == id) {
                button->setDefaultAction(a);
                return;
            }
    }
}

void installSessionHooks(EditSessionHooks& h)
{
    h.OnSketchTool = [](CKestrava3View& view, int id) { CViewEditTools::of(&view)->OnSketchTool(id); };
    h.OnEditTask = [](CKestrava3View& view, int id) { CViewEditTools::of(&view)->OnEditTask(id); };
    h.RebindModifyTask = [](CKestrava3View& view) { CViewEditTools::of(&view)->RebindModifyTask(); };
    h.CaptureMapBackBuffer = [](CKestrava3View& view) { CViewEditTools::of(&view)->CaptureMapBackBuffer(); };
    h.FreeMapBackBuffer = [](CKestrava3View& view) { CViewEditTools::of(&view)->FreeMapBackBuffer(); };
    h.SetSketchGeometry = [](CKestrava3View& view, IGeometry* g) { CViewEditTools::of(&view)->SetSketchGeometry(g); };
    h.ResetArcTool = [](CKestrava3View& view) { CViewEditTools::of(&view)->ResetArcTool(); };
    h.StartTargetSketch = [](CKestrava3View& view, int kind, ISpatialReference*, bool, bool) {
        CViewEditTools::of(&view)->StartTargetSketch(kind);
    };
    h.RestoreMapImageAndVertices = [](CKestrava3View& view) { CViewEditTools::of(&view)->RestoreMapImageAndVertices(); };
    h.SetToolMenuButtonImage = &showOnMenuButton;
    // The view's feedback of the sketch (the marker at the cursor and the
    // measurements in the status bar) is all it remembers of a sketch.
    h.ResetSketchState = [](CKestrava3View& view) { CViewEditTools::of(&view)->ResetFeedback(); };
    h.SetEditVertexFeature = [](CKestrava3View& view, IGeometry* shape) {
        CViewEditTools::of(&view)->SetEditVertexFeature(shape);
    };
}

void installToolEvents(EditingServices& s)
{
    s.EditToolMouse = [](EditingServices::ToolEvent e, int32_t button, int32_t shift, int32_t x, int32_t y) {
        CViewEditTools* tools = viewTools();
        return tools && tools->OnToolMouse(e, button, shift, x, y);
    };
    s.EditToolDoubleClick = [] {
        CViewEditTools* tools = viewTools();
        return tools && tools->OnToolDoubleClick();
    };
    s.EditToolKeyDown = [](int32_t key, int32_t shift) {
        CViewEditTools* tools = viewTools();
        return tools && tools->OnToolKeyDown(key, shift);
    };
    s.ActiveFrameChanged = [](CMapFrameData* old, CMapFrameData* active) {
        if (CViewEditTools* tools = viewTools()) tools->OnActiveFrameChanged(old, active);
    };
}

void installToolCommands(CMainFrame& frame)
{
    using kv::framework::CmdUI;
    using namespace kv::ids;
    auto sketchTool = [&frame](int id) {
        if (CViewEditTools* tools = CViewEditTools::of(frame.mapViewWnd())) tools->OnSketchTool(id);
    };
    auto update = [&frame](void (CViewEditTools::*handler)(CmdUI&)) {
        return [&frame, handler](CmdUI& ui) {
            if (CViewEditTools* tools = CViewEditTools::of(frame.mapViewWnd()))
                (tools->*handler)(ui);
            else
                ui.Enable(false);
        };
    };
    frame.onCommandRange(ID_EDITOR_SKETCH_TOOL, ID_EDITOR_DIRECTION_DISTANCE_TOOL, sketchTool);
    frame.onUpdateRange(ID_EDITOR_SKETCH_TOOL, ID_EDITOR_DIRECTION_DISTANCE_TOOL, update(&CViewEditTools::OnUpdateSketchTool));
    for (int id : {ID_EDITOR_SELECT_FEATURES, ID_EDITOR_TRACE_TOOL}) {
        frame.onCommand(id, [sketchTool, id] { sketchTool(id); });
        frame.onUpdate(id, update(&CViewEditTools::OnUpdateSketchTool));
    }
    for (int id : {ID_EDITOR_EXTEND_TOOL, ID_EDITOR_TRIM_TOOL}) {
        frame.onCommand(id, [sketchTool, id] { sketchTool(id); });
        frame.onUpdate(id, update(&CViewEditTools::OnUpdateExtendTrimTool));
    }
    frame.onCommand(ID_EDITOR_SCALE_TOOL, [sketchTool] { sketchTool(ID_EDITOR_SCALE_TOOL); });
    frame.onUpdate(ID_EDITOR_SCALE_TOOL, update(&CViewEditTools::OnUpdateScaleTool));
    frame.onCommandRange(ID_EDITOR_CREATE_NEW_FEATURE, ID_EDITOR_RESHAPE_FEATURE, [&frame](int id) {
        if (CViewEditTools* tools = CViewEditTools::of(frame.mapViewWnd())) tools->OnEditTask(id);
    });
    frame.onUpdateRange(ID_EDITOR_CREATE_NEW_FEATURE, ID_EDITOR_RESHAPE_FEATURE, update(&CViewEditTools::OnUpdateEditTask));

    // The vertex and attributes panes; while the program has no pane the
    // commands stay disabled.
    frame.onCommand(ID_EDITOR_VERTEX_PROPERTIES, [&frame] {
        CKestrava3View* view = frame.mapViewWnd();
        if (const auto& show = editSessionHooks().ShowVertexWindow; view && show)
            show(*view, view->m_contextPart, view->m_contextVertex);
    });
    for (int id : {ID_EDITOR_EDIT_ATTRIBUTES, ID_EDIT_MENU_ATTRIBUTES})
        frame.onCommand(id, [&frame] {
            CKestrava3View* view = frame.mapViewWnd();
            if (const auto& show = editSessionHooks().ShowAttributeWindow; view && show) show(*view);
        });
    for (int id : {ID_EDITOR_VERTEX_PROPERTIES, ID_EDITOR_EDIT_ATTRIBUTES, ID_EDIT_MENU_ATTRIBUTES})
        frame.onUpdate(id, update(&CViewEditTools::OnUpdateEditPanes));
}

const bool toolsRegistered = [] {
    // Split Tool and Rotate Features are tools: the feature commands' rules
    // offer them, and running one makes its tool current.
    for (int id : {kv::ids::ID_EDITOR_SPLIT_TOOL, kv::ids::ID_EDITOR_ROTATE_FEATURES})
        PlugFeatureCommand(id, [id](CKestrava3View& view) { CViewEditTools::of(&view)->OnSketchTool(id); });
    installSessionHooks(editSessionHooks());
    installToolEvents(editingServices());
    framePanes().created.push_back(&installToolCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
