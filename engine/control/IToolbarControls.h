#pragma once
// Combo boxes and edit boxes on extension toolbars. An item of a command bar
// that answers IComboBoxCommand (or IEditBoxCommand) becomes a combo box (an
// edit box) on the toolbar; the program hands the command an operation object
// (IComboBoxOp, IEditBoxOp) through which it reads and changes its control, and
// calls the command's notifications as the user works the control. Such an item
// is an IKvCommand as well (its caption, tip and enabled state).
//
// Operation objects outlive their control when the command keeps them: once
// the toolbar is gone every operation does nothing and answers the defaults
// named below.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

// Combo-box styles: the command's style() outside 1..3 counts as a drop-down list.
inline constexpr int32_t kComboSimple = 1;
inline constexpr int32_t kComboDropDown = 2;
inline constexpr int32_t kComboDropDownList = 3;
// Edit-box style bits (the system's edit styles): read-only without a border
// shows the box as a plain label.
inline constexpr int32_t kEditStyleReadOnly = 0x800;
inline constexpr int32_t kEditStyleBorder = 0x800000;

// What every operation object answers: its control and whether it takes input.
struct IKvWindowOp : IDispatch {
    static constexpr IID iid = kv::com::guid("{BECEF1A3-ED8D-40ED-846E-BCCD32DE786B}");
    using Base = IDispatch;

    // The address of the control's widget (a QWidget*), 0 without control.
    virtual uintptr_t hWnd() = 0;
    virtual void enable(bool enable) = 0;
};

struct IComboBoxOp : IKvWindowOp {
    static constexpr IID iid = kv::com::guid("{30A117AF-5BA0-4906-BE5B-95CE6E4323CE}");
    using Base = IKvWindowOp;

    // The text shown (empty without control).
    virtual std::string text() = 0;
    virtual void setText(const std::string& text) = 0;
    // Number of items (0 without control).
    virtual int32_t count() = 0;
    virtual std::string itemText(int32_t index) = 0;
    // Index of the selected item; -1 for none or without control.
    virtual int32_t selection() = 0;
    // Selects an item; answers the index (the same index when it was already
    // selected, -1 when it does not exist or without control).
    virtual int32_t select(int32_t index) = 0;
    // Appends an item; its index, -1 without control.
    virtual int32_t add(const std::string& text) = 0;
    virtual void remove(int32_t index) = 0;
    // Inserts an item before index (-1 appends); its index, -1 without control.
    virtual int32_t insert(int32_t index, const std::string& text) = 0;
    virtual void clear() = 0;
    // A number kept with an item (0 without control).
    virtual intptr_t itemData(int32_t index) = 0;
    virtual void setItemData(int32_t index, intptr_t value) = 0;
    // The first item after startIndex (-1: from the top) whose text begins
    // with text, without regard to case; -1 when none.
    virtual int32_t find(int32_t startIndex, const std::string& text) = 0;
    // find, then selects what it found.
    virtual int32_t selectText(int32_t startIndex, const std::string& text) = 0;
};

struct IComboBoxCommand : IUnknown {
    static constexpr IID iid = kv::com::guid("{FCC47A7E-0710-4820-80E6-A50EBFD1E61E}");
    using Base = IUnknown;

    // Called once the combo box exists; keep the operation object to work it.
    virtual void setComboBoxOp(IComboBoxOp* op) = 0;
    // Width in pixels (8..512, else 32), style (kCombo...) and the height of
    // the drop-down list in pixels (16 or less keeps the default).
    virtual int32_t width() = 0;
    virtual int32_t style() = 0;
    virtual int32_t dropDownHeight() = 0;
    virtual void onSetFocus() = 0;
    virtual void onDropDown() = 0;
    virtual void onKillFocus() = 0;
    // The typed text changed (editable styles only).
    virtual void onEditChange() = 0;
    virtual void onCloseUp() = 0;
    // The user chose the item at index.
    virtual void onSelChange(int32_t index) = 0;
};

// Keys typed into the edit field of a drop-down combo box (without Alt or
// Ctrl); a combo-box command that answers this interface receives them.
struct IComboBoxKeyEvents : IUnknown {
    static constexpr IID iid = kv::com::guid("{0B8F1214-F816-40E4-966D-944793A8A03B}");
    using Base = IUnknown;

    // keyCode is the virtual-key code; flags the key's repeat count and state bits.
    virtual void onKeyDown(int32_t keyCode, int32_t flags) = 0;
    virtual void onKeyUp(int32_t keyCode, int32_t flags) = 0;
};

struct IEditBoxOp : IKvWindowOp {
    static constexpr IID iid = kv::com::guid("{D38BD222-85FF-43B7-AF31-0D69DD5E135C}");
    using Base = IKvWindowOp;

    // The text (empty without control).
    virtual std::string text() = 0;
    virtual void setText(const std::string& text) = 0;
    // Most characters the box takes (0 without control).
    virtual int32_t textLimit() = 0;
    virtual void setTextLimit(int32_t limit) = 0;
    // True when the box took the setting.
    virtual bool setReadOnly(bool readOnly) = 0;
};

struct IEditBoxCommand : IUnknown {
    static constexpr IID iid = kv::com::guid("{C32F93D2-BF03-4420-ACCF-890A6A0170F9}");
    using Base = IUnknown;

    // Called once the edit box exists; keep the operation object to work it.
    virtual void setEditBoxOp(IEditBoxOp* op) = 0;
    // Width in pixels (8..512, else 32) and style (kEditStyle... bits).
    virtual int32_t width() = 0;
    virtual int32_t style() = 0;
    virtual void onSetFocus() = 0;
    virtual void onKillFocus() = 0;
    // The text changed.
    virtual void onTextUpdated() = 0;
};
