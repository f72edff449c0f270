#pragma once
// The program's private window messages as one QEvent type carrying the
// message number and its two parameters. Sending is synchronous and returns
// the receiver's answer; posting queues the event.
#include <QEvent>
#include <cstdint>

class QObject;

namespace kv::framework {

enum : unsigned {
    WM_KV_SYMBOL_CHANGED = 0x7EE,
    WM_KV_LAYERS_CHANGED = 0x7EF,
    WM_KV_SELECTION_CHANGED = 0x7F0,
    WM_KV_MAP_PROPERTIES_CHANGED = 0x7F1,
    WM_KV_ACTIVE_MAP_CHANGING = 0x7F2,
    WM_KV_ACTIVE_MAP_CHANGED = 0x7F3,
};

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned message, intptr_t wParam = 0, intptr_t lParam = 0);

    static QEvent::Type eventType();

    unsigned message() const { return message_; }
    intptr_t wParam() const { return wParam_; }
    intptr_t lParam() const { return lParam_; }
    // The receiver's answer (0 unless it sets one).
    intptr_t result() const { return result_; }
    void setResult(intptr_t r) { result_ = r; }

private:
    unsigned message_;
    intptr_t wParam_;
    intptr_t lParam_;
    intptr_t result_ = 0;
};

// Delivers at once; the receiver's answer, 0 when there is no receiver.
intptr_t sendMessage(QObject* receiver, unsigned message, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message for the event loop; false without a receiver.
bool postMessage(QObject* receiver, unsigned message, intptr_t wParam = 0, intptr_t lParam = 0);
// The message of an event, or 0 when it is no window message.
unsigned windowMessageOf(const QEvent* event);

}  // namespace kv::framework
