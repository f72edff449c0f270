// Where clauses typed by users or read from stored queries: parsed, bound to
// fields of every kind, evaluated against a row and turned into filter text.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/data/FieldTypes.h"
#include "engine/data/WhereClause.h"

using namespace kv::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        WhereClause clause = WhereClause::parse(text);
        static const int32_t kinds[] = {kFieldTypeInt32, kFieldTypeDouble, kFieldTypeText, kFieldTypeInt64,
                                        kFieldTypeDate};
        int slot = 0;
        clause.bind([&](const std::string& name, WhereClause::FieldBinding& out) {
            if (name == "missing") return false;
            out.slot = slot;
            out.type = kinds[slot % 5];
            ++slot;
            return true;
        });
        clause.matches([](int s) {
            switch (s % 4) {
            case 0: return ValueRef::integer(42);
            case 1: return ValueRef::real(-0.5);
            case 2: return ValueRef::text("Abc%_");
            default: return ValueRef::null();
            }
        });
        clause.toOgrFilter();
    } catch (const WhereClauseError&) {
        // A clause that does not parse or names an unknown field is refused.
    }
    likeMatch("Abcdef", text, '\\');
    return 0;
}
