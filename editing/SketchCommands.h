#pragma once
// The map view's commands on the edit sketch: single vertices (move, offset,
// insert, delete, flip), finishing and removing the sketch or its parts,
// the constraints and stream mode of the current sketch tool, and the
// one-shot Snap To clicks. The sketch is the view's geometry editor's; each
// command reads and changes it only through that editor.
#include <QPoint>
#include <QString>
#include <optional>

#include "engine/editing/IEditTools.h"

class CKestrava3View;
class CMapFrameData;
namespace kv::framework {
class CmdUI;
}

class SketchCommands {
public:
    explicit SketchCommands(CKestrava3View& view) : view_(view) {}

    // Vertices (SketchVertexCommands.cpp).
    void OnMoveVertexTo();
    void OnOffsetVertex();
    void OnInsertVertex();
    void OnDeleteVertex();
    void OnFlipSketch();
    void OnUpdateVertexUnderMouse(kv::framework::CmdUI& ui);
    void OnUpdateOffsetVertex(kv::framework::CmdUI& ui);
    void OnUpdateInsertVertex(kv::framework::CmdUI& ui);
    void OnUpdateFlipSketch(kv::framework::CmdUI& ui);

    // Finishing and removing (SketchFinishCommands.cpp).
    void OnFinishSketch();
    void OnFinishPart();
    void OnFinishSquareSketch();
    void OnRemoveLastVertex();
    void OnRemovePart();
    void OnRemoveSketch();
    void OnUpdateRemoveVertexOrSketch(kv::framework::CmdUI& ui);
    void OnUpdateRemovePart(kv::framework::CmdUI& ui);
    void OnUpdateFinishSketchOrPart(kv::framework::CmdUI& ui);
    void OnUpdateFinishSquareSketch(kv::framework::CmdUI& ui);

    // Constraints, stream mode and Snap To (SketchConstraintCommands.cpp).
    void OnConstraint(int id);
    void OnStreamMode();
    void OnSnapTo(int id);
    void OnUpdateConstraint(kv::framework::CmdUI& ui);
    void OnUpdateStreamMode(kv::framework::CmdUI& ui);
    // The code the current sketch tool gets for a constraint command; -1 for another id.
    static int ConstraintCode(int id);
    // The snap type bits of a Snap To command; 0 for another id.
    static int SnapToType(int id);

private:
    CMapFrameData* frame() const;
    // The active frame runs an edit session.
    bool editing() const;
    IGeometryEditTool* editor() const;
    int partCount() const;
    int vertexCount(int part) const;
    // The frame's sketch geometry kind (1 point, 2 line, 3 polygon; +256
    // for multipoints): the edit target's.
    int frameSketchKind() const;
    // The sketch vertex within 4 pixels of the last mouse position (part, vertex).
    std::optional<std::pair<int, int>> vertexUnderMouse() const;
    std::optional<WKSPoint> lastMouseMapPoint() const;
    // Shows the sketch as it now is over the map picture (the map itself is
    // not drawn again).
    void redrawSketch() const;
    // A left-button press without keys at a device point of the map window,
    // handed to the view's own handling of its map control's events: the
    // current sketch tool takes it as a click.
    void clickAt(QPoint device) const;
    void clickAtMapPoint(double x, double y) const;
    // The current sketch tool's constraints; none when it takes none.
    kv::com::ComPtr<ISketchConstraint> sketchConstraint() const;
    // Removes a vertex; a part left without vertices goes too.
    void removeVertex(int part, int vertex) const;
    // Finish Sketch; false when the current task refused the sketch (the
    // user is told why, and the sketch stays as it was).
    bool finishSketch();
    // Why the current task left the sketch unfinished, in words.
    QString whySketchRefused() const;

    CKestrava3View& view_;
};
