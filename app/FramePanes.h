#pragma once
// The panes that subsystems put into the main frame: each registers what it
// does when the frame is created and when it goes, so the frame needs to
// know none of them.
#include <functional>
#include <vector>

class CMainFrame;

struct FramePanes {
    std::vector<std::function<void(CMainFrame&)>> created;
    std::vector<std::function<void(CMainFrame&)>> destroyed;
    // The frame resets its tool windows for another document.
    std::vector<std::function<void(CMainFrame&)>> reset;
};

FramePanes& framePanes();
