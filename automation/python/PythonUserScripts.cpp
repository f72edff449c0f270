/*
 * Ties the user-script interface to a frame: an event runs only while a frame exists and the
 * command's script file can be written.
 */
#include "automation/python/PythonUserScripts.h"

#include "app/CMainFrame.h"
#include "app/UserCommands.h"
#include "automation/python/UserScriptRun.h"

void PythonUserScripts::setFrame(CMainFrame* frame) { frame_ = frame; }

UserScriptOutcome PythonUserScripts::runUserScriptEvent(CKvCustBase& command, const UserScriptEvent& event)
{
    if (!frame_ || !command.WriteScriptFile()) return {};
    return RunUserCommandScript(*frame_, command, event);
}
