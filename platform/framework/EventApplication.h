#pragma once
// The program's QApplication: every event reaches its receiver through here,
// and an error that a handler raises and nothing caught on its way stops at
// this edge. The user is told in words (the result code behind Details), the
// log keeps the result code, and the program goes on with its windows and
// the open document as they are.
#include <QApplication>

namespace kv::framework {

class EventApplication : public QApplication {
public:
    EventApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override { return Deliver(receiver, event); }

    // Hands the event to its receiver as QApplication does; an escaping
    // error is reported here and the event counts as not handled.
    static bool Deliver(QObject* receiver, QEvent* event);
    // Tells the user of the error being handled, as an error escaping an
    // event handler is told; for handlers whose caller only logs (the map
    // control's event sinks). Call it inside a catch block.
    static void ReportCaughtError();
};

}  // namespace kv::framework
