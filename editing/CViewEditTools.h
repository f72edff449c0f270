#pragma once
// The map view's edit tools and tasks: the tool objects of the editing
// component (one per tool command, made by class identifier once per view),
// the current tool and task, the edit environment, the Select Features (for
// Edit) box, the sketch feedback (status text and cursor marker) and the
// drawing over the map picture that shows the sketch. One per view.
//
// Nothing is XOR-drawn: everything shown over the map is painted by the map
// control after its last map picture on every repaint, so the "cached map
// image" is that picture and taking the feedback away is a repaint.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <map>
#include <optional>

#include "document/IMapViewEditTools.h"
#include "editing/SelectToolDrag.h"
#include "editing/SketchStep.h"
#include "engine/editing/IEditTools.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class CEditSession;
class CMapFrameData;
class MapEditState;
class QPainter;
template <class Events>
class EventSink;
namespace kv::framework {
class CmdUI;
}

class CViewEditTools : public QObject {
    Q_OBJECT
public:
    explicit CViewEditTools(CKestrava3View* view);
    ~CViewEditTools() override;
    // The view's object, made on first use; none without a view.
    static CViewEditTools* of(CKestrava3View* view);

    // Makes a tool current (0: none, the arrow cursor). Also when it is
    // current already: it is told of the change and takes the cursor again.
    void OnSketchTool(int id);
    // Makes a task current: its object (none for an identifier without a
    // class, or a class this program lacks) goes to the edit environment.
    void OnEditTask(int id);
    // With Modify Feature current: the task takes the edit target, the
    // geometry editor and the command target again. Returns 0.
    int RebindModifyTask();
    // 1 point, 2 line, 3 polygon, 0 none: what a sketch of the current task is.
    int GetSketchGeometryType() const;
    // A double click of a sketch tool: Finish Part with Shift under Create
    // New Feature, else Finish Sketch, through the main frame's commands.
    void FinishSketchOnDblClick();
    // Select Features (for Edit): the press-to-release box in device pixels
    // (a click is a box of one pixel); bit 0 of shift keeps the selection
    // and toggles what the box meets. False when nothing could be selected.
    bool SelectFeaturesByClickOrBox(const QRect& pixels, int shift);
    // Mouse move while an editing tool is current: the cursor's marker and,
    // with the Sketch tool, the length, direction and total in the status bar.
    void DrawSketchFeedback(int x, int y);

    // The map picture the sketch is shown over: captured while the active
    // frame is editing, freed when it stops. Restoring shows the picture
    // without the feedback; false when none is captured.
    void CaptureMapBackBuffer();
    void FreeMapBackBuffer();
    bool RestoreMapBackBuffer();
    void RestoreMapImageAndVertices();
    // Another Edit Target under Create New Feature: the sketch drawn for the
    // old one starts anew, empty, of the new target's kind.
    void StartTargetSketch(int kind);
    bool mapImageCaptured() const { return captured_; }
    // The vertex pane's part and vertices highlighted over the sketch; false
    // when the sketch has no part.
    bool DrawVertexSelection();

    // The update handlers of the tool and task commands.
    void OnUpdateSketchTool(kv::framework::CmdUI& ui);
    void OnUpdateExtendTrimTool(kv::framework::CmdUI& ui);
    void OnUpdateScaleTool(kv::framework::CmdUI& ui);
    void OnUpdateEditTask(kv::framework::CmdUI& ui);
    // Vertex Properties and Edit Attributes: while editing a map with a
    // feature layer, when the program has the pane.
    void OnUpdateEditPanes(kv::framework::CmdUI& ui);

    // The map control's events while an editing tool is current (true when
    // the event went to it).
    bool OnToolMouse(IMapViewEditTools::ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y);
    bool OnToolDoubleClick();
    bool OnToolKeyDown(int32_t keyCode, int32_t shift);

    // The geometry editor's sketch (none empties it); the Arc tool's state
    // reset when the session stops.
    void SetSketchGeometry(IGeometry* geometry);
    void ResetArcTool();
    // The remembered marker of the feedback forgotten (the sketch was reset).
    void ResetFeedback();
    // The vertices of the feature being modified, shown and edited in the
    // geometry editor (and so in the vertex pane); none forgets them, which
    // empties the editor only while it holds that feature (Modify Feature),
    // not a sketch drawn for another task.
    void SetEditVertexFeature(IGeometry* shape);
    // The shape of the feature being modified as its layer now holds it;
    // none when no feature is modified or it is gone.
    kv::com::ComPtr<IGeometry> ModifiedFeatureShape() const;
    // Under Modify Feature, after a command changed the modified feature
    // (moved it, turned it): the sketch takes its shape as stored again, so
    // that finishing it never writes the old shape back.
    void FollowModifiedFeature();
    // The next left press of the mouse reaching the current editing tool is
    // at this map point exactly (typed coordinates); none: as the pixel says.
    void PressNextAt(std::optional<WKSPoint> point) { pressAt_ = point; }
    // Select Features by Polyline and by Polygon combine with the selection
    // as the Selection Mode menu now says.
    void TellSelectionMethod();

    // The tool object of a command (none for other identifiers, or when its
    // class is missing).
    kv::com::ComPtr<IEditTool> tool(int id);
    // The current tool and the environment are kept in the view's edit state.
    // The active frame's snapping handed to the current tool again (a frame
    // started editing or became active).
    void BindSnapping();
    // Another frame became active: the old frame's session goes on without
    // task, tool and selection; the new frame's picture and snapping are
    // taken when it is editing.
    void OnActiveFrameChanged(CMapFrameData* old, CMapFrameData* active);

    // What the sketch feedback last showed in the status bar.
    const QString& feedbackText() const { return feedback_; }
    QPoint markerPosition() const { return marker_; }
    // Paints the sketch, the marker and the selection box over the map.
    void PaintOverlay(QPainter& painter);

    // Tool identifiers: the sketch and construction tools that finish a
    // sketch on a double click, and every tool the map control's mouse
    // events go to.
    static bool isEditTool(int id);

private:
    CMapFrameData* activeFrame() const;
    CEditSession* session() const;
    // The view's edit state (only while the view lives).
    MapEditState& editState() const;
    bool editing() const;
    void makeObjects();
    // The drawing over the map, installed on the map control once it is there.
    void installPainter();
    // The keys of Finish Sketch and Remove Sketch on the map view.
    void installSketchKeys();
    void repaint();
    void setStatus(const QString& text);
    // Runs a command through the main frame; false when no one handles it.
    bool runCommand(int id);
    // The mouse events and double click, errors left to their callers above.
    bool toolMouse(IMapViewEditTools::ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y);
    bool toolDoubleClick();
    // Select Features (for Edit): a drag moves the selected features or a
    // vertex of the sketch being modified; elsewhere it draws the box.
    void selectToolMouse(IMapViewEditTools::ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y);
    // The dragged vertex written into the modified feature as one undo
    // step; the sketch then shows the feature as stored.
    void writeDraggedVertex();

    QPointer<CKestrava3View> view_;
    bool made_ = false;
    bool painterInstalled_ = false;
    bool keysInstalled_ = false;
    std::map<int, kv::com::ComPtr<IEditTool>> tools_;
    kv::com::ComPtr<EventSink<_IGeometryModifiedEvents>> editorSink_;
    bool captured_ = false;
    // Feedback: the device position of the marker (-1, -1: none) and the
    // status text shown.
    QPoint marker_{-1, -1};
    QString feedback_;
    // Select Features (for Edit): where the left button went down, and the
    // box dragged from there; or the selection held for a move; or a vertex
    // of the sketch being modified held by the tool for a drag.
    bool boxing_ = false;
    SelectToolDrag featureDrag_;
    bool vertexHeld_ = false;
    QPoint boxStart_, boxEnd_;
    int boxShift_ = 0;
    // The undo record's position when the Split tool was pressed: a split
    // moved it on.
    int32_t splitFrom_ = -1;
    std::optional<WKSPoint> pressAt_;
    // Open from a left press of an editing tool to its release.
    std::optional<SketchStep> mouseStep_;
};
