#pragma once
// The panes that subsystems put into the main frame: each registers what it
// does when the frame is created and when it goes, so the frame needs to
// know none of them.
#include <functional>
#include <vector>

class CMainFrame;
struct IUnknown;

struct FramePanes {
    std::vector<std::function<void(CMainFrame&)>> created;
    std::vector<std::function<void(CMainFrame&)>> destroyed;
    // The program has finished starting with the frame shown: panes shown
    // from the stored layout catch up on what they skip during start-up.
    std::vector<std::function<void(CMainFrame&)>> started;
    // The frame resets its tool windows for another document.
    std::vector<std::function<void(CMainFrame&)>> reset;
    // The map contents changed a layer (its visibility, its name or, through
    // its properties, anything else): the panes that list layers renew it.
    std::vector<std::function<void(CMainFrame&, IUnknown* layer)>> layerChanged;
};

FramePanes& framePanes();
