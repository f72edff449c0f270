/*
 * Moves expression values between table fields, numbers, dates and text, and hands function bodies
 * their arguments in the kind they ask for. A field comes in through fromField and a result leaves
 * through toField, while the Args accessors convert on demand in between. Those accessors share
 * the parse and append functions, so dates and numbers have one text form throughout. The parsers
 * report bad text by returning false; Args turns that into an EvalError carrying the position of
 * the argument.
 */
#include "engine/expressions/ExpressionValue.h"

#include <charconv>
#include <cmath>

#include "platform/com/AsciiChars.h"

namespace kv::engine::expr {

void Value::fromField(const FieldValue& v)
{
    // The cases are positions in the FieldValue variant. If its alternatives are reordered,
    // std::get throws std::bad_variant_access here.
    switch (v.index()) {
    case 1: setInteger(std::get<int64_t>(v)); break;
    case 2: setReal(std::get<double>(v)); break;
    case 3: setText(std::get<std::string>(v)); break;
    default: setNull(); break;
    }
}

void Value::toField(FieldValue& out) const
{
    switch (kind) {
    case Null: out = std::monostate{}; break;
    case Integer: out = i; break;
    case Real: out = d; break;
    case Text:
        // Assigned into a string already there, so its buffer is reused.
        if (auto* t = std::get_if<std::string>(&out)) t->assign(s);
        else
            out = s;
        break;
    case Date:
    case DateTime: {
        std::string* t = std::get_if<std::string>(&out);
        if (!t) {
            out = std::string();
            t = &std::get<std::string>(out);
        }
        // The append functions add at the end, so the text left from the previous row must go
        // first.
        t->clear();
        if (kind == Date) appendDate(*t, i);
        else
            appendDateTime(*t, i);
        break;
    }
    }
}

void appendNumber(std::string& out, const Value& v)
{
    // Ample room: an int64_t takes at most 20 characters, and a double in its shortest form that
    // reads back exactly takes at most 24.
    char buf[64];
    std::to_chars_result r{};
    if (v.kind == Value::Integer) r = std::to_chars(buf, buf + sizeof buf, v.i);
    else
        r = std::to_chars(buf, buf + sizeof buf, v.d);
    out.append(buf, r.ptr);
}

bool parseNumber(std::string_view s, Value& out)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // std::from_chars accepts a leading '-' but not a '+'.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    // Whole digits are tried as an integer first. "9223372036854775808" is one too big for
    // int64_t, so it falls through and becomes a real; the letter n keeps "inf" and "nan" out of
    // this branch.
    if (s.find_first_of(".eEnN") == std::string_view::npos) {
        int64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), end, v);
        if (ec == std::errc() && p == end) {
            out.setInteger(v);
            return true;
        }
    }
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), end, d, std::chars_format::general);
    // from_chars stops quietly at the first foreign character, so "12abc" is caught by p != end.
    // It also reads "inf" and "nan", which isfinite refuses.
    if (ec != std::errc() || p != end || !std::isfinite(d)) return false;
    out.setReal(d);
    return true;
}

bool validDate(int64_t y, int64_t m, int64_t d)
{
    // The month is tested before daysInMonth is called, so that call sees 1 to 12.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 &&
           d <= static_cast<int64_t>(kv::com::daysInMonth(y, static_cast<unsigned>(m)));
}

namespace {

bool digits(std::string_view s, size_t at, size_t n, int64_t& out)
{
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t k = at; k < at + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        out = out * 10 + (s[k] - '0');
    }
    return true;
}

void appendPadded(std::string& out, int64_t v, int width)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int k = static_cast<int>(r.ptr - buf); k < width; ++k) out += '0';
    out.append(buf, r.ptr);
}

}  // namespace

bool parseDateText(std::string_view s, int64_t& seconds, bool& hasTime)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int64_t y = 0, m = 0, d = 0;
    size_t at = 0;
    if (!digits(s, 0, 4, y)) return false;
    if (s.size() > 4 && (s[4] == '-' || s[4] == '/')) {
        // The size test must precede s[7]. Both separators must be the same, so "2024-03/05" is
        // refused.
        if (!digits(s, 5, 2, m) || s.size() < 8 || s[7] != s[4] || !digits(s, 8, 2, d)) return false;
        at = 10;
    } else {
        if (!digits(s, 4, 2, m) || !digits(s, 6, 2, d)) return false;
        at = 8;
    }
    if (!validDate(y, m, d)) return false;
    int64_t hh = 0, mm = 0, ss = 0;
    hasTime = at < s.size();
    if (hasTime) {
        if (s[at] != ' ' && s[at] != 'T') return false;
        // For "2024-03-05 14:30" at is 10: hours at 11, the colon at 13, minutes at 14, so at
        // least 16 characters are needed.
        if (!digits(s, at + 1, 2, hh) || s.size() < at + 6 || s[at + 3] != ':' || !digits(s, at + 4, 2, mm))
            return false;
        at += 6;
        if (at < s.size()) {
            if (s[at] != ':' || !digits(s, at + 1, 2, ss) || s.size() != at + 3) return false;
        }
        if (hh > 23 || mm > 59 || ss > 59) return false;
    }
    seconds = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * 86400 + hh * 3600 + mm * 60 + ss;
    return true;
}

void appendDate(std::string& out, int64_t days)
{
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    appendPadded(out, y, 4);
    out += '-';
    appendPadded(out, m, 2);
    out += '-';
    appendPadded(out, d, 2);
}

void appendDateTime(std::string& out, int64_t seconds)
{
    // Rounding down keeps the time of day positive before 1970: -1 gives day -1 and rest 86399,
    // written "1969-12-31 23:59:59".
    const int64_t days = floorDiv(seconds, 86400);
    const int64_t rest = seconds - days * 86400;
    appendDate(out, days);
    out += ' ';
    appendPadded(out, rest / 3600, 2);
    out += ':';
    appendPadded(out, rest / 60 % 60, 2);
    out += ':';
    appendPadded(out, rest % 60, 2);
}

[[noreturn]] void Args::fail(const std::string& words) const
{
    throw EvalError{std::string(name) + ": " + words, callPosition};
}

[[noreturn]] void Args::failAt(int k, const std::string& words) const
{
    throw EvalError{std::string(name) + ": " + words, positions[k]};
}

namespace {
// Not called quoted(): for a std::string, lookup would pick std::quoted wherever <iomanip> is in.
std::string quotedArgument(std::string_view s)
{
    constexpr size_t kShown = 40;
    if (s.size() > kShown) return "'" + std::string(s.substr(0, kShown)) + "...'";
    return "'" + std::string(s) + "'";
}
}  // namespace

double Args::number(int k) const
{
    const Value& v = *values[k];
    switch (v.kind) {
    case Value::Integer: return static_cast<double>(v.i);
    case Value::Real: return v.d;
    case Value::Text: {
        Value n;
        if (parseNumber(v.s, n)) return n.kind == Value::Integer ? static_cast<double>(n.i) : n.d;
        // failAt does not return, so control never runs on into the default case.
        failAt(k, quotedArgument(v.s) + " is not a number");
    }
    default: failAt(k, "a date is not a number");
    }
}

int64_t Args::whole(int k) const
{
    const Value& v = *values[k];
    // An Integer keeps its full 64-bit range; the limit below applies to values that pass through
    // a double.
    if (v.kind == Value::Integer) return v.i;
    const double x = std::trunc(number(k));
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    // Written as a negation so that NaN, which fails both comparisons, is refused too. Casting a
    // double beyond int64_t would be undefined.
    if (!(x >= -kLimit && x <= kLimit)) failAt(k, "the number is out of range");
    return static_cast<int64_t>(x);
}

std::string_view Args::text(int k) const
{
    const Value& v = *values[k];
    if (v.kind == Value::Text) return v.s;
    // Each argument has its own buffer, so two converted arguments can be held at once. The view
    // lasts until the same argument is converted again or its value changes.
    std::string& b = buffers[k];
    b.clear();
    if (v.kind == Value::Date) appendDate(b, v.i);
    else if (v.kind == Value::DateTime)
        appendDateTime(b, v.i);
    else
        appendNumber(b, v);
    return b;
}

int64_t Args::seconds(int k) const
{
    const Value& v = *values[k];
    if (v.kind == Value::Date) return v.i * 86400;
    if (v.kind == Value::DateTime) return v.i;
    if (v.kind == Value::Text) {
        int64_t s = 0;
        bool hasTime = false;
        if (parseDateText(v.s, s, hasTime)) return s;
        failAt(k, quotedArgument(v.s) + " is not a date");
    }
    failAt(k, "a number is not a date");
}

int64_t Args::days(int k) const
{
    const Value& v = *values[k];
    if (v.kind == Value::Date) return v.i;
    // Rounds down, so "1969-12-31 23:00", which is -3600 seconds, gives day -1 rather than 0.
    return floorDiv(seconds(k), 86400);
}

const FunctionDef* findFunction(std::string_view name)
{
    // The first match wins, in this order of families. The result points into the family's own
    // table.
    for (const auto* family : {&numberFunctions(), &textFunctions(), &dateFunctions()})
        for (const FunctionDef& f : *family)
            if (kv::com::asciiEqualsNoCase(f.name, name)) return &f;
    return nullptr;
}

}  // namespace kv::engine::expr
