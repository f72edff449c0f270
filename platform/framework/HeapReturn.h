#pragma once
// How the C library's heap gives freed memory back to the system, for the
// whole program.

namespace kv::framework {

// By default the heap raises its thresholds as the program frees large
// blocks: after a map picture of some megabytes is freed, each thread's heap
// keeps up to twice that much free memory at its end for good (trimming does
// not reach the heaps of other threads than the first). Called once at
// start-up, this fixes the thresholds: blocks up to the library's own
// ceiling still come from the heap, as they do once it has moved there, and
// no heap keeps more than a few megabytes free at its end. True when the C
// library took the setting.
bool ReturnFreedHeapPromptly();

}  // namespace kv::framework
