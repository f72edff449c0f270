#pragma once
// The values and functions inside calculation expressions (Expressions.md):
// what the parser, the evaluator and the three families of functions share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/FieldValue.h"
#include "platform/com/CivilDate.h"

namespace kv::engine::expr {

// One value while an expression is evaluated. Dates count days from
// 1970-01-01; date-times count seconds from 1970-01-01 00:00:00.
struct Value {
    enum Kind : uint8_t { Null,
                          Integer,
                          Real,
                          Text,
                          Date,
                          DateTime } kind = Null;
    int64_t i = 0;  // Integer, Date, DateTime
    double d = 0;   // Real
    std::string s;  // Text; its capacity is kept from row to row

    void setNull() { kind = Null; }
    void setInteger(int64_t v)
    {
        kind = Integer;
        i = v;
    }
    void setReal(double v)
    {
        kind = Real;
        d = v;
    }
    // Text assigned into the kept buffer (no allocation once it is big enough).
    void setText(std::string_view v)
    {
        kind = Text;
        s.assign(v.data(), v.size());
    }
    std::string& beginText()
    {
        kind = Text;
        s.clear();
        return s;
    }
    void setDate(int64_t days)
    {
        kind = Date;
        i = days;
    }
    void setDateTime(int64_t seconds)
    {
        kind = DateTime;
        i = seconds;
    }
    void assign(const Value& o)
    {
        kind = o.kind;
        i = o.i;
        d = o.d;
        if (o.kind == Text) s.assign(o.s);
    }
    void fromField(const FieldValue& v);
    void toField(FieldValue& out) const;
};

// A row the expression cannot be computed for: words and the 0-based offset
// of the part of the expression that failed.
struct EvalError {
    std::string message;
    size_t position = 0;
};

// Texts of results are refused beyond this many bytes (REPLICATE, PADL, ...).
inline constexpr size_t kMaxTextBytes = 1 << 20;

struct Args;
using FunctionBody = void (*)(Args& args, Value& out);

struct FunctionDef {
    const char* name;
    int minArgs;
    int maxArgs;
    FunctionBody body;
    uint32_t refusedCounts = 0;  // bit n: n arguments are refused though within min and max
    bool takes(int n) const { return n >= minArgs && n <= maxArgs && !(refusedCounts >> n & 1); }
};

// The arguments of one call, converted as each function needs them; a value
// of the wrong kind raises EvalError at that argument.
struct Args {
    const Value* const* values = nullptr;
    const size_t* positions = nullptr;  // of each argument in the text
    std::string* buffers = nullptr;     // one per argument, for text made from numbers
    int count = 0;
    size_t callPosition = 0;
    const char* name = "";

    const Value& operator[](int k) const { return *values[k]; }
    double number(int k) const;
    // A number cut to a whole one (toward zero), within +-2^53.
    int64_t whole(int k) const;
    // Numbers and dates give their text (numbers the C way).
    std::string_view text(int k) const;
    // Days from 1970-01-01 of a date, a date-time or a text holding one.
    int64_t days(int k) const;
    // Seconds from 1970-01-01 00:00:00 of the same.
    int64_t seconds(int k) const;
    [[noreturn]] void fail(const std::string& words) const;
    [[noreturn]] void failAt(int k, const std::string& words) const;
};

// The families of functions, each a table in its own file.
const std::vector<FunctionDef>& numberFunctions();
const std::vector<FunctionDef>& textFunctions();
const std::vector<FunctionDef>& dateFunctions();
// Any of them by name, without case; null when there is none.
const FunctionDef* findFunction(std::string_view name);

// Number <-> text the C way, whatever the locale.
void appendNumber(std::string& out, const Value& v);
// A whole text holding a number (blanks around it and a leading '+' allowed):
// an integer when written without '.' or exponent and in range, else a real.
bool parseNumber(std::string_view s, Value& out);

// x rounded half away from zero to `places` decimals (negative: tens, hundreds...).
double roundHalfAway(double x, int places);

// Dates (proleptic Gregorian calendar).
using kv::com::civilFromDays;
using kv::com::daysFromCivil;
bool validDate(int64_t y, int64_t m, int64_t d);
// "YYYY-MM-DD", "YYYY/MM/DD" or "YYYYMMDD", optionally followed by a blank or
// 'T' and "HH:MM" or "HH:MM:SS". hasTime tells whether a time was written.
bool parseDateText(std::string_view s, int64_t& seconds, bool& hasTime);
void appendDate(std::string& out, int64_t days);
void appendDateTime(std::string& out, int64_t seconds);
inline int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace kv::engine::expr
