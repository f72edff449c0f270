#pragma once
// The longest text a tool writes into a text field of its output: the dBase
// files beside shapefiles hold 254 bytes a value, and the tools give every
// output text field that width. Longer values are cut at the last whole
// character that fits, never dropped.
#include <cstddef>
#include <string>

namespace kv::tools {

inline constexpr std::size_t kOutputTextBytes = 254;
// The width the tools give their output text fields.
inline constexpr int kOutputTextFieldLength = 254;

// Cuts a UTF-8 text to at most kOutputTextBytes bytes at a character
// boundary; true when it had to be cut.
bool FitOutputText(std::string& text);

}  // namespace kv::tools
