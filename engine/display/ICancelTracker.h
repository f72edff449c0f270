#pragma once
// Lets a long drawing stop early: drawing code asks continueDrawing() between
// features and blocks, and stops at the first false.
#include <cstdint>

#include "platform/com/ComPtr.h"

struct ICancelTracker : IUnknown {
    static constexpr IID iid = kv::com::guid("{EFD0CAF2-8BB1-445A-AFFA-540815E550E3}");
    using Base = IUnknown;

    // Settings: cancel on a key press or mouse click in the bound window, let
    // pending window events run while polling, and the interval between checks.
    virtual void setCancelOnClick(bool on) = 0;
    virtual void setProcessMessages(bool on) = 0;
    virtual void setCheckTime(int32_t milliseconds) = 0;
    // Makes the tracker answer true again.
    virtual void reset() = 0;
    // Stops the drawing in progress (safe from another thread).
    virtual void cancel() = 0;
    virtual bool cancelled() = 0;
    // True while drawing may go on.
    virtual bool continueDrawing() = 0;
};
