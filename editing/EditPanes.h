#pragma once
// The two editing panes of the main frame: the attributes of the selected
// features and the vertices of the edit sketch. Shown by the map view's pane
// commands, refilled by the edit session and its tools, hidden when editing
// ends. The panes live as long as the main frame; without one (a program
// without its frame, or after the frame went) there is nothing to show or
// refill and the calls below do nothing.
#include <cstdint>
#include <vector>

class CAttWnd;
class CKestrava3View;
class CVertexWnd;

namespace kv::editing {
// None before the main frame made them or after it went.
CAttWnd* AttributePane();
CVertexWnd* VertexPane();
// Refills the attributes pane from the selection and shows it.
void ShowAttributePane(CKestrava3View& view);
// Hands the vertex pane the view's geometry editor, shows it and refills it from the sketch.
void ShowVertexPane(CKestrava3View& view);
// The same, with a vertex of the sketch chosen in the pane (part, vertex; -1 none).
void ShowVertexPane(CKestrava3View& view, int part, int vertex);
// Whether the main frame has the pane (its command can be enabled).
bool HasAttributePane();
bool HasVertexPane();
// Refill the pane while it is shown; the vertex pane takes the view's
// geometry editor in any case, so that it is current once shown.
void RefreshAttributePane(CKestrava3View& view);
void RefreshVertexPane(CKestrava3View& view);
// What the vertex pane highlights while it is shown: its current part (-1
// none) and its selected vertex rows; false while it is hidden.
bool VertexPaneSelection(int& part, std::vector<int32_t>& vertices);
// Editing ended: both panes are hidden and the attributes pane is emptied
// (its copied values too).
void HideEditPanes();
// After a finished sketch wrote: with Create New Feature current and the
// Editing option on, the new features (now the selection) show in the
// attributes pane.
void ShowAttributesOfCreatedFeatures(CKestrava3View& view);
}  // namespace kv::editing
