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

}  // namespace kv::automation
