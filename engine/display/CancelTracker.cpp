#include "engine/display/CancelTracker.h"

#include <QCoreApplication>
#include <QThread>

namespace kv::engine {

void CancelTracker::reset()
{
    cancelled_.store(false, std::memory_order_relaxed);
    timer_.restart();
}

bool CancelTracker::continueDrawing()
{
    if (cancelled_.load(std::memory_order_relaxed)) return false;
    if (processMessages_ && timer_.elapsed() >= checkTime_) {
        timer_.restart();
        // Lets a click or key reach the window so that it can cancel: the
        // tracker serves drawings made on the interface thread itself (a
        // drawing there cannot be a job: the symbols and display it uses
        // serve this thread only), so its own events are the only way a
        // Cancel button or Escape is heard. Socket notifiers wait.
        auto* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    return !cancelled_.load(std::memory_order_relaxed);
}

}  // namespace kv::engine
