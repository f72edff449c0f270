/*
 * Converts colours, integers, reals, booleans, GUIDs and variants between values and their stored
 * texts. The readers do not throw on malformed numbers: they take the leading digits that fit the
 * base, hold what is too large at the limit, and use the caller's default chiefly for empty text.
 * Integers and colours share the prefix rules for hexadecimal and octal, though they treat leading
 * blanks differently. Of the writers, StoredDoubleToText alone refuses a value by throwing.
 */
#include "common/xml/XmlConvert.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/NumberChars.h"

namespace {

// 99 lies above each base in use, so any other character ends the number.
int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads digits of the base from the start, stopping at the first that does not
// belong; values above 32 bits are held at the largest value.
uint32_t leadingUnsigned(std::string_view text, int base)
{
    uint64_t value = 0;
    for (char c : text) {
        const int d = digitValue(c);
        if (d >= base) break;
        // The running value is at most 32 bits before this step, so the 64-bit product cannot
        // overflow.
        value = value * unsigned(base) + unsigned(d);
        if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

// The unsigned reading of a text: "0x" hexadecimal, leading "0" octal, else decimal.
uint32_t unsignedByPrefix(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.size() > 1 && text[0] == '0') {
        // Only a small "x" counts: "0X10" is read as octal, stops at the "X" and gives 0.
        if (text[1] == 'x') return leadingUnsigned(text.substr(2), 16);
        return leadingUnsigned(text.substr(1), 8);
    }
    return leadingUnsigned(text, 10);
}

}  // namespace

// After "#" the digits run red, green, blue, while the value keeps red in the lowest byte, so the
// outer two bytes swap: "#FF8000" gives 0x0080FF. The top byte stays in place. Texts without "#"
// are taken as the value itself, with no swap.
uint32_t TextToColor(std::string_view text, uint32_t defaultValue)
{
    if (text.empty()) return defaultValue;
    if (text.front() == '#') {
        const uint32_t v = leadingUnsigned(text.substr(1), 16);
        return ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16) | (v & 0xFF000000u);
    }
    return unsignedByPrefix(text);
}

int32_t TextToInt(std::string_view text, int32_t defaultValue)
{
    if (text.empty()) return defaultValue;
    // The prefixes are tested before blanks or a sign are skipped, so "010" is octal 8 but " 010"
    // and "-010" are decimal. Hexadecimal keeps its bit pattern: "0xFFFFFFFF" gives -1.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
        return static_cast<int32_t>(leadingUnsigned(text.substr(2), 16));
    if (text.front() == '#') return static_cast<int32_t>(leadingUnsigned(text.substr(1), 16));
    if (text.size() >= 2 && text[0] == '0') return static_cast<int32_t>(leadingUnsigned(text.substr(1), 8));
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= 10) break;
        value = value * 10 + d;
        // Leaves the loop before the sum can overflow. One above the 32-bit maximum must still
        // pass, since with a minus sign it is the valid minimum -2147483648.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Unlike TextToInt, this also gives the default when the parser finds no value in a text that is
// not empty.
double TextToDouble(std::string_view text, double defaultValue)
{
    return kv::com::doubleFromChars(text).value_or(defaultValue);
}

bool TextToBool(std::string_view text, bool defaultValue)
{
    if (text.empty()) return defaultValue;
    if (kv::com::asciiEqualsNoCase(text, "TRUE")) return true;
    if (kv::com::asciiEqualsNoCase(text, "FALSE")) return false;
    // Other words read as the number 0, so "yes" gives false, not the default.
    return TextToInt(text, defaultValue ? 1 : 0) != 0;
}

GUID TextToGuid(std::string_view text, const GUID& defaultValue)
{
    // 38 is the braced form: 32 digits, four hyphens and two braces. A GUID without braces gives
    // the default.
    if (text.size() != 38 || text.front() != '{') return defaultValue;
    return kv::com::parseGuid(text).value_or(defaultValue);
}

std::string ColorToText(uint32_t color)
{
    char buffer[16];
    const unsigned top = color >> 24, red = color & 0xFF, green = (color >> 8) & 0xFF, blue = (color >> 16) & 0xFF;
    // A zero top byte is left out, giving the usual six digits. Otherwise it goes in front without
    // padding, which TextToColor still reads correctly because it fills the bytes from the right.
    if (top == 0)
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", red, green, blue);
    else
        std::snprintf(buffer, sizeof buffer, "#%X%02X%02X%02X", top, red, green, blue);
    return buffer;
}

std::string IntToText(int32_t value, int base)
{
    char buffer[16];
    // Negative values appear as their 32-bit pattern, -1 as 0xFFFFFFFF, which TextToInt turns back
    // into -1. Any base but 16 writes decimal.
    if (base == 16)
        std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<uint32_t>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

std::string DoubleToText(double value)
{
    return kv::com::doubleToChars(value);
}

std::string StoredDoubleToText(double value, std::string_view what)
{
    // Stops infinities and NaN before they reach a document; `what` names the value in the error
    // message.
    if (!std::isfinite(value))
        throw kv::com::ComError(E_INVALIDARG, IUnknown::iid,
                                std::string(what) + " cannot be saved: '" + kv::com::doubleToChars(value) +
                                    "' is not a number a document can hold");
    return DoubleToText(value);
}

std::string BoolToText(bool value)
{
    return value ? "True" : "False";
}

std::string VariantToText(const kv::com::Variant& value)
{
    try {
        return value.toString();
    } catch (const kv::com::ComError&) {
        return {};  // a value with no text form (an object, an array) has the empty text
    }
}

std::string GuidToText(const GUID& guid)
{
    return kv::com::toString(guid);
}
