/*
 * Reads the old project's bytes through an archive that starts at a given offset, and checks
 * lengths, counts and nesting depth before acting on them. What does not fit raises an
 * ArchiveError.
 */
#include "legacy/LegacyStream.h"

#include "platform/storage/ArchiveError.h"
#include "platform/storage/CodePage.h"

namespace kv::legacy {

using kv::storage::ArchiveError;

LegacyStream::LegacyStream(const QByteArray& bytes, qsizetype offset, int32_t format, const std::string& codePage)
    : archive_(bytes.mid(offset)), format_(format), codePage_(codePage)
{
    // text() decodes through the archive, decode() through the stored name; both need the same
    // code page.
    archive_.setCodePage(codePage);
}

QString LegacyStream::text() { return archive_.readString(); }

QString LegacyStream::decode(const QByteArray& bytes) const { return kv::storage::decodeCodePage(bytes, codePage_); }

QByteArray LegacyStream::rawBytes(int64_t n)
{
    // Checked before the buffer is allocated, so a damaged length cannot claim memory.
    if (n < 0 || n > remaining())
        throw ArchiveError(ArchiveError::endOfFile, "Unexpected end of the archive: a block of " + std::to_string(n) +
                                                        " bytes runs past the end");
    QByteArray bytes(static_cast<qsizetype>(n), '\0');
    archive_.readExact(bytes.data(), static_cast<size_t>(n));
    return bytes;
}

int32_t LegacyStream::count(int minBytes)
{
    const int32_t n = int32();
    if (n <= 0) return 0;
    // Multiplied in 64 bits: 100,000,000 records of 53 bytes would overflow 32.
    if (static_cast<int64_t>(n) * minBytes > remaining())
        throw ArchiveError(ArchiveError::endOfFile, "Unexpected end of the archive: a count of " + std::to_string(n) +
                                                        " records is more than the " + std::to_string(remaining()) +
                                                        " bytes left can hold");
    return n;
}

LegacyStream::Nested::Nested(LegacyStream& stream) : stream_(stream)
{
    // Tested before counting up: a constructor that throws gets no destructor call to undo the
    // increment.
    if (stream_.depth_ >= kMaxDepth)
        throw ArchiveError(ArchiveError::genericException,
                           "Records of the project are nested more than " + std::to_string(kMaxDepth) + " levels deep");
    ++stream_.depth_;
}

void refuseRecord(const std::string& what) { throw ArchiveError(ArchiveError::genericException, what); }

}  // namespace kv::legacy
