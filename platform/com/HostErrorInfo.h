#pragma once
// Error info across server libraries. A server library links its own copy of
// this layer, so its error info would stay its own; the program hands every
// library it loads its error-info calls (the library's optional export
// KvUseHostErrorInfo), and the library's setErrorInfo then reaches the
// program's caller, as the system's error info does for COM servers.
#include <optional>

#include "platform/com/ComError.h"

namespace kv::com {

struct ErrorInfoCalls {
    void (*set)(const ComError&) noexcept;
    void (*clear)() noexcept;
    std::optional<ComError> (*take)() noexcept;
};

// This binary's own calls, handed to the libraries it loads.
const ErrorInfoCalls* ownErrorInfoCalls() noexcept;
// In a library: from now on its error info is the host's.
void useHostErrorInfo(const ErrorInfoCalls* host) noexcept;

}  // namespace kv::com

// The optional export of a server library that takes the host's calls.
using PFN_KvUseHostErrorInfo = void (*)(const kv::com::ErrorInfoCalls* host);
