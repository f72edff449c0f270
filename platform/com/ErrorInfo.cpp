#include "platform/com/ErrorInfo.h"
#include "platform/com/HostErrorInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace kv::com {

namespace {
// Plain bytes, not strings: a thread-local object with a destructor would keep
// every server library that uses it mapped until the thread ends.
struct KeptError {
    bool set;
    HRESULT hr;
    IID iid;
    char text[2048];
};
thread_local KeptError kept;
// The host's calls when this copy lives in a server library the host loaded.
const ErrorInfoCalls* host = nullptr;

void setOwn(const ComError& error) noexcept;
void clearOwn() noexcept;
std::optional<ComError> takeOwn() noexcept;
const ErrorInfoCalls own{&setOwn, &clearOwn, &takeOwn};

// Copies at most the buffer's size, cut before a partial UTF-8 character.
void copyText(std::string_view from, char (&to)[sizeof KeptError::text])
{
    size_t n = std::min(from.size(), sizeof to - 1);
    if (n < from.size())
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) --n;
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}
}  // namespace

const ErrorInfoCalls* ownErrorInfoCalls() noexcept { return &own; }

void useHostErrorInfo(const ErrorInfoCalls* calls) noexcept { host = calls != &own ? calls : nullptr; }

void setErrorInfo(const ComError& error) noexcept
{
    if (host) return host->set(error);
    setOwn(error);
}

void clearErrorInfo() noexcept
{
    if (host) return host->clear();
    clearOwn();
}

std::optional<ComError> takeErrorInfo() noexcept { return host ? host->take() : takeOwn(); }

namespace {

void setOwn(const ComError& error) noexcept
{
    kept.set = true;
    kept.hr = error.result();
    kept.iid = error.interfaceId();
    copyText(error.text(), kept.text);
}

void clearOwn() noexcept { kept.set = false; }

std::optional<ComError> takeOwn() noexcept
{
    if (!kept.set) return std::nullopt;
    kept.set = false;
    try {
        return ComError(kept.hr, kept.iid, kept.text);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

HRESULT resultOfCaughtError() noexcept
{
    try {
        throw;
    } catch (const ComError& e) {
        setErrorInfo(e);
        return FAILED(e.result()) ? e.result() : E_FAIL;
    } catch (const std::bad_alloc&) {
        clearErrorInfo();
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        kept.set = true;
        kept.hr = E_FAIL;
        kept.iid = IID_NULL;
        copyText(e.what(), kept.text);
        return E_FAIL;
    } catch (...) {
        clearErrorInfo();
        return E_FAIL;
    }
}

}  // namespace kv::com
