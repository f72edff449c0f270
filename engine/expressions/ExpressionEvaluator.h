#pragma once
// The engine's evaluator of calculation expressions (Expressions.md), created
// by class identifier; one object serves one calculation on one thread.
#include <optional>

#include "engine/expressions/ExpressionTree.h"
#include "engine/data/IExpressionEvaluator.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_ExpressionEvaluator = kv::com::guid("{1193B016-865A-4686-A583-54360F5E7702}");

class ExpressionEvaluator : public kv::com::ComObject<IExpressionEvaluator> {
public:
    HRESULT setExpression(std::string_view text) override;
    int32_t variableCount() override;
    std::string variableName(int32_t index) override;
    HRESULT setVariable(std::string_view name, const FieldValue& value) override;
    HRESULT setVariableAt(int32_t index, const FieldValue& value) override;
    HRESULT evaluate(FieldValue& result) override;
    int32_t errorPosition() override { return errorPosition_; }
    std::string errorText() override { return errorText_; }

private:
    HRESULT failure(HRESULT hr, const std::string& text);
    std::optional<expr::ExpressionTree> tree_;
    std::string text_;  // of tree_
    int32_t errorPosition_ = -1;
    std::string errorText_;
};

}  // namespace kv::engine
