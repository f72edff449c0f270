#pragma once
// Where clauses as users and stored queries write them:
//   [NAME] = 'x' AND ("POP" > 1000 OR [CODE] IN (1, 2)) AND [T] LIKE 'A%'
// Parsed once into a tree; evaluated by the engine against row values, or
// translated into an OGR attribute filter whose text is built from the tree with
// every name and literal quoted (user text is never pasted into SQL).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComError.h"

namespace kv::engine {

// A malformed clause or an unknown field (E_INVALIDARG); position is the
// 0-based character offset where the problem was found.
class WhereClauseError : public kv::com::ComError {
public:
    WhereClauseError(const std::string& message, size_t position)
        : ComError(E_INVALIDARG, IID_NULL, message), position_(position)
    {
    }
    size_t position() const noexcept { return position_; }

private:
    size_t position_;
};

// A value seen by the evaluator without copying it out of the row.
struct ValueRef {
    enum Kind : uint8_t { Null,
                          Integer,
                          Real,
                          Text } kind = Null;
    int64_t i = 0;
    double d = 0;
    std::string_view s;

    static ValueRef null() { return {}; }
    static ValueRef integer(int64_t v)
    {
        ValueRef r;
        r.kind = Integer;
        r.i = v;
        return r;
    }
    static ValueRef real(double v)
    {
        ValueRef r;
        r.kind = Real;
        r.d = v;
        return r;
    }
    static ValueRef text(std::string_view v)
    {
        ValueRef r;
        r.kind = Text;
        r.s = v;
        return r;
    }
};

// Gives the value of a bound field slot for the row being tested.
using RowValueFn = std::function<ValueRef(int slot)>;

struct WhereNode;

class WhereClause {
public:
    // Parentheses and NOT nest at most this deep; a chain of AND or OR terms
    // may be of any length.
    static constexpr int kMaxNesting = 256;

    WhereClause();
    ~WhereClause();
    WhereClause(WhereClause&&) noexcept;
    WhereClause& operator=(WhereClause&&) noexcept;
    WhereClause(const WhereClause&) = delete;
    WhereClause& operator=(const WhereClause&) = delete;

    // Parses text; an empty or blank text gives a clause that matches every row.
    // Throws WhereClauseError on a syntax error or nesting past kMaxNesting.
    static WhereClause parse(std::string_view text);

    bool empty() const { return root_ == nullptr; }

    // The distinct field names the clause reads, in order of first use.
    const std::vector<std::string>& fieldNames() const { return names_; }

    // Binds every field name to a slot number and a type code (FieldTypes.h).
    // resolve returns false for an unknown field, which raises WhereClauseError.
    struct FieldBinding {
        int slot = -1;
        int32_t type = 0;
    };
    void bind(const std::function<bool(const std::string& name, FieldBinding& out)>& resolve);

    // True when the row satisfies the clause (NULL comparisons are not satisfied).
    bool matches(const RowValueFn& value) const;

    // OGR attribute filter text, quoting names with "" and literals with ''.
    // Needs bind() first so literals can follow the field's type. Empty when
    // a chain of AND or OR, or an IN list, holds more than kMaxOgrChain terms:
    // GDAL and SQLite refuse such chains or take seconds over them, while the
    // engine tests a long OR of equalities (or IN list) in constant time per
    // row, so the caller evaluates the clause itself (matches()).
    static constexpr size_t kMaxOgrChain = 256;
    std::string toOgrFilter() const;

private:
    std::unique_ptr<WhereNode> root_;
    std::vector<std::string> names_;
    friend class WhereParser;
};

// LIKE matching: % any run, _ one character (UTF-8 aware), ASCII case folded;
// escape (0 = none) makes the next pattern character literal.
bool likeMatch(std::string_view text, std::string_view pattern, char escape = 0);

}  // namespace kv::engine
