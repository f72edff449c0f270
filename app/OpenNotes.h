#pragma once
// What opening data settled on its own (a save of it that was cut short,
// finished or rolled back) is told after whichever open it came from. Add
// Data and an opened document tell it within their own report; any other
// open (a layer file, a table, a tool, data named on the command line) is
// told here once the interface thread is done with the work at hand, over
// the main window, or on standard error while no window is shown.

class QWidget;

// From now on, every note kept is told.
void StartTellingOpenNotes();
// The window shown that the notes are told over from now on (the main window
// once it is shown); null: on standard error.
void TellOpenNotesOver(QWidget* window);
void StopTellingOpenNotes();
// Tells the notes still waiting on standard error (a run without a window ends).
void TellOpenNotesOnStandardError();
