#pragma once
// The scripts of the user commands in a program put together without
// automation (the test programs of the application and the modules beside
// it): there is no Python to run them, so no event of a user control runs
// and none writes its script file. Such a program installs it in automation's
// place, once (test programs by linking kv_test_without_automation_server).
#include "app/IUserScripts.h"
#include "app/UserCommands.h"

class WithoutUserScripts : public IUserScripts {
public:
    UserScriptOutcome runUserScriptEvent(CKvCustBase&, const UserScriptEvent&) override { return {}; }
};
