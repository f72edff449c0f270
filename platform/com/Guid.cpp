#include "platform/com/Guid.h"

#include <random>

namespace kv::com {

namespace {

// Writes value as digits upper-case hex digits at out; returns the end.
char* putHex(char* out, uint32_t value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) *out++ = kHex[(value >> (i * 4)) & 0xF];
    return out;
}

}  // namespace

std::string toString(const GUID& g)
{
    // By hand rather than through printf: every stored object writes its
    // class id, thousands of times when a layer of elements is saved.
    std::string text(38, '\0');
    char* p = text.data();
    *p++ = '{';
    p = putHex(p, g.Data1, 8);
    *p++ = '-';
    p = putHex(p, g.Data2, 4);
    *p++ = '-';
    p = putHex(p, g.Data3, 4);
    *p++ = '-';
    p = putHex(p, g.Data4[0], 2);
    p = putHex(p, g.Data4[1], 2);
    *p++ = '-';
    for (int i = 2; i < 8; ++i) p = putHex(p, g.Data4[i], 2);
    *p = '}';
    return text;
}

GUID newGuid()
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    GUID g;
    g.Data1 = static_cast<uint32_t>(a >> 32);
    g.Data2 = static_cast<uint16_t>(a >> 16);
    g.Data3 = static_cast<uint16_t>((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(b >> (i * 8));
    g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

}  // namespace kv::com
