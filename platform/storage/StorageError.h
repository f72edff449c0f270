#pragma once
// Failures of compound files: a ComError with a STG_E_* code and the identifier
// of the storage or stream interface, so callers report them like any COM error.
#include <cerrno>
#include <string>

#include "platform/com/ComError.h"

namespace kv::storage {

inline constexpr IID IID_IStorage = kv::com::guid("{0000000B-0000-0000-C000-000000000046}");
inline constexpr IID IID_IStream = kv::com::guid("{0000000C-0000-0000-C000-000000000046}");

class StorageError : public kv::com::ComError {
public:
    StorageError(HRESULT hr, const std::string& text, const IID& iid = IID_IStorage)
        : ComError(hr, iid, text)
    {
    }
};

// The result code of a save that failed with the system's error number:
// STG_E_MEDIUMFULL for a full disk, STG_E_ACCESSDENIED for a file or folder that
// may not be written, STG_E_WRITEFAULT for anything else.
inline HRESULT storageErrorFor(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return STG_E_MEDIUMFULL;
    case EACCES:
    case EPERM:
    case EROFS: return STG_E_ACCESSDENIED;
    default: return STG_E_WRITEFAULT;
    }
}

}  // namespace kv::storage
