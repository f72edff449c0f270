#include "engine/data/WhereClause.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/data/FieldTypes.h"

namespace kv::engine {

struct Operand {
    enum Kind : uint8_t { Field, Number, Text, Null } kind = Null;
    std::string name;  // field name
    int nameIndex = -1;
    int slot = -1;
    int32_t type = 0;
    double number = 0;
    bool integral = false;
    std::string text;
    size_t position = 0;
};

struct WhereNode {
    enum Kind : uint8_t { Or, And, Not, Compare, Like, In, Between, IsNull } kind = And;
    enum Op : uint8_t { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    bool negated = false;
    char escape = 0;
    std::unique_ptr<WhereNode> left, right;
    std::vector<Operand> operands;  // Compare: 2; Like: 2; In: 1 + list; Between: 3; IsNull: 1
};

namespace {

enum class Tok { End, Ident, Field, Number, Text, LParen, RParen, Comma, Op, Minus };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    size_t pos = 0;
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }
bool identChar(char c) { return identStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

std::string at(size_t pos) { return " at position " + std::to_string(pos + 1); }

class Lexer {
public:
    explicit Lexer(std::string_view t) : t_(t) {}

    Token next()
    {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
        Token k;
        k.pos = i_;
        if (i_ >= t_.size()) return k;
        const char c = t_[i_];
        if (c == '(') { ++i_; k.kind = Tok::LParen; return k; }
        if (c == ')') { ++i_; k.kind = Tok::RParen; return k; }
        if (c == ',') { ++i_; k.kind = Tok::Comma; return k; }
        if (c == '-') { ++i_; k.kind = Tok::Minus; return k; }
        if (c == '=' ) { ++i_; k.kind = Tok::Op; k.text = "="; return k; }
        if (c == '<' || c == '>' || c == '!') {
            ++i_;
            k.kind = Tok::Op;
            k.text = std::string(1, c);
            if (i_ < t_.size() && (t_[i_] == '=' || (c == '<' && t_[i_] == '>'))) k.text += t_[i_++];
            if (k.text == "!") throw WhereClauseError("Unexpected '!'" + at(k.pos), k.pos);
            return k;
        }
        if (c == '\'') {
            k.kind = Tok::Text;
            ++i_;
            for (;;) {
                if (i_ >= t_.size()) throw WhereClauseError("Unclosed quote" + at(k.pos), k.pos);
                if (t_[i_] == '\'') {
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == '\'') { k.text += '\''; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                k.text += t_[i_++];
            }
            return k;
        }
        if (c == '[') {
            k.kind = Tok::Field;
            const size_t close = t_.find(']', i_ + 1);
            if (close == std::string_view::npos) throw WhereClauseError("Unclosed field bracket" + at(k.pos), k.pos);
            k.text = std::string(t_.substr(i_ + 1, close - i_ - 1));
            i_ = close + 1;
            if (k.text.empty()) throw WhereClauseError("Empty field name" + at(k.pos), k.pos);
            return k;
        }
        if (c == '"') {
            k.kind = Tok::Field;
            ++i_;
            for (;;) {
                if (i_ >= t_.size()) throw WhereClauseError("Unclosed quoted name" + at(k.pos), k.pos);
                if (t_[i_] == '"') {
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == '"') { k.text += '"'; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                k.text += t_[i_++];
            }
            if (k.text.empty()) throw WhereClauseError("Empty field name" + at(k.pos), k.pos);
            return k;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i_ + 1 < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_ + 1])))) {
            k.kind = Tok::Number;
            size_t j = i_;
            while (j < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[j])) || t_[j] == '.')) ++j;
            if (j < t_.size() && (t_[j] == 'e' || t_[j] == 'E')) {
                size_t e = j + 1;
                if (e < t_.size() && (t_[e] == '+' || t_[e] == '-')) ++e;
                if (e < t_.size() && std::isdigit(static_cast<unsigned char>(t_[e]))) {
                    j = e;
                    while (j < t_.size() && std::isdigit(static_cast<unsigned char>(t_[j]))) ++j;
                }
            }
            k.text = std::string(t_.substr(i_, j - i_));
            i_ = j;
            if (i_ < t_.size() && identStart(t_[i_])) throw WhereClauseError("Malformed number" + at(k.pos), k.pos);
            return k;
        }
        if (identStart(c)) {
            k.kind = Tok::Ident;
            size_t j = i_;
            while (j < t_.size() && identChar(t_[j])) ++j;
            k.text = std::string(t_.substr(i_, j - i_));
            i_ = j;
            return k;
        }
        throw WhereClauseError(std::string("Unexpected character '") + c + "'" + at(k.pos), k.pos);
    }

private:
    std::string_view t_;
    size_t i_ = 0;
};

bool isKeyword(const Token& t, const char* kw) { return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), kw) == 0; }

}  // namespace

class WhereParser {
public:
    WhereParser(std::string_view text, WhereClause& out) : lex_(text), out_(out) { advance(); }

    std::unique_ptr<WhereNode> parseAll()
    {
        auto n = parseOr();
        if (cur_.kind != Tok::End) fail("Unexpected '" + describe(cur_) + "'");
        return n;
    }

private:
    void advance() { cur_ = lex_.next(); }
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

    std::unique_ptr<WhereNode> binary(WhereNode::Kind k, std::unique_ptr<WhereNode> l, std::unique_ptr<WhereNode> r)
    {
        auto n = std::make_unique<WhereNode>();
        n->kind = k;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<WhereNode> parseOr()
    {
        auto l = parseAnd();
        while (isKeyword(cur_, "OR")) {
            advance();
            l = binary(WhereNode::Or, std::move(l), parseAnd());
        }
        return l;
    }
    std::unique_ptr<WhereNode> parseAnd()
    {
        auto l = parseNot();
        while (isKeyword(cur_, "AND")) {
            advance();
            l = binary(WhereNode::And, std::move(l), parseNot());
        }
        return l;
    }
    std::unique_ptr<WhereNode> parseNot()
    {
        if (isKeyword(cur_, "NOT")) {
            advance();
            return binary(WhereNode::Not, parseNot(), nullptr);
        }
        if (cur_.kind == Tok::LParen) {
            advance();
            auto n = parseOr();
            if (cur_.kind != Tok::RParen) fail("Missing ')'");
            advance();
            return n;
        }
        return parsePredicate();
    }

    Operand parseOperand()
    {
        Operand o;
        o.position = cur_.pos;
        bool minus = false;
        if (cur_.kind == Tok::Minus) {
            minus = true;
            advance();
            if (cur_.kind != Tok::Number) fail("A number must follow '-'");
        }
        switch (cur_.kind) {
        case Tok::Field:
            o.kind = Operand::Field;
            o.name = cur_.text;
            break;
        case Tok::Ident:
            if (strcasecmp(cur_.text.c_str(), "NULL") == 0) {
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
            for (size_t i = 0; i < out_.names_.size(); ++i)
                if (strcasecmp(out_.names_[i].c_str(), o.name.c_str()) == 0) idx = static_cast<int>(i);
            if (idx < 0) {
                idx = static_cast<int>(out_.names_.size());
                out_.names_.push_back(o.name);
            }
            o.nameIndex = idx;
        }
        advance();
        return o;
    }

    std::unique_ptr<WhereNode> parsePredicate()
    {
        auto n = std::make_unique<WhereNode>();
        n->operands.push_back(parseOperand());
        if (cur_.kind == Tok::Op) {
            n->kind = WhereNode::Compare;
            const std::string& op = cur_.text;
            if (op == "=") n->op = WhereNode::Eq;
            else if (op == "<>" || op == "!=") n->op = WhereNode::Ne;
            else if (op == "<") n->op = WhereNode::Lt;
            else if (op == "<=") n->op = WhereNode::Le;
            else if (op == ">") n->op = WhereNode::Gt;
            else n->op = WhereNode::Ge;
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
                n->operands.push_back(parseOperand());
                if (cur_.kind == Tok::Comma) { advance(); continue; }
                if (cur_.kind == Tok::RParen) { advance(); break; }
                fail("Expected ',' or ')' in the IN list");
            }
            return n;
        }
        if (isKeyword(cur_, "BETWEEN")) {
            n->kind = WhereNode::Between;
            advance();
            n->operands.push_back(parseOperand());
            if (!isKeyword(cur_, "AND")) fail("Expected AND in BETWEEN");
            advance();
            n->operands.push_back(parseOperand());
            return n;
        }
        if (n->negated) fail("Expected LIKE, IN or BETWEEN after NOT");
        fail("Expected a comparison after '" + (n->operands[0].kind == Operand::Field ? n->operands[0].name : std::string("value")) + "'");
    }

    Lexer lex_;
    Token cur_;
    WhereClause& out_;
};

WhereClause::WhereClause() = default;
WhereClause::~WhereClause() = default;
WhereClause::WhereClause(WhereClause&&) noexcept = default;
WhereClause& WhereClause::operator=(WhereClause&&) noexcept = default;

WhereClause WhereClause::parse(std::string_view text)
{
    WhereClause c;
    size_t b = 0;
    while (b < text.size() && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    if (b == text.size()) return c;
    WhereParser p(text, c);
    c.root_ = p.parseAll();
    return c;
}

namespace {

template <class F>
void forEachOperand(WhereNode* n, F&& f)
{
    if (!n) return;
    for (auto& o : n->operands) f(o);
    forEachOperand(n->left.get(), f);
    forEachOperand(n->right.get(), f);
}

}  // namespace

void WhereClause::bind(const std::function<bool(const std::string&, FieldBinding&)>& resolve)
{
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

enum class Tri { False, True, Unknown };

Tri notTri(Tri t) { return t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True); }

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
    if (v.kind == ValueRef::Integer) { out = static_cast<double>(v.i); return true; }
    if (v.kind == ValueRef::Real) { out = v.d; return true; }
    if (v.kind == ValueRef::Text) {
        std::string_view s = v.s;
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        if (s.empty()) return false;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
    return false;
}

// <0, 0, >0; Unknown when either side is NULL or they cannot be compared.
bool compareValues(const ValueRef& a, const ValueRef& b, int& cmp)
{
    if (a.kind == ValueRef::Null || b.kind == ValueRef::Null) return false;
    if (a.kind == ValueRef::Integer && b.kind == ValueRef::Integer) {
        cmp = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        return true;
    }
    if (a.kind == ValueRef::Text && b.kind == ValueRef::Text) {
        const int c = a.s.compare(b.s);
        cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    double x, y;
    if (asNumber(a, x) && asNumber(b, y)) {
        cmp = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    return false;
}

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

std::string_view textOf(const ValueRef& v, std::string& buf)
{
    if (v.kind == ValueRef::Text) return v.s;
    char tmp[64];
    std::to_chars_result r{};
    if (v.kind == ValueRef::Integer) r = std::to_chars(tmp, tmp + sizeof tmp, v.i);
    else r = std::to_chars(tmp, tmp + sizeof tmp, v.d);
    buf.assign(tmp, r.ptr);
    return buf;
}

Tri eval(const WhereNode* n, const RowValueFn& row)
{
    switch (n->kind) {
    case WhereNode::Or: {
        const Tri l = eval(n->left.get(), row);
        if (l == Tri::True) return l;
        const Tri r = eval(n->right.get(), row);
        if (r == Tri::True) return r;
        return (l == Tri::Unknown || r == Tri::Unknown) ? Tri::Unknown : Tri::False;
    }
    case WhereNode::And: {
        const Tri l = eval(n->left.get(), row);
        if (l == Tri::False) return l;
        const Tri r = eval(n->right.get(), row);
        if (r == Tri::False) return r;
        return (l == Tri::Unknown || r == Tri::Unknown) ? Tri::Unknown : Tri::True;
    }
    case WhereNode::Not: return notTri(eval(n->left.get(), row));
    case WhereNode::Compare:
        return compareOp(n->op, operandValue(n->operands[0], row), operandValue(n->operands[1], row));
    case WhereNode::IsNull: {
        const bool isNull = operandValue(n->operands[0], row).kind == ValueRef::Null;
        return (isNull != n->negated) ? Tri::True : Tri::False;
    }
    case WhereNode::Like: {
        const ValueRef v = operandValue(n->operands[0], row);
        const ValueRef p = operandValue(n->operands[1], row);
        if (v.kind == ValueRef::Null || p.kind == ValueRef::Null) return Tri::Unknown;
        std::string b1, b2;
        const bool m = likeMatch(textOf(v, b1), textOf(p, b2), n->escape);
        return (m != n->negated) ? Tri::True : Tri::False;
    }
    case WhereNode::In: {
        const ValueRef v = operandValue(n->operands[0], row);
        if (v.kind == ValueRef::Null) return Tri::Unknown;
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
        if (lo == Tri::False || hi == Tri::False) r = Tri::False;
        else if (lo == Tri::Unknown || hi == Tri::Unknown) r = Tri::Unknown;
        else r = Tri::True;
        return n->negated ? notTri(r) : r;
    }
    }
    return Tri::Unknown;
}

std::string quoteName(const std::string& name)
{
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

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
    if (integral && std::fabs(v) < 9.0e18) r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v));
    else r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A literal as OGR should see it next to a field of type `type` (0 = unknown).
std::string literalSql(const Operand& o, int32_t againstType)
{
    switch (o.kind) {
    case Operand::Field: return quoteName(o.name);
    case Operand::Null: return "NULL";
    case Operand::Number:
        if (againstType && isTextFieldType(againstType)) return quoteText(numberText(o.number, o.integral));
        return numberText(o.number, o.integral);
    case Operand::Text:
        if (againstType && isNumericFieldType(againstType)) {
            double d;
            if (asNumber(ValueRef::text(o.text), d)) return numberText(d, false);
        }
        return quoteText(o.text);
    }
    return "NULL";
}

int32_t fieldTypeOf(const std::vector<Operand>& ops)
{
    for (const auto& o : ops)
        if (o.kind == Operand::Field) return o.type;
    return 0;
}

std::string toSql(const WhereNode* n)
{
    switch (n->kind) {
    case WhereNode::Or: return "(" + toSql(n->left.get()) + " OR " + toSql(n->right.get()) + ")";
    case WhereNode::And: return "(" + toSql(n->left.get()) + " AND " + toSql(n->right.get()) + ")";
    case WhereNode::Not: return "(NOT " + toSql(n->left.get()) + ")";
    default: break;
    }
    const int32_t t = fieldTypeOf(n->operands);
    auto lit = [&](size_t i) { return literalSql(n->operands[i], t); };
    switch (n->kind) {
    case WhereNode::Compare: {
        static const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
        return "(" + lit(0) + " " + ops[n->op] + " " + lit(1) + ")";
    }
    case WhereNode::IsNull: return "(" + lit(0) + (n->negated ? " IS NOT NULL)" : " IS NULL)");
    case WhereNode::Like: {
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

size_t utf8Len(unsigned char c)
{
    if (c < 0x80) return 1;
    if ((c >> 5) == 6) return 2;
    if ((c >> 4) == 14) return 3;
    if ((c >> 3) == 30) return 4;
    return 1;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool WhereClause::matches(const RowValueFn& value) const
{
    if (!root_) return true;
    return eval(root_.get(), value) == Tri::True;
}

std::string WhereClause::toOgrFilter() const
{
    if (!root_) return {};
    return toSql(root_.get());
}

bool likeMatch(std::string_view text, std::string_view pat, char escape)
{
    // Iterative matcher with one backtrack point for the last '%'.
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pat.size()) {
            const char pc = pat[p];
            if (escape && pc == escape && p + 1 < pat.size()) {
                if (fold(pat[p + 1]) == fold(text[t])) { p += 2; ++t; continue; }
            } else if (pc == '%') {
                starP = ++p;
                starT = t;
                continue;
            } else if (pc == '_') {
                t += utf8Len(static_cast<unsigned char>(text[t]));
                ++p;
                continue;
            } else if (fold(pc) == fold(text[t])) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        starT += utf8Len(static_cast<unsigned char>(text[starT]));
        t = starT;
    }
    while (p < pat.size() && pat[p] == '%') ++p;
    return p == pat.size();
}

}  // namespace kv::engine
