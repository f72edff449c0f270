/*
 * Converts numbers to and from text without consulting the locale: doubles go through from_chars
 * and to_chars, integers through a digit loop. doubleFromChars must consume the whole text or it
 * gives nothing, while the two leading readers take what they can from the front and give 0 when
 * there is no number. The writers format into a stack buffer and turn to a simpler result when
 * to_chars reports an error.
 */
#include "platform/com/NumberChars.h"

#include <algorithm>
#include <climits>

#include <cmath>

namespace kv::com {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmedBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<double> doubleFromChars(std::string_view text, bool acceptNonFinite)
{
    std::string_view s = trimmedBlanks(text);
    // from_chars accepts a minus but no plus, so one plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end test is what refuses trailing text: for "1.5x" from_chars succeeds but stops at the
    // x.
    if (ec != std::errc() || end != s.data() + s.size() || (!acceptNonFinite && !std::isfinite(value))) return std::nullopt;
    return value;
}

double leadingDoubleFromChars(std::string_view text, size_t* used)
{
    // Cleared first so that each early return below reports 0 characters.
    if (used) *used = 0;
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    size_t start = i;
    if (i < text.size() && text[i] == '+') start = ++i;
    if (i < text.size() && text[i] == '+') return 0;
    double value = 0;
    const char* first = text.data() + start;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // from_chars refuses a value out of range; strtod gives infinity there,
    // which a stored number never is.
    if (ec != std::errc() || !std::isfinite(value)) return 0;
    // Counted from the start of the text, not of the digits, so a caller can continue there: "
    // +1.5x" gives 5.
    if (used) *used = static_cast<size_t>(end - text.data());
    return value;
}

int32_t leadingIntFromChars(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Capping at INT32_MAX + 1 after each digit keeps the int64_t from overflowing however long
    // the text is. The extra one lets "-2147483648" come out exactly, while the same digits
    // without the minus are clamped to 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string doubleToChars(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string doubleToChars(double value, std::chars_format format, int precision)
{
    // "%.17f" of 1e308 needs 327 characters.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return ec == std::errc() ? std::string(buffer, end) : doubleToChars(value);
}

}  // namespace kv::com
