// Bookmarks as archive records and bookmark files (".kbk"). The input is read
// twice:
//  - as a spatial bookmark file, as the Bookmarks dialog loads one: its
//    header text, its count checked against the bytes that remain, then its
//    records, all or none; what was read is written as a file again, and that
//    file must read back with the same bookmarks;
//  - as bare records (those a document stores), one bookmark per record read
//    until the bytes end; a damaged record ends the reading with the
//    archive's error, and what was read is written back as the same records.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "document/CBookmark.h"
#include "platform/com/ComError.h"
#include "platform/storage/Archive.h"
#include "windows/BookmarkFile.h"

namespace {

void readFile(const QByteArray& bytes)
{
    using Status = kv::windows::BookmarkFileContent::Status;
    const kv::windows::BookmarkFileContent content = kv::windows::ParseBookmarkFile(bytes);
    if (content.status != Status::Read) return;
    std::vector<CBookmark*> marks;
    for (const auto& b : content.bookmarks) marks.push_back(b.get());
    const kv::windows::BookmarkFileContent again =
        kv::windows::ParseBookmarkFile(kv::windows::BookmarkFileBytes(marks));
    if (again.status != Status::Read || again.bookmarks.size() != marks.size()) std::abort();
    for (size_t i = 0; i < marks.size(); ++i)
        if (again.bookmarks[i]->name != marks[i]->name) std::abort();
}

void readRecords(const QByteArray& bytes)
{
    kv::storage::Archive ar(bytes);
    std::vector<std::unique_ptr<CBookmark>> marks;
    try {
        while (ar.remaining() > 0) {
            auto mark = std::make_unique<CBookmark>();
            mark->Serialize(ar);
            marks.push_back(std::move(mark));
        }
    } catch (const kv::storage::ArchiveError&) {
        return;
    }
    kv::storage::Archive out;
    for (const auto& m : marks) m->Serialize(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readFile(bytes);
    readRecords(bytes);
    return 0;
}
