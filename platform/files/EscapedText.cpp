/*
 * Converts text byte by byte to a form that fits on one line, and back. Because the % is escaped
 * too, each one in escaped text starts a code.
 */
#include "platform/files/EscapedText.h"

namespace kv::files {

void appendEscaped(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // Taken as unsigned, UTF-8 bytes from 0x80 up are not mistaken for control bytes.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string escaped(std::string_view text)
{
    std::string out;
    appendEscaped(out, text);
    return out;
}

std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A digit missing at the end counts as a bad one, so "%4" is refused, while "%0A" gives 0
        // * 16 + 10, a line feed.
        const int hi = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kv::files
