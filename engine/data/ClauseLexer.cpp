/*
 * Splits a clause or expression into tokens, one for each call of next(). The call skips white
 * space, chooses the token by its first character and leaves the position just past it, so the
 * lexer only moves forward. The dialect decides whether double quotes hold text or a field name
 * and whether the arithmetic signs are operators.
 */
#include "engine/data/ClauseLexer.h"

#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace {

// Bytes with the high bit set count as letters, so names in UTF-8 stay whole without being
// decoded.
bool identStart(char c) { return kv::com::asciiIsAlpha(c) || c == '_' || (c & 0x80); }
bool identChar(char c) { return identStart(c) || kv::com::asciiIsDigit(c); }

ClauseToken error(std::string message, size_t pos)
{
    ClauseToken k;
    k.kind = ClauseTok::Error;
    k.text = std::move(message);
    k.pos = pos;
    return k;
}

}  // namespace

ClauseToken ClauseLexer::quoted(char quote, ClauseTok kind, const char* unclosed, bool emptyIsError)
{
    ClauseToken k;
    k.kind = kind;
    k.pos = i_;
    ++i_;
    for (;;) {
        if (i_ >= t_.size()) {
            i_ = t_.size();
            // The error carries the position of the opening quote, not the end of the text where
            // the search stopped.
            return error(unclosed, k.pos);
        }
        if (t_[i_] == quote) {
            // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
            if (i_ + 1 < t_.size() && t_[i_ + 1] == quote) {
                k.text += quote;
                i_ += 2;
                continue;
            }
            ++i_;
            break;
        }
        k.text += t_[i_++];
    }
    if (emptyIsError && k.text.empty()) return error("Empty field name", k.pos);
    return k;
}

ClauseToken ClauseLexer::next()
{
    while (i_ < t_.size() && kv::com::asciiIsSpace(t_[i_])) ++i_;
    ClauseToken k;
    k.pos = i_;
    // The token's default kind is End, so further calls at the end keep returning End.
    if (i_ >= t_.size()) return k;
    const char c = t_[i_];
    auto single = [&](ClauseTok kind) {
        ++i_;
        k.kind = kind;
        return k;
    };
    switch (c) {
    case '(': return single(ClauseTok::LParen);
    case ')': return single(ClauseTok::RParen);
    case ',': return single(ClauseTok::Comma);
    // Minus has a kind of its own in both dialects and is never part of a number token, which
    // leaves the parser to tell a sign from a subtraction.
    case '-': return single(ClauseTok::Minus);
    case '=':
        k.text = "=";
        return single(ClauseTok::Op);
    case '<':
    case '>':
    case '!':
        ++i_;
        k.kind = ClauseTok::Op;
        k.text = std::string(1, c);
        // The second character must follow directly: "<>" is one operator, "< >" is two.
        if (i_ < t_.size() && (t_[i_] == '=' || (c == '<' && t_[i_] == '>'))) k.text += t_[i_++];
        if (k.text == "!") {
            i_ = t_.size();
            return error("Unexpected '!'", k.pos);
        }
        return k;
    case '\'': return quoted('\'', ClauseTok::Text, "Unclosed quote", false);
    case '"':
        if (dialect_.doubleQuotedText) return quoted('"', ClauseTok::Text, "Unclosed quote", false);
        return quoted('"', ClauseTok::Field, "Unclosed quoted name", true);
    case '[': {
        // The name runs to the first closing bracket; there is no escape for one inside it.
        const size_t close = t_.find(']', i_ + 1);
        if (close == std::string_view::npos) {
            i_ = t_.size();
            return error("Unclosed field bracket", k.pos);
        }
        k.kind = ClauseTok::Field;
        k.text = std::string(t_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
        if (k.text.empty()) return error("Empty field name", k.pos);
        return k;
    }
    case '+':
    case '*':
    case '/':
    case '%':
    case '&':
        // Without arithmetic these signs match none of the later cases either and end as
        // unexpected characters.
        if (!dialect_.arithmetic) break;
        k.text = std::string(1, c);
        return single(ClauseTok::Op);
    default: break;
    }
    if (kv::com::asciiIsDigit(c) || (c == '.' && i_ + 1 < t_.size() && kv::com::asciiIsDigit(t_[i_ + 1]))) {
        k.kind = ClauseTok::Number;
        size_t j = i_;
        while (j < t_.size() && (kv::com::asciiIsDigit(t_[j]) || t_[j] == '.')) ++j;
        if (j < t_.size() && (t_[j] == 'e' || t_[j] == 'E')) {
            size_t e = j + 1;
            if (e < t_.size() && (t_[e] == '+' || t_[e] == '-')) ++e;
            // The exponent is taken only when a digit follows. For "2e+" j stays at the e, which
            // the check below then rejects.
            if (e < t_.size() && kv::com::asciiIsDigit(t_[e])) {
                j = e;
                while (j < t_.size() && kv::com::asciiIsDigit(t_[j])) ++j;
            }
        }
        k.text = std::string(t_.substr(i_, j - i_));
        i_ = j;
        // A letter right after the digits makes "12abc" an error instead of a number followed by
        // an identifier.
        if (i_ < t_.size() && identStart(t_[i_])) {
            i_ = t_.size();
            return error("Malformed number", k.pos);
        }
        return k;
    }
    if (identStart(c)) {
        k.kind = ClauseTok::Ident;
        size_t j = i_;
        while (j < t_.size() && identChar(t_[j])) ++j;
        k.text = std::string(t_.substr(i_, j - i_));
        i_ = j;
        return k;
    }
    i_ = t_.size();
    return error(std::string("Unexpected character '") + c + "'", k.pos);
}

}  // namespace kv::engine
