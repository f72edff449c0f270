#include "platform/storage/CompoundDirectory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/StorageError.h"

namespace kv::storage {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr size_t kHeaderFatEntries = 109;
constexpr size_t kEntrySize = 128;

// The image as sectors, every read checked against its end.
class Image {
public:
    explicit Image(const QByteArray& bytes) : bytes_(bytes) {}

    bool u16(size_t offset, uint16_t& v) const { return read(offset, &v, 2); }
    bool u32(size_t offset, uint32_t& v) const { return read(offset, &v, 4); }
    bool u8(size_t offset, uint8_t& v) const { return read(offset, &v, 1); }
    size_t size() const { return static_cast<size_t>(bytes_.size()); }

private:
    bool read(size_t offset, void* out, size_t n) const
    {
        if (offset > size() || n > size() - offset) return false;
        std::memcpy(out, bytes_.constData() + offset, n);  // little-endian, as the host
        return true;
    }
    const QByteArray& bytes_;
};

}  // namespace

void checkCompoundDirectoryDepth(const QByteArray& bytes)
{
    const Image image(bytes);
    uint16_t shift = 0;
    uint32_t fatCount = 0, firstDirectory = 0, firstDifat = 0, difatCount = 0;
    if (!image.u16(30, shift) || (shift != 9 && shift != 12) || !image.u32(44, fatCount) ||
        !image.u32(48, firstDirectory) || !image.u32(68, firstDifat) || !image.u32(72, difatCount))
        return;
    const size_t sectorSize = size_t(1) << shift;
    const size_t sectors = image.size() / sectorSize;  // the header takes the place of one
    auto offsetOf = [&](uint32_t sector) { return (size_t(sector) + 1) * sectorSize; };
    // An allocation table never has more sectors than the file: a larger count is
    // damage, left to the library to refuse, never a reason to walk billions of entries.
    if (fatCount > sectors) return;

    // Where the allocation table lies: 109 sectors named in the header, then chained lists.
    std::vector<uint32_t> fat;
    for (size_t i = 0; i < kHeaderFatEntries && fat.size() < fatCount; ++i) {
        uint32_t s = 0;
        if (!image.u32(76 + 4 * i, s)) return;
        fat.push_back(s);
    }
    const size_t perDifat = sectorSize / 4 - 1;
    std::vector<bool> difatSeen(sectors, false);  // a chain of lists may loop
    for (uint32_t d = firstDifat, n = 0; fat.size() < fatCount && d < sectors && !difatSeen[d] && n < difatCount; ++n) {
        difatSeen[d] = true;
        for (size_t i = 0; i < perDifat && fat.size() < fatCount; ++i) {
            uint32_t s = 0;
            if (!image.u32(offsetOf(d) + 4 * i, s)) return;
            fat.push_back(s);
        }
        if (!image.u32(offsetOf(d) + 4 * perDifat, d)) return;
    }
    const size_t perFat = sectorSize / 4;
    auto next = [&](uint32_t sector, uint32_t& out) {
        const size_t slot = sector / perFat;
        return slot < fat.size() && fat[slot] < sectors && image.u32(offsetOf(fat[slot]) + 4 * (sector % perFat), out);
    };

    // The directory's sectors, each at most once (a chain may loop).
    std::vector<uint32_t> directory;
    std::vector<bool> taken(sectors, false);
    for (uint32_t s = firstDirectory; s != kEndOfChain;) {
        if (s >= sectors || taken[s]) return;
        taken[s] = true;
        directory.push_back(s);
        if (!next(s, s)) return;
    }
    const size_t perSector = sectorSize / kEntrySize;
    const size_t entries = directory.size() * perSector;
    auto entryOffset = [&](uint32_t e) { return offsetOf(directory[e / perSector]) + (e % perSector) * kEntrySize; };

    // The library's walk: from the root, each entry's left sibling, right
    // sibling and (for a storage) first child, each entry once.
    std::vector<bool> seen(entries, false);
    std::vector<std::pair<uint32_t, int>> pending{{0u, 1}};
    while (!pending.empty()) {
        const auto [e, depth] = pending.back();
        pending.pop_back();
        if (e == kNoEntry || e >= entries || seen[e]) continue;
        seen[e] = true;
        if (depth > kMaxCompoundDirectoryDepth)
            throw StorageError(STG_E_DOCFILECORRUPT, "The compound file is damaged: its directory is nested more than " +
                                                         std::to_string(kMaxCompoundDirectoryDepth) + " levels deep");
        uint8_t type = 0;
        uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
        const size_t at = entryOffset(e);
        if (!image.u8(at + 66, type) || !image.u32(at + 68, left) || !image.u32(at + 72, right) ||
            !image.u32(at + 76, child))
            return;
        if (type != 1 && type != 2 && type != 5) continue;  // the library stops at an unknown kind
        // Pushed in reverse, so the left sibling's whole walk comes first, as in the library.
        if (type != 2) pending.emplace_back(child, depth + 1);
        pending.emplace_back(right, depth + 1);
        pending.emplace_back(left, depth + 1);
    }
}

}  // namespace kv::storage
