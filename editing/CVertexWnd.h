#pragma once
// The vertex pane of the edit session: the parts of the edit sketch and, for
// the chosen part, an in-place editable list of its vertices with X and Y,
// and Z and M when the sketch has them. A typed coordinate moves the vertex;
// vertices can be inserted half-way along a segment or deleted (a part left
// without vertices goes), whole parts deleted, and the sketch finished. It
// reads and changes the sketch only through the map view's geometry editor.
#include <QPointer>
#include <QWidget>
#include <vector>

#include "engine/editing/IGeometryEditTool.h"
#include "platform/com/ComPtr.h"

class CEditList;
class CKestrava3View;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
template <class Events>
class EventSink;

class CVertexWnd : public QWidget {
public:
    // Context menu commands: of the part list, then of the vertex list.
    enum Command { kZoomToPart = 1100, kDeletePart = 1101, kInsertBefore = 1102, kInsertAfter = 1103,
                   kMoveTo = 1104, kDeleteVertices = 1105 };

    explicit CVertexWnd(QWidget* parent = nullptr);
    ~CVertexWnd() override;

    void SetGeometryEdit(IGeometryEditTool* editor, CKestrava3View* view);
    // Refills both lists from the sketch.
    void RefreshVertexWindow();
    void SelectVertex(int vertex, int part);
    void SelectInsertedVertex(int part, int vertex);
    // A committed edit of a coordinate cell.
    void OnVertexValueEdited(int row, int column, double value);

    // The enabling flags of the menus, as they stand for the current rows.
    bool IsCommandEnabled(int command);
    void RunCommand(int command);

    QListWidget* partList() const { return parts_; }
    CEditList* vertexList() const { return vertices_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* finishButton() const { return finish_; }
    int selectedPart() const;
    // The selected rows in ascending order.
    std::vector<int> selectedRows() const;

protected:
    // Shown again: the rows catch up with changes made meanwhile. Closed: the
    // map no longer shows the pane's part and vertices.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Counts the pane's own changes of the sketch while they run.
    struct OwnChange {
        explicit OwnChange(int& depth) : depth_(depth) { ++depth_; }
        ~OwnChange() { --depth_; }
        int& depth_;
    };
    void sketchModified();
    // Refills both lists now, keeping the chosen rows that still exist.
    void refillNow();
    void fillParts();
    void fillRows();
    void showCount(int count);
    void updateFinishButton();
    void insertMidpoint(bool after);
    void deleteVertices();
    void deletePart();
    void moveTo();
    void zoomToPart();
    void redrawHighlight();
    void partMenu(const QPoint& at);
    void vertexMenu(const QPoint& at);
    int zColumn() const;
    int mColumn() const;

    QListWidget* parts_;
    CEditList* vertices_;
    QLabel* count_;
    QPushButton* finish_;
    kv::com::ComPtr<IGeometryEditTool> editor_;
    QPointer<CKestrava3View> view_;
    double extent_[4] = {0, 0, 0, 0};
    int editColumn_ = 1;
    kv::com::ComPtr<EventSink<_IGeometryModifiedEvents>> editorSink_;
    QTimer* refreshTimer_;
    int ownChange_ = 0;
    bool stale_ = false;
};
