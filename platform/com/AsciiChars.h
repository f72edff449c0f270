#pragma once
// ASCII letters, digits, blanks and case in names, keywords and file endings,
// the same in every locale. The C library's tolower/toupper/strcasecmp and the
// <cctype> classes follow the process locale: under Turkish, 'I' lowers to a
// dotless i and 'i' uppers to a dotted I, so "CONTINENT" and "continent" would
// differ; in an 8-bit locale a byte of a UTF-8 sequence may count as a letter
// or a blank. Bytes from 0x80 up are never letters, digits or blanks here and
// keep their case: names compare as the files and the user spell them.
#include <string>
#include <string_view>

namespace kv::com {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool asciiIsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool asciiIsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool asciiIsAlnum(char c) { return asciiIsAlpha(c) || asciiIsDigit(c); }
// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool asciiIsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Equal when ASCII letters are folded to one case.
bool asciiEqualsNoCase(std::string_view a, std::string_view b);
bool asciiStartsWithNoCase(std::string_view text, std::string_view prefix);
bool asciiEndsWithNoCase(std::string_view text, std::string_view suffix);

// The text with its ASCII letters in lower (upper) case.
std::string asciiLowered(std::string_view text);
std::string asciiUppered(std::string_view text);

// The text without ASCII blanks at either end.
std::string_view asciiTrimmed(std::string_view text);

}  // namespace kv::com
