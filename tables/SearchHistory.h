#pragma once
// The texts searched for in a run, kept by the search windows: the history
// lists them oldest first, the window's drop-down list newest first, each
// text once.
#include <QString>
#include <QStringList>

class QComboBox;

// Moves the text to the top of both (an equal older entry leaves both first)
// and makes it the combo's text.
void PutOnTopOfHistory(QComboBox* combo, QStringList& history, const QString& text);
