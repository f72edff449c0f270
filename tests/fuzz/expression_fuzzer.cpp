// Calculation expressions typed by users or read from expression files:
// parsed, given values of every kind for the fields they read, and evaluated
// twice (the second time over the values and texts the first one left).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/expressions/ExpressionEvaluator.h"
#include "platform/com/ComObject.h"

using namespace kv::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto e = kv::com::make<ExpressionEvaluator>();
    if (FAILED(e->setExpression(text))) {
        if (e->errorPosition() < 0 || static_cast<size_t>(e->errorPosition()) > size) __builtin_trap();
        return 0;
    }
    static const FieldValue values[] = {
        int64_t{42},
        -0.5,
        std::string("Zürich"),
        FieldValue{},
        std::string("2024-02-29 13:05:09"),
        int64_t{INT64_MIN},
        1e308,
        std::string(" 12 "),
        std::string(),
        int64_t{0},
    };
    FieldValue out;
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t n = e->variableCount();
        for (int32_t i = 0; i < n; ++i) {
            // Fields named "unset" get no value: evaluating must fail cleanly.
            if (e->variableName(i) == "unset") continue;
            e->setVariable(e->variableName(i), values[(static_cast<size_t>(i) * 3 + static_cast<size_t>(pass)) % 10]);
        }
        if (FAILED(e->evaluate(out)) && e->errorText().empty()) __builtin_trap();
    }
    return 0;
}
