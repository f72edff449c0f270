/*
 * Turns an archive cause into the HRESULT that the ComError base receives and keeps the cause
 * itself beside it; none and genericException have no case of their own and give E_FAIL.
 */
#include "platform/storage/ArchiveError.h"

namespace kv::storage {

namespace {
HRESULT resultOf(ArchiveError::Cause cause)
{
    switch (cause) {
    case ArchiveError::endOfFile: return STG_E_READFAULT;
    case ArchiveError::badIndex:
    case ArchiveError::badClass:
    case ArchiveError::badSchema: return STG_E_DOCFILECORRUPT;
    case ArchiveError::readOnly:
    case ArchiveError::writeOnly: return STG_E_INVALIDFUNCTION;
    default: return E_FAIL;
    }
}
}  // namespace

ArchiveError::ArchiveError(Cause cause, const std::string& text)
    : ComError(resultOf(cause), IID_NULL, text), cause_(cause)
{
}

}  // namespace kv::storage
