#pragma once
// A caller's value as a message repeats it. A message names what it refuses,
// but a path or text of megabytes is not sent back whole: a few hundred
// characters of it and an ellipsis say which value was meant.
#include <string>
#include <string_view>

namespace kv::com {

// The characters (UTF-8 code points) a message repeats of a value.
inline constexpr size_t kEchoedChars = 300;

// The value whole when it is short, else its first kEchoedChars characters
// (never a character cut in two) followed by "…".
std::string echoedValue(std::string_view value);

// The characters a whole message keeps at the most.
inline constexpr size_t kMessageChars = 16 * 1024;

// A message sent to a caller, with what it repeats cut: every run of
// characters without a blank longer than kEchoedChars (a path, a name) as
// echoedValue cuts it, and the whole after kMessageChars characters. For
// messages that may hold a caller's value put there by code that did not
// cut it.
std::string messageWithEchoesCut(std::string_view message);

}  // namespace kv::com
