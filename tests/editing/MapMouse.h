#pragma once
// The mouse on the map window of a view, as the window system delivers it:
// presses, moves with buttons held, releases and double clicks sent to the
// map control's widget, in device pixels of the map.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "document/CKestrava3View.h"
#include "document/MapViewEventSink.h"
#include "engine/display/IDisplayTransformation.h"

class MapMouse {
public:
    explicit MapMouse(CKestrava3View* view) : view_(view) {}

    QWidget* window() const { return view_->mapControl()->widget(); }
    QPoint device(double x, double y) const
    {
        const QPointF p = view_->displayTransformation()->mapToDevice(x, y);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }
    WKSPoint mapAt(QPoint p) const { return view_->displayTransformation()->deviceToMap(p.x(), p.y()); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers keys = Qt::NoModifier) const
    {
        QMouseEvent e(type, QPointF(at), QPointF(window()->mapToGlobal(at)), button, buttons, keys);
        QCoreApplication::sendEvent(window(), &e);
    }
    void moveTo(QPoint at, Qt::MouseButtons held = Qt::NoButton) const { send(QEvent::MouseMove, at, Qt::NoButton, held); }
    void click(QPoint at) const
    {
        moveTo(at);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void doubleClick(QPoint at) const
    {
        click(at);
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // Pressed at one place, moved in steps with the button held, released at another.
    void drag(QPoint from, QPoint to, int steps = 4) const
    {
        moveTo(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * i / steps, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

private:
    CKestrava3View* view_;
};
