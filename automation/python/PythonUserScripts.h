#pragma once
// The scripts of the user commands as the Python console runs them for the
// bars' user controls and the user tools: in the frame there is (none: nothing
// runs). Installed once when the program starts; each frame hands itself in
// (see InstallUserCommands).
#include <QPointer>

#include "app/IUserScripts.h"

class CMainFrame;

class PythonUserScripts : public IUserScripts {
public:
    void setFrame(CMainFrame* frame);

    UserScriptOutcome runUserScriptEvent(CKvCustBase& command, const UserScriptEvent& event) override;

private:
    QPointer<CMainFrame> frame_;
};
