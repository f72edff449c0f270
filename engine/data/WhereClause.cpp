/*
 * Parses an SQL-like where clause into a tree, then tests rows against it or writes it out as an
 * OGR filter. The parser pulls tokens from the lexer one at a time, lists each field name once in
 * names_ and builds the nodes under root_. A clause with fields needs bind before rows are tested,
 * because bind sets the slots that eval hands to the row callback. Evaluation is three-valued, and
 * a row matches only when the result is True. The SQL writer walks the same tree and uses the
 * bound field types to decide how literals are quoted.
 */
#include "engine/data/WhereClause.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/data/ClauseLexer.h"
#include "engine/data/FieldTypes.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

// One side of a predicate, a field or a literal. The kind says which members count: number and
// integral for Number, text for Text, and name, nameIndex, slot and type for Field.
struct Operand {
    enum Kind : uint8_t { Field,
                          Number,
                          Text,
                          Null } kind = Null;
    std::string name;  // field name
    // Index into the clause's names_, shared by operands that name the same field in different
    // case; -1 for a literal.
    int nameIndex = -1;
    // Set by bind and passed to the row callback to fetch the value.
    int slot = -1;
    // Stays 0 until bind; literals beside the field are then written to SQL in their own form.
    int32_t type = 0;
    double number = 0;
    // Taken from the spelling, not the value: 5 is integral, while 5.0 and 5e0 are not.
    bool integral = false;
    std::string text;
    // Where the operand starts in the clause text, kept so that bind can report the place of an
    // unknown field.
    size_t position = 0;
};

// The values of a long IN list of literals, so a row is tested in constant
// time: whole numbers exactly, every number (and numeric text) as a double,
// texts as they are; a NULL in the list makes a miss unknown.
struct InLookup {
    // Kept apart from the doubles so that an integer row value is matched exactly. As a double
    // 9007199254740993 rounds to 9007199254740992 and would hit that literal by mistake.
    std::unordered_set<int64_t> integers;
    std::unordered_set<double> otherNumbers;  // reals and numeric texts
    // Holds every literal that reads as a number, whole or not; real and text row values are
    // looked up here.
    std::unordered_set<double> allNumbers;
    std::unordered_set<std::string> texts;
    bool hasNull = false;
};

// One node of the parsed clause. Or, And and Not hold their children in terms, while the other
// kinds are leaves that hold their values in operands, with the tested value first.
struct WhereNode {
    enum Kind : uint8_t { Or,
                          And,
                          Not,
                          Compare,
                          Like,
                          In,
                          Between,
                          IsNull } kind = And;
    // The order matters, since toSql uses the value as an index into its list of operator texts.
    enum Op : uint8_t { Eq,
                        Ne,
                        Lt,
                        Le,
                        Gt,
                        Ge } op = Eq;
    // Set by the inner NOT of IS NOT NULL, NOT LIKE, NOT IN and NOT BETWEEN. A NOT before a whole
    // condition becomes a Not node instead.
    bool negated = false;
    // 0 means that the LIKE had no ESCAPE part.
    char escape = 0;
    // Or and And: every term of a chain ("a OR b OR c" is one node of three),
    // so long chains stay one level deep; Not: its one term.
    std::vector<std::unique_ptr<WhereNode>> terms;
    std::vector<Operand> operands;           // Compare: 2; Like: 2; In: 1 + list; Between: 3; IsNull: 1
    std::unique_ptr<const InLookup> lookup;  // In: a long list of literals
};

namespace {

using Tok = ClauseTok;
using Token = ClauseToken;

// Counts from 1 for the reader of the message, while the position stored in the exception counts
// from 0.
std::string at(size_t pos) { return " at position " + std::to_string(pos + 1); }

// A text that holds a number (blanks around it and a leading "+" allowed).
bool textAsNumber(std::string_view s, double& out)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // std::from_chars does not accept a leading "+", so it has to go first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used up: "12a" stops at the "a" and is not a number.
    return ec == std::errc() && p == s.data() + s.size();
}

// Only bare identifiers count, so a field written [Or] or a text 'or' is never taken for the
// keyword.
bool isKeyword(const Token& t, const char* kw) { return t.kind == Tok::Ident && kv::com::asciiEqualsNoCase(t.text, kw); }

}  // namespace

// Recursive-descent parser with one token of lookahead. Each parse method finds its first token in
// cur_ and leaves cur_ on the token after its last. Precedence rises from parseOr through parseAnd
// and parseNot to parsePredicate, so "a=1 OR b=2 AND c=3" groups the last two. An error throws
// WhereClauseError and ends the parse.
class WhereParser {
public:
    WhereParser(std::string_view text, WhereClause& out) : lex_(text, ClauseDialect{}), out_(out) { advance(); }

    std::unique_ptr<WhereNode> parseAll()
    {
        auto n = parseOr();
        // Without this check the tail of "[A] = 1 [B]" would be dropped silently.
        if (cur_.kind != Tok::End) fail("Unexpected '" + describe(cur_) + "'");
        return n;
    }

private:
    void advance()
    {
        cur_ = lex_.next();
        // An Error token carries the lexer's message in its text.
        if (cur_.kind == Tok::Error) throw WhereClauseError(cur_.text + at(cur_.pos), cur_.pos);
    }
    [[noreturn]] void fail(const std::string& what) { throw WhereClauseError(what + at(cur_.pos), cur_.pos); }
    static std::string describe(const Token& t)
    {
        switch (t.kind) {
        case Tok::End: return "end of text";
        case Tok::LParen: return "(";
        case Tok::RParen: return ")";
        case Tok::Comma: return ",";
        case Tok::Minus: return "-";
        case Tok::Field: return "[" + t.text + "]";
        case Tok::Text: return "'" + t.text + "'";
        default: return t.text;
        }
    }

    // "a OR b OR c" (and the same for AND) becomes one node with every term.
    template <class Next>
    std::unique_ptr<WhereNode> chain(WhereNode::Kind k, const char* keyword, Next next)
    {
        // Without the keyword after it, a single term is returned as it is, so no Or or And node
        // has just one term when it is created here.
        auto first = next();
        if (!isKeyword(cur_, keyword)) return first;
        auto n = std::make_unique<WhereNode>();
        n->kind = k;
        n->terms.push_back(std::move(first));
        while (isKeyword(cur_, keyword)) {
            advance();
            n->terms.push_back(next());
        }
        if (k == WhereNode::Or) foldEqualities(*n);
        return n;
    }

    // A long run of "[F] = literal" terms in one OR chain reads as one
    // "[F] IN (...)": tested in constant time per row instead of term by term.
    static void foldEqualities(WhereNode& chain)
    {
        // Counts equalities on one field. With eight terms on [F] and one on [G], the chain ends
        // up with two terms: an IN on [F] and the plain comparison on [G].
        constexpr size_t kFoldFrom = 8;
        // The field must stand on the left and the literal on the right. "= NULL" is left alone,
        // as are the other operators.
        auto literalEquality = [](const WhereNode& t) {
            return t.kind == WhereNode::Compare && t.op == WhereNode::Eq && t.operands[0].kind == Operand::Field &&
                   (t.operands[1].kind == Operand::Number || t.operands[1].kind == Operand::Text);
        };
        // A first pass counts per field, because the second must know at the first equality
        // whether enough of them follow.
        std::unordered_map<int, size_t> perField;
        for (const auto& t : chain.terms)
            if (literalEquality(*t)) ++perField[t->operands[0].nameIndex];
        // Plain pointers to nodes owned by kept. They stay valid when kept grows, since only the
        // unique_ptrs move and not the nodes.
        std::unordered_map<int, WhereNode*> lists;
        std::vector<std::unique_ptr<WhereNode>> kept;
        for (auto& t : chain.terms) {
            if (!literalEquality(*t) || perField[t->operands[0].nameIndex] < kFoldFrom) {
                kept.push_back(std::move(t));
                continue;
            }
            WhereNode*& list = lists[t->operands[0].nameIndex];
            // The new IN takes the place of the field's first folded term; the later ones only add
            // their literal to it.
            if (!list) {
                auto in = std::make_unique<WhereNode>();
                in->kind = WhereNode::In;
                in->operands.push_back(t->operands[0]);
                list = in.get();
                kept.push_back(std::move(in));
            }
            list->operands.push_back(t->operands[1]);
        }
        // Runs once the lists are complete, as a lookup does not pick up literals added later.
        for (auto& [field, list] : lists) buildLookup(*list);
        chain.terms = std::move(kept);
    }

    // Fills the hash sets for an IN node. On an early return lookup stays null and eval compares
    // the list item by item.
    static void buildLookup(WhereNode& in)
    {
        // The size includes the tested field, so it takes at least 16 literals. A folded chain of
        // 8 to 15 equalities becomes an IN without a lookup.
        constexpr size_t kLookupFrom = 16;
        if (in.operands.size() <= kLookupFrom || in.operands[0].kind != Operand::Field) return;
        auto lookup = std::make_unique<InLookup>();
        for (size_t i = 1; i < in.operands.size(); ++i) {
            const Operand& o = in.operands[i];
            switch (o.kind) {
            case Operand::Field: return;  // compared row by row
            case Operand::Null: lookup->hasNull = true; break;
            case Operand::Number:
                lookup->allNumbers.insert(o.number);
                // An int64 ends near 9.22e18, so the bound keeps the cast in range. operandValue
                // uses the same bound, and the two must agree on which literals are integers.
                if (o.integral && std::fabs(o.number) < 9.0e18)
                    lookup->integers.insert(static_cast<int64_t>(o.number));
                else
                    lookup->otherNumbers.insert(o.number);
                break;
            case Operand::Text: {
                lookup->texts.insert(o.text);
                double d = 0;
                // A numeric text such as '12' is entered as a number too, so that it can match a
                // row value of 12.
                if (textAsNumber(o.text, d)) {
                    lookup->otherNumbers.insert(d);
                    lookup->allNumbers.insert(d);
                }
                break;
            }
            }
        }
        in.lookup = std::move(lookup);
    }

    std::unique_ptr<WhereNode> parseOr()
    {
        return chain(WhereNode::Or, "OR", [this] { return parseAnd(); });
    }
    std::unique_ptr<WhereNode> parseAnd()
    {
        return chain(WhereNode::And, "AND", [this] { return parseNot(); });
    }
    // NOT and parentheses are where the parser (and every walk of the tree)
    // goes one level deeper: past kMaxNesting the clause is refused.
    std::unique_ptr<WhereNode> parseNot()
    {
        // A "(" at this point groups conditions; the parenthesis of an IN list is consumed in
        // parsePredicate and does not count as nesting.
        if (!isKeyword(cur_, "NOT") && cur_.kind != Tok::LParen) return parsePredicate();
        if (depth_ >= WhereClause::kMaxNesting)
            fail("The clause nests parentheses or NOT more than " + std::to_string(WhereClause::kMaxNesting) +
                 " levels deep");
        ++depth_;
        std::unique_ptr<WhereNode> n;
        if (isKeyword(cur_, "NOT")) {
            advance();
            n = std::make_unique<WhereNode>();
            n->kind = WhereNode::Not;
            // Takes only the next condition, so NOT binds tighter than AND: "NOT a=1 AND b=2"
            // negates just a=1.
            n->terms.push_back(parseNot());
        } else {
            advance();
            n = parseOr();
            if (cur_.kind != Tok::RParen) fail("Missing ')'");
            advance();
        }
        // A throw skips this decrement, but it also ends the parse, so the count is not used
        // again.
        --depth_;
        return n;
    }

    // Reads one field or literal and moves past it. Both [Name] and a bare word are fields, and a
    // new field name is added to the clause's names_.
    Operand parseOperand()
    {
        Operand o;
        o.position = cur_.pos;
        bool minus = false;
        if (cur_.kind == Tok::Minus) {
            minus = true;
            advance();
            // A minus is only the sign of a number literal; there is no arithmetic, so "-[A]" is
            // refused.
            if (cur_.kind != Tok::Number) fail("A number must follow '-'");
        }
        switch (cur_.kind) {
        case Tok::Field:
            o.kind = Operand::Field;
            o.name = cur_.text;
            break;
        case Tok::Ident:
            if (isKeyword(cur_, "NULL")) {
                o.kind = Operand::Null;
            } else if (isKeyword(cur_, "AND") || isKeyword(cur_, "OR") || isKeyword(cur_, "NOT") ||
                       isKeyword(cur_, "LIKE") || isKeyword(cur_, "IN") || isKeyword(cur_, "BETWEEN") ||
                       isKeyword(cur_, "IS")) {
                fail("Unexpected '" + cur_.text + "'");
            } else {
                o.kind = Operand::Field;
                o.name = cur_.text;
            }
            break;
        case Tok::Number: {
            o.kind = Operand::Number;
            const std::string& s = cur_.text;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), o.number);
            // The whole token must convert, and a number too large for a double is refused as
            // well.
            if (ec != std::errc() || p != s.data() + s.size()) fail("Malformed number '" + s + "'");
            o.integral = s.find_first_of(".eE") == std::string::npos;
            if (minus) o.number = -o.number;
            break;
        }
        case Tok::Text:
            o.kind = Operand::Text;
            o.text = cur_.text;
            break;
        default: fail("Expected a field or a value, found '" + describe(cur_) + "'");
        }
        if (o.kind == Operand::Field) {
            int idx = -1;
            // Names are matched without case, so [Pop] and [POP] share one entry and are resolved
            // once. The first spelling is the one bind passes on.
            for (size_t i = 0; i < out_.names_.size(); ++i)
                if (kv::com::asciiEqualsNoCase(out_.names_[i], o.name)) idx = static_cast<int>(i);
            if (idx < 0) {
                idx = static_cast<int>(out_.names_.size());
                out_.names_.push_back(o.name);
            }
            o.nameIndex = idx;
        }
        advance();
        return o;
    }

    // Reads the first operand, then lets the next token choose the predicate. Every branch returns
    // or throws, and fail does not return.
    std::unique_ptr<WhereNode> parsePredicate()
    {
        auto n = std::make_unique<WhereNode>();
        n->operands.push_back(parseOperand());
        if (cur_.kind == Tok::Op) {
            n->kind = WhereNode::Compare;
            // A reference into cur_, so the operator must be compared before advance overwrites
            // it.
            const std::string& op = cur_.text;
            if (op == "=") n->op = WhereNode::Eq;
            else if (op == "<>" || op == "!=")
                n->op = WhereNode::Ne;
            else if (op == "<")
                n->op = WhereNode::Lt;
            else if (op == "<=")
                n->op = WhereNode::Le;
            else if (op == ">")
                n->op = WhereNode::Gt;
            else
                n->op = WhereNode::Ge;
            advance();
            n->operands.push_back(parseOperand());
            return n;
        }
        if (isKeyword(cur_, "IS")) {
            advance();
            n->kind = WhereNode::IsNull;
            if (isKeyword(cur_, "NOT")) {
                n->negated = true;
                advance();
            }
            if (!isKeyword(cur_, "NULL")) fail("Expected NULL");
            advance();
            return n;
        }
        // This NOT stands after the operand, as in "[A] NOT IN (1, 2)"; one in front was handled
        // by parseNot.
        if (isKeyword(cur_, "NOT")) {
            n->negated = true;
            advance();
        }
        if (isKeyword(cur_, "LIKE")) {
            n->kind = WhereNode::Like;
            advance();
            n->operands.push_back(parseOperand());
            if (isKeyword(cur_, "ESCAPE")) {
                advance();
                // The size is in bytes, so the escape has to be a single-byte character.
                if (cur_.kind != Tok::Text || cur_.text.size() != 1) fail("ESCAPE needs one character in quotes");
                n->escape = cur_.text[0];
                advance();
            }
            return n;
        }
        if (isKeyword(cur_, "IN")) {
            n->kind = WhereNode::In;
            advance();
            if (cur_.kind != Tok::LParen) fail("Expected '(' after IN");
            advance();
            for (;;) {
                // At least one item is needed: in "IN ()" the ")" reaches parseOperand, which
                // refuses it.
                n->operands.push_back(parseOperand());
                if (cur_.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                if (cur_.kind == Tok::RParen) {
                    advance();
                    break;
                }
                fail("Expected ',' or ')' in the IN list");
            }
            buildLookup(*n);
            return n;
        }
        if (isKeyword(cur_, "BETWEEN")) {
            n->kind = WhereNode::Between;
            advance();
            n->operands.push_back(parseOperand());
            // The AND between the bounds is consumed here, so parseAnd never sees it as a link
            // between conditions.
            if (!isKeyword(cur_, "AND")) fail("Expected AND in BETWEEN");
            advance();
            n->operands.push_back(parseOperand());
            return n;
        }
        if (n->negated) fail("Expected LIKE, IN or BETWEEN after NOT");
        fail("Expected a comparison after '" + (n->operands[0].kind == Operand::Field ? n->operands[0].name : std::string("value")) + "'");
    }

    ClauseLexer lex_;
    Token cur_;
    WhereClause& out_;
    int depth_ = 0;
};

// Defined here because destroying the tree held by root_ needs the complete WhereNode type.
WhereClause::WhereClause() = default;
WhereClause::~WhereClause() = default;
WhereClause::WhereClause(WhereClause&&) noexcept = default;
WhereClause& WhereClause::operator=(WhereClause&&) noexcept = default;

// Blank text gives a clause without a root, which matches every row and yields an empty OGR
// filter. Malformed text throws WhereClauseError.
WhereClause WhereClause::parse(std::string_view text)
{
    WhereClause c;
    size_t b = 0;
    while (b < text.size() && kv::com::asciiIsSpace(text[b])) ++b;
    if (b == text.size()) return c;
    WhereParser p(text, c);
    c.root_ = p.parseAll();
    return c;
}

namespace {

// Visits a node's own operands before those of its children, and does nothing for a null root.
template <class F>
void forEachOperand(WhereNode* n, F&& f)
{
    if (!n) return;
    for (auto& o : n->operands) f(o);
    for (auto& t : n->terms) forEachOperand(t.get(), f);
}

}  // namespace

// Asks resolve once for each distinct field name and copies the slot and type it gives into every
// operand of that field. An unknown name throws.
void WhereClause::bind(const std::function<bool(const std::string&, FieldBinding&)>& resolve)
{
    // Results are collected first and written to the tree only after every name has resolved, so a
    // failed bind leaves the earlier slots and types as they were.
    std::vector<FieldBinding> bound(names_.size());
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!resolve(names_[i], bound[i])) {
            size_t pos = 0;
            forEachOperand(root_.get(), [&](Operand& o) {
                if (o.nameIndex == static_cast<int>(i) && pos == 0) pos = o.position;
            });
            throw WhereClauseError("Unknown field [" + names_[i] + "]" + at(pos), pos);
        }
    }
    forEachOperand(root_.get(), [&](Operand& o) {
        if (o.kind == Operand::Field) {
            o.slot = bound[static_cast<size_t>(o.nameIndex)].slot;
            o.type = bound[static_cast<size_t>(o.nameIndex)].type;
        }
    });
}

namespace {

enum class Tri { False,
                 True,
                 Unknown };

// NOT of Unknown stays Unknown, so a row with a NULL in [A] matches neither "[A] = 3" nor "NOT [A]
// = 3".
Tri notTri(Tri t) { return t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True); }

// Whole literals become integers so that compareValues can compare them exactly with integer row
// values; those of 9.0e18 or more stay real because the cast could overflow.
ValueRef operandValue(const Operand& o, const RowValueFn& row)
{
    switch (o.kind) {
    case Operand::Field: return row(o.slot);
    case Operand::Number: return o.integral && std::fabs(o.number) < 9.0e18 ? ValueRef::integer(static_cast<int64_t>(o.number)) : ValueRef::real(o.number);
    case Operand::Text: return ValueRef::text(o.text);
    default: return ValueRef::null();
    }
}

bool asNumber(const ValueRef& v, double& out)
{
    if (v.kind == ValueRef::Integer) {
        out = static_cast<double>(v.i);
        return true;
    }
    if (v.kind == ValueRef::Real) {
        out = v.d;
        return true;
    }
    if (v.kind == ValueRef::Text) return textAsNumber(v.s, out);
    return false;
}

// <0, 0, >0; Unknown when either side is NULL or they cannot be compared.
bool compareValues(const ValueRef& a, const ValueRef& b, int& cmp)
{
    if (a.kind == ValueRef::Null || b.kind == ValueRef::Null) return false;
    // Compared as int64, since a double cannot tell neighbouring integers above 2^53 apart.
    if (a.kind == ValueRef::Integer && b.kind == ValueRef::Integer) {
        cmp = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        return true;
    }
    // Two texts compare byte by byte even when both hold numbers: "10" sorts before "9", and case
    // counts.
    if (a.kind == ValueRef::Text && b.kind == ValueRef::Text) {
        const int c = a.s.compare(b.s);
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    // Mixed kinds meet as doubles, so the text "12" equals the number 12, while "abc" against 12
    // cannot be compared.
    double x, y;
    if (asNumber(a, x) && asNumber(b, y)) {
        cmp = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    return false;
}

// Turns the ordering into a three-valued answer. For "abc" against 5, = is False, <> is True and <
// is Unknown; with a NULL on either side every operator gives Unknown.
Tri compareOp(WhereNode::Op op, const ValueRef& a, const ValueRef& b)
{
    int c = 0;
    if (!compareValues(a, b, c)) {
        if (a.kind == ValueRef::Null || b.kind == ValueRef::Null) return Tri::Unknown;
        // A text that is no number never equals a number.
        return op == WhereNode::Ne ? Tri::True : (op == WhereNode::Eq ? Tri::False : Tri::Unknown);
    }
    bool r = false;
    switch (op) {
    case WhereNode::Eq: r = c == 0; break;
    case WhereNode::Ne: r = c != 0; break;
    case WhereNode::Lt: r = c < 0; break;
    case WhereNode::Le: r = c <= 0; break;
    case WhereNode::Gt: r = c > 0; break;
    case WhereNode::Ge: r = c >= 0; break;
    }
    return r ? Tri::True : Tri::False;
}

// The view points into v's text or into buf, so both must outlive it. Callers rule out NULL first,
// as it would be read as a real.
std::string_view textOf(const ValueRef& v, std::string& buf)
{
    if (v.kind == ValueRef::Text) return v.s;
    char tmp[64];
    std::to_chars_result r{};
    if (v.kind == ValueRef::Integer) r = std::to_chars(tmp, tmp + sizeof tmp, v.i);
    else
        r = std::to_chars(tmp, tmp + sizeof tmp, v.d);
    buf.assign(tmp, r.ptr);
    return buf;
}

// Evaluates a node for one row by walking down the tree. Field values are fetched through the
// callback as they are needed, so terms after the deciding one cost nothing.
Tri eval(const WhereNode* n, const RowValueFn& row)
{
    switch (n->kind) {
    case WhereNode::Or:
    case WhereNode::And: {
        // The first term that decides (True for OR, False for AND) ends it;
        // otherwise an unknown term leaves the whole unknown.
        const Tri decides = n->kind == WhereNode::Or ? Tri::True : Tri::False;
        bool unknown = false;
        for (const auto& t : n->terms) {
            const Tri r = eval(t.get(), row);
            if (r == decides) return r;
            unknown = unknown || r == Tri::Unknown;
        }
        // No term decided, so the answer is the opposite: False for OR, True for AND.
        return unknown ? Tri::Unknown : notTri(decides);
    }
    case WhereNode::Not: return notTri(eval(n->terms.front().get(), row));
    case WhereNode::Compare:
        return compareOp(n->op, operandValue(n->operands[0], row), operandValue(n->operands[1], row));
    case WhereNode::IsNull: {
        const bool isNull = operandValue(n->operands[0], row).kind == ValueRef::Null;
        // Never Unknown, since this test is about NULL itself.
        return (isNull != n->negated) ? Tri::True : Tri::False;
    }
    case WhereNode::Like: {
        const ValueRef v = operandValue(n->operands[0], row);
        const ValueRef p = operandValue(n->operands[1], row);
        if (v.kind == ValueRef::Null || p.kind == ValueRef::Null) return Tri::Unknown;
        // Buffers for numbers turned into text; they must live until likeMatch has read the views.
        std::string b1, b2;
        const bool m = likeMatch(textOf(v, b1), textOf(p, b2), n->escape);
        return (m != n->negated) ? Tri::True : Tri::False;
    }
    case WhereNode::In: {
        const ValueRef v = operandValue(n->operands[0], row);
        if (v.kind == ValueRef::Null) return Tri::Unknown;
        // A NaN cannot be found in a hash set, so it takes the scan below and is treated as "="
        // would treat it.
        if (n->lookup && !(v.kind == ValueRef::Real && std::isnan(v.d))) {
            const InLookup& l = *n->lookup;
            double x = 0;
            bool hit = false;
            if (v.kind == ValueRef::Integer)
                hit = l.integers.count(v.i) || l.otherNumbers.count(static_cast<double>(v.i));
            else if (v.kind == ValueRef::Real)
                hit = l.allNumbers.count(v.d);
            else
                hit = l.texts.count(std::string(v.s)) || (textAsNumber(v.s, x) && l.allNumbers.count(x));
            if (hit) return n->negated ? Tri::False : Tri::True;
            // The value might equal the NULL, so a miss stays Unknown even when negated: 5 NOT IN
            // (1, NULL) does not match.
            if (l.hasNull) return Tri::Unknown;
            return n->negated ? Tri::True : Tri::False;
        }
        bool unknown = false;
        for (size_t i = 1; i < n->operands.size(); ++i) {
            const Tri t = compareOp(WhereNode::Eq, v, operandValue(n->operands[i], row));
            if (t == Tri::True) return n->negated ? Tri::False : Tri::True;
            if (t == Tri::Unknown) unknown = true;
        }
        if (unknown) return Tri::Unknown;
        return n->negated ? Tri::True : Tri::False;
    }
    case WhereNode::Between: {
        const ValueRef v = operandValue(n->operands[0], row);
        const Tri lo = compareOp(WhereNode::Ge, v, operandValue(n->operands[1], row));
        const Tri hi = compareOp(WhereNode::Le, v, operandValue(n->operands[2], row));
        Tri r;
        // One failed bound settles it even if the other is NULL: 5 BETWEEN 10 AND NULL is False,
        // so its NOT BETWEEN is True.
        if (lo == Tri::False || hi == Tri::False) r = Tri::False;
        else if (lo == Tri::Unknown || hi == Tri::Unknown)
            r = Tri::Unknown;
        else
            r = Tri::True;
        return n->negated ? notTri(r) : r;
    }
    }
    return Tri::Unknown;
}

// Doubles inner quotes so that they do not end the name: a"b becomes "a""b".
std::string quoteName(const std::string& name)
{
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Doubles inner apostrophes in the same way: it's becomes 'it''s'.
std::string quoteText(const std::string& text)
{
    std::string r = "'";
    for (char c : text) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

std::string numberText(double v, bool integral)
{
    char buf[64];
    std::to_chars_result r{};
    // The integer form keeps plain digits. As a double, 100000 would come out in its shortest
    // form, 1e+05, which is a different text once it is quoted for a text field.
    if (integral && std::fabs(v) < 9.0e18) r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A literal as OGR should see it next to a field of type `type` (0 = unknown).
std::string literalSql(const Operand& o, int32_t againstType)
{
    switch (o.kind) {
    case Operand::Field: return quoteName(o.name);
    case Operand::Null: return "NULL";
    case Operand::Number:
        // Beside a text field a number is quoted, so [Code] = 5 becomes "Code" = '5'.
        if (againstType && isTextFieldType(againstType)) return quoteText(numberText(o.number, o.integral));
        return numberText(o.number, o.integral);
    case Operand::Text:
        // The reverse case: beside a number field '12' is written as 12, while a text that is no
        // number stays quoted.
        if (againstType && isNumericFieldType(againstType)) {
            double d;
            if (asNumber(ValueRef::text(o.text), d)) return numberText(d, false);
        }
        return quoteText(o.text);
    }
    return "NULL";
}

// The first field decides how the predicate's literals are written; without a field the answer is
// 0, for unknown.
int32_t fieldTypeOf(const std::vector<Operand>& ops)
{
    for (const auto& o : ops)
        if (o.kind == Operand::Field) return o.type;
    return 0;
}

// Every node is written in its own parentheses, so the tree's grouping holds whatever precedence
// the reader applies: NOT [A] = 1 becomes (NOT ("A" = 1)).
std::string toSql(const WhereNode* n)
{
    switch (n->kind) {
    case WhereNode::Or:
    case WhereNode::And: {
        // One flat chain, so a long one adds no nesting for OGR's parser either.
        const char* op = n->kind == WhereNode::Or ? " OR " : " AND ";
        std::string s = "(";
        for (size_t i = 0; i < n->terms.size(); ++i) {
            if (i) s += op;
            s += toSql(n->terms[i].get());
        }
        return s + ")";
    }
    case WhereNode::Not: return "(NOT " + toSql(n->terms.front().get()) + ")";
    default: break;
    }
    const int32_t t = fieldTypeOf(n->operands);
    auto lit = [&](size_t i) { return literalSql(n->operands[i], t); };
    switch (n->kind) {
    case WhereNode::Compare: {
        // Must stay in the order of WhereNode::Op.
        static const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
        return "(" + lit(0) + " " + ops[n->op] + " " + lit(1) + ")";
    }
    case WhereNode::IsNull: return "(" + lit(0) + (n->negated ? " IS NOT NULL)" : " IS NULL)");
    case WhereNode::Like: {
        // The pattern is written as if beside a text field, whatever the tested field's type,
        // because LIKE works on text.
        std::string s = "(" + lit(0) + (n->negated ? " NOT LIKE " : " LIKE ") + literalSql(n->operands[1], kFieldTypeText);
        if (n->escape) s += " ESCAPE " + quoteText(std::string(1, n->escape));
        return s + ")";
    }
    case WhereNode::In: {
        std::string s = "(" + lit(0) + (n->negated ? " NOT IN (" : " IN (");
        for (size_t i = 1; i < n->operands.size(); ++i) s += (i > 1 ? ", " : "") + lit(i);
        return s + "))";
    }
    case WhereNode::Between:
        return "(" + lit(0) + (n->negated ? " NOT BETWEEN " : " BETWEEN ") + lit(1) + " AND " + lit(2) + ")";
    default: return "";
    }
}

// Length of a UTF-8 character judged by its first byte: 0xC3 >> 5 is 6, so two bytes. A stray
// continuation byte counts as one, so the matcher always moves on.
size_t utf8Len(unsigned char c)
{
    if (c < 0x80) return 1;
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    return 1;
}

}  // namespace

// Unknown counts as no match, and a clause without a root matches everything.
bool WhereClause::matches(const RowValueFn& value) const
{
    if (!root_) return true;
    return eval(root_.get(), value) == Tri::True;
}

namespace {
// Size of the longest OR, AND or IN list anywhere in the tree; the tested operand of an IN is not
// counted.
size_t longestChain(const WhereNode* n)
{
    size_t longest = n->kind == WhereNode::Or || n->kind == WhereNode::And ? n->terms.size()
                     : n->kind == WhereNode::In                            ? n->operands.size() - 1
                                                                           : 0;
    for (const auto& t : n->terms) longest = std::max(longest, longestChain(t.get()));
    return longest;
}
}  // namespace

// An empty result has two meanings: there is no clause, or a chain is longer than kMaxOgrChain. In
// the second case the rows still have to be tested with matches.
std::string WhereClause::toOgrFilter() const
{
    if (!root_ || longestChain(root_.get()) > kMaxOgrChain) return {};
    return toSql(root_.get());
}

// Matches the whole text with % for any run and _ for one UTF-8 character; letters compare without
// ASCII case. For "banana" and "%na" the first "na" uses up the pattern too early, so the matcher
// returns to the % and succeeds on the last "na".
bool likeMatch(std::string_view text, std::string_view pat, char escape)
{
    // Iterative matcher with one backtrack point for the last '%'.
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pat.size()) {
            const char pc = pat[p];
            // The character after the escape is compared literally. An escape at the very end of
            // the pattern has nothing to protect and is handled like any other character.
            if (escape && pc == escape && p + 1 < pat.size()) {
                if (kv::com::asciiLower(pat[p + 1]) == kv::com::asciiLower(text[t])) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (pc == '%') {
                // A later % replaces the earlier backtrack point: what came before it has matched
                // already, and the new % can absorb whatever the old one could.
                starP = ++p;
                starT = t;
                continue;
            } else if (pc == '_') {
                t += utf8Len(static_cast<unsigned char>(text[t]));
                ++p;
                continue;
            } else if (kv::com::asciiLower(pc) == kv::com::asciiLower(text[t])) {
                ++p;
                ++t;
                continue;
            }
        }
        // A mismatch, or a pattern used up before the text, is final unless a % can take in more.
        if (starP == std::string_view::npos) return false;
        p = starP;
        // The % takes in one more whole character, so that a following _ does not start in the
        // middle of one.
        starT += utf8Len(static_cast<unsigned char>(text[starT]));
        t = starT;
    }
    while (p < pat.size() && pat[p] == '%') ++p;
    // The text is used up, so the match holds only if nothing but % was left in the pattern.
    return p == pat.size();
}

}  // namespace kv::engine
