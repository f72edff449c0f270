#pragma once
// The automation server, seen from the application and the main frame: the
// application starts, registers and stops it, and the frame asks it before
// closing, without either knowing it. The automation module implements it
// and installs it when the program starts (automation/InstallAutomation.cpp);
// a program put together without automation installs WithoutAutomation.
#include <QString>

#include "platform/framework/InstalledInterface.h"

class IAutomationServer {
public:
    virtual ~IAutomationServer() = default;
    // Starts serving clients; serverOnly: started for clients only (no
    // window), to end when they are gone. False (the reason in *why) when
    // the server could not start.
    virtual bool start(bool serverOnly, QString* why) = 0;
    // Writes (true) or removes (false) the server's registration.
    virtual bool registerServer(bool reg, QString* why) = 0;
    virtual void stop() = 0;
    // Asked before the main frame closes: the server tells its clients that
    // the program is about to end (their BeforeExit event); true when one of
    // them cancels the close.
    virtual bool clientsCancelExit() = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<IAutomationServer>& automationServerSlot();
IAutomationServer& automationServer();
