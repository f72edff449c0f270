#pragma once
// The enabled state of the image analyzer's buttons, reported to whoever
// keeps the states of the image-analysis commands for menus and toolbars.
#include <functional>

class QWidget;

// The property holding a button's command identifier.
inline constexpr const char* kCommandIdProperty = "commandId";

// Walks the pane's buttons in order and passes each one's command
// identifier (its kCommandIdProperty) and whether it is enabled to setState.
// Buttons without an identifier are passed over; no pane or no receiver: nothing.
void SyncImageAnalyzerCommandStates(QWidget* pane, const std::function<void(int id, bool enabled)>& setState);
