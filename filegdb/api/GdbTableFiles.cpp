#include "filegdb/api/GdbTableFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kv::filegdb {

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

uint64_t little(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool readAt(int fd, void* into, size_t n, off_t at)
{
    auto* out = static_cast<uint8_t*>(into);
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got, n -= size_t(got), at += got;
    }
    return true;
}

GdbTableFilesCheck unsound(std::string problem, int64_t header = 0, int64_t readable = 0)
{
    return {false, header, readable, std::move(problem), {}, false};
}

}  // namespace

GdbTableFilesCheck checkTableFiles(const std::string& gdbFolder, const std::string& stem)
{
    const std::string tableName = stem + ".gdbtable", indexName = stem + ".gdbtablx";
    Fd table{::open((gdbFolder + "/" + tableName).c_str(), O_RDONLY | O_CLOEXEC)};
    if (table.fd < 0) return unsound(tableName + " cannot be read: " + std::strerror(errno));
    Fd index{::open((gdbFolder + "/" + indexName).c_str(), O_RDONLY | O_CLOEXEC)};
    if (index.fd < 0) return unsound(indexName + " cannot be read: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(table.fd, &st) != 0) return unsound(tableName + " cannot be read: " + std::strerror(errno));
    const uint64_t fileSize = uint64_t(st.st_size);

    // The rows file: the number of rows, the largest row and its own size.
    uint8_t head[40];
    if (!readAt(table.fd, head, sizeof head, 0)) return unsound(tableName + " is too short to hold a table");
    const int64_t rows = int64_t(int32_t(little(head + 4, 4)));
    const uint64_t largest = little(head + 8, 4);
    const uint64_t statedSize = little(head + 24, 8);

    // The index: blocks of 1024 offsets, a map of the blocks present after them.
    uint8_t xhead[16];
    if (!readAt(index.fd, xhead, sizeof xhead, 0)) return unsound(indexName + " is too short to hold an index", rows);
    const uint64_t blocksPresent = little(xhead + 4, 4);
    const int64_t slots = int64_t(int32_t(little(xhead + 8, 4)));
    const int offsetSize = int(little(xhead + 12, 4));
    if (offsetSize < 4 || offsetSize > 6 || slots < 0 || blocksPresent > (1u << 21))
        return unsound(indexName + " does not hold an index GDAL can read", rows);
    // A damaged header can claim gigabytes of offsets: the file must hold them before they are read.
    struct stat xst {};
    if (::fstat(index.fd, &xst) != 0) return unsound(indexName + " cannot be read: " + std::strerror(errno), rows);
    if (16 + blocksPresent * 1024 * uint64_t(offsetSize) > uint64_t(xst.st_size))
        return unsound(indexName + " is cut short", rows);
    std::vector<uint8_t> offsets(size_t(blocksPresent) * 1024 * size_t(offsetSize));
    if (!offsets.empty() && !readAt(index.fd, offsets.data(), offsets.size(), 16))
        return unsound(indexName + " is cut short", rows);
    // Which blocks of rows the offsets hold: all in turn, or as the map says.
    std::vector<uint64_t> blockOf(static_cast<size_t>(blocksPresent));
    for (size_t i = 0; i < blockOf.size(); ++i) blockOf[i] = i;
    if (blocksPresent > 0) {
        uint8_t trailer[16];
        if (!readAt(index.fd, trailer, sizeof trailer, off_t(16 + offsets.size())))
            return unsound(indexName + " is cut short", rows);
        const uint64_t words = little(trailer, 4), bits = little(trailer + 4, 4);
        if (little(trailer + 8, 4) != blocksPresent || bits > (1u << 21))
            return unsound(indexName + " does not hold an index GDAL can read", rows);
        if (words > 0) {
            std::vector<uint8_t> map(size_t(words) * 4);
            if (!readAt(index.fd, map.data(), map.size(), off_t(16 + offsets.size() + 16)))
                return unsound(indexName + " is cut short", rows);
            size_t next = 0;
            for (uint64_t b = 0; b < bits && b < map.size() * 8; ++b)
                if (map[b / 8] & (1u << (b % 8))) {
                    if (next == blockOf.size()) return unsound(indexName + " does not hold an index GDAL can read", rows);
                    blockOf[next++] = b;
                }
            if (next != blockOf.size()) return unsound(indexName + " does not hold an index GDAL can read", rows);
        }
    }

    // Every row the index places (with its identifier, one more than its
    // slot), then its length word read in file order through a window, so
    // the rows file is read once from start to end.
    std::vector<std::pair<uint64_t, int64_t>> starts;
    for (size_t k = 0; k < blockOf.size(); ++k)
        for (size_t j = 0; j < 1024; ++j) {
            const int64_t slot = int64_t(blockOf[k] * 1024 + j);
            if (slot >= slots) break;
            const uint64_t at = little(offsets.data() + (k * 1024 + j) * size_t(offsetSize), offsetSize);
            if (at != 0) starts.emplace_back(at, slot + 1);  // zero: a deleted row
        }
    const int64_t placed = int64_t(starts.size());
    std::sort(starts.begin(), starts.end());
    struct Span {
        uint64_t from, to;
        int64_t id;
    };
    std::vector<Span> spans;
    std::vector<int64_t> unreadableIds;
    std::vector<uint8_t> window(1 << 20);
    uint64_t windowAt = 0, windowSize = 0;
    for (const auto& [at, id] : starts) {
        if (at < 40 || at + 4 > fileSize) {
            unreadableIds.push_back(id);
            continue;
        }
        if (at < windowAt || at + 4 > windowAt + windowSize) {
            windowAt = at;
            windowSize = std::min<uint64_t>(window.size(), fileSize - at);
            if (!readAt(table.fd, window.data(), size_t(windowSize), off_t(at))) return unsound(tableName + " cannot be read", rows);
        }
        const uint64_t size = little(window.data() + (at - windowAt), 4);
        if (size > largest || at + 4 + size > fileSize) {
            unreadableIds.push_back(id);
            continue;
        }
        spans.push_back({at, at + 4 + size, id});
    }
    // Two rows never share bytes: an offset that points into another row is damaged.
    int64_t readable = 0;
    uint64_t end = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const bool overlapsNext = i + 1 < spans.size() && spans[i + 1].from < spans[i].to;
        if (spans[i].from >= end && !overlapsNext) ++readable;
        else unreadableIds.push_back(spans[i].id);
        end = std::max(end, spans[i].to);
    }
    std::sort(unreadableIds.begin(), unreadableIds.end());
    GdbTableFilesCheck check{true, rows, readable, {}, std::move(unreadableIds)};
    // A file longer than its header says is whole (GDAL 3.6 leaves the
    // header's size behind when a grown row goes to the end); a shorter one
    // lost its end.
    if (fileSize < statedSize) {
        check.sound = false;
        check.problem = tableName + " holds " + std::to_string(fileSize) + " bytes where its header says " +
                        std::to_string(statedSize) + " (the file was cut short or written part way)";
    } else if (placed != rows) {
        check.sound = false;
        check.problem = indexName + " places " + std::to_string(placed) + " rows where the table's header says " +
                        std::to_string(rows);
    } else if (readable != rows) {
        check.sound = false;
        check.problem = indexName + " places " + std::to_string(rows - readable) +
                        " rows outside the rows file or across other rows";
    }
    return check;
}

}  // namespace kv::filegdb
