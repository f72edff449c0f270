#include "platform/framework/HeapReturn.h"

#include <malloc.h>

namespace kv::framework {

namespace {

// Blocks up to this size come from the heap: drawing makes and frees blocks
// of coordinates and pictures of several megabytes many times a second, and a
// mapping of their own for each would cost their pages' faults every time.
// The C library's own ceiling for its moving threshold.
constexpr int kMappedFromBytes = 32 * 1024 * 1024;
// Free memory at the end of a thread's heap beyond this goes back at once:
// room for the picture of a full-screen map drawing, which each drawing frees
// and makes again (giving it back each time would cost its pages' faults).
constexpr int kKeptFreeBytes = 8 * 1024 * 1024;

}  // namespace

bool ReturnFreedHeapPromptly()
{
    // Either setting alone already stops the heap moving the other.
    const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kMappedFromBytes) == 1;
    const bool trimmed = ::mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) == 1;
    return mapped && trimmed;
}

}  // namespace kv::framework
