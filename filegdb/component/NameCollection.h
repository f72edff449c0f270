#pragma once
// An ordered list of names handed out by the library (dataset listings,
// domain names) without the names of system and internal tables, which the
// program never lists.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::filegdb {

class NameCollection {
public:
    // The index of the appended name, or -1 when the name is dropped.
    int32_t add(const std::string& name);
    int32_t count() const { return static_cast<int32_t>(names_.size()); }
    const std::string& item(int32_t i) const { return names_.at(static_cast<size_t>(i)); }
    const std::vector<std::string>& names() const { return names_; }

    static bool dropped(const std::string& name);

private:
    std::vector<std::string> names_;
};

}  // namespace kv::filegdb
