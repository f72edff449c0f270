/*
 * Keeps one repeating QTimer per id, made on first use and reused after a stop; its expiry runs
 * the shared handler with that id.
 */
#include "platform/framework/WindowTimers.h"

#include <QTimer>

namespace kv::framework {

WindowTimers::WindowTimers(QObject* owner, Handler handler) : QObject(owner), handler_(std::move(handler)) {}

void WindowTimers::SetTimer(int id, int ms)
{
    QTimer* t = timers_.value(id, nullptr);
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { fire(id); });
        timers_.insert(id, t);
    }
    // Restarts a running timer; a negative period becomes 0.
    t->start(ms < 0 ? 0 : ms);
}

void WindowTimers::KillTimer(int id)
{
    if (QTimer* t = timers_.value(id, nullptr)) t->stop();
}

bool WindowTimers::IsActive(int id) const
{
    const QTimer* t = timers_.value(id, nullptr);
    return t && t->isActive();
}

void WindowTimers::fire(int id)
{
    if (handler_) handler_(id);
}

}  // namespace kv::framework
