#pragma once
// The automation server of a program put together without automation (the
// test programs of the application and the modules beside it): there is no
// server to start, register or stop, so each succeeds at doing nothing and
// clients cannot reach the program. Such a program installs it in the
// server's place, once (test programs by linking kv_test_without_automation);
// a test of the whole program that must not serve the bus of whoever runs it
// puts one in place with kv::framework::ScopedInterface.
#include "app/IAutomationServer.h"

class WithoutAutomation : public IAutomationServer {
public:
    bool start(bool, QString*) override { return true; }
    bool registerServer(bool, QString*) override { return true; }
    void stop() override {}
    // No client to ask: the program always ends.
    bool clientsCancelExit() override { return false; }
};
