/*
 * Polls the keyboard's present state, not that of the last event handled, and packs it into bits.
 */
#include "common/values/ModifierKeys.h"

#include <QGuiApplication>

int GetModifierKeys()
{
    // A console QCoreApplication fails this cast too.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    int bits = 0;
    if (mods & Qt::ShiftModifier) bits |= kShiftKeyBit;
    if (mods & Qt::ControlModifier) bits |= kCtrlKeyBit;
    if (mods & Qt::AltModifier) bits |= kAltKeyBit;
    return bits;
}
