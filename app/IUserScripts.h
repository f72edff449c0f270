#pragma once
// The Python that runs the scripts of the user commands (the user buttons,
// tools, edit boxes and combo boxes of the toolbars), seen from the
// application: the bars hand their controls' events to it without knowing
// it. Automation's Python console implements it and installs it when the
// program starts (automation/python/InstallUserCommands.cpp); a program put
// together without automation installs WithoutUserScripts.
#include "platform/framework/InstalledInterface.h"

class CKvCustBase;
struct UserScriptEvent;
struct UserScriptOutcome;

class IUserScripts {
public:
    virtual ~IUserScripts() = default;
    // Runs one event of the command's class after writing its script file;
    // nothing runs (the outcome says so) without a frame to run it in, when
    // the script file cannot be written, or when the script is refused.
    virtual UserScriptOutcome runUserScriptEvent(CKvCustBase& command, const UserScriptEvent& event) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IUserScripts>& userScriptsSlot();
IUserScripts& userScripts();
