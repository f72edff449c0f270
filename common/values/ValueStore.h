#pragma once
// Named settings shared by the whole process: a tool sets one for the length of
// a run (the topology tolerance of an overlay) or for the operations that follow
// (the buffer quality), and the geometry work reads it from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace kv::values {

// A stored value: a real or a whole number (the name says which it holds).
using StoredValue = std::variant<double, int64_t>;

class ValueStore {
public:
    // The one store of the process.
    static ValueStore& instance();

    std::optional<StoredValue> read(const std::string& name) const;
    void write(const std::string& name, const StoredValue& value);
    // Takes the name out: a read answers nothing again.
    void eraseValue(const std::string& name);

    // The value as a number (a whole number converted); fallback when unset.
    double real(const std::string& name, double fallback) const;
    int64_t integer(const std::string& name, int64_t fallback) const;

    ValueStore(const ValueStore&) = delete;
    ValueStore& operator=(const ValueStore&) = delete;

private:
    ValueStore() = default;
    mutable std::mutex mutex_;
    std::map<std::string, StoredValue, std::less<>> values_;
};

// Sets a value while it lives and puts back what was there before (or takes the
// name out again when nothing was), however the scope is left. Scopes of one
// name may end in any order: while a later one lives its value stands, and
// the last to end puts back what was there before the first.
class ScopedStoredValue {
public:
    ScopedStoredValue(std::string name, const StoredValue& value);
    ~ScopedStoredValue();
    ScopedStoredValue(const ScopedStoredValue&) = delete;
    ScopedStoredValue& operator=(const ScopedStoredValue&) = delete;

private:
    std::string name_;
    std::optional<StoredValue> before_;
};

// The names the tools and the geometry operations share.
inline constexpr const char* kTopologyFuzzyTolerance = "TopologyFuzzyTolerance";  // real, units of the data worked on
inline constexpr const char* kBufferAngularTolerance = "BufferAngularTolerance";  // real, radians
inline constexpr const char* kBufferDistanceTolerance = "BufferDistanceTolerance";  // real
inline constexpr const char* kBufferQuadrant = "Quadrant";  // whole number: segments per quarter circle

}  // namespace kv::values
