#pragma once
// The automation server, seen from the application: the server registers
// these when it is linked into the program, so that the application starts,
// registers and stops it without knowing it.
#include <functional>

#include <QString>

struct AutomationHooks {
    // Starts serving clients; serverOnly: started for clients only (no
    // window), to end when they are gone. False (the reason in *why) when
    // the server could not start.
    std::function<bool(bool serverOnly, QString* why)> start;
    // Writes (true) or removes (false) the server's registration.
    std::function<bool(bool reg, QString* why)> registerServer;
    std::function<void()> stop;
};

AutomationHooks& automationHooks();
