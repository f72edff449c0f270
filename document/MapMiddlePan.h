#pragma once
// Middle-button panning on the map view: where the button went down and came
// up, and the pointer's shape while the map is dragged (a closed hand, put
// back when the drag ends). A click without movement centres the map instead.
#include <QCursor>
#include <QPoint>

class QWidget;

class MapMiddlePan {
public:
    // A press at a device point of the map window starts a new gesture.
    void pressed(QPoint press);
    void released(QPoint release) { release_ = release; }
    // The pointer moved with the button down over the window w: the first
    // move away from the press takes the hand, keeping the window's cursor.
    void dragged(QWidget* w, QPoint at);
    // The gesture ended: the window's own cursor comes back.
    void finished(QWidget* w);
    // Whether the button came up where it went down.
    bool clicked() const { return release_ == press_; }

private:
    QPoint press_, release_;
    bool cursorSaved_ = false;
    QCursor savedCursor_;
};
