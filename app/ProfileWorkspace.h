#pragma once
// The buttons of the program's own bars (the menu bar and the built-in
// toolbars) kept in the profile from one run to the next: one key per bar
// under the workspace section ("BCGToolBar-<id>", value "Buttons"), the keys
// that a language change deletes at exit. User-defined toolbars and shortcut
// keys are not kept here: they travel in documents and templates only.
// Written when the frame closes; read once, at the first new document of a
// run, after the bars are reset and before the start-up template, so a
// template still decides the look of a new document.
#include <QString>
#include <string>

class FrameBars;

// The value of a bar's key that holds its buttons.
inline constexpr const char* kKeptBarButtonsValue = "Buttons";

// The profile key (below the workspace section) of the bar with this id.
std::string KeptBarKey(int barId);

// Each of the frame's own bars into its key.
void WriteProfileWorkspace(FrameBars& bars);
// Gives each of the frame's own bars the buttons kept for it. True when
// nothing is kept or all of it was applied; false, with the reason in words
// naming the profile file, when a bar's buttons do not read: that bar is
// then left as it was and the others still take theirs.
bool ReadProfileWorkspace(FrameBars& bars, QString* error);
