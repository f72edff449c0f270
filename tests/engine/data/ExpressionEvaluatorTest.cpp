/*
 * Runs expression texts through the evaluator and checks values, error codes, messages and
 * positions against tables. In the table tests a text goes through run(), which makes a fresh
 * evaluator, parses, binds the fields of one shared row that the parser says are read, evaluates,
 * and returns everything as an Outcome. Tests of state across calls, such as rebinding values or
 * replacing the expression, hold one evaluator themselves. The last test also relies on the global
 * allocation functions replaced here, which count through a pair of thread-local variables that it
 * raises, lowers and resets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "engine/sources/DataClasses.h"
#include "engine/expressions/ExpressionEvaluator.h"
#include "platform/com/Activation.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ErrorInfo.h"
#include "resources/ids/Ids.h"
#include "resources/strings/StringTable.h"
#include "tests/support/TestLocales.h"

using namespace kv::engine;
using kv::com::ComPtr;

// Allocations of this thread are counted while counting is on (the
// replacement serves the whole test program, counting only where asked).
namespace {
// Thread-local, so work on other threads cannot disturb the count. It has a constant initial
// value, so operator new can read it even while other globals are still being constructed.
thread_local bool counting = false;
thread_local size_t allocations = 0;
}  // namespace

// A replacement of operator new has to stand in the global namespace with external linkage, so it
// cannot move into the unnamed namespaces around it.
void* operator new(std::size_t size)
{
    if (counting) ++allocations;
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must return a non-null pointer for size 0 too. Asking for one byte avoids that.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Every form that ends in the delete below allocates with malloc too, so a
// library's nothrow allocation is not freed across allocators.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
// The array form goes through the scalar one, so an array allocation is counted once; counting
// here as well would count it twice.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
// The size is not needed, since free knows the block from its pointer. Without this overload a
// sized delete could reach the library's version instead of the free that matches malloc above.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Registration comes first because the instance is created from its class id. This runs again for
// each expression passed to run(), so repeated registration has to be harmless. The fresh instance
// keeps values and errors of one case out of the next.
ComPtr<IExpressionEvaluator> makeEvaluator()
{
    registerDataClasses();
    return kv::com::createInstance<IExpressionEvaluator>(CLSID_ExpressionEvaluator);
}

// The fields of the row every case of the tables reads.
const std::vector<std::pair<std::string, FieldValue>>& row()
{
    // The kinds matter as much as the values: an integer, a real, text with a two-byte character
    // (6 characters, 7 bytes in UTF-8), a null, dates held as plain text, and a number wrapped in
    // blanks. Expected results throughout the tables depend on them, so changing a value here
    // means recomputing those.
    static const std::vector<std::pair<std::string, FieldValue>> fields = {
        {"pop", int64_t{5000}},
        {"area_km2", 12.5},
        {"name", std::string("Zürich")},
        {"blank", FieldValue{}},
        {"d", std::string("2024-02-29")},
        {"dt", std::string("2024-05-31 14:30:05")},
        {"code", std::string(" 42 ")},
    };
    return fields;
}

// When parsing fails, evaluated stays S_OK and value stays null because evaluation never ran, so
// parsed has to be checked first. The position is filled for parse failures alone; evaluation
// failures carry theirs inside the error text.
struct Outcome {
    HRESULT parsed = S_OK;
    HRESULT evaluated = S_OK;
    FieldValue value;
    std::string error;
    int32_t position = -1;
};

// Parses text, sets every field of the row the expression reads, evaluates.
Outcome run(const std::string& text)
{
    auto e = makeEvaluator();
    Outcome o;
    o.parsed = e->setExpression(text);
    if (FAILED(o.parsed)) {
        o.error = e->errorText();
        o.position = e->errorPosition();
        return o;
    }
    // The loop goes over the fields the expression reads, not over the row, since setVariable
    // refuses a name the expression does not use. A field the row lacks is left unset, and
    // evaluate then fails with a message naming it.
    for (int32_t i = 0; i < e->variableCount(); ++i)
        for (const auto& [name, value] : row())
            if (kv::com::asciiEqualsNoCase(name, e->variableName(i))) {
                // The row's spelling is passed, not the expression's, so [POP] is bound through
                // "pop" and the evaluator's own case-blind lookup is exercised as well.
                EXPECT_EQ(e->setVariable(name, value), S_OK);
            }
    o.evaluated = e->evaluate(o.value);
    if (FAILED(o.evaluated)) o.error = e->errorText();
    return o;
}

// Puts the kind before the value because a mismatch can be one of kind alone: an integer 4 and a
// real 4.0 could otherwise print alike in a failure message.
std::string show(const FieldValue& v)
{
    switch (v.index()) {
    case 0: return "NULL";
    case 1: return "int " + std::to_string(std::get<int64_t>(v));
    case 2: return "real " + toText(v);
    default: return "text '" + std::get<std::string>(v) + "'";
    }
}

// Two reals may differ by 1e-12 times the expected size, but never by less than 1e-12 allowed: for
// 400000.0 the margin is 4e-7, for 0.0 it is 1e-12. Other pairs must be equal in kind and value,
// so an integer 4 does not match 4.0. A NaN matches nothing, as its comparison is false.
bool same(const FieldValue& a, const FieldValue& b)
{
    if (a.index() == 2 && b.index() == 2) {
        const double x = std::get<double>(a), y = std::get<double>(b);
        return std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(y));
    }
    return a == b;
}

struct Case {
    const char* text;
    FieldValue expected;
};

// Uses EXPECT rather than ASSERT so that one wrong row does not hide the rows after it. The
// expression text is part of each message, because the reported source line is the same for the
// whole table.
void expectValues(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const Outcome o = run(c.text);
        EXPECT_EQ(o.parsed, S_OK) << c.text << ": " << o.error;
        EXPECT_EQ(o.evaluated, S_OK) << c.text << ": " << o.error;
        EXPECT_TRUE(same(o.value, c.expected)) << c.text << " gave " << show(o.value) << ", not " << show(c.expected);
    }
}

// These helpers fix the kind of an expected value. A bare 4.0 in a table is a real, integer(4) a
// 64-bit integer, and same() keeps them apart.
FieldValue text(const char* s) { return std::string(s); }
FieldValue integer(int64_t v) { return v; }

}  // namespace

TEST(ExpressionEvaluator, OperatorsFollowPrecedenceAndKinds)
{
    // Several rows have a different answer under another grouping: 10 - 4 - 3 would be 9 from the
    // right, and 2 * 3 % 4 would be 6 if % went first. 1 + 2 & 3 * 4 joins "3" and "12". Division
    // gives a real even when it is exact, as 8 / 2 shows. -7 % 3 is 2 because -7 = 3 * -3 + 2.
    expectValues({
        {"1 + 2 * 3", integer(7)},
        {"(1 + 2) * 3", integer(9)},
        {"10 - 4 - 3", integer(3)},
        {"2 * 3 % 4", integer(2)},
        {"7 / 2", 3.5},
        {"8 / 2", 4.0},
        {"-7 % 3", integer(2)},  // the sign binds tighter; the remainder takes the divisor's sign
        {"7 % -3", integer(-2)},
        {"7.5 % 2", 1.5},
        {"- 2 * - 3", integer(6)},
        {"+4 - -4", integer(8)},
        {"1 + 2 & 3 * 4", text("312")},  // & binds loosest
        {"'a' & 1 + 2", text("a3")},
        {"'a' + \"b\"", text("ab")},
        {"1.5 & ''", text("1.5")},
        {"[pop] / [area_km2] * 1000", 400000.0},
        {"[POP] * 2", integer(10000)},  // field names ignore case
        {"1.5e3 + .5", 1500.5},
        {"9223372036854775807 + 1", 9223372036854775808.0},  // integers widen rather than wrap
        {"'10' * 2", integer(20)},
        {"[code] + 1", integer(43)},  // text holding a number counts as the number
        {"[name] & '!'", text("Zürich!")},
        {"\"it\"\"s \" & 'o''k'", text("it\"s o'k")},
        {"((((1))))", integer(1)},
        {"DATE(2024, 2, 28) + 1", text("2024-02-29")},
        {"1 + DATE(2024, 2, 28)", text("2024-02-29")},
        {"DATE(2024, 3, 1) - DATE(2024, 2, 1)", integer(29)},
        {"DATE(2024, 3, 1) - 1", text("2024-02-29")},
        {"CTOT('2024-05-31 23:59:59') + 1", text("2024-06-01 00:00:00")},
        {"'On ' & DATE(2024, 1, 2)", text("On 2024-01-02")},
    });
}

TEST(ExpressionEvaluator, NumericFunctions)
{
    // ROUND takes halves away from zero and follows the decimal digits as written. In binary 2.675
    // lies just under its decimal value, so scaling by 100 and rounding would give 2.67, not 2.68.
    // An integer argument stays an integer, as does rounding to zero places, while ROUND(0.04, 1)
    // remains a real 0.0. INT cuts toward zero (-2.9 gives -2) where FLOOR goes down (-2.1 gives
    // -3).
    expectValues({
        {"ABS(-3)", integer(3)},
        {"abs(-2.5)", 2.5},
        {"ATAN(1) * 4", std::numbers::pi},
        {"CEILING(2.1)", integer(3)},
        {"CEILING(-2.1)", integer(-2)},
        {"COS(0)", 1.0},
        {"EXP(0)", 1.0},
        {"FLOOR(-2.1)", integer(-3)},
        {"INT(-2.9)", integer(-2)},
        {"INT('7.9')", integer(7)},
        {"LOG(EXP(2))", 2.0},
        {"LOG10(1000)", 3.0},
        {"MOD(-7, 3)", integer(2)},
        {"MOD(7, -3)", integer(-2)},
        {"MOD(5.5, 2)", 1.5},
        {"PI()", std::numbers::pi},
        {"ROUND(2.675, 2)", 2.68},
        {"ROUND(-2.5, 0)", integer(-3)},
        {"ROUND(0.5)", integer(1)},
        {"ROUND(0.06, 1)", 0.1},
        {"ROUND(0.04, 1)", 0.0},
        {"ROUND(1250, -2)", integer(1300)},
        {"ROUND(9.995, 2)", 10.0},
        {"ROUND(1.005, 2)", 1.01},
        {"ROUND(17, 2)", integer(17)},
        {"SIGN(-0.1)", integer(-1)},
        {"SIGN(0)", integer(0)},
        {"SIN(0)", 0.0},
        {"SQRT(16)", 4.0},
        {"TAN(0)", 0.0},
    });
}

TEST(ExpressionEvaluator, TextFunctionsCountCharactersNotBytes)
{
    // Positions start at 1 and 0 means not found: 'ich' in Zürich is at 4, though byte counting
    // would say 5. CHRTRAN drops characters without a partner, so with 'ab' to 'x' each a becomes
    // x and each b vanishes. PADC puts the odd fill character on the right. OCCURS counts matches
    // that do not overlap. STR defaults to width 10, sheds decimals to fit (-1234.57 needs 8
    // places, -1234.6 fits 7), and prints stars when even the whole number is too wide.
    expectValues({
        {"ALLTRIM('  a b  ')", text("a b")},
        {"LTRIM('  a ')", text("a ")},
        {"RTRIM('  a ')", text("  a")},
        {"ANSITOOEM([name])", text("Zürich")},
        {"OEMTOANSI([name])", text("Zürich")},
        {"ASC('A')", integer(65)},
        {"ASC('é')", integer(233)},
        {"ASC('')", integer(0)},
        {"AT('b', 'abcabc')", integer(2)},
        {"AT('b', 'abcabc', 2)", integer(5)},
        {"AT('x', 'abc')", integer(0)},
        {"AT('ich', [name])", integer(4)},
        {"ATC('B', 'abc')", integer(2)},
        {"ATC('ÜR', [name])", integer(2)},
        {"CHR(65) & CHR(233)", text("Aé")},
        {"CHRTRAN('abcabc', 'ab', 'x')", text("xcxc")},
        {"CHRTRAN([name], 'ü', 'u')", text("Zurich")},
        {"CTOT('2024-05-31T14:30')", text("2024-05-31 14:30:00")},
        {"CTOT(' ')", FieldValue{}},
        {"ISALPHA('é1')", integer(1)},
        {"ISALPHA('1a')", integer(0)},
        {"ISDIGIT('1a')", integer(1)},
        {"ISLOWER('ä')", integer(1)},
        {"ISUPPER('Ä')", integer(1)},
        {"ISUPPER('')", integer(0)},
        {"LEN([name])", integer(6)},
        {"LEFT([name], 2)", text("Zü")},
        {"LEFT('ab', 5)", text("ab")},
        {"RIGHT([name], 3)", text("ich")},
        {"RIGHT('ab', 5)", text("ab")},
        {"LOWER('ÄB')", text("äb")},
        {"UPPER([name])", text("ZÜRICH")},
        {"OCCURS('ab', 'abcab')", integer(2)},
        {"OCCURS('aa', 'aaaa')", integer(2)},
        {"PADL('7', 3, '0')", text("007")},
        {"PADR('ab', 4)", text("ab  ")},
        {"PADC('ab', 5, '*')", text("*ab**")},
        {"PADL([name], 8, 'é')", text("ééZürich")},
        {"PADL('abcdef', 3)", text("abc")},
        {"REPLICATE('ab', 3)", text("ababab")},
        {"REPLICATE('ab', 0)", text("")},
        {"SPACE(3)", text("   ")},
        {"STR(3.14159, 6, 2)", text("  3.14")},
        {"STR(42)", text("        42")},
        {"STR(2.5)", text("         3")},
        {"STR(-1234.567, 7, 2)", text("-1234.6")},  // fewer decimals when they do not fit
        {"STR(123456, 3)", text("***")},
        {"STRTRAN('a-b-c', '-', '+')", text("a+b+c")},
        {"STRTRAN('a-b', '-')", text("ab")},
        {"STUFF('abcdef', 2, 3, 'X')", text("aXef")},
        {"STUFF('abc', 4, 0, 'd')", text("abcd")},
        {"STUFF([name], 2, 1, 'ue')", text("Zuerich")},
        {"SUBSTR([name], 2, 3)", text("üri")},
        {"SUBSTR('abc', 2)", text("bc")},
        {"SUBSTR('abc', 5)", text("")},
        {"VAL('12.5kg')", 12.5},
        {"VAL(' -3')", integer(-3)},
        {"VAL('abc')", integer(0)},
        {"VAL('1e3')", 1000.0},
        {"LEN(12.5)", integer(4)},  // numbers read as their text
    });
}

TEST(ExpressionEvaluator, DateFunctions)
{
    // GOMONTH keeps the day where the target month has it and otherwise takes that month's last
    // day: 29 February 2024 plus 12 months is 28 February 2025, and 31 March minus 1 is 29
    // February. Minus 13 months from January 2024 crosses two year ends to December 2022. The 1969
    // row checks a weekday before the 1970 epoch, where day counts from it turn negative.
    expectValues({
        {"CDOW([d])", text("Thursday")},
        {"CDOW('1969-12-31')", text("Wednesday")},
        {"CMONTH([d])", text("February")},
        {"DATE(2024, 2, 29)", text("2024-02-29")},
        {"DATETIME(2024, 5, 31, 14, 30)", text("2024-05-31 14:30:00")},
        {"DAY([d])", integer(29)},
        {"MONTH([d])", integer(2)},
        {"YEAR([dt])", integer(2024)},
        {"DMY('1998-05-31')", text("31 May 1998")},
        {"DTOC([d])", text("2024-02-29")},
        {"DTOC([d], 1)", text("20240229")},
        {"DTOS([dt])", text("20240531")},
        {"DTOS('2024/05/31')", text("20240531")},
        {"GOMONTH([d], 12)", text("2025-02-28")},
        {"GOMONTH('2024-03-31', -1)", text("2024-02-29")},
        {"GOMONTH('2024-01-15', -13)", text("2022-12-15")},
        {"HOUR([dt])", integer(14)},
        {"MINUTE([dt])", integer(30)},
        {"SEC([dt])", integer(5)},
        {"HOUR([d])", integer(0)},
        {"YEAR('20240531')", integer(2024)},
    });
    // The clock's functions: only their form can be checked.
    const Outcome today = run("YEAR(DATE()) >= 2024");
    EXPECT_EQ(today.parsed, E_INVALIDARG);  // no comparisons in the language
    for (const char* clock : {"LEN(TIME())", "LEN(DTOS(DATE()))", "LEN(DATETIME() & '')"}) {
        const Outcome o = run(clock);
        // The values change with the clock, so lengths are compared: a compact date such as
        // 20240531 has 8 characters, a date with time such as 2024-05-31 14:30:05 has 19. Either
        // length is accepted for each of the three.
        EXPECT_TRUE(o.value == integer(8) || o.value == integer(19)) << clock << " gave " << show(o.value);
    }
    const Outcome seconds = run("SECONDS()");
    // An ASSERT, since std::get<double> below would throw if the result were of another kind.
    ASSERT_EQ(seconds.value.index(), 2u);
    EXPECT_GE(std::get<double>(seconds.value), 0.0);
    EXPECT_LT(std::get<double>(seconds.value), 86400.0);
}

TEST(ExpressionEvaluator, NullsMakeTheResultNull)
{
    // A null is a result, not a failure: expectValues also demands S_OK from evaluate. It passes
    // through joining with text, through nested calls (LEN of a null is null, not 0) and through
    // an optional argument.
    expectValues({
        {"[blank] + 1", FieldValue{}},
        {"2 * [blank] * 3", FieldValue{}},
        {"UPPER([blank])", FieldValue{}},
        {"[blank] & 'x'", FieldValue{}},
        {"NULL", FieldValue{}},
        {"MOD(null, 2)", FieldValue{}},
        {"-[blank]", FieldValue{}},
        {"LEN(LEFT([blank], 2))", FieldValue{}},
        {"'text' & SUBSTR('abc', 1, [blank])", FieldValue{}},
    });
}

TEST(ExpressionEvaluator, RowsThatCannotBeComputedFailWithTheReason)
{
    // These texts parse and fail only when evaluated. Positions in the messages count from 1 and
    // point at the cause: the operator for [pop] / 0, the argument for LOG(0) or MOD(1, 0), the
    // operand for [name] * 2, and the function's name when its result as a whole is at fault, as
    // in EXP(1000).
    struct Failure {
        const char* text;
        const char* message;
    } cases[] = {
        {"[pop] / 0", "Division by zero at position 7"},
        {"[pop] % (2 - 2)", "Division by zero at position 7"},
        {"MOD(1, 0)", "MOD: division by zero at position 8"},
        {"LOG(0)", "LOG: the logarithm needs a number above 0 at position 5"},
        {"LOG10(-1)", "LOG10: the logarithm needs a number above 0 at position 7"},
        {"SQRT(-1)", "SQRT: the square root needs a number of 0 or more at position 6"},
        {"[name] * 2", "'Zürich' is not a number at position 1"},
        {"2 * [name]", "'Zürich' is not a number at position 5"},
        {"ABS('x')", "ABS: 'x' is not a number at position 5"},
        {"CHR(0)", "CHR: no character has the code 0 at position 5"},
        {"DATE(2023, 2, 29)", "DATE: there is no date 2023-2-29 at position 1"},
        {"DAY('soon')", "DAY: 'soon' is not a date at position 5"},
        {"DAY(3)", "DAY: a number is not a date at position 5"},
        {"DATE(2024, 1, 1) * 2", "A date cannot be used as a number here at position 1"},
        {"DATE(9999, 12, 31) + 1", "The date is out of range at position 20"},
        {"REPLICATE('ab', 1e9)", "REPLICATE: the text would be too long at position 17"},
        {"SPACE(-1)", "SPACE: the count must not be negative at position 7"},
        {"SUBSTR('abc', 0)", "SUBSTR: the position must be 1 or more at position 15"},
        {"EXP(1000)", "EXP: the result is not a finite number at position 1"},
        {"1e308 * 10", "The result is not a finite number at position 7"},
        {"DTOC([d], 2)", "DTOC: the second argument may only be 1 at position 11"},
        {"STR(1, 0)", "STR: the width must lie between 1 and 255 at position 8"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.text);
        // Without a parsed expression there is nothing to judge, so this ends the whole test,
        // including the remaining cases.
        ASSERT_EQ(o.parsed, S_OK) << c.text << ": " << o.error;
        EXPECT_EQ(o.evaluated, E_FAIL) << c.text << " gave " << show(o.value);
        EXPECT_EQ(o.error, c.message) << c.text;
    }
}

TEST(ExpressionEvaluator, MalformedTextIsRefusedWithItsPosition)
{
    // The position field counts from 0 while the message counts from 1, so the two always differ
    // by one here. Text that ends too early is reported just past its end: "(1 + 2" has six
    // characters and gives 6. Unclosed quotes and brackets point at where they open, and a wrong
    // number of arguments points at the function's name.
    struct Refusal {
        const char* text;
        int32_t position;
        const char* message;
    } cases[] = {
        {"", 0, "The expression is empty at position 1"},
        {"   ", 3, "The expression is empty at position 4"},
        {"1 +", 3, "An operand is missing at the end of the expression at position 4"},
        {"(1 + 2", 6, "Missing ')' before end of the expression at position 7"},
        {"1 + 2)", 5, "Unmatched ')' at position 6"},
        {"FOO(1)", 0, "Unknown function 'FOO' at position 1"},
        {"AREA() * 2", 0, "Unknown function 'AREA' at position 1"},
        {"ABS(1, 2)", 0, "ABS takes 1 argument, not 2 at position 1"},
        {"1 + ROUND()", 4, "ROUND takes 1 or 2 arguments, not 0 at position 5"},
        {"DATE(2024)", 0, "DATE takes 0 or 3 arguments, not 1 at position 1"},
        {"STUFF('a', 1)", 0, "STUFF takes 4 arguments, not 2 at position 1"},
        {"[pop] = 1", 6, "Unexpected '='; an operator is missing at position 7"},
        {"'abc", 0, "Unclosed quote at position 1"},
        {"\"abc", 0, "Unclosed quote at position 1"},
        {"[pop", 0, "Unclosed field bracket at position 1"},
        {"[] + 1", 0, "Empty field name at position 1"},
        {"1 2", 2, "Unexpected number 2; an operator is missing at position 3"},
        {"1,5 * 2", 1, "Unexpected ','; an operator is missing at position 2"},
        {"pop + 1", 0, "Unknown name 'pop' (fields are written in brackets: [pop]) at position 1"},
        {"12abc", 0, "Malformed number at position 1"},
        {"1.2.3", 0, "Malformed number '1.2.3' at position 1"},
        {"PI", 2, "'(' must follow the function PI at position 3"},
        {"1 ; 2", 2, "Unexpected character ';' at position 3"},
        {"ABS(1 2)", 6, "Expected ',' or ')' in the arguments of ABS, found number 2 at position 7"},
        {"2 * * 3", 4, "Expected a value, a [field] or a function, found '*' at position 5"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.text);
        EXPECT_EQ(o.parsed, E_INVALIDARG) << c.text;
        EXPECT_EQ(o.position, c.position) << c.text;
        EXPECT_EQ(o.error, c.message) << c.text;
    }
}

TEST(ExpressionEvaluator, NestingIsBoundedButChainsAreNot)
{
    // The limit is 256 levels, and the cases stay clear of it on both sides: 300 parentheses or
    // 300 minus signs are refused, while 200 parentheses and 250 nested calls pass.
    const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
    const Outcome refused = run(deep);
    EXPECT_EQ(refused.parsed, E_INVALIDARG);
    EXPECT_NE(refused.error.find("nests more than 256 levels"), std::string::npos) << refused.error;
    EXPECT_EQ(run(std::string(300, '-') + "1").parsed, E_INVALIDARG);
    EXPECT_EQ(run(std::string(200, '(') + "1" + std::string(200, ')')).value, integer(1));

    // A chain of 100000 additions has no nesting, yet a parser or evaluator that recursed once per
    // operator would go 100000 calls deep and could exhaust the stack.
    std::string chain = "0";
    for (int i = 0; i < 100000; ++i) chain += " + 1";
    EXPECT_EQ(run(chain).value, integer(100000));
    std::string calls = "1";
    for (int i = 0; i < 250; ++i) calls = "ABS(" + calls + ")";
    EXPECT_EQ(run(calls).value, integer(1));
}

TEST(ExpressionEvaluator, VariablesAreTheFieldsReadInOrderOfFirstUse)
{
    auto e = makeEvaluator();
    // Four references make two variables, because names are compared without case, and each keeps
    // the spelling of its first use: "b", then "A". Index 2 is therefore the first one out of
    // range, and asking for its name gives an empty string.
    ASSERT_EQ(e->setExpression("[b] + [A] * [a] + [B]"), S_OK);
    ASSERT_EQ(e->variableCount(), 2);
    EXPECT_EQ(e->variableName(0), "b");
    EXPECT_EQ(e->variableName(1), "A");
    EXPECT_EQ(e->variableName(2), "");
    EXPECT_EQ(e->variableName(-1), "");

    FieldValue out;
    EXPECT_EQ(e->setVariable("B", int64_t{1}), S_OK);
    // Setting "B" has filled [b], so [A] is the one still missing. Its bracket is the seventh
    // character of the text.
    EXPECT_EQ(e->evaluate(out), E_FAIL);
    EXPECT_EQ(e->errorText(), "No value was given for the field [A] at position 7");
    EXPECT_EQ(e->setVariable("c", int64_t{1}), E_INVALIDARG);
    // A refused setVariable leaves its reason in the error info, unlike parse and evaluation
    // failures, which these tests read from errorText().
    auto reason = kv::com::takeErrorInfo();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->text(), "The expression reads no field [c]");
    EXPECT_EQ(reason->interfaceId(), IExpressionEvaluator::iid);

    // Row after row: the values set last are the ones read.
    for (int64_t r = 1; r <= 3; ++r) {
        // Index 1 is [A]; [b] keeps the 1 set earlier. The sum 1 + r * r + 1 thus gives 3, 6 and
        // 11 for the three rows.
        ASSERT_EQ(e->setVariableAt(1, r), S_OK);
        ASSERT_EQ(e->evaluate(out), S_OK);
        EXPECT_EQ(out, FieldValue(int64_t{1 + r * r + 1}));
    }
    EXPECT_EQ(e->setVariableAt(2, int64_t{0}), E_INVALIDARG);

    // A new expression forgets the old one's fields.
    ASSERT_EQ(e->setExpression("UPPER([name]) & '-' & [n]"), S_OK);
    // Fails because neither field has a value yet, although the evaluator held values for the
    // previous expression.
    EXPECT_EQ(e->evaluate(out), E_FAIL);
    for (const char* name : {"Oslo", "Lima"}) {
        ASSERT_EQ(e->setVariable("NAME", std::string(name)), S_OK);
        ASSERT_EQ(e->setVariable("n", 2.5), S_OK);
        ASSERT_EQ(e->evaluate(out), S_OK);
        EXPECT_EQ(out, FieldValue(std::string(name) == "Oslo" ? "OSLO-2.5" : "LIMA-2.5"));
    }

    // The same text again (the calculator gives it for every feature) keeps
    // the parsed expression but forgets the values.
    ASSERT_EQ(e->setExpression("UPPER([name]) & '-' & [n]"), S_OK);
    EXPECT_EQ(e->variableCount(), 2);
    EXPECT_EQ(e->evaluate(out), E_FAIL);

    // Refused text leaves no expression behind.
    EXPECT_EQ(e->setExpression("[x] +"), E_INVALIDARG);
    EXPECT_EQ(e->variableCount(), 0);
    // E_UNEXPECTED marks the absence of any expression, as distinct from E_FAIL for one that
    // cannot be computed.
    EXPECT_EQ(e->evaluate(out), E_UNEXPECTED);
}

// Numbers are read and written the C way under a decimal-comma locale too.
TEST(ExpressionEvaluator, NumbersIgnoreTheLocale)
{
    kv::test::DecimalCommaLocale german;
    if (!german.active()) GTEST_SKIP() << "no decimal-comma locale installed";
    // The C library's strtod and printf follow the locale's decimal sign: with a comma locale
    // strtod reads '1.5' as 1, and printf writes 1,5. The rows cover number literals, text turned
    // into numbers, and numbers turned into text.
    expectValues({
        {"1.5 * 2", 3.0},
        {"'1.5' + 1", 2.5},
        {"1.5 & ''", text("1.5")},
        {"STR(3.25, 5, 1)", text("  3.3")},
        {"VAL('2.5')", 2.5},
        {"[area_km2] & ''", text("12.5")},
        {"ROUND(2.675, 2)", 2.68},
    });
    // The comma stays an argument separator under this locale too, so 1,5 does not become a
    // number.
    EXPECT_EQ(run("1,5").parsed, E_INVALIDARG);
}

// Function names are read in any case under a locale whose 'I' is not the
// capital of 'i' too (the C library lowers it to a dotless i under Turkish).
TEST(ExpressionEvaluator, FunctionNamesIgnoreCaseInEveryLocale)
{
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    // Each function name here contains an i in lower case, the letter whose case mapping Turkish
    // changes. A lookup using the locale's mapping would report these functions as unknown.
    expectValues({
        {"int(2.5) + Int(1.5)", integer(3)},
        {"alltrim([code])", text("42")},
        {"right([name], 3) & minute([dt])", text("ich30")},
    });
}

// The Field Calculator lists functions with a help text each, whose first line
// is the signature ("AT(find_text,within_text,[occurrence])"): every one is a
// function of the language taking those arguments; the geometry entries are
// not, the calculator replaces them by numbers before evaluating.
TEST(ExpressionEvaluator, TheCalculatorsFunctionListMatchesTheLanguage)
{
    auto e = makeEvaluator();
    // Walks the string ids as one unbroken run, with the geometry entries from IDS_FUNCTION_GETX
    // to the end. A new function's id has to go before GETX, and a gap in the numbers fails the
    // ASSERT below.
    for (int id = kv::ids::IDS_FUNCTION_ABS; id <= kv::ids::IDS_FUNCTION_PERIMETER; ++id) {
        const auto help = kv::resources::findString(static_cast<uint32_t>(id));
        ASSERT_TRUE(help) << id;
        const std::string signature(help->substr(0, help->find('\n')));
        const std::string name = signature.substr(0, signature.find('('));
        // Takes what lies between the parentheses: the name and two characters are left out of the
        // length. For "PI()" that is 4 - 2 - 2 = 0, so the loop is skipped and no parameters are
        // counted.
        const std::string params = signature.substr(name.size() + 1, signature.size() - name.size() - 2);
        int required = 0, optional = 0;
        size_t from = 0;
        while (from < params.size()) {
            const size_t comma = params.find(',', from);
            // A parameter must not be empty, because front() is called on it next; two commas in a
            // row in a signature would break that.
            const std::string p = params.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            // Optional parameters are bracketed, and all after the first
            // bracket are optional too: [year,month,day].
            if (p.front() == '[' || optional > 0) ++optional;
            else
                ++required;
            // After the last parameter there is no further comma, and moving to the end of the
            // text stops the loop.
            from = comma == std::string::npos ? params.size() : comma + 1;
        }
        // Builds a call with n arguments, all 1: "AT" with 3 gives AT(1,1,1). The values do not
        // matter, since parsing checks the number of arguments and a wrong kind shows up only on
        // evaluation.
        auto call = [&](int n) {
            std::string text = name + "(";
            for (int k = 0; k < n; ++k) text += k ? ",1" : "1";
            return text + ")";
        };
        if (id >= kv::ids::IDS_FUNCTION_GETX) {
            EXPECT_EQ(e->setExpression(call(0)), E_INVALIDARG) << signature;
            continue;
        }
        // Tries the ends of the accepted range and one step beyond. AT has two required and one
        // optional, so 2 and 3 arguments pass while 4 and 1 are refused. Counts between the ends
        // are not tried, as a function may refuse them: DATE takes 0 or 3, not 1.
        EXPECT_EQ(e->setExpression(call(required)), S_OK) << signature << ": " << e->errorText();
        EXPECT_EQ(e->setExpression(call(required + optional)), S_OK) << signature << ": " << e->errorText();
        EXPECT_EQ(e->setExpression(call(required + optional + 1)), E_INVALIDARG) << signature;
        if (required > 0) {
            EXPECT_EQ(e->setExpression(call(required - 1)), E_INVALIDARG) << signature;
        }
    }
}

// Row after row, an evaluation allocates nothing once texts as long as the
// ones it makes have been made once (by the first four rows here).
TEST(ExpressionEvaluator, RowsAllocateNothingOnceTheirTextsWereMade)
{
    auto e = makeEvaluator();
    const char* expressions[] = {
        "[pop] / [area] * 1000 + MOD([pop], 7) - ROUND([area], 1)",
        "UPPER(LEFT([name], 3)) & '-' & STR([pop] / [area], 12, 2) & PADL(ALLTRIM([name]), 14, '*') & [pop]",
        "SUBSTR(STRTRAN([name], 'a', 'ä'), 2) & DTOS(GOMONTH([when], [pop] % 12)) & CDOW([when]) & LEN([name])",
    };
    const char* names[] = {"  Long Town Name ", "Lima", "Zürich", "Oslo"};
    const char* dates[] = {"2024-02-29", "1999-12-31 23:59:59", "2000-01-01", "2024-05-31"};
    for (const char* text : expressions) {
        ASSERT_EQ(e->setExpression(text), S_OK) << e->errorText();
        FieldValue out;
        // Returns the result instead of asserting inside, because a gtest ASSERT needs a function
        // returning void. The result variable lives outside the lambda, so its text storage can be
        // reused from row to row.
        auto evaluateRow = [&](size_t i) {
            for (int32_t v = 0; v < e->variableCount(); ++v) {
                // The name and the value are built while counting is off, as the test's own
                // strings may allocate. Counting covers just the two evaluator calls, and is off
                // again before any gtest macro runs.
                const std::string name = e->variableName(v);
                FieldValue value = name == "pop" ? FieldValue(int64_t(1000 + i)) : name == "area" ? FieldValue(2.5 + double(i))
                                                                               : name == "name"   ? FieldValue(std::string(names[i % 4]))
                                                                                                  : FieldValue(std::string(dates[i % 4]));
                counting = true;
                e->setVariableAt(v, value);
                counting = false;
            }
            counting = true;
            const HRESULT hr = e->evaluate(out);
            counting = false;
            return hr;
        };
        // Four rows go once through the four names and dates, which repeat by i % 4. Later rows
        // bring no longer names or dates, and [pop] keeps four digits, from 1000 to 1399.
        for (size_t i = 0; i < 4; ++i) ASSERT_EQ(evaluateRow(i), S_OK) << text << ": " << e->errorText();
        // Drops what the warm-up rows allocated, and what an earlier expression left in the
        // counter, so the check after the loop covers the 396 rows that follow.
        allocations = 0;
        for (size_t i = 4; i < 400; ++i) ASSERT_EQ(evaluateRow(i), S_OK) << text << ": " << e->errorText();
        EXPECT_EQ(allocations, 0u) << text;
    }
}
