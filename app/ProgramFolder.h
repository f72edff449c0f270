#pragma once
// The folder the program's own files are read from (its catalogue, caption,
// icon lists, help, templates, splash picture): beside the program file
// unless a test or an embedding program named another. Process-wide, as the
// program file itself is; every part reads it here instead of asking the
// application object.
#include <QString>

namespace kv::app {

// The folder with a trailing separator.
QString programFolder();
// The program file itself.
QString programFile();
// Names another folder to read the program's files from; empty means beside the program.
void setProgramFolder(const QString& folder);
// The icon list of the commands (kind 0) or of the dialogs (kind 1).
QString iconListPath(int kind);

}  // namespace kv::app
