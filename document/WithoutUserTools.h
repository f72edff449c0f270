#pragma once
// The user tools written in Python of a program put together without them
// (the sample-document maker, the test programs and benchmarks that link no
// automation): no user tool is ever current, so no event reaches one. Such a
// program installs it in their place, once (test programs by linking
// kv_test_without_automation).
#include "document/IUserToolEvents.h"

class WithoutUserTools : public IUserToolEvents {
public:
    bool userToolEvent(const char*, int, int, int, int, double, double) override { return false; }
    void userToolAfterDraw() override {}
};
