#pragma once
// The tokens of the texts users type for the engine to parse: where clauses
// and calculation expressions. Both write fields in brackets ([NAME]), text in
// single quotes with inner quotes doubled, and numbers the C way whatever the
// locale; they differ in what double quotes hold and in the arithmetic signs.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv::engine {

enum class ClauseTok { End,
                       Ident,
                       Field,
                       Number,
                       Text,
                       LParen,
                       RParen,
                       Comma,
                       Op,  // = <> != < <= > >=, and in expressions + * / % &
                       Minus,
                       Error };  // text holds the message (without the position)

struct ClauseToken {
    ClauseTok kind = ClauseTok::End;
    std::string text;
    size_t pos = 0;  // 0-based offset of the token's first character
};

struct ClauseDialect {
    // Where clauses quote names ("NAME"); expressions quote text ("abc").
    bool doubleQuotedText = false;
    // Expressions also know + * / % & (given as Op tokens).
    bool arithmetic = false;
};

class ClauseLexer {
public:
    ClauseLexer(std::string_view text, ClauseDialect dialect) : t_(text), dialect_(dialect) {}

    // The next token; an Error token for a character or literal that cannot
    // start or end a token; the rest of the text is then skipped (End follows).
    ClauseToken next();

private:
    ClauseToken quoted(char quote, ClauseTok kind, const char* unclosed, bool emptyIsError);
    std::string_view t_;
    ClauseDialect dialect_;
    size_t i_ = 0;
};

}  // namespace kv::engine
