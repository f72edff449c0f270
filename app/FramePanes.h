#pragma once
// The moments of the main frame that the subsystems' panes and commands hear
// of: each subsystem connects what it does when the frame is created, when it
// goes and so on, so the frame needs to know none of them. One object for the
// whole run of the program; the frame and the map contents pane emit.
//
// The subsystems connect once, when the program starts (a static registrar
// per file, linked once), and keep no handle: they listen for the whole run.
// The connections are direct, so the handlers run at once, in the order they
// were connected; each works on its own pane or commands and counts on no
// other having run first.
#include <QObject>

class CMainFrame;
struct IUnknown;

class FramePanes : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void created(CMainFrame& frame);
    // The frame is going (named apart from QObject's own destroyed(), the
    // end of this object, which lives as long as the program).
    void frameDestroyed(CMainFrame& frame);
    // The program has finished starting with the frame shown: panes shown
    // from the stored layout catch up on what they skip during start-up.
    void started(CMainFrame& frame);
    // The frame resets its tool windows for another document.
    void reset(CMainFrame& frame);
    // The map contents changed a layer (its visibility, its name or, through
    // its properties, anything else): the panes that list layers renew it.
    void layerChanged(CMainFrame& frame, IUnknown* layer);
};

FramePanes& framePanes();
