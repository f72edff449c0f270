#pragma once
// The user tools written in Python as the map view and the page layout reach
// them: the current one hears the map's mouse and key events and its
// after-draw event. Installed once when the program starts; it runs tools
// while a frame is there to run them in (see InstallUserCommands).
#include "document/IUserToolEvents.h"

class CMainFrame;

class PythonUserTools : public IUserToolEvents {
public:
    // The frame the tools run in (none: no frame, no tool hears anything).
    void setFrame(CMainFrame* frame) { frame_ = frame; }

    bool userToolEvent(const char* event, int button, int shift, int x, int y, double mapX, double mapY) override;
    void userToolAfterDraw() override;

private:
    CMainFrame* frame_ = nullptr;
};
