#pragma once
// The archive's error: a cause (numbered as the framework numbers them, so
// callers can compare) and a clear English text. It is a ComError whose result
// code follows the cause (a read past the end is a read fault, a bad reference,
// class or schema a damaged file), so the edge reports it as any other.
#include <string>

#include "platform/com/ComError.h"

namespace kv::storage {

class ArchiveError : public kv::com::ComError {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,   // writing to an archive that loads
        endOfFile = 3,  // a read ran past the end, or a length or count larger than what is left
        writeOnly = 4,  // reading from an archive that stores
        badIndex = 5,   // a class or object reference to nothing read before
        badClass = 6,   // an unknown class name, or a class other than the one required
        badSchema = 7,  // a known class stored with another schema
    };

    ArchiveError(Cause cause, const std::string& text);

    Cause cause() const noexcept { return cause_; }

private:
    Cause cause_;
};

}  // namespace kv::storage
