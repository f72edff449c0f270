#pragma once
// The application object as extensions and automation clients see it. Every
// extension receives it at start-up as its container (IExtensionContainer); it
// also answers ICommandTarget (the hook handed to toolbar items) and this
// interface.
#include "engine/control/IKvDPanelBar.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"

struct IDualApplication : IUnknown {
    static constexpr IID iid = kv::com::guid("{89600FF8-C33B-4A95-80F7-C85DC918AAAE}");
    using Base = IUnknown;

    // Makes a docking pane of the main frame for the panel; false without a
    // main frame or when the pane could not be made.
    virtual bool CreatePanelBar(IKvDPanelBar* panel) = 0;
};
