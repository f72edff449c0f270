/*
 * Turns bookmarks into the bytes of a file and back: a header text, a 32-bit count, then the
 * records as CBookmark::Serialize lays them out. Reading reports problems through a status and a
 * reason, and parsing needs no file, only the bytes.
 */
#include "windows/BookmarkFile.h"

#include <QFile>

#include "platform/files/AtomicFile.h"
#include "platform/storage/Archive.h"

namespace kv::windows {

namespace {

// The smallest record: an empty 8-bit name (its length byte) and four doubles.
constexpr int64_t kSmallestRecord = 1 + 4 * 8;
// Far above any real bookmark file; larger files are not read into memory.
constexpr qint64 kLargestFile = 256LL * 1024 * 1024;

}  // namespace

// The order written here is the one ParseBookmarkFile reads. The pointers are only borrowed and
// must not be null.
QByteArray BookmarkFileBytes(const std::vector<CBookmark*>& bookmarks)
{
    kv::storage::Archive ar;
    ar.writeString(QString::fromLatin1(kBookmarkFileHeader));
    ar << static_cast<int32_t>(bookmarks.size());
    for (CBookmark* b : bookmarks) b->Serialize(ar);
    return ar.buffer();
}

bool SaveBookmarkFile(const QString& path, const std::vector<CBookmark*>& bookmarks, QString* reason)
{
    return kv::files::writeFileAtomically(path, BookmarkFileBytes(bookmarks), reason);
}

BookmarkFileContent ParseBookmarkFile(const QByteArray& bytes)
{
    BookmarkFileContent content;
    try {
        kv::storage::Archive ar(bytes);
        if (ar.readString().compare(QLatin1String(kBookmarkFileHeader), Qt::CaseInsensitive) != 0) {
            content.status = BookmarkFileContent::Status::NotBookmarkFile;
            content.reason = QStringLiteral("It is not a spatial bookmark file of this version.");
            return content;
        }
        int32_t count = 0;
        ar >> count;
        // Checked before any record is made: with 100 bytes left at most 100 / 33 = 3 bookmarks
        // fit, so a count of 4 is refused.
        if (count > 0 && count > ar.remaining() / kSmallestRecord) {
            content.status = BookmarkFileContent::Status::Damaged;
            content.reason = QStringLiteral("It announces %1 bookmarks but is too short to hold them.").arg(count);
            return content;
        }
        for (int32_t i = 0; i < count; ++i) {
            auto b = std::make_unique<CBookmark>();
            b->Serialize(ar);
            content.bookmarks.push_back(std::move(b));
        }
    } catch (const kv::storage::ArchiveError& e) {
        // Bookmarks read before the error are dropped, so a damaged file never yields part of its
        // list.
        content.bookmarks.clear();
        content.status = BookmarkFileContent::Status::Damaged;
        content.reason = QStringLiteral("It ends before its bookmarks are complete (%1).").arg(QString::fromStdString(e.text()));
    }
    return content;
}

BookmarkFileContent ReadBookmarkFile(const QString& path)
{
    auto cannotOpen = [](const QString& reason) {
        BookmarkFileContent failed;
        failed.status = BookmarkFileContent::Status::CannotOpen;
        failed.reason = reason;
        return failed;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return cannotOpen(file.errorString());
    // The size is tested before readAll, which would bring the whole file into memory.
    if (file.size() > kLargestFile) return cannotOpen(QStringLiteral("It is too large to be a spatial bookmark file."));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error; without this test a failed read would be
    // parsed as if it were the whole file.
    if (file.error() != QFileDevice::NoError) return cannotOpen(file.errorString());
    return ParseBookmarkFile(bytes);
}

}  // namespace kv::windows
