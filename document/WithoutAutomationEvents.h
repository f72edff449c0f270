#pragma once
// The automation events of a program put together without automation (the
// sample-document maker, the test programs and benchmarks that link no
// automation): no client is there to hear them, so each goes nowhere. Such a
// program installs it in automation's place, once, as the program installs
// automation (test programs by linking kv_test_without_automation); a test
// that wants to hear the events derives from it and puts its own in place
// with kv::framework::ScopedInterface.
#include "document/IAutomationEvents.h"

class WithoutAutomationEvents : public IAutomationEvents {
public:
    void fireEvent(const char*, IMap*, IMapLayer*) override {}
    void documentClosing() override {}
    void fireDirtyArea(IEnvelope*) override {}
    void fireMouseEvent(const char*, int, int, int, int) override {}
    void fireValueEvent(const char*, std::vector<int>) override {}
};
