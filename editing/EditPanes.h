#pragma once
// The two editing panes of the main frame: the attributes of the selected
// features and the vertices of the edit sketch. Shown by the map view's pane
// commands, refilled through the edit session's hooks, hidden when editing ends.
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
// After a finished sketch wrote: with Create New Feature current and the
// Editing option on, the new features (now the selection) show in the
// attributes pane.
void ShowAttributesOfCreatedFeatures(CKestrava3View& view);
}  // namespace kv::editing
