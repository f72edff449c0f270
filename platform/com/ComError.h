#pragma once
// A failed call of an object raises ComError carrying the result code and the
// identifier of the interface whose call failed; command handlers catch it and
// report its text. Every error the program raises is a ComError (the archive's,
// the KVG file's, a where clause's, a document's), so one handler at the edge
// catches them all and reports the words, with the code for the details.
#include <stdexcept>
#include <string>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace kv::com {

class ComError : public std::runtime_error {
public:
    ComError(HRESULT hr, const IID& iid, const std::string& text = {});

    HRESULT result() const noexcept { return hr_; }
    const IID& interfaceId() const noexcept { return iid_; }
    // The message given when raised, or a description of the code.
    const std::string& text() const noexcept { return text_; }
    // The result code and interface in one line, for a message's details.
    const std::string& details() const noexcept { return details_; }
    // The same error raised by a call of another interface (the edge of an
    // object whose inner parts failed).
    ComError forInterface(const IID& iid) const { return ComError(hr_, iid, text_); }

protected:
    // An error whose details are given: another error's, or none when no
    // call failed.
    ComError(HRESULT hr, const IID& iid, const std::string& text, std::string details);

private:
    HRESULT hr_;
    IID iid_;
    std::string text_;
    std::string details_;
};

// A short English description of a result code ("Invalid argument", ...).
std::string describeResult(HRESULT hr);

// The words of any error, for a message: a ComError's text without its result
// code and interface identifier, else what() says.
std::string errorText(const std::exception& e);
// The result code and interface of a ComError in one line, for a message's
// details or the log; empty for any other error.
std::string errorDetails(const std::exception& e);

// Raises ComError when hr is a failure; returns hr (S_OK or S_FALSE) otherwise.
inline HRESULT check(HRESULT hr, const IID& iid, const std::string& text = {})
{
    if (FAILED(hr)) throw ComError(hr, iid, text);
    return hr;
}

template <class I>
HRESULT check(HRESULT hr, const std::string& text = {})
{
    return check(hr, I::iid, text);
}

// A required object that is missing raises E_POINTER.
template <class I, class P>
P* checkPointer(P* p, const std::string& text = {})
{
    if (!p) throw ComError(E_POINTER, I::iid, text);
    return p;
}

}  // namespace kv::com
