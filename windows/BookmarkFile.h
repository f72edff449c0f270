#pragma once
// Spatial bookmark files (".kbk") carry named map extents from one document to
// another. The file is a framework archive image: the header text as an archive
// string, a signed 32-bit count, then one bookmark record per bookmark (the
// bookmark's own Serialize: name, left, top, right, bottom).
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "document/CBookmark.h"

namespace kv::windows {

inline constexpr char kBookmarkFileHeader[] = "Kestrava Spatial Bookmark 1.0";
inline constexpr char kBookmarkFileFilter[] = "Kestrava Spatial Bookmark|*.kbk||";
inline constexpr char kBookmarkFileExtension[] = "kbk";

// The bytes of a file holding these bookmarks in this order (every bookmark
// has an extent).
QByteArray BookmarkFileBytes(const std::vector<CBookmark*>& bookmarks);

// Writes the file whole or leaves the old one as it was; false with the
// reason in words.
bool SaveBookmarkFile(const QString& path, const std::vector<CBookmark*>& bookmarks, QString* reason);

struct BookmarkFileContent {
    enum class Status { Read,
                        CannotOpen,       // missing, unreadable or too large to be a bookmark file
                        NotBookmarkFile,  // the header text differs (case aside)
                        Damaged };        // ends before its records are complete
    Status status = Status::Read;
    // The file's bookmarks in file order; empty unless the whole file was read.
    std::vector<std::unique_ptr<CBookmark>> bookmarks;
    // Why it could not be read, in words.
    QString reason;
};

// Reads every bookmark of the bytes or none: a count of 0 or less gives none,
// a count larger than the bytes can hold or a record cut short is Damaged.
BookmarkFileContent ParseBookmarkFile(const QByteArray& bytes);
BookmarkFileContent ReadBookmarkFile(const QString& path);

}  // namespace kv::windows
