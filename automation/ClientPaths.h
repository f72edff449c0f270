#pragma once
// Paths that clients hand in: taken only when the user could use them
// (absolute, and readable for an open, or in a writable folder for a save);
// anything else raises ComError (E_INVALIDARG or E_ACCESSDENIED) saying why.
#include <QString>

namespace kv::automation {

QString checkedReadablePath(const QString& path);
// A data file, or a folder that is one data set (a file geodatabase).
QString checkedDataSetPath(const QString& path);
QString checkedWritablePath(const QString& path);

// A client's value (a path, a name) as a message repeats it: cut after a few
// hundred characters, with an ellipsis.
QString echoedText(const QString& value);

}  // namespace kv::automation
