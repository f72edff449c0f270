// Installs the map view's edit tools (its events, Delete, Copy, Cut and
// Paste on features, the snapping tolerance) when the program starts, and
// gives the main frame the tool and task commands of the Editor toolbar.
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/IMapViewEditTools.h"
#include "editing/CDlgSnap.h"
#include "editing/CEditSession.h"
#include "editing/CViewEditTools.h"
#include "editing/EditPanes.h"
#include "editing/EditingFrames.h"
#include "editing/FeatureCommands.h"
#include "editing/SnapPane.h"
#include "editing/ViewFeatureClipboard.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

// Looked up afresh on each call instead of being kept, so the callers follow the current editing
// view. The result can be null and each caller tests it.
CViewEditTools* viewTools() { return CViewEditTools::of(EditingMapView()); }

// The edit tools of the main frame's map view, for the view's event sink
// and commands.
class MapViewEditTools final : public IMapViewEditTools {
public:
    // Without edit tools the answer is false, the same as when the tools themselves return false.
    // The double click and key handlers below follow the same rule.
    bool toolMouse(ToolEvent e, int32_t button, int32_t shift, int32_t x, int32_t y) override
    {
        CViewEditTools* tools = viewTools();
        return tools && tools->OnToolMouse(e, button, shift, x, y);
    }
    bool toolDoubleClick() override
    {
        CViewEditTools* tools = viewTools();
        return tools && tools->OnToolDoubleClick();
    }
    bool toolKeyDown(int32_t key, int32_t shift) override
    {
        CViewEditTools* tools = viewTools();
        return tools && tools->OnToolKeyDown(key, shift);
    }
    void activeFrameChanged(CMapFrameData* old, CMapFrameData* active) override
    {
        if (CViewEditTools* tools = viewTools()) tools->OnActiveFrameChanged(old, active);
    }
    // Only the lowest bit of flags concerns the vertex pane: flags of 3 refresh it, flags of 2 do
    // not. The view passed in is used, not the one EditingMapView would give.
    void mapViewRefreshed(CKestrava3View& view, int flags) override
    {
        if (flags & 1) RefreshVertexPane(view);
    }
    // Outside an edit session the task is 0.
    int currentEditTask() override
    {
        CEditSession* session = CEditSession::of(EditingMapView());
        return session ? session->currentEditTask() : 0;
    }
    bool canDeleteSelectedFeatures() override
    {
        CEditSession* session = CEditSession::of(EditingMapView());
        return session && session->CanDeleteSelectedFeatures();
    }
    bool deleteSelectedFeatures() override
    {
        CEditSession* session = CEditSession::of(EditingMapView());
        return session && session->DeleteSelectedFeatures();
    }
    // Gives three answers. When run is set, 1 means the clipboard carried the command out and -1
    // that it did not; 0 is not used. When run is not set, -1 means there is no clipboard or
    // nothing current in it, 0 that the command is disabled and 1 that it is enabled. A caller
    // must therefore not read the result as a plain true or false, since -1 would count as true.
    int featureClipboardCommand(CKestrava3View* view, int commandId, bool run) override
    {
        ViewFeatureClipboard* clipboard = ViewFeatureClipboard::of(view);
        if (!clipboard) return -1;
        if (run) return clipboard->run(commandId) ? 1 : -1;
        if (!clipboard->current()) return -1;
        return clipboard->enabled(commandId) ? 1 : 0;
    }
    // Only the tolerance comes from the caller; the unit is read from the program-wide settings so
    // that the pane shows the two together.
    void showSnapTolerance(double tolerance) override
    {
        if (CDlgSnap* pane = SnapPane()) pane->ShowToleranceAndUnit(tolerance, mapViewSettings().snapunit);
    }
};

void installToolCommands(CMainFrame& frame)
{
    using kv::framework::CmdUI;
    using namespace kv::ids;
    // Copied by value into the handlers below, because this local is gone when they run. It holds
    // nothing but the reference to the frame.
    auto sketchTool = [&frame](int id) {
        if (CViewEditTools* tools = CViewEditTools::of(frame.mapViewWnd())) tools->OnSketchTool(id);
    };
    // Turns a member update handler into one the frame can call, disabling the item when the view
    // has no edit tools.
    auto update = [&frame](void (CViewEditTools::*handler)(CmdUI&)) {
        return [&frame, handler](CmdUI& ui) {
            if (CViewEditTools* tools = CViewEditTools::of(frame.mapViewWnd()))
                (tools->*handler)(ui);
            else
                ui.Enable(false);
        };
    };
    // A range takes in each id between its two ends, so the numeric order of the ids matters: an
    // id given a value in between would be routed to the sketch tools as well.
    frame.onCommandRange(ID_EDITOR_SKETCH_TOOL, ID_EDITOR_DIRECTION_DISTANCE_TOOL, sketchTool);
    frame.onUpdateRange(ID_EDITOR_SKETCH_TOOL, ID_EDITOR_DIRECTION_DISTANCE_TOOL, update(&CViewEditTools::OnUpdateSketchTool));
    for (int id : {ID_EDITOR_SELECT_FEATURES, ID_EDITOR_TRACE_TOOL}) {
        frame.onCommand(id, [sketchTool, id] { sketchTool(id); });
        frame.onUpdate(id, update(&CViewEditTools::OnUpdateSketchTool));
    }
    // Extend and Trim are made current like the sketch tools; only the rule that enables them
    // differs. The same holds for the Scale tool below.
    for (int id : {ID_EDITOR_EXTEND_TOOL, ID_EDITOR_TRIM_TOOL}) {
        frame.onCommand(id, [sketchTool, id] { sketchTool(id); });
        frame.onUpdate(id, update(&CViewEditTools::OnUpdateExtendTrimTool));
    }
    frame.onCommand(ID_EDITOR_SCALE_TOOL, [sketchTool] { sketchTool(ID_EDITOR_SCALE_TOOL); });
    frame.onUpdate(ID_EDITOR_SCALE_TOOL, update(&CViewEditTools::OnUpdateScaleTool));
    // Here too the numeric range decides which ids count as edit tasks, and the id itself tells
    // OnEditTask which one was picked.
    frame.onCommandRange(ID_EDITOR_CREATE_NEW_FEATURE, ID_EDITOR_RESHAPE_FEATURE, [&frame](int id) {
        if (CViewEditTools* tools = CViewEditTools::of(frame.mapViewWnd())) tools->OnEditTask(id);
    });
    frame.onUpdateRange(ID_EDITOR_CREATE_NEW_FEATURE, ID_EDITOR_RESHAPE_FEATURE, update(&CViewEditTools::OnUpdateEditTask));

    // The vertex and attributes panes; while the program has no pane the
    // commands stay disabled.
    frame.onCommand(ID_EDITOR_VERTEX_PROPERTIES, [&frame] {
        CKestrava3View* view = frame.mapViewWnd();
        // The part and vertex are those of the view's context point at the moment the command
        // runs.
        if (view) ShowVertexPane(*view, view->contextPoint().part, view->contextPoint().vertex);
    });
    for (int id : {ID_EDITOR_EDIT_ATTRIBUTES, ID_EDIT_MENU_ATTRIBUTES})
        frame.onCommand(id, [&frame] {
            CKestrava3View* view = frame.mapViewWnd();
            if (view) ShowAttributePane(*view);
        });
    for (int id : {ID_EDITOR_VERTEX_PROPERTIES, ID_EDITOR_EDIT_ATTRIBUTES, ID_EDIT_MENU_ATTRIBUTES})
        frame.onUpdate(id, update(&CViewEditTools::OnUpdateEditPanes));
}

const bool toolsRegistered = [] {
    // Split Tool and Rotate Features are tools: the feature commands' rules
    // offer them, and running one makes its tool current.
    for (int id : {kv::ids::ID_EDITOR_SPLIT_TOOL, kv::ids::ID_EDITOR_ROTATE_FEATURES})
        PlugFeatureCommand(id, [id](CKestrava3View& view) { CViewEditTools::of(&view)->OnSketchTool(id); });
    // Static because the slot is handed a reference, and the object has to outlive this
    // initialiser.
    static MapViewEditTools tools;
    mapViewEditToolsSlot().install(tools);
    QObject::connect(&framePanes(), &FramePanes::created, &installToolCommands);
    return true;
}();

}  // namespace
}  // namespace kv::editing
