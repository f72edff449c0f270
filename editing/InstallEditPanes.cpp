// Puts the attributes and vertex panes into the main frame's docks, and the
// calls that show, refill and hide them.
#include <QDockWidget>
#include <QPointer>
#include <vector>

#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "editing/CAttWnd.h"
#include "editing/CEditSession.h"
#include "editing/CVertexWnd.h"
#include "editing/EditPanes.h"
#include "resources/ids/Ids.h"

namespace kv::editing {
namespace {

// The pane is a child of its dock and can be destroyed along with it; QPointer then turns null by
// itself, and the callers below test for that.
QPointer<CAttWnd>& attributePane()
{
    static QPointer<CAttWnd> pane;
    return pane;
}

QPointer<CVertexWnd>& vertexPane()
{
    static QPointer<CVertexWnd> pane;
    return pane;
}

template <typename Pane>
Pane* putInDock(CMainFrame& frame, int dockId)
{
    QDockWidget* dock = frame.dockPane(dockId);
    if (!dock) return nullptr;
    auto* pane = new Pane(dock);
    // Read before setWidget(), after which widget() would give the new pane. The replaced widget
    // is deleted explicitly, and deleting null does nothing if the dock was empty.
    QWidget* placeholder = dock->widget();
    dock->setWidget(pane);
    delete placeholder;
    return pane;
}

// A pane whose parent is no dock is judged by its own visibility; null counts as not shown.
bool paneShown(QWidget* pane)
{
    auto* dock = pane ? qobject_cast<QDockWidget*>(pane->parentWidget()) : nullptr;
    return dock ? dock->isVisible() : pane && pane->isVisible();
}

void showDock(QWidget* pane)
{
    if (auto* dock = qobject_cast<QDockWidget*>(pane->parentWidget())) {
        dock->show();
        dock->raise();
    }
}

void installEditPanes(CMainFrame& frame)
{
    attributePane() = putInDock<CAttWnd>(frame, kv::ids::ID_PANE_ATTRIBUTES);
    vertexPane() = putInDock<CVertexWnd>(frame, kv::ids::ID_PANE_VERTICES);
}

// The frame is going: its panes are no longer asked, even while its docks
// are still being taken down.
void removeEditPanes(CMainFrame&)
{
    attributePane() = nullptr;
    vertexPane() = nullptr;
}

// Connected during static initialisation, so the panes are built when FramePanes announces a
// frame. The constant exists only to make the lambda run.
const bool editPanesRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installEditPanes);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, &removeEditPanes);
    return true;
}();

}  // namespace

CAttWnd* AttributePane() { return attributePane(); }
CVertexWnd* VertexPane() { return vertexPane(); }

// Fills the pane before showing its dock, so it also works on a hidden pane, unlike
// RefreshAttributePane.
void ShowAttributePane(CKestrava3View& view)
{
    CAttWnd* pane = attributePane();
    if (!pane) return;
    pane->RefreshAttributeWindow(view);
    showDock(pane);
}

void ShowAttributesOfCreatedFeatures(CKestrava3View& view)
{
    const CEditSession* session = CEditSession::of(&view);
    if (!session || session->currentEditTask() != kv::ids::ID_EDITOR_CREATE_NEW_FEATURE) return;
    if (mapViewSettings().attrafteredit) ShowAttributePane(view);
}

bool HasAttributePane() { return attributePane(); }
bool HasVertexPane() { return vertexPane(); }

// A hidden pane is left as it is; ShowAttributePane refills it before it is seen again.
void RefreshAttributePane(CKestrava3View& view)
{
    if (CAttWnd* pane = attributePane(); pane && paneShown(pane)) pane->RefreshAttributeWindow(view);
}

void RefreshVertexPane(CKestrava3View& view)
{
    CVertexWnd* pane = vertexPane();
    if (!pane) return;
    // The current tool is handed over even to a hidden pane, so that it does not hold on to an
    // earlier one; only refilling the rows depends on visibility.
    pane->SetGeometryEdit(view.editState().geometryEditTool().get(), &view);
    if (paneShown(pane)) pane->RefreshVertexWindow();
}

void ShowVertexPane(CKestrava3View& view, int part, int vertex)
{
    // The pane is refilled first, so that the selection is made in the current rows. SelectVertex
    // takes the vertex before the part, the reverse of this function.
    ShowVertexPane(view);
    if (CVertexWnd* pane = vertexPane()) pane->SelectVertex(vertex, part);
}

// On false both outputs keep what the caller had in them; on true the vertices are replaced, not
// appended to.
bool VertexPaneSelection(int& part, std::vector<int32_t>& vertices)
{
    CVertexWnd* pane = vertexPane();
    if (!pane || !paneShown(pane)) return false;
    part = pane->selectedPart();
    const auto rows = pane->selectedRows();
    vertices.assign(rows.begin(), rows.end());
    return true;
}

void HideEditPanes()
{
    for (QWidget* pane : {static_cast<QWidget*>(attributePane()), static_cast<QWidget*>(vertexPane())})
        if (auto* dock = pane ? qobject_cast<QDockWidget*>(pane->parentWidget()) : nullptr) dock->hide();
    // Only the attributes pane is emptied, its copyBuffer included; the vertex pane is just
    // hidden.
    if (CAttWnd* pane = attributePane()) {
        pane->ClearContents();
        pane->copyBuffer.clear();
    }
}

void ShowVertexPane(CKestrava3View& view)
{
    CVertexWnd* pane = vertexPane();
    if (!pane) return;
    pane->SetGeometryEdit(view.editState().geometryEditTool().get(), &view);
    showDock(pane);
    pane->RefreshVertexWindow();
}

}  // namespace kv::editing
