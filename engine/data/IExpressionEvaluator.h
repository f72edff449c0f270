#pragma once
// Calculation expressions over the fields of one row (the language is
// described in Expressions.md): the text is parsed once, then the fields it
// names are set and the expression evaluated for each row in turn.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/FieldValue.h"
#include "platform/com/ComPtr.h"

struct IExpressionEvaluator : IUnknown {
    static constexpr IID iid = kv::com::guid("{3A9F1745-2D8A-41FE-AF85-2A8E7470E8A9}");
    using Base = IUnknown;
    // Parses text. S_OK when accepted; E_INVALIDARG otherwise, with the reason
    // (words ending in "at position N", 1-based) kept as the thread's error
    // info and errorPosition() at the 0-based offset. Clears the variables;
    // the text given again is not parsed again.
    virtual HRESULT setExpression(std::string_view text) = 0;
    // The distinct fields the expression reads, in order of first use.
    virtual int32_t variableCount() = 0;
    // The name of field index as first written (without brackets); "" past the end.
    virtual std::string variableName(int32_t index) = 0;
    // The value of a field for the next evaluations (names compare without case).
    // E_INVALIDARG, with the reason kept, when the expression reads no such field.
    virtual HRESULT setVariable(std::string_view name, const kv::engine::FieldValue& value) = 0;
    // The same by the field's index (0 to variableCount() - 1): no name lookup per row.
    virtual HRESULT setVariableAt(int32_t index, const kv::engine::FieldValue& value) = 0;
    // The value of the expression for the variables set. E_FAIL (a row the
    // expression cannot be computed for: division by zero, a value out of a
    // function's domain, text that is no number or date, a field given no
    // value) or E_UNEXPECTED (no expression), with the reason kept.
    virtual HRESULT evaluate(kv::engine::FieldValue& result) = 0;
    // Where the last refused expression went wrong (0-based offset), or -1.
    virtual int32_t errorPosition() = 0;
    // The reason of the last failed call, as kept in the thread's error info.
    virtual std::string errorText() = 0;
};
