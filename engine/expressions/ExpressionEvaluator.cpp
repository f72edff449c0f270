/*
 * Turns one calculation text into a parsed tree and evaluates it for successive rows, reporting
 * trouble as an HRESULT together with COM error information. A caller sets the expression first,
 * then supplies a value for each variable, then evaluates; the tree kept in between links these
 * steps. Exceptions thrown by the parser or the evaluation are caught here and turned into return
 * codes.
 */
#include "engine/expressions/ExpressionEvaluator.h"

#include <new>

#include "platform/com/ErrorInfo.h"

namespace kv::engine {

HRESULT ExpressionEvaluator::failure(HRESULT hr, const std::string& text)
{
    errorText_ = text;
    kv::com::setErrorInfo(kv::com::ComError(hr, IExpressionEvaluator::iid, text));
    return hr;
}

HRESULT ExpressionEvaluator::setExpression(std::string_view text)
{
    kv::com::clearErrorInfo();
    errorPosition_ = -1;
    errorText_.clear();
    // Callers give the same text again for each row: it is parsed once.
    if (tree_ && text == text_) {
        // The parsed tree is kept and only the row's values are dropped, so the caller has to set
        // the variables again before evaluating.
        tree_->forgetValues();
        return S_OK;
    }
    // Dropped before parsing, so a syntax error leaves no tree; the old text_ cannot match by
    // itself, since the test above also asks for a tree.
    tree_.reset();
    try {
        tree_ = expr::ExpressionTree::parse(text);
        text_.assign(text);
        return S_OK;
    } catch (const expr::SyntaxError& e) {
        errorPosition_ = static_cast<int32_t>(e.position);
        return failure(E_INVALIDARG, e.message);
    } catch (const std::bad_alloc&) {
        return failure(E_OUTOFMEMORY, "Not enough memory for the expression");
    }
}

int32_t ExpressionEvaluator::variableCount()
{
    return tree_ ? static_cast<int32_t>(tree_->variableNames().size()) : 0;
}

std::string ExpressionEvaluator::variableName(int32_t index)
{
    // An index out of range gives an empty name, not an error.
    if (!tree_ || index < 0 || index >= variableCount()) return {};
    return tree_->variableNames()[static_cast<size_t>(index)];
}

HRESULT ExpressionEvaluator::setVariable(std::string_view name, const FieldValue& value)
{
    kv::com::clearErrorInfo();
    const int index = tree_ ? tree_->variableIndex(name) : -1;
    if (index < 0) return failure(E_INVALIDARG, "The expression reads no field [" + std::string(name) + "]");
    tree_->setVariable(index, value);
    return S_OK;
}

HRESULT ExpressionEvaluator::setVariableAt(int32_t index, const FieldValue& value)
{
    kv::com::clearErrorInfo();
    // The tree indexes its values unchecked, so the range has to be tested here. Without a tree
    // variableCount() is 0 and every index is refused.
    if (index < 0 || index >= variableCount())
        return failure(E_INVALIDARG, "The expression reads no field number " + std::to_string(index));
    tree_->setVariable(index, value);
    return S_OK;
}

HRESULT ExpressionEvaluator::evaluate(FieldValue& result)
{
    kv::com::clearErrorInfo();
    if (!tree_) return failure(E_UNEXPECTED, "No expression was given to evaluate");
    try {
        tree_->evaluate().toField(result);
        return S_OK;
    } catch (const expr::EvalError& e) {
        // errorPosition_ is left alone: the position of an evaluation error is part of its
        // message.
        return failure(E_FAIL, e.message);
    } catch (const std::bad_alloc&) {
        return failure(E_OUTOFMEMORY, "Not enough memory to evaluate the expression");
    }
}

}  // namespace kv::engine
