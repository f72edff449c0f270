#pragma once
// The moments of the program that the main frame follows: the start being
// over, a new document made, a document file read. The application owns the
// one object for as long as it runs, tells each moment through it and lends
// it to the frame with the program's other parts (ProgramParts); what the
// frame does then is the frame's own business, so the application calls none
// of the frame's members for it.
#include <QObject>

class ProgramMoments : public QObject {
    Q_OBJECT
public:
    // Whether the program has finished starting; a frame made afterwards
    // starts out finished (closes at once, shows its panes fully).
    bool started = false;

Q_SIGNALS:
    // The program has finished starting with its frame shown (started is true).
    void startupFinished();
    // A new document was made: the frame's views start afresh on it.
    void documentMade();
    // A document file was read: what it brought of the bars' look takes effect
    // and the frame paints again; opened false when the reading failed (the
    // views then stay with what they show).
    void documentOpened(bool opened);
};
