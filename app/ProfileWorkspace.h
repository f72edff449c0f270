#pragma once
// The look of the user interface kept from one run of the program to the
// next: the frame's workspace state (bars with their buttons, menus, panes,
// docking layout, keyboard shortcuts, toolbar options) as the text of a
// "Template" element, in the workspace section of the profile beside the
// frame's layout. Written whole when the frame closes; applied once at start,
// after the first document, so an opened document's own look still wins.
#include <QString>

class CMainFrame;
namespace kv::registry {
class Key;
}

// The value of the frame-layout key that holds the state.
inline constexpr const char* kProfileWorkspaceValue = "Template";

// The frame's state into the key (the layout key of the workspace section).
void WriteProfileWorkspace(CMainFrame& frame, kv::registry::Key& key);
// Applies the state kept in the profile. True when there is none or it was
// applied; false, with the reason in words naming the profile file, when it
// does not read (not XML, not a "Template", bar buttons that do not read):
// the frame is then left as it was.
bool ReadProfileWorkspace(CMainFrame& frame, QString* error);
