#pragma once
// The one implementation of an interface that a part of the program hands in
// when it is installed, for the parts below it to call upward. Asking for it
// before it was handed in is a fault in how the program (or a test program)
// was put together: the owner's module is not linked, or a test that links no
// owner installed none of its own. That fault stops the program at once with
// the interface's name, instead of the call being skipped in silence.
#include <cstdio>
#include <cstdlib>

namespace kv::framework {

template <class Interface>
class InstalledInterface {
public:
    explicit constexpr InstalledInterface(const char* name) : name_(name) {}
    InstalledInterface(const InstalledInterface&) = delete;
    InstalledInterface& operator=(const InstalledInterface&) = delete;

    // The owner hands its implementation in once; a second owner is a fault.
    void install(Interface& implementation)
    {
        if (installed_ && installed_ != &implementation) fail("has two owners");
        installed_ = &implementation;
    }
    // The owner takes it back (a test that installed its own, when it ends).
    void uninstall(Interface& implementation)
    {
        if (installed_ == &implementation) installed_ = nullptr;
    }
    bool installed() const { return installed_ != nullptr; }
    Interface& get() const
    {
        if (!installed_) fail("was asked for before its owner installed it");
        return *installed_;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        std::fprintf(stderr, "Kestrava: %s %s\n", name_, what);
        std::abort();
    }

    const char* name_;
    Interface* installed_ = nullptr;
};

// For a test that puts its own implementation in the owner's place for a
// while: the owner's comes back when it goes.
template <class Interface>
class ScopedInterface {
public:
    ScopedInterface(InstalledInterface<Interface>& slot, Interface& replacement)
        : slot_(slot), kept_(slot.installed() ? &slot.get() : nullptr), replacement_(replacement)
    {
        if (kept_) slot_.uninstall(*kept_);
        slot_.install(replacement_);
    }
    ~ScopedInterface()
    {
        slot_.uninstall(replacement_);
        if (kept_) slot_.install(*kept_);
    }
    ScopedInterface(const ScopedInterface&) = delete;
    ScopedInterface& operator=(const ScopedInterface&) = delete;

private:
    InstalledInterface<Interface>& slot_;
    Interface* kept_;
    Interface& replacement_;
};

}  // namespace kv::framework
