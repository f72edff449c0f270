/*
 * Compares, converts and trims text byte by byte with the ASCII helpers of the header, so a case
 * conversion never changes the length.
 */
#include "platform/com/AsciiChars.h"

namespace kv::com {

bool asciiEqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

bool asciiStartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && asciiEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool asciiEndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // The length test comes first because the unsigned difference would wrap for a longer suffix.
    // "map.SHP" with ".shp" compares from 7 - 4 = 3.
    return text.size() >= suffix.size() && asciiEqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string asciiLowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

std::string asciiUppered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

// The result is a view into the caller's characters, valid only as long as they are; text of
// blanks alone comes back empty.
std::string_view asciiTrimmed(std::string_view text)
{
    while (!text.empty() && asciiIsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && asciiIsSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace kv::com
