/*
 * Converts a row value to a number or to text without using the locale, so a decimal point is read
 * and written the same everywhere.
 */
#include "engine/data/FieldValue.h"

#include <charconv>
#include <cstdio>

namespace kv::engine {

std::optional<double> toNumber(const FieldValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) {
        size_t b = 0, e = s->size();
        while (b < e && (*s)[b] == ' ') ++b;
        while (e > b && (*s)[e - 1] == ' ') --e;
        // Text that is empty or only spaces is no number, not 0.
        if (b == e) return std::nullopt;
        double out = 0;
        const char* first = s->data() + b;
        // from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
        if (*first == '+') ++first;
        auto [ptr, ec] = std::from_chars(first, s->data() + e, out);
        // The parse must reach the end: " 12.5 " gives 12.5, "12.5 m" gives nothing.
        if (ec != std::errc() || ptr != s->data() + e) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::string toText(const FieldValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, ptr) : std::string();
    }
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

}  // namespace kv::engine
