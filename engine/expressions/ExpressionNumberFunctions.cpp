// The numeric functions of calculation expressions.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "engine/expressions/ExpressionValue.h"

namespace kv::engine::expr {

namespace {

void finite(Args& a, Value& out, double v)
{
    // Infinities and NaN end here as an evaluation error, so EXP(1000) fails and does not hand an
    // infinity to the rest of the expression.
    if (!std::isfinite(v)) a.fail("the result is not a finite number");
    out.setReal(v);
}

// A whole result: an integer when it fits, else the real number.
void whole(Value& out, double v)
{
    // The bounds lie just inside the int64_t range (about 9.223e18), because casting a double
    // beyond that range is undefined. NaN fails both comparisons and stays real.
    if (v >= -9.2e18 && v <= 9.2e18) out.setInteger(static_cast<int64_t>(v));
    else
        out.setReal(v);
}

// Taking F as a template argument gives each instance the plain signature that the function table
// stores.
template <double (*F)(double)>
void real(Args& a, Value& out)
{
    finite(a, out, F(a.number(0)));
}

// Wrappers with one exact signature: the std functions are overloaded and cannot serve directly as
// template arguments.
double sinOf(double x) { return std::sin(x); }
double cosOf(double x) { return std::cos(x); }
double tanOf(double x) { return std::tan(x); }
double atanOf(double x) { return std::atan(x); }
double expOf(double x) { return std::exp(x); }

void absF(Args& a, Value& out)
{
    // INT64_MIN has no positive counterpart in 64 bits, so it takes the real path below.
    if (a[0].kind == Value::Integer && a[0].i != INT64_MIN) return out.setInteger(a[0].i < 0 ? -a[0].i : a[0].i);
    out.setReal(std::fabs(a.number(0)));
}

template <double (*F)(double)>
void rounding(Args& a, Value& out)
{
    // An integer is already whole; going through double would lose digits above 2^53.
    if (a[0].kind == Value::Integer) return out.setInteger(a[0].i);
    const double x = a.number(0);
    if (!std::isfinite(x)) a.failAt(0, "the number is not finite");
    whole(out, F(x));
}

double ceilOf(double x) { return std::ceil(x); }
double floorOf(double x) { return std::floor(x); }
// Cuts toward zero, so INT(-2.5) is -2 where FLOOR(-2.5) is -3.
double truncOf(double x) { return std::trunc(x); }

void logF(Args& a, Value& out)
{
    const double x = a.number(0);
    // Written as a negation so that NaN is refused as well.
    if (!(x > 0)) a.failAt(0, "the logarithm needs a number above 0");
    finite(a, out, std::log(x));
}

void log10F(Args& a, Value& out)
{
    const double x = a.number(0);
    if (!(x > 0)) a.failAt(0, "the logarithm needs a number above 0");
    finite(a, out, std::log10(x));
}

void sqrtF(Args& a, Value& out)
{
    const double x = a.number(0);
    // NaN passes this test, but its root is NaN too and finite() refuses it.
    if (x < 0) a.failAt(0, "the square root needs a number of 0 or more");
    finite(a, out, std::sqrt(x));
}

// The remainder takes the sign of the divisor: MOD(-7, 3) is 2.
void modF(Args& a, Value& out)
{
    if (a[0].kind == Value::Integer && a[1].kind == Value::Integer) {
        const int64_t x = a[0].i, y = a[1].i;
        if (y == 0) a.failAt(1, "division by zero");
        // Any number divides by -1 without remainder, and INT64_MIN % -1 would overflow.
        if (y == -1) return out.setInteger(0);
        int64_t r = x % y;
        // C++ gives the remainder the sign of the dividend: -7 % 3 is -1, and adding 3 gives 2.
        // Likewise 7 % -3 is 1 and becomes -2.
        if (r != 0 && ((r < 0) != (y < 0))) r += y;
        return out.setInteger(r);
    }
    const double x = a.number(0), y = a.number(1);
    if (y == 0) a.failAt(1, "division by zero");
    double r = std::fmod(x, y);
    if (r != 0 && ((r < 0) != (y < 0))) r += y;
    finite(a, out, r);
}

void piF(Args&, Value& out) { out.setReal(std::numbers::pi); }

void signF(Args& a, Value& out)
{
    const double x = a.number(0);
    out.setInteger(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

void roundF(Args& a, Value& out)
{
    const int64_t places = a.count > 1 ? a.whole(1) : 0;
    if (places < -308 || places > 308) a.failAt(1, "the number of places must lie between -308 and 308");
    // Only negative places can change an integer: ROUND(1250, -2) goes on through double and gives
    // 1300.
    if (a[0].kind == Value::Integer && places >= 0) return out.setInteger(a[0].i);
    const double x = a.number(0);
    if (!std::isfinite(x)) a.failAt(0, "the number is not finite");
    const double result = roundHalfAway(x, static_cast<int>(places));
    // Without decimals the result is whole, so it is handed back as an integer when it fits.
    if (places <= 0) return whole(out, result);
    finite(a, out, result);
}

}  // namespace

// Works on the number as written in decimal (its shortest form), so 2.675
// rounds to 2.68 as a person reckons it, not to 2.67 as its binary value would.
double roundHalfAway(double x, int places)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    // buf: [-]d[.ddd]e[+-]xx
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    const bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    const size_t e = s.find('e');
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, hence the plus is stepped over.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    char digits[32];
    int count = 0;
    for (char c : s.substr(0, e))
        if (c != '.' && count < 31) digits[count++] = c;
    // digits[k] has the weight 10^(exponent - k); keep those down to 10^-places.
    const int64_t keep = exponent + places + 1;
    // For 2.675 to two places the digits are 2675, exponent is 0 and keep is 3: the digit after
    // the kept 267 is 5, so the result is 268e-2, or 2.68.
    double result = 0;
    // With keep below 0 even the first digit lies under a tenth of the last place: 0.004 to one
    // place has keep -1 and gives 0.
    if (keep < 0 || (keep == 0 && digits[0] < '5')) {
        result = 0;
    } else if (keep == 0) {
        // 0.5 -> 1, 0.06 to one place -> 0.1
        char text[16] = "1e";
        const char* end = std::to_chars(text + 2, text + sizeof text, -places).ptr;
        std::from_chars(text, end, result);
    } else if (keep >= count) {
        // Nothing is cut off, so the number itself is returned unchanged; the sign is put back at
        // the end.
        result = std::fabs(x);
    } else {
        int kept = static_cast<int>(keep);
        // The first dropped digit alone decides, since the sign was taken off: 5 or more always
        // moves away from zero.
        if (digits[kept] >= '5') {
            // The carry runs left through the nines: 1.996 to two places keeps 199, which turns to
            // 100 with k at 1, and raising the first digit gives 200.
            int k = kept;
            while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
            if (k == 0) {
                // 9.99 -> 10.0: one more digit in front.
                for (int j = kept; j > 0; --j) digits[j] = digits[j - 1];
                digits[0] = '1';
                ++kept;
                ++exponent;
            } else {
                ++digits[k - 1];
            }
        }
        char text[64];
        char* p = std::copy(digits, digits + kept, text);
        *p++ = 'e';
        // The kept digits are written as a whole number, so the exponent is that of the last one:
        // 10.0 from 9.99 is 100e-1. Reading it back gives the double nearest to that decimal.
        p = std::to_chars(p, text + sizeof text, exponent - kept + 1).ptr;
        std::from_chars(text, p, result);
    }
    return negative ? -result : result;
}

const std::vector<FunctionDef>& numberFunctions()
{
    // Each row holds the name, the least and greatest number of arguments, and the body. Bodies
    // with optional arguments, such as ROUND, look at a.count before reading them.
    static const std::vector<FunctionDef> table = {
        {"ABS", 1, 1, absF},
        {"ATAN", 1, 1, real<atanOf>},
        {"CEILING", 1, 1, rounding<ceilOf>},
        {"COS", 1, 1, real<cosOf>},
        {"EXP", 1, 1, real<expOf>},
        {"FLOOR", 1, 1, rounding<floorOf>},
        {"INT", 1, 1, rounding<truncOf>},
        {"LOG", 1, 1, logF},
        {"LOG10", 1, 1, log10F},
        {"MOD", 2, 2, modF},
        {"PI", 0, 0, piF},
        {"ROUND", 1, 2, roundF},
        {"SIGN", 1, 1, signF},
        {"SIN", 1, 1, real<sinOf>},
        {"SQRT", 1, 1, sqrtF},
        {"TAN", 1, 1, real<tanOf>},
    };
    return table;
}

}  // namespace kv::engine::expr
