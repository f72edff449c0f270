#pragma once
// Runs one event of a user command written in Python in the console's
// interpreter: the command's script, then an instance of its class ("btn"),
// then the event's method call. Program texts (a combo box's text and items)
// are bound as values; Python carried by a document runs only once the user
// trusts it (ScriptTrust.h).
#include "app/UserCommands.h"

class CMainFrame;

UserScriptOutcome RunUserCommandScript(CMainFrame& frame, CKvCustBase& command, const UserScriptEvent& event);

// The method calls of a tool's events, in order ("onMouseDown(10,20,1,0)",
// "onMouseDownMap(1.5,2.5,1,0)"); numbers are written in the C locale. Empty
// for an unknown event.
QStringList UserToolCalls(const char* event, int button, int shift, int x, int y, double mapX, double mapY);
