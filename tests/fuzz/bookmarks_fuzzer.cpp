// Bookmark files (".kbk"): one archive record per bookmark, read until the
// file ends; a damaged record ends the reading with the archive's error.
#include <cstdint>
#include <memory>
#include <vector>

#include "document/CBookmark.h"
#include "platform/com/ComError.h"
#include "platform/storage/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kv::storage::Archive ar(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::vector<std::unique_ptr<CBookmark>> marks;
    try {
        while (ar.remaining() > 0) {
            auto mark = std::make_unique<CBookmark>();
            mark->Serialize(ar);
            marks.push_back(std::move(mark));
        }
    } catch (const kv::storage::ArchiveError&) {
        return 0;
    }
    // What was read is written back as the same records.
    kv::storage::Archive out;
    for (const auto& m : marks) m->Serialize(out);
    return 0;
}
