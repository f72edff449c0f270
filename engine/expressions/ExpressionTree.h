#pragma once
// A calculation expression parsed once into a tree, then evaluated row after
// row: each node keeps its result in its own value, so a row allocates
// nothing once the texts it makes have been made once.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expressions/ExpressionValue.h"

namespace kv::engine::expr {

// Text that is not an expression: words and the 0-based offset of the problem.
struct SyntaxError {
    std::string message;
    size_t position = 0;
};

struct Node;

class ExpressionTree {
public:
    // Parentheses, signs and calls nest at most this deep; a chain of
    // operators of one precedence may be of any length.
    static constexpr int kMaxNesting = 256;

    ExpressionTree();
    ~ExpressionTree();
    ExpressionTree(ExpressionTree&&) noexcept;
    ExpressionTree& operator=(ExpressionTree&&) noexcept;

    // Throws SyntaxError.
    static ExpressionTree parse(std::string_view text);

    const std::vector<std::string>& variableNames() const { return names_; }
    // Index of a variable by name without case, or -1.
    int variableIndex(std::string_view name) const;
    void setVariable(int index, const FieldValue& value);
    // Every variable back to no value.
    void forgetValues() { given_.assign(given_.size(), false); }

    // Throws EvalError. The value lives until the next evaluation.
    const Value& evaluate();

private:
    std::unique_ptr<Node> root_;
    std::vector<std::string> names_;
    std::vector<Value> values_;
    std::vector<bool> given_;
    friend class ExpressionParser;
    friend struct Evaluation;
};

}  // namespace kv::engine::expr
