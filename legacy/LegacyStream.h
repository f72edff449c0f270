#pragma once
// The old program's object archive as the project's record readers see it: the
// framework archive (strings in both forms, collection counts, class and object
// tags) plus what the old records need on top: the old format number, 32-bit
// counts checked against the bytes that remain, fixed blocks, and a bound on how
// deep records nest. Nothing in an old file is trusted: a count or a length that
// the rest of the file cannot hold raises ArchiveError before anything is
// allocated.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>

#include "platform/storage/Archive.h"

namespace kv::legacy {

class LegacyStream {
public:
    // Reads `bytes` from `offset` on; 8-bit text is decoded with `codePage`
    // (an iconv name, e.g. "CP1252" or "BIG5").
    LegacyStream(const QByteArray& bytes, qsizetype offset, int32_t format, const std::string& codePage);

    kv::storage::Archive& archive() { return archive_; }
    // The old format number (3000 to 3008) that decides some layouts.
    int32_t format() const { return format_; }
    int64_t remaining() const { return archive_.remaining(); }

    int32_t int32() { return value<int32_t>(); }
    int16_t int16() { return value<int16_t>(); }
    uint8_t uint8() { return value<uint8_t>(); }
    double float64() { return value<double>(); }
    QString text();
    // 8-bit text of the file (fixed-size name blocks) in the file's code page.
    QString decode(const QByteArray& bytes) const;
    // Exactly n bytes (n checked against what is left).
    QByteArray rawBytes(int64_t n);
    // A count stored as int32 whose elements take at least `minBytes` each:
    // negative counts mean none; a count the rest cannot hold is refused.
    int32_t count(int minBytes);

    // Records inside records (groups of groups) nest at most this deep.
    static constexpr int kMaxDepth = 64;
    class Nested {
    public:
        explicit Nested(LegacyStream& stream);
        ~Nested() { --stream_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        LegacyStream& stream_;
    };

private:
    template <class T>
    T value()
    {
        T v{};
        archive_ >> v;
        return v;
    }

    kv::storage::Archive archive_;
    int32_t format_;
    std::string codePage_;
    int depth_ = 0;
};

// Refuses a stream whose record is malformed in a way the archive itself does
// not see (what: what is wrong, in words).
[[noreturn]] void refuseRecord(const std::string& what);

}  // namespace kv::legacy
