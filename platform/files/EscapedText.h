#pragma once
// Names and texts kept one to a line in the program's own stored files: line
// breaks, the other control bytes, DEL and the escape itself are written as
// %XX (two upper-case hex digits), everything else as it is.
#include <optional>
#include <string>
#include <string_view>

namespace kv::files {

// Appends text to out, escaped.
void appendEscaped(std::string& out, std::string_view text);
std::string escaped(std::string_view text);
// The text an escaped one stands for; none when a % is not followed by two hex digits.
std::optional<std::string> unescaped(std::string_view text);
// 0 to 15 for a hex digit of either case, -1 for anything else.
int hexDigitValue(char c);

}  // namespace kv::files
