#pragma once
// The map view's temporary tools: while Z, X, C or B is held over the map,
// Zoom In, Zoom Out, Pan or Continuous Zoom is the current tool, and the tool
// current before comes back when the last of those keys is let go. It also
// knows whether Ctrl is down, which turns the keys into shortcuts instead.
#include "engine/control/ICommands.h"

class MapTemporaryTools {
public:
    MapTemporaryTools() = default;
    MapTemporaryTools(const MapTemporaryTools&) = delete;
    MapTemporaryTools& operator=(const MapTemporaryTools&) = delete;

    // The slot of a key (0 Z, 1 X, 2 C, 3 B); -1 for any other key.
    static int slotOf(int key);
    bool anyHeld() const { return held_[0] || held_[1] || held_[2] || held_[3]; }
    // The key of slot took its tool: the tool current before (its command
    // identifier and object) is kept to come back.
    void holdTool(int slot, int toolId, kv::com::ComPtr<IUnknown> tool);
    // The key of slot came up: true when it was the last one held, so that
    // the kept tool comes back. Nothing while Ctrl is down.
    bool letGo(int slot);
    int keptToolId() const { return keptToolId_; }
    const kv::com::ComPtr<IUnknown>& keptTool() const { return keptTool_; }
    // The kept tool is dropped (it came back, or may no longer be current);
    // forget() drops its identifier too (a new document).
    void dropKeptTool() { keptTool_ = nullptr; }
    void forget()
    {
        keptTool_ = nullptr;
        keptToolId_ = 0;
    }

    bool ctrlDown() const { return ctrlDown_; }
    void setCtrlDown(bool down) { ctrlDown_ = down; }

private:
    bool held_[4] = {false, false, false, false};
    kv::com::ComPtr<IUnknown> keptTool_;
    int keptToolId_ = 0;
    bool ctrlDown_ = false;
};
