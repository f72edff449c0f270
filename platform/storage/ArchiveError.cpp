#include "platform/storage/ArchiveError.h"

namespace kv::storage {

ArchiveError::ArchiveError(Cause cause, const std::string& text)
    : std::runtime_error(text), cause_(cause)
{
}

}  // namespace kv::storage
