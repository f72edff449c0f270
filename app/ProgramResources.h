#pragma once
// The program's own user-interface resources (menus, accelerators, command
// names of the resource script) and the menus as the language package
// translates them. The application owns the one instance and lends it to the
// frame, the bars and the dialogs it makes.
#include "platform/framework/UiResources.h"

class ProgramResources {
public:
    // Reads the program's resource script; a script that does not read is
    // reported and leaves the resources empty (the program still starts, in
    // its built-in texts).
    ProgramResources();

    const kv::framework::UiResources& own() const { return own_; }
    // The menu of an id: the language package's, else the program's own
    // (empty when neither has it).
    kv::framework::MenuResource menu(int menuId) const;

private:
    kv::framework::UiResources own_;
};
