#pragma once
// The geodatabases open in this process, shared by every workspace that
// stands for the same folder (the same folder on disk, however spelt). A
// geodatabase opens with its first holder and closes with its last release.
// Used on the caller's thread only; the library's workspaces are not shared
// between threads.
#include <memory>
#include <string>

#include "filegdb/api/GdbResult.h"

namespace kv::filegdb {

class Geodatabase;

namespace GeodatabaseCache {

// The geodatabase of `folder`, opened when no holder has it yet; null with
// the open's code in `result` when it cannot be opened.
Geodatabase* acquire(const std::string& folder, GdbResult* result = nullptr);
// -1 when no entry holds it; the holders left otherwise (0: it was closed).
int release(Geodatabase* gdb);
// The number of holders of the folder's geodatabase (0 when not open).
int holders(const std::string& folder);
// Closes every geodatabase whatever its holders (the library's unload).
void closeAll();

}  // namespace GeodatabaseCache

}  // namespace kv::filegdb
