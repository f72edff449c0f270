#pragma once
// The interface thread waiting in a loop of its own for work it started (a
// file read on another thread, a map exported strip by strip, a shape the
// user is tracking): events are served meanwhile so the windows paint, and
// with them whatever arrives from outside the program. A request from
// outside that changes the document would then run in the middle of that
// work, so whoever serves events in such a wait holds a scope, and those who
// take outside requests ask first whether one is held. Interface thread only.
#include <QString>

namespace kv::framework {

class InterfaceThreadWait {
public:
    // what: the work waited for, as the refusal tells it ("exporting the map").
    explicit InterfaceThreadWait(QString what);
    ~InterfaceThreadWait();
    InterfaceThreadWait(const InterfaceThreadWait&) = delete;
    InterfaceThreadWait& operator=(const InterfaceThreadWait&) = delete;

    // The innermost work waited for; empty while the thread waits for nothing.
    static QString current();

private:
    QString what_;
    const InterfaceThreadWait* outer_;
};

}  // namespace kv::framework
