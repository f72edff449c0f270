#pragma once
// One value of a row: nothing (NULL), a whole number, a real number or text
// (UTF-8). Dates travel as text "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kv::engine {

using FieldValue = std::variant<std::monostate, int64_t, double, std::string>;

inline bool isNull(const FieldValue& v) { return std::holds_alternative<std::monostate>(v); }

// The number a value stands for; text is parsed whole ("12.5"), else nothing.
std::optional<double> toNumber(const FieldValue& v);
// The value as text: numbers in the C locale with the shortest round-trip form, NULL as "".
std::string toText(const FieldValue& v);

}  // namespace kv::engine
