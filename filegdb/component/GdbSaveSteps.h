#pragma once
// Test seam of a geodatabase save: while a hook is set, the save calls it
// at each of its own steps before the journaled swap takes over (whose steps
// ScopedSwapHook reports): after each file copied into staging (index: its
// number), after every kRowsPerStep rows written to the copy (index: rows
// so far), when the copy is closed (Written), and when every row was read
// back (Checked). The hook may end the process there (a test's kill).
#include <functional>

namespace kv::filegdb::gdbsavesteps {

enum class Step { Copied,
                  Rows,
                  Written,
                  Checked };

inline constexpr int kRowsPerStep = 64;

// Calls the hook, if one is set.
void reach(Step step, int index);

class ScopedHook {
public:
    explicit ScopedHook(std::function<void(Step, int)> hook);
    ~ScopedHook();
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
};

}  // namespace kv::filegdb::gdbsavesteps
