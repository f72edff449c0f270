#pragma once
// Shows the wait cursor while a computation of the table tools runs, and
// restores it however the computation ends.
#include <QApplication>

namespace kv::tables {

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kv::tables
