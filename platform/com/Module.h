#pragma once
// The lock count of this binary (the program, or one server library): one lock
// per live object and one per outstanding IClassFactory::LockServer(true). A
// server library may be unloaded only when the count is 0.
namespace kv::com {

class Module {
public:
    static void lock() noexcept;
    static void unlock() noexcept;
    // Explicit locks plus live objects.
    static long lockCount() noexcept;
    static bool canUnloadNow() noexcept { return lockCount() == 0; }
};

}  // namespace kv::com
