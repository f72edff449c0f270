// The text functions of calculation expressions. Texts are UTF-8; positions,
// lengths and counts are in characters, the first character being 1.
#include <QChar>
#include <charconv>
#include <cmath>

#include "engine/expressions/ExpressionValue.h"

namespace kv::engine::expr {

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t charCount(std::string_view s)
{
    // Each character has exactly one byte that is not a continuation byte, so counting those
    // counts characters: "é" is two bytes and counts once.
    size_t n = 0;
    for (char c : s) n += !continuation(c);
    return n;
}

// Byte offset of character `chars` (0-based), or the size when past the end.
size_t byteOf(std::string_view s, size_t chars)
{
    // For "aéz" and 2 characters b goes 0, 1, 3. The result is at most the size, so it can be
    // given to substr without a further test.
    size_t b = 0;
    while (b < s.size() && chars > 0) {
        ++b;
        while (b < s.size() && continuation(s[b])) ++b;
        --chars;
    }
    return b;
}

// The code point at byte b, advancing b; a broken sequence reads as its first byte.
char32_t decode(std::string_view s, size_t& b)
{
    // b moves past the first byte at once, so each call advances by at least one byte and loops
    // over a broken text still end.
    const unsigned char c = static_cast<unsigned char>(s[b++]);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2
                           : c >= 0xC0   ? 1
                                         : 0;
    // Keeps the payload bits of the first byte; the loop below adds six bits for each further
    // byte. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, "é".
    char32_t cp = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F
                                     : more == 1   ? c & 0x1F
                                                   : c;
    // A continuation byte with no character before it stands for itself.
    if (c >= 0x80 && more == 0) return c;
    // The text ends in the middle of a character; reading on would pass its end.
    if (b + static_cast<size_t>(more) > s.size()) return c;
    for (int k = 0; k < more; ++k) {
        // b has not been moved over the following bytes yet, so they are read again as characters
        // of their own.
        if (!continuation(s[b + static_cast<size_t>(k)])) return c;
        cp = (cp << 6) | (static_cast<unsigned char>(s[b + static_cast<size_t>(k)]) & 0x3F);
    }
    b += static_cast<size_t>(more);
    return cp;
}

// The reverse of decode(): 0xE9 becomes C3 A9. It does not check the code point, so a caller
// taking one from a user must do so, as chrF does.
void encode(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int64_t count(Args& a, int k)
{
    const int64_t n = a.whole(k);
    // Callers cast the count to size_t, where a negative number would turn into a huge one.
    if (n < 0) a.failAt(k, "the count must not be negative");
    return n;
}

int64_t start(Args& a, int k)
{
    const int64_t n = a.whole(k);
    // Positions start at 1, so callers can subtract 1 for a 0-based offset without going below 0.
    if (n < 1) a.failAt(k, "the position must be 1 or more");
    return n;
}

// A result of n characters must stay within the bound of texts.
void checkLength(Args& a, int k, int64_t chars)
{
    // A character takes at least one byte, so more characters than the byte limit cannot fit.
    // Wider characters need a byte check of their own, as in padF.
    if (chars > static_cast<int64_t>(kMaxTextBytes)) a.failAt(k, "the text would be too long");
}

// Only the space and the tab count as blanks; line breaks are kept by the trimming functions.
bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    return s;
}
std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

void allTrimF(Args& a, Value& out) { out.setText(trimRight(trimLeft(a.text(0)))); }
void lTrimF(Args& a, Value& out) { out.setText(trimLeft(a.text(0))); }
void rTrimF(Args& a, Value& out) { out.setText(trimRight(a.text(0))); }

// Text is held as Unicode throughout and reaches a code page only when a file
// is written, so there is nothing to convert between the two code pages here.
void codePageF(Args& a, Value& out) { out.setText(a.text(0)); }

void ascF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    size_t b = 0;
    // Only the first character is read; an empty text gives 0 and decode() is not called, as it
    // needs at least one byte.
    out.setInteger(s.empty() ? 0 : static_cast<int64_t>(decode(s, b)));
}

void chrF(Args& a, Value& out)
{
    const int64_t cp = a.whole(0);
    // Surrogates (D800 to DFFF) are halves of UTF-16 pairs and no characters in UTF-8. Code 0 is
    // refused too.
    if (cp < 1 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) a.failAt(0, "no character has the code " + std::to_string(cp));
    encode(out.beginText(), static_cast<char32_t>(cp));
}

// ASCII is mapped by arithmetic, the two cases lying 32 apart. Beyond it QChar maps one code point
// to one code point, so a character that would need two letters, such as "ß" in upper case, stays
// as it is.
char32_t toLower(char32_t c) { return c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : QChar::toLower(c); }
char32_t toUpper(char32_t c) { return c < 0x80 ? (c >= 'a' && c <= 'z' ? c - 32 : c) : QChar::toUpper(c); }

// 0-based character position of the n-th occurrence of find in within, or -1.
int64_t findNth(std::string_view find, std::string_view within, int64_t nth, bool ignoreCase)
{
    // An empty text would match at every position; it counts as not found.
    if (find.empty() || nth < 1) return -1;
    size_t b = 0;
    int64_t chars = 0;
    while (b < within.size()) {
        bool match = false;
        if (!ignoreCase) {
            // compare() cuts the piece at the end of within, so a piece that is too short is
            // merely unequal.
            match = within.compare(b, find.size(), find) == 0;
        } else {
            // Both texts are walked character by character, because the two cases of a letter may
            // differ in byte length.
            size_t x = b, y = 0;
            match = true;
            while (y < find.size()) {
                if (x >= within.size() || toLower(decode(within, x)) != toLower(decode(find, y))) {
                    match = false;
                    break;
                }
            }
        }
        // nth goes down only on a match, so the chars returned belong to the occurrence asked for.
        if (match && --nth == 0) return chars;
        // The search moves on by one character, not by the length of find, so overlapping
        // occurrences count: AT("aa", "aaa", 2) is 2.
        ++b;
        while (b < within.size() && continuation(within[b])) ++b;
        ++chars;
    }
    return -1;
}

template <bool IgnoreCase>
void atF(Args& a, Value& out)
{
    const int64_t nth = a.count > 2 ? a.whole(2) : 1;
    if (nth < 1) a.failAt(2, "the occurrence must be 1 or more");
    // The 0-based position becomes 1-based, and the -1 of "not found" becomes 0.
    out.setInteger(findNth(a.text(0), a.text(1), nth, IgnoreCase) + 1);
}

void chrTranF(Args& a, Value& out)
{
    const std::string_view s = a.text(0), from = a.text(1), to = a.text(2);
    std::string& r = out.beginText();
    size_t b = 0;
    while (b < s.size()) {
        const char32_t c = decode(s, b);
        size_t f = 0, index = 0;
        bool found = false;
        while (f < from.size()) {
            // The first match in from wins, so a character repeated there has no further effect.
            if (decode(from, f) == c) {
                found = true;
                break;
            }
            // index counts characters, not bytes, because it has to pick the partner at the same
            // character position in to.
            ++index;
        }
        if (!found) {
            encode(r, c);
            continue;
        }
        const size_t at = byteOf(to, index);
        // A character whose partner is missing is dropped: CHRTRAN("abc", "ac", "x") turns a into
        // x, keeps b and removes c, giving "xb".
        if (at < to.size()) {
            size_t t = at;
            encode(r, decode(to, t));
        }
    }
}

void ctotF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    // An empty or blank text means no date and gives null; other text that cannot be read as a
    // date is an error.
    if (trimLeft(s).empty()) return out.setNull();
    int64_t seconds = 0;
    bool hasTime = false;
    if (!parseDateText(s, seconds, hasTime)) a.failAt(0, "'" + std::string(s.substr(0, 40)) + "' is not a date");
    out.setDateTime(seconds);
}

template <bool (*Test)(char32_t)>
void firstIs(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    size_t b = 0;
    // The emptiness test must come first, since decode() reads a byte without asking. An empty
    // text answers 0.
    out.setInteger(!s.empty() && Test(decode(s, b)) ? 1 : 0);
}

bool letter(char32_t c) { return QChar::isLetter(c); }
// Accepts only 0 to 9, whereas the letter tests cover all of Unicode.
bool decimalDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool lower(char32_t c) { return QChar::isLower(c); }
bool upper(char32_t c) { return QChar::isUpper(c); }

void lenF(Args& a, Value& out) { out.setInteger(static_cast<int64_t>(charCount(a.text(0)))); }

void leftF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    // A text has no more characters than bytes, so limiting the count to the byte size changes no
    // result.
    out.setText(s.substr(0, byteOf(s, static_cast<size_t>(std::min<int64_t>(count(a, 1), static_cast<int64_t>(s.size()))))));
}

void rightF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    const int64_t n = count(a, 1);
    const int64_t total = static_cast<int64_t>(charCount(s));
    // Skips the characters before the last n: RIGHT("héllo", 3) skips 5 - 3 = 2 characters, which
    // are 3 bytes, and gives "llo". A count above the length skips none.
    out.setText(s.substr(byteOf(s, static_cast<size_t>(std::max<int64_t>(0, total - n)))));
}

template <char32_t (*Map)(char32_t)>
void mapCase(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    std::string& r = out.beginText();
    size_t b = 0;
    while (b < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[b]);
        // ASCII bytes need no decoding, as they stand for themselves in UTF-8.
        if (c < 0x80) {
            r += static_cast<char>(Map(c));
            ++b;
        } else {
            encode(r, Map(decode(s, b)));
        }
    }
}

void occursF(Args& a, Value& out)
{
    const std::string_view find = a.text(0), within = a.text(1);
    int64_t n = 0;
    // An empty find would match without moving on, so the loop would not end. Each search starts
    // after the last match, so overlaps do not count, unlike in AT: "aa" occurs once in "aaa".
    if (!find.empty())
        for (size_t at = within.find(find); at != std::string_view::npos; at = within.find(find, at + find.size())) ++n;
    out.setInteger(n);
}

enum class Side { Left,
                  Right,
                  Centre };

// Pads to n characters with the first character of the third argument (a
// blank by default); a longer text keeps its first n characters.
template <Side S>
void padF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    const int64_t n = count(a, 1);
    // Has to run before the byte count below, as it bounds n and so keeps that product small.
    checkLength(a, 1, n);
    std::string_view pad = " ";
    if (a.count > 2) {
        pad = a.text(2);
        if (pad.empty()) a.failAt(2, "the padding text is empty");
        // Only one character is repeated, though it may be several bytes long.
        pad = pad.substr(0, byteOf(pad, 1));
    }
    const int64_t have = static_cast<int64_t>(charCount(s));
    // have and n count characters, so the cut goes through byteOf() and does not split one.
    if (have >= n) return out.setText(s.substr(0, byteOf(s, static_cast<size_t>(n))));
    const int64_t missing = n - have;
    // When centring, an odd blank goes to the right: PADC("ab", 7) has 5 missing, 2 before and 3
    // after.
    const int64_t before = S == Side::Left ? missing : S == Side::Right ? 0
                                                                        : missing / 2;
    if (static_cast<size_t>(missing) * pad.size() + s.size() > kMaxTextBytes) a.failAt(1, "the text would be too long");
    std::string& r = out.beginText();
    for (int64_t k = 0; k < before; ++k) r += pad;
    r += s;
    for (int64_t k = before; k < missing; ++k) r += pad;
}

void replicateF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    const int64_t n = count(a, 1);
    // Dividing the limit avoids a product that could overflow; the test for an empty text keeps
    // the divisor from being 0.
    if (!s.empty() && n > static_cast<int64_t>(kMaxTextBytes / s.size())) a.failAt(1, "the text would be too long");
    std::string& r = out.beginText();
    for (int64_t k = 0; k < n; ++k) r += s;
}

void spaceF(Args& a, Value& out)
{
    const int64_t n = count(a, 0);
    checkLength(a, 0, n);
    out.beginText().append(static_cast<size_t>(n), ' ');
}

// A number right-aligned in a width (10) with a number of decimals (0); when
// it does not fit, fewer decimals, and when the whole part does not fit
// either, the width filled with '*'.
void strF(Args& a, Value& out)
{
    const double x = a.number(0);
    const int64_t width = a.count > 1 ? a.whole(1) : 10;
    const int64_t decimals = a.count > 2 ? a.whole(2) : 0;
    if (width < 1 || width > 255) a.failAt(1, "the width must lie between 1 and 255");
    if (decimals < 0 || decimals > 17) a.failAt(2, "the decimals must lie between 0 and 17");
    if (!std::isfinite(x)) a.failAt(0, "the number is not finite");
    char buf[400];
    for (int64_t d = decimals;; --d) {
        // The number is rounded in decimal first, because to_chars would round its binary value
        // and print 2.675 as 2.67. Each try starts again from x, so no rounding builds on an
        // earlier one. STR(123.456, 5, 2) tries "123.46", which is 6 wide, then takes "123.5".
        auto r = std::to_chars(buf, buf + sizeof buf, roundHalfAway(x, static_cast<int>(d)), std::chars_format::fixed,
                               static_cast<int>(d));
        // A number that does not fit buf counts as too wide, like one that exceeds the width.
        const int64_t len = r.ec == std::errc() ? r.ptr - buf : width + 1;
        if (len <= width) {
            std::string& t = out.beginText();
            t.append(static_cast<size_t>(width - len), ' ');
            t.append(buf, static_cast<size_t>(len));
            return;
        }
        if (d == 0) break;
    }
    // Reached when even no decimals are too wide: STR(12345, 3) gives "***".
    out.beginText().append(static_cast<size_t>(width), '*');
}

void strTranF(Args& a, Value& out)
{
    const std::string_view s = a.text(0), find = a.text(1);
    // Without a third argument the occurrences are simply removed.
    const std::string_view with = a.count > 2 ? a.text(2) : std::string_view();
    std::string& r = out.beginText();
    // An empty find matches everywhere and would not move the search on; the text is returned as
    // it is.
    if (find.empty()) {
        r.assign(s);
        return;
    }
    size_t from = 0;
    for (size_t at = s.find(find); at != std::string_view::npos; at = s.find(find, from)) {
        r.append(s.substr(from, at - from));
        r.append(with);
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: STRTRAN("aaa", "aa", "b") is "ba".
        from = at + find.size();
        // Tested inside the loop, so the result stops growing soon after it passes the limit and
        // not only at the end.
        if (r.size() > kMaxTextBytes) a.fail("the text would be too long");
    }
    r.append(s.substr(from));
    if (r.size() > kMaxTextBytes) a.fail("the text would be too long");
}

// Replaces count characters from start by the fourth argument; a start past
// the end appends it.
void stuffF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    const int64_t from = start(a, 1);
    const int64_t n = count(a, 2);
    const std::string_view with = a.text(3);
    const size_t b = byteOf(s, static_cast<size_t>(from - 1));
    // The end is found by counting from b: STUFF("abcdef", 3, 2, "X") has b = 2 and e = 4 and
    // gives "abXef". A count of 0 inserts without removing.
    const size_t e = b + byteOf(s.substr(b), static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size()))));
    if (s.size() - (e - b) + with.size() > kMaxTextBytes) a.fail("the text would be too long");
    std::string& r = out.beginText();
    r.append(s.substr(0, b));
    r.append(with);
    r.append(s.substr(e));
}

void substrF(Args& a, Value& out)
{
    const std::string_view s = a.text(0);
    const int64_t from = start(a, 1);
    // A start past the end lands on the size of the text, so the result is empty and not an error.
    const size_t b = byteOf(s, static_cast<size_t>(std::min<int64_t>(from - 1, static_cast<int64_t>(s.size()))));
    if (a.count < 3) return out.setText(s.substr(b));
    const int64_t n = count(a, 2);
    // The count is taken from the start position on, so characters are counted in the remainder
    // alone.
    const std::string_view rest = s.substr(b);
    out.setText(rest.substr(0, byteOf(rest, static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(rest.size()))))));
}

// The number at the start of a text (blanks skipped), or 0 when there is none.
void valF(Args& a, Value& out)
{
    std::string_view s = trimLeft(a.text(0));
    size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const size_t digitsFrom = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    bool integral = true;
    if (k < s.size() && s[k] == '.') {
        integral = false;
        ++k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    }
    // No digit was found: either nothing was read or just a lone point. ".5" and "5." both pass,
    // since each has a digit beside the point.
    if (k == digitsFrom || (k == digitsFrom + 1 && !integral)) return out.setInteger(0);
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        size_t e = k + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        // The exponent belongs to the number only when a digit follows, so "12em" reads as 12.
        if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
            integral = false;
            while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
            k = e;
        }
    }
    // from_chars refuses a leading plus sign but takes a minus sign. s is not empty here, as a
    // digit was found.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    if (integral) {
        int64_t v = 0;
        auto r = std::from_chars(first, s.data() + k, v);
        // Whole digits beyond the int64_t range are not an error; they are read again below as a
        // real number.
        if (r.ec == std::errc()) return out.setInteger(v);
    }
    double d = 0;
    std::from_chars(first, s.data() + k, d);
    if (!std::isfinite(d)) a.failAt(0, "the number is out of range");
    out.setReal(d);
}

}  // namespace

const std::vector<FunctionDef>& textFunctions()
{
    // Variants of one function share a template: the argument in angle brackets fixes the side,
    // the case rule or the character test when compiling, so the table needs nothing but a plain
    // function pointer.
    static const std::vector<FunctionDef> table = {
        {"ALLTRIM", 1, 1, allTrimF},
        {"ANSITOOEM", 1, 1, codePageF},
        {"ASC", 1, 1, ascF},
        {"AT", 2, 3, atF<false>},
        {"ATC", 2, 3, atF<true>},
        {"CHR", 1, 1, chrF},
        {"CHRTRAN", 3, 3, chrTranF},
        {"CTOT", 1, 1, ctotF},
        {"ISALPHA", 1, 1, firstIs<letter>},
        {"ISDIGIT", 1, 1, firstIs<decimalDigit>},
        {"ISLOWER", 1, 1, firstIs<lower>},
        {"ISUPPER", 1, 1, firstIs<upper>},
        {"LEN", 1, 1, lenF},
        {"LEFT", 2, 2, leftF},
        {"LOWER", 1, 1, mapCase<toLower>},
        {"LTRIM", 1, 1, lTrimF},
        {"OCCURS", 2, 2, occursF},
        {"OEMTOANSI", 1, 1, codePageF},
        {"PADC", 2, 3, padF<Side::Centre>},
        {"PADL", 2, 3, padF<Side::Left>},
        {"PADR", 2, 3, padF<Side::Right>},
        {"REPLICATE", 2, 2, replicateF},
        {"RIGHT", 2, 2, rightF},
        {"RTRIM", 1, 1, rTrimF},
        {"SPACE", 1, 1, spaceF},
        {"STR", 1, 3, strF},
        {"STRTRAN", 2, 3, strTranF},
        {"STUFF", 4, 4, stuffF},
        {"SUBSTR", 2, 3, substrF},
        {"UPPER", 1, 1, mapCase<toUpper>},
        {"VAL", 1, 1, valF},
    };
    return table;
}

}  // namespace kv::engine::expr
