#pragma once
// How the C library's heap gives freed memory back to the system, for the
// whole program.

namespace kv::framework {

// By default the heap raises its thresholds as the program frees large
// blocks: after a map picture of some megabytes is freed, blocks of that size
// come from the heap instead of their own mapping, and each drawing thread's
// heap then keeps up to twice that much free memory for good (the system can
// no longer take it back; trimming does not reach it). Called once at
// start-up, before threads are made, this fixes both thresholds at a few
// megabytes: a map picture still gets a mapping of its own that goes back
// whole when it is freed, and no thread's heap keeps more than that free at
// its end. True when the C library took the setting.
bool ReturnFreedHeapPromptly();

}  // namespace kv::framework
