#pragma once
// Registration of the automation server for the user: the session bus
// activation file (a client asking for the well-known name starts the
// program with -Automation) and the classes' entries (ProgIDs and class
// ids) under the user's classes key of the registry layer. Unregistration
// removes what registration wrote and leaves the parent keys.
#include <QString>

namespace kv::automation {

// Where the activation file lives: the user's data folder's dbus-1/services.
QString activationFilePath();
// Writes (reg) or removes everything; false (the reason in *error) when a
// file or key could not be written.
bool registerAutomationServer(bool reg, const QString& programPath, QString* error = nullptr);

}  // namespace kv::automation
