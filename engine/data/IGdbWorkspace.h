#pragma once
// The file geodatabase component library's workspace as the program calls
// it. The library is a module of its own that the program never links: the
// format table creates its classes by class identifier (found through the
// class registry, or the module beside the program) and opens a ".gdb"
// folder through this interface; classes are then reached through the
// workspace's IDBWorkspace.
#include <string>

#include "platform/com/ComPtr.h"

namespace kv::engine {
inline constexpr CLSID CLSID_GDBWorkspace = kv::com::guid("{991921D7-4F7E-4285-9B7B-A25F8B6B8061}");
inline constexpr CLSID CLSID_GDBFeatureClass = kv::com::guid("{B2BF00F4-8FBF-46BE-9E59-6DFE14485D75}");
// The module's file name, looked for beside the program when its classes are
// not registered.
inline constexpr const char* kFileGdbModuleName = "KvFileGDB.so";
}  // namespace kv::engine

struct IGDBWorkspace : IUnknown {
    static constexpr IID iid = kv::com::guid("{92FEBB53-40C9-4E59-A0B0-6E2CC076DB5C}");
    using Base = IUnknown;
    // Opens the geodatabase folder (its name ends in ".gdb"); false, with
    // nothing opened, when it is not one or cannot be read (the reason is
    // then in lastError). The geodatabase held before is let go.
    virtual bool open(const std::string& folder) = 0;
    // Makes a new geodatabase where nothing exists yet and opens it.
    virtual bool create(const std::string& folder) = 0;
    // Why the last call failed, in words naming the folder.
    virtual std::string lastError() = 0;
    // The text of a result code of the library.
    virtual std::string errorCodeMessage(int32_t code) = 0;
};
