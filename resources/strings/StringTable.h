#pragma once
// The program's own string table, compiled in from resources/strings/strings.tsv.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::resources {

// The English text (UTF-8) of a string identifier, or nullopt when the table
// has no such entry.
std::optional<std::string_view> findString(uint32_t id);

}  // namespace kv::resources
