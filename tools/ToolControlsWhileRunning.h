#pragma once
// A tool dialog while its run goes on: every control but Cancel (control 2)
// and the progress bar is disabled, and enabled again as it was afterwards.
class QWidget;

void SetToolControlsRunning(QWidget* dialog, QWidget* progress, bool running);
