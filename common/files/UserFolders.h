#pragma once
// Per-user places on this system and the reading of Windows-style paths found
// in stored files.
#include <QString>

// The per-user data folder: $KESTRAVA_HOME/data when that variable is set, else
// $XDG_DATA_HOME/Kestrava (~/.local/share/Kestrava). Created when missing.
QString UserDataFolder();
// A folder for temporary files that only this user can enter (mode 0700):
// $KESTRAVA_HOME/tmp when set, else kestrava-<uid> in the system temp folder.
// If that place is not a private folder of ours, a fresh private folder is made
// for this run. Never empty.
QString UserTempFolder();
// A path read from a stored file, as a local path: backslashes become "/", and
// a drive root ("c:\temp\x", "D:\y") stands for the user data folder.
QString LocalPathFromStored(const QString& storedPath);
