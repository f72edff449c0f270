#pragma once
// Stored objects hold other stored objects (a group layer its layers, a group
// element its members, a symbol its outline), and each is read inside the read
// of its holder. A file may nest them without end; one level more than
// kMaxLevels is refused with a clear error before the stack runs out.
namespace kv::persist {

class LoadNesting {
public:
    static constexpr int kMaxLevels = 256;

    // Enters one level of the current thread's object reading; raises
    // ComError(E_INVALIDARG, IPersistXML) past kMaxLevels.
    LoadNesting();
    ~LoadNesting();
    LoadNesting(const LoadNesting&) = delete;
    LoadNesting& operator=(const LoadNesting&) = delete;
};

}  // namespace kv::persist
