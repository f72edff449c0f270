#include "platform/framework/HeapReturn.h"

#include <malloc.h>

namespace kv::framework {

namespace {

// Smaller than any map or page picture, larger than the blocks of geometry,
// text and index that reading and drawing make by the million.
constexpr int kHeapThresholdBytes = 4 * 1024 * 1024;

}  // namespace

bool ReturnFreedHeapPromptly()
{
    // Either setting alone already stops the heap moving the other.
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kHeapThresholdBytes) == 1;
    const bool trimmed = ::mallopt(M_TRIM_THRESHOLD, kHeapThresholdBytes) == 1;
    return mapped && trimmed;
}

}  // namespace kv::framework
