/*
 * Adjusts proposed names to avoid reserved words, reserved prefixes, leading digits and names
 * already taken, and maps Variant type codes to field types and lengths. The functions keep no
 * state. storedFieldName chains the word rule, the character replacement and the digit rule; it
 * does not check uniqueness, so "a b" and "a-b" both give "a_b" until the caller runs
 * makeUniqueName.
 */
#include "filegdb/component/NameRules.h"

#include <array>
#include <string_view>

#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

using kv::com::asciiEqualsNoCase;

namespace {

constexpr std::array<std::string_view, 33> kReservedWords{
    "OBJECTID", "SHAPE", "ADD", "ALTER", "AND", "AS", "ASC", "BETWEEN", "BY", "COLUMN", "CREATE",
    "DATE", "DELETE", "DESC", "DROP", "EXISTS", "FOR", "FROM", "IN", "INSERT", "INTO", "IS",
    "LIKE", "NOT", "NULL", "OR", "ORDER", "SELECT", "SET", "TABLE", "UPDATE", "VALUES", "WHERE"};
constexpr std::array<std::string_view, 3> kReservedPrefixes{"sde_", "gdb_", "delta_"};

}  // namespace

std::string applyDigitRule(const std::string& name)
{
    return !name.empty() && kv::com::asciiIsDigit(name[0]) ? "_" + name : name;
}

std::string makeValidFieldName(const std::string& name, bool prefixRule)
{
    // The word rule returns at once, so a name gets at most one change here: "Order" becomes
    // "Order_".
    for (auto word : kReservedWords)
        if (asciiEqualsNoCase(name, word)) return name + "_";
    if (prefixRule)
        for (auto prefix : kReservedPrefixes)
            if (std::string_view(name).substr(0, prefix.size()) == prefix) return "_" + name;
    return name;
}

std::string storedFieldName(const std::string& name)
{
    std::string out = makeValidFieldName(name, false);
    // Bytes from 0x80 up stay as they are. "2 a-b" becomes "2_a_b" here and "_2_a_b" after the
    // digit rule.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x80 && !kv::com::asciiIsAlnum(c) && c != '_') c = '_';
    return applyDigitRule(out);
}

std::string makeUniqueName(const std::string& name, const std::vector<std::string>& taken, int start)
{
    int n = start;
    // With start 0 the bare name is tried first, then "name_1"; with start 2 the first try is
    // already "name_2".
    std::string candidate = n > 0 ? name + "_" + std::to_string(n) : name;
    for (;;) {
        bool clash = false;
        for (const auto& t : taken) clash = clash || asciiEqualsNoCase(t, candidate);
        if (!clash) return candidate;
        candidate = name + "_" + std::to_string(++n);
    }
}

GdbFieldType storedFieldType(int vt, int decimals, int length)
{
    switch (vt) {
    case 2: case 11: return GdbFieldType::SmallInteger;
    case 3: return GdbFieldType::Integer;
    case 4: return GdbFieldType::Single;
    case 5: return GdbFieldType::Double;
    case 6: case 14:
        // Decimals decide before length: 2 decimals give Single, 4 give Double. Without decimals,
        // length 5 gives SmallInteger and 6 gives Integer.
        if (decimals > 0) return decimals > 3 ? GdbFieldType::Double : GdbFieldType::Single;
        return length > 5 ? GdbFieldType::Integer : GdbFieldType::SmallInteger;
    case 7: return GdbFieldType::Date;
    case 9: case 12: case 13: case 128: return GdbFieldType::Blob;
    default: return (vt & 0x2000) ? GdbFieldType::Blob : GdbFieldType::String;
    }
}

int storedFieldLength(GdbFieldType type, int sourceLength)
{
    switch (type) {
    case GdbFieldType::SmallInteger: return 2;
    case GdbFieldType::Integer: case GdbFieldType::Single: return 4;
    case GdbFieldType::Double: return 8;
    case GdbFieldType::String: return sourceLength;
    default: return 0;
    }
}

}  // namespace kv::filegdb
