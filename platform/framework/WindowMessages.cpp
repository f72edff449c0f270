/*
 * Carries numbered messages through Qt's event system: a sent one lives on the stack and brings
 * the receiver's answer back, a posted one is queued and its answer reaches nobody.
 */
#include "platform/framework/WindowMessages.h"

#include <QCoreApplication>

namespace kv::framework {

WindowMessageEvent::WindowMessageEvent(unsigned message, intptr_t wParam, intptr_t lParam)
    : QEvent(eventType()), message_(message), wParam_(wParam), lParam_(lParam)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    // Registered once, on first use, so the type test in windowMessageOf compares against the same
    // number each time.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

intptr_t sendMessage(QObject* receiver, unsigned message, intptr_t wParam, intptr_t lParam)
{
    if (!receiver) return 0;
    WindowMessageEvent ev(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &ev);
    return ev.result();
}

bool postMessage(QObject* receiver, unsigned message, intptr_t wParam, intptr_t lParam)
{
    if (!receiver) return false;
    // The event queue owns and deletes the event, hence new.
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
    return true;
}

unsigned windowMessageOf(const QEvent* event)
{
    if (!event || event->type() != WindowMessageEvent::eventType()) return 0;
    return static_cast<const WindowMessageEvent*>(event)->message();
}

}  // namespace kv::framework
