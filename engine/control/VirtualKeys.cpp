/*
 * Maps Qt key events to Windows virtual-key codes, first by ranges whose codes run in sequence,
 * then key by key.
 */
#include "engine/control/VirtualKeys.h"

#include <QKeyEvent>

namespace kv::engine {

int32_t virtualKeyOf(const QKeyEvent* e)
{
    const int k = e->key();
    // Qt reports the same key value for a keypad digit or sign as for the main keyboard; only this
    // modifier tells them apart.
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // 'A'..'Z'
    // Main keyboard 5 gives 0x35, its ASCII code; keypad 5 gives 0x65.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return keypad ? 0x60 + (k - Qt::Key_0) : k;
    // F5 is four past F1, so it gives 0x74.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, but it is the same physical key.
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Asterisk: return keypad ? 0x6A : 0;
    // Plus and equal off the keypad share one code.
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period: return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash: return keypad ? 0x6F : 0xBF;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Semicolon: return 0xBA;
    default: return 0;
    }
}

}  // namespace kv::engine
