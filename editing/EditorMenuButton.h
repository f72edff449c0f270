#pragma once
// The face of the Editor toolbar's drop-down buttons: the tool or task last
// made current stands on the button whose menu holds it.

namespace kv::editing {
// Shows the command as the visible button of its drop-down on the Editor
// toolbar; nothing while the program has no main frame or toolbar.
void ShowOnEditorMenuButton(int commandId);
}  // namespace kv::editing
