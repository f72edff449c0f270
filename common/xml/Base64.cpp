/*
 * Encodes bytes as Base64 and back, three bytes to four characters, through one alphabet and a
 * reverse table built from it. The two pointer functions compute the full output size first and
 * return it whether or not they wrote, so a caller can ask with a null buffer, allocate and call
 * again. The kv::xml wrappers do just that. Decoding accepts any text; isValidBase64 is the strict
 * check to make beforehand where bad input matters.
 */
#include "common/xml/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Runs at compile time. Entries start at -1 because 0 is a real value, that of 'A'; isValidBase64
// relies on the difference.
constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecode = makeDecodeTable();

// Outside the alphabet counts as 0 (never skipped), as stored texts expect.
uint32_t sextet(char c)
{
    const int8_t v = kDecode[static_cast<unsigned char>(c)];
    return v < 0 ? 0u : uint32_t(v);
}

// Strips any number of trailing "=", so padding may be missing or excessive when decoding.
size_t significantLength(const char* chars, size_t count)
{
    while (count > 0 && chars[count - 1] == '=') --count;
    return count;
}

}  // namespace

size_t Base64Encode(const uint8_t* bytes, size_t count, char* out, size_t outSize)
{
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    const size_t needed = (count + 2) / 3 * 4;
    if (!out || outSize < needed || (count && !bytes)) return needed;
    size_t o = 0, i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (const size_t rest = count - i) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0u);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        // One leftover byte fills two characters and takes "==", two fill three and take a single
        // "=".
        out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return needed;
}

size_t Base64Decode(const char* chars, size_t count, uint8_t* out, size_t outSize)
{
    if (!chars) count = 0;
    count = significantLength(chars, count);
    // Rounding down matches the tail below: 6 characters give 18 / 4 = 4 bytes, three from the
    // full group and one from the remaining two characters.
    const size_t needed = count * 3 / 4;
    if (!out || outSize < needed) return needed;
    size_t o = 0, i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint32_t v = (sextet(chars[i]) << 18) | (sextet(chars[i + 1]) << 12) | (sextet(chars[i + 2]) << 6) |
                           sextet(chars[i + 3]);
        out[o++] = uint8_t(v >> 16);
        out[o++] = uint8_t(v >> 8);
        out[o++] = uint8_t(v);
    }
    const size_t rest = count - i;  // 0..3; a lone character carries no whole byte
    if (rest >= 2) {
        const uint32_t v = (sextet(chars[i]) << 18) | (sextet(chars[i + 1]) << 12) |
                           (rest == 3 ? sextet(chars[i + 2]) << 6 : 0u);
        out[o++] = uint8_t(v >> 16);
        if (rest == 3) out[o++] = uint8_t(v >> 8);
    }
    return needed;
}

namespace kv::xml {

std::string base64Encode(const void* bytes, size_t count)
{
    // The null output makes this a size query, which returns before the bytes are touched.
    std::string text(Base64Encode(nullptr, count, nullptr, 0), '\0');
    Base64Encode(static_cast<const uint8_t*>(bytes), count, text.data(), text.size());
    return text;
}

std::vector<uint8_t> base64Decode(std::string_view text)
{
    std::vector<uint8_t> bytes(Base64Decode(text.data(), text.size(), nullptr, 0));
    Base64Decode(text.data(), text.size(), bytes.data(), bytes.size());
    return bytes;
}

bool isValidBase64(std::string_view text)
{
    if (text.size() % 4 != 0) return false;
    const size_t body = significantLength(text.data(), text.size());
    // A last group needs at least two characters to carry a byte, so three "=" cannot occur.
    if (text.size() - body > 2) return false;
    for (size_t i = 0; i < body; ++i)
        if (kDecode[static_cast<unsigned char>(text[i])] < 0) return false;
    return true;
}

}  // namespace kv::xml
