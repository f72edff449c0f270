#pragma once
// The reason of a failure that a call gave back only as a result code, a false
// flag or no object, kept for the thread as the system's error object keeps it
// (SetErrorInfo/GetErrorInfo). The call keeps it where it turns the error into
// its result; the caller that sees the failure takes it for its message and
// its log. Calls that keep a reason clear the one before when they begin, so
// a failure without a reason leaves none behind from an earlier one.
//
//   if (!factory->openWorkspace(path))
//       if (auto why = kv::com::takeErrorInfo()) report(why->text());
#include <exception>
#include <optional>
#include <utility>

#include "platform/com/ComError.h"

namespace kv::com {

void setErrorInfo(const ComError& error) noexcept;
void clearErrorInfo() noexcept;
// The kept reason, removed from the thread; none when the last call kept none.
std::optional<ComError> takeErrorInfo() noexcept;

// Inside a catch block of a call that gives a result code: keeps the reason of
// the error being handled and gives its code (E_OUTOFMEMORY when memory ran
// out, E_FAIL for anything that is not a failed call).
HRESULT resultOfCaughtError() noexcept;

// Runs step and gives what it gives; when it raises, gives `failed` and keeps
// the reason. The outward form of a call whose result (0/1, a flag, an object
// or none) cannot carry it.
template <class R, class F>
R keepingReason(R failed, F&& step) noexcept
{
    clearErrorInfo();
    try {
        return std::forward<F>(step)();
    } catch (...) {
        resultOfCaughtError();
        return failed;
    }
}

}  // namespace kv::com
