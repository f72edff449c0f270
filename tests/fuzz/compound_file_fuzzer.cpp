// Compound files as embedded in documents and opened from disk: the whole tree
// is read, every stream's bytes touched, and what opened is written out and
// opened again.
#include <cstdint>
#include <cstdlib>

#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageError.h"

using namespace kv::storage;

namespace {

uint64_t walk(const CompoundStorage& storage, int depth)
{
    uint64_t total = 0;
    for (const StorageEntry& e : storage.elements()) {
        if (e.isStorage) {
            if (depth < 64) total += walk(storage.openStorage(e.name), depth + 1);
        } else {
            const CompoundStream& s = storage.openStream(e.name);
            if (s.size() != e.size) std::abort();
            for (char c : s.data()) total += uint8_t(c);
        }
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        CompoundFile file = CompoundFile::fromBytes(bytes, CompoundFile::Mode::ReadOnly);
        const uint64_t sum = walk(file.root(), 0);
        // What opened must write and open again with the same content.
        CompoundFile again = CompoundFile::fromBytes(file.toBytes(), CompoundFile::Mode::ReadOnly);
        if (walk(again.root(), 0) != sum) std::abort();
    } catch (const StorageError&) {
        // Not a compound file, or a damaged one: refused.
    }
    return 0;
}
