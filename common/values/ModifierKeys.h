#pragma once
// The modifier keys held down now.

enum ModifierKeyBits { kShiftKeyBit = 1,
                       kCtrlKeyBit = 2,
                       kAltKeyBit = 4 };

// Bits of the keys held now: 1 Shift, 2 Ctrl, 4 Alt. 0 without a GUI application.
int GetModifierKeys();
