/*
 * Parses a calculation text into a tree of nodes and computes its value from the field values
 * supplied. The parser descends by precedence and enters each field it meets into the tree's name
 * list; a node refers to the field by its index there. Evaluation walks the nodes from the root,
 * and each one leaves its result in its own storage, which the next row overwrites and reuses. A
 * tree therefore serves one evaluation at a time, and every field it reaches must have been given
 * a value beforehand. Mistakes in the text throw SyntaxError, those during evaluation EvalError,
 * both carrying a 0-based position.
 */
#include "engine/expressions/ExpressionTree.h"

#include <charconv>
#include <cmath>

#include "engine/data/ClauseLexer.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine::expr {

// One step of the calculation; kind decides which of the other members are in use. A node owns its
// operands through kids, so the whole tree goes with its root.
struct Node {
    enum Kind : uint8_t { Constant,
                          Variable,
                          Negate,
                          Chain,
                          Call } kind = Constant;
    size_t pos = 0;
    Value value;  // the constant, or where the node leaves its result
    // Index into names_, values_ and given_ of the tree; -1 in nodes of other kinds.
    int variable = -1;
    std::vector<std::unique_ptr<Node>> kids;
    std::vector<char> ops;  // Chain: ops[k] joins the result so far and kids[k + 1]
    // Runs parallel to ops, so that an error such as a division by zero can point to its operator.
    std::vector<size_t> opPositions;
    const FunctionDef* function = nullptr;
    std::vector<const Value*> argValues;  // Call: filled per row, allocated once
    std::vector<size_t> argPositions;
    // One string per argument, lent to the function through Args; kept in the node so that its
    // memory serves again for the next row.
    std::vector<std::string> argBuffers;
};

namespace {

// Positions are counted from 0 inside and shown from 1.
std::string at(size_t pos) { return " at position " + std::to_string(pos + 1); }

[[noreturn]] void syntax(const std::string& words, size_t pos) { throw SyntaxError{words + at(pos), pos}; }

}  // namespace

// Recursive descent over the tokens of the lexer. cur_ is the next token not yet used: each parse
// method starts on the first token of its construct and leaves cur_ on the one after it. Errors
// leave by exception, so no method returns an empty node.
class ExpressionParser {
public:
    ExpressionParser(std::string_view text, ExpressionTree& out)
        : lex_(text, ClauseDialect{true, true}), out_(out)
    {
        advance();
    }

    std::unique_ptr<Node> parseAll()
    {
        // Tested first, so that an empty text gets its own message and not the one about a missing
        // operand.
        if (cur_.kind == ClauseTok::End) syntax("The expression is empty", cur_.pos);
        auto n = parseChain(0);
        // parseChain stops at the first token that continues nothing: a stray ')' as in "1)", or a
        // second value as in "1 2".
        if (cur_.kind == ClauseTok::RParen) syntax("Unmatched ')'", cur_.pos);
        if (cur_.kind != ClauseTok::End) syntax("Unexpected " + describe(cur_) + "; an operator is missing", cur_.pos);
        return n;
    }

private:
    void advance()
    {
        cur_ = lex_.next();
        // Lexer errors are thrown right here, their text being the message, so the parse methods
        // need not handle an Error token.
        if (cur_.kind == ClauseTok::Error) syntax(cur_.text, cur_.pos);
    }

    static std::string describe(const ClauseToken& t)
    {
        switch (t.kind) {
        case ClauseTok::End: return "end of the expression";
        case ClauseTok::LParen: return "'('";
        case ClauseTok::RParen: return "')'";
        case ClauseTok::Comma: return "','";
        case ClauseTok::Minus: return "'-'";
        case ClauseTok::Field: return "[" + t.text + "]";
        case ClauseTok::Text: return "text '" + t.text + "'";
        case ClauseTok::Number: return "number " + t.text;
        default: return "'" + t.text + "'";
        }
    }

    // Precedence levels, loosest first: & then + - then * / %.
    static int levelOf(const ClauseToken& t)
    {
        // The minus sign has a token kind of its own because it can also stand before an operand.
        if (t.kind == ClauseTok::Minus) return 1;
        if (t.kind != ClauseTok::Op || t.text.size() != 1) return -1;
        switch (t.text[0]) {
        case '&': return 0;
        case '+': return 1;
        case '*':
        case '/':
        case '%': return 2;
        default: return -1;
        }
    }

    // "a + b - c" is one node holding every operand, so long chains add no depth.
    std::unique_ptr<Node> parseChain(int level)
    {
        // Operands of one level are chains of the next tighter one, down to the unary sign. In "1
        // + 2 * 3" the level 1 chain has the operands 1 and the chain 2 * 3.
        auto first = level == 2 ? parseUnary() : parseChain(level + 1);
        // A single operand is passed up as it is, so only real operators make nodes.
        if (levelOf(cur_) != level) return first;
        auto n = std::make_unique<Node>();
        n->kind = Node::Chain;
        n->pos = first->pos;
        n->kids.push_back(std::move(first));
        // Operands are collected in order and evaluated from the left: "10 - 4 - 3" is 3, not 9.
        while (levelOf(cur_) == level) {
            n->ops.push_back(cur_.kind == ClauseTok::Minus ? '-' : cur_.text[0]);
            n->opPositions.push_back(cur_.pos);
            advance();
            n->kids.push_back(level == 2 ? parseUnary() : parseChain(level + 1));
        }
        return n;
    }

    void deeper()
    {
        // Counts parentheses, calls and signs, which are what make the parser recurse without
        // bound; the limit also keeps the walk over the tree shallow. Each success path lowers
        // depth_ again, while an error abandons the parser altogether.
        if (++depth_ > ExpressionTree::kMaxNesting)
            syntax("The expression nests more than " + std::to_string(ExpressionTree::kMaxNesting) + " levels deep",
                   cur_.pos);
    }

    std::unique_ptr<Node> parseUnary()
    {
        const bool minus = cur_.kind == ClauseTok::Minus;
        if (!minus && !(cur_.kind == ClauseTok::Op && cur_.text == "+")) return parsePrimary();
        const size_t pos = cur_.pos;
        // Every sign recurses once, so a long row of signs has to count as nesting.
        deeper();
        advance();
        auto operand = parseUnary();
        --depth_;
        // A plus sign leaves no node and does not check its operand: +"abc" is simply the text.
        if (!minus) return operand;
        auto n = std::make_unique<Node>();
        n->kind = Node::Negate;
        n->pos = pos;
        n->kids.push_back(std::move(operand));
        return n;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        auto n = std::make_unique<Node>();
        n->pos = cur_.pos;
        switch (cur_.kind) {
        case ClauseTok::Number:
            if (!parseNumber(cur_.text, n->value)) syntax("Malformed number '" + cur_.text + "'", cur_.pos);
            advance();
            return n;
        case ClauseTok::Text:
            if (cur_.text.size() > kMaxTextBytes) syntax("The text is too long", cur_.pos);
            n->value.setText(cur_.text);
            advance();
            return n;
        case ClauseTok::Field:
            n->kind = Node::Variable;
            n->variable = variable(cur_.text);
            advance();
            return n;
        case ClauseTok::LParen: {
            deeper();
            advance();
            auto inner = parseChain(0);
            if (cur_.kind != ClauseTok::RParen) syntax("Missing ')' before " + describe(cur_), cur_.pos);
            advance();
            --depth_;
            // Parentheses shape the tree only by where the inner chain hangs; the node made above
            // is dropped.
            return inner;
        }
        case ClauseTok::Ident: return parseIdent(std::move(n));
        case ClauseTok::End: syntax("An operand is missing at the end of the expression", cur_.pos);
        default: syntax("Expected a value, a [field] or a function, found " + describe(cur_), cur_.pos);
        }
    }

    std::unique_ptr<Node> parseIdent(std::unique_ptr<Node> n)
    {
        // Copied, because advance() overwrites cur_ while the name is still needed for the
        // messages.
        const ClauseToken name = cur_;
        advance();
        // A bare NULL returns the node untouched: a Constant whose value was never set is null.
        // With '(' behind it the name is looked up as a function.
        if (kv::com::asciiEqualsNoCase(name.text, "NULL") && cur_.kind != ClauseTok::LParen) return n;
        const FunctionDef* f = findFunction(name.text);
        if (!f) {
            if (cur_.kind == ClauseTok::LParen) syntax("Unknown function '" + name.text + "'", name.pos);
            syntax("Unknown name '" + name.text + "' (fields are written in brackets: [" + name.text + "])", name.pos);
        }
        if (cur_.kind != ClauseTok::LParen) syntax("'(' must follow the function " + std::string(f->name), cur_.pos);
        deeper();
        advance();
        n->kind = Node::Call;
        n->function = f;
        // A call without arguments, such as PI(), skips the loop; after a comma an argument must
        // follow.
        if (cur_.kind != ClauseTok::RParen) {
            for (;;) {
                n->argPositions.push_back(cur_.pos);
                n->kids.push_back(parseChain(0));
                if (cur_.kind == ClauseTok::Comma) {
                    advance();
                    continue;
                }
                if (cur_.kind == ClauseTok::RParen) break;
                syntax("Expected ',' or ')' in the arguments of " + std::string(f->name) + ", found " + describe(cur_),
                       cur_.pos);
            }
        }
        advance();
        --depth_;
        const int count = static_cast<int>(n->kids.size());
        if (!f->takes(count)) {
            // "1 or 2 arguments", "0, 3, 4, 5 or 6 arguments"
            std::vector<int> allowed;
            // takes() may refuse a count between the two limits, so the message lists just the
            // accepted ones.
            for (int k = f->minArgs; k <= f->maxArgs; ++k)
                if (f->takes(k)) allowed.push_back(k);
            std::string want;
            for (size_t k = 0; k < allowed.size(); ++k)
                want += (k == 0 ? "" : k + 1 == allowed.size() ? " or "
                                                               : ", ") +
                        std::to_string(allowed[k]);
            syntax(std::string(f->name) + " takes " + want + (want == "1" ? " argument" : " arguments") + ", not " +
                       std::to_string(count),
                   name.pos);
        }
        // Sized once while parsing, so that evaluation fills the entries for each row without
        // growing the vectors.
        n->argValues.resize(n->kids.size());
        n->argBuffers.resize(n->kids.size());
        return n;
    }

    int variable(const std::string& name)
    {
        // A field used several times, in whatever ASCII case, shares one slot. Slots are numbered
        // by first appearance, and the first spelling is kept.
        const int found = out_.variableIndex(name);
        if (found >= 0) return found;
        out_.names_.push_back(name);
        return static_cast<int>(out_.names_.size()) - 1;
    }

    ClauseLexer lex_;
    ClauseToken cur_;
    ExpressionTree& out_;
    int depth_ = 0;
};

// These are defined here because destroying a Node needs its full definition, which exists only in
// this file.
ExpressionTree::ExpressionTree() = default;
ExpressionTree::~ExpressionTree() = default;
ExpressionTree::ExpressionTree(ExpressionTree&&) noexcept = default;
ExpressionTree& ExpressionTree::operator=(ExpressionTree&&) noexcept = default;

ExpressionTree ExpressionTree::parse(std::string_view text)
{
    ExpressionTree t;
    ExpressionParser p(text, t);
    t.root_ = p.parseAll();
    // Possible only after parsing, when all names are known; the three vectors share one index.
    // given_ starts out false, so a field nobody set is noticed.
    t.values_.resize(t.names_.size());
    t.given_.assign(t.names_.size(), false);
    return t;
}

int ExpressionTree::variableIndex(std::string_view name) const
{
    for (size_t k = 0; k < names_.size(); ++k)
        if (kv::com::asciiEqualsNoCase(names_[k], name))
            return static_cast<int>(k);
    return -1;
}

void ExpressionTree::setVariable(int index, const FieldValue& value)
{
    // The index is not tested; it must come from variableIndex() or have been checked against the
    // number of names.
    values_[static_cast<size_t>(index)].fromField(value);
    given_[static_cast<size_t>(index)] = true;
}

namespace {

constexpr int64_t kMinDay = -719162;  // 0001-01-01
constexpr int64_t kMaxDay = 2932896;  // 9999-12-31

[[noreturn]] void fail(const std::string& words, size_t pos) { throw EvalError{words + at(pos), pos}; }

// A value as a number: integral (whole) or real; text must hold a number.
bool numeric(const Value& v, size_t pos, bool& integral, int64_t& i, double& d)
{
    // Only one of i and d is written, as integral tells; callers must not read the other as the
    // value.
    switch (v.kind) {
    case Value::Integer:
        integral = true;
        i = v.i;
        return true;
    case Value::Real:
        integral = false;
        d = v.d;
        return true;
    case Value::Text: {
        Value n;
        if (!parseNumber(v.s, n)) {
            std::string shown = v.s.size() > 40 ? v.s.substr(0, 40) + "..." : v.s;
            fail("'" + shown + "' is not a number", pos);
        }
        return numeric(n, pos, integral, i, d);
    }
    // Nulls are dealt with by the callers beforehand, which leaves the dates for this case.
    default: fail("A date cannot be used as a number here", pos);
    }
}

void checkText(size_t size, size_t pos)
{
    if (size > kMaxTextBytes) fail("The text would be longer than " + std::to_string(kMaxTextBytes) + " bytes", pos);
}

void appendAsText(std::string& s, const Value& v)
{
    if (v.kind == Value::Text) s += v.s;
    else if (v.kind == Value::Date)
        appendDate(s, v.i);
    else if (v.kind == Value::DateTime)
        appendDateTime(s, v.i);
    else
        appendNumber(s, v);
}

bool isDate(const Value& v) { return v.kind == Value::Date || v.kind == Value::DateTime; }

// Whole days (dates) or seconds (date-times) to move a date by.
double stepOf(const Value& by, size_t pos)
{
    bool integral;
    int64_t i = 0;
    double d = 0;
    numeric(by, pos, integral, i, d);
    // Fractions are cut toward zero: 1.9 moves by 1 and -1.9 by -1.
    return integral ? static_cast<double>(i) : std::trunc(d);
}

void shiftDate(Value& acc, Value::Kind kind, int64_t when, double step, size_t pos)
{
    const double moved = static_cast<double>(when) + step;
    const double perDay = kind == Value::Date ? 1 : 86400;
    // The range is tested as a double before the cast, so a huge step cannot overflow int64_t, and
    // the negated form refuses NaN too. The upper bound is the start of the day after the last,
    // which lets a date-time reach the final second of 9999-12-31.
    if (!(moved >= kMinDay * perDay && moved < (kMaxDay + 1) * perDay)) fail("The date is out of range", pos);
    acc.kind = kind;
    acc.i = static_cast<int64_t>(moved);
}

void applyNumeric(Value& acc, const Value& r, char op, size_t accPos, size_t rPos, size_t opPos)
{
    bool ai, bi;
    int64_t x = 0, y = 0;
    double a = 0, b = 0;
    numeric(acc, accPos, ai, x, a);
    numeric(r, rPos, bi, y, b);
    // Two integers stay exact as long as the result fits. On overflow the switch is left and the
    // same operation is done in real numbers. '/' has no case here, so 7 / 2 is 3.5.
    if (ai && bi) {
        int64_t out = 0;
        switch (op) {
        case '+':
            if (!__builtin_add_overflow(x, y, &out)) return acc.setInteger(out);
            break;
        case '-':
            if (!__builtin_sub_overflow(x, y, &out)) return acc.setInteger(out);
            break;
        case '*':
            if (!__builtin_mul_overflow(x, y, &out)) return acc.setInteger(out);
            break;
        case '%':
            if (y == 0) fail("Division by zero", opPos);
            // INT64_MIN % -1 would overflow, and the remainder is 0 in any case.
            if (y == -1) return acc.setInteger(0);
            out = x % y;
            // Same rule as MOD: the remainder follows the sign of the divisor, so -7 % 3 is 2.
            if (out != 0 && ((out < 0) != (y < 0))) out += y;
            return acc.setInteger(out);
        default: break;
        }
    }
    if (ai) a = static_cast<double>(x);
    if (bi) b = static_cast<double>(y);
    double out = 0;
    switch (op) {
    case '+': out = a + b; break;
    case '-': out = a - b; break;
    case '*': out = a * b; break;
    case '/':
        if (b == 0) fail("Division by zero", opPos);
        out = a / b;
        break;
    case '%':
        if (b == 0) fail("Division by zero", opPos);
        out = std::fmod(a, b);
        if (out != 0 && ((out < 0) != (b < 0))) out += b;
        break;
    default: break;
    }
    if (!std::isfinite(out)) fail("The result is not a finite number", opPos);
    acc.setReal(out);
}

}  // namespace

// Walks the tree for one row. The references returned point into nodes or into values_ and stay
// valid because each node writes only to its own value.
struct Evaluation {
    ExpressionTree& tree;

    const Value& eval(Node& n)
    {
        switch (n.kind) {
        case Node::Constant: return n.value;
        case Node::Variable: {
            const size_t k = static_cast<size_t>(n.variable);
            // A field set to null counts as given; only one that was not set at all is an error.
            if (!tree.given_[k]) fail("No value was given for the field [" + tree.names_[k] + "]", n.pos);
            return tree.values_[k];
        }
        case Node::Negate: {
            const Value& v = eval(*n.kids[0]);
            if (v.kind == Value::Null) {
                n.value.setNull();
                return n.value;
            }
            bool integral;
            int64_t i = 0;
            double d = 0;
            numeric(v, n.kids[0]->pos, integral, i, d);
            // -INT64_MIN does not fit in an integer, so it becomes a real number.
            if (integral && i != INT64_MIN) n.value.setInteger(-i);
            else
                n.value.setReal(integral ? -static_cast<double>(i) : -d);
            return n.value;
        }
        case Node::Chain: return chain(n);
        case Node::Call: return call(n);
        }
        return n.value;
    }

    const Value& chain(Node& n)
    {
        Value& acc = n.value;
        const Value& first = eval(*n.kids[0]);
        // A null operand makes the whole chain null and ends it; operands behind it are not
        // evaluated, so their errors do not show.
        if (first.kind == Value::Null) {
            acc.setNull();
            return acc;
        }
        // The first operand is copied because acc is changed at every step, while first may be a
        // field's value or a constant needed again.
        acc.assign(first);
        for (size_t k = 1; k < n.kids.size(); ++k) {
            const Value& r = eval(*n.kids[k]);
            if (r.kind == Value::Null) {
                acc.setNull();
                return acc;
            }
            const char op = n.ops[k - 1];
            const size_t opPos = n.opPositions[k - 1];
            // '+' joins only when both sides are text: '1' + '2' is "12", but '5' + 3 is computed
            // and gives 8. '&' joins whatever the kinds.
            if (op == '&' || (op == '+' && acc.kind == Value::Text && r.kind == Value::Text)) {
                if (acc.kind != Value::Text) {
                    // The number or date so far becomes its text, built in place.
                    Value held;
                    // The value is saved first because beginText() turns acc into a text. Copying
                    // these three members is enough, as acc is no text here.
                    held.kind = acc.kind;
                    held.i = acc.i;
                    held.d = acc.d;
                    appendAsText(acc.beginText(), held);
                }
                appendAsText(acc.s, r);
                checkText(acc.s.size(), opPos);
            } else if ((op == '+' || op == '-') && isDate(acc)) {
                if (op == '-' && isDate(r)) {
                    // Two dates differ in days. As soon as a date-time takes part the result is in
                    // seconds, a date counting as its midnight: 108000 (1970-01-02 06:00) less day
                    // 1 is 108000 - 86400 = 21600.
                    if (acc.kind == Value::Date && r.kind == Value::Date) acc.setInteger(acc.i - r.i);
                    else
                        acc.setInteger((acc.kind == Value::Date ? acc.i * 86400 : acc.i) -
                                       (r.kind == Value::Date ? r.i * 86400 : r.i));
                } else {
                    // The step is in days for a date and in seconds for a date-time. Adding two
                    // dates ends here as well: stepOf() refuses the second one.
                    const double step = stepOf(r, n.kids[k]->pos);
                    shiftDate(acc, acc.kind, acc.i, op == '+' ? step : -step, opPos);
                }
            } else if (op == '+' && isDate(r)) {
                // A number before a date moves it just as one behind it does, and the result takes
                // the date's kind. Number minus date is not covered and is refused in
                // applyNumeric().
                shiftDate(acc, r.kind, r.i, stepOf(acc, n.kids[0]->pos), opPos);
            } else {
                // An error in the left value is reported at the first operand, since acc stands
                // for everything computed so far.
                applyNumeric(acc, r, op, n.kids[0]->pos, n.kids[k]->pos, opPos);
            }
        }
        return acc;
    }

    const Value& call(Node& n)
    {
        bool anyNull = false;
        for (size_t k = 0; k < n.kids.size(); ++k) {
            // All arguments are evaluated even after a null, so an error in a later one is still
            // reported.
            n.argValues[k] = &eval(*n.kids[k]);
            anyNull = anyNull || n.argValues[k]->kind == Value::Null;
        }
        // One null argument makes the result null without calling the function, so the bodies need
        // no test for null.
        if (anyNull) {
            n.value.setNull();
            return n.value;
        }
        Args args;
        args.values = n.argValues.data();
        args.positions = n.argPositions.data();
        args.buffers = n.argBuffers.data();
        args.count = static_cast<int>(n.kids.size());
        args.callPosition = n.pos;
        args.name = n.function->name;
        try {
            n.function->body(args, n.value);
        } catch (EvalError& e) {
            // The bodies throw with a position but without naming it in the words; it is added
            // here. Arguments are evaluated outside the try, so an error from a nested call does
            // not get its position twice.
            e.message += at(e.position);
            throw;
        }
        return n.value;
    }
};

const Value& ExpressionTree::evaluate()
{
    // The result lives in the tree: a caller must copy it before the next evaluation or a change
    // of the values.
    Evaluation e{*this};
    return e.eval(*root_);
}

}  // namespace kv::engine::expr
