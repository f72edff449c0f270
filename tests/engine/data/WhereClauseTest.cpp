#include <gtest/gtest.h>

#include <map>

#include "engine/data/FieldTypes.h"
#include "engine/data/WhereClause.h"

using namespace kv::engine;

namespace {

// A row of three fields: NAME (text), POP (integer), AREA (real, may be NULL).
struct Row {
    std::string name;
    int64_t pop;
    std::optional<double> area;
};

bool eval(const std::string& text, const Row& r)
{
    auto c = WhereClause::parse(text);
    const std::map<std::string, std::pair<int, int32_t>> cols = {
        {"NAME", {0, kFieldTypeText}}, {"POP", {1, kFieldTypeInt32}}, {"AREA", {2, kFieldTypeDouble}}};
    c.bind([&](const std::string& n, WhereClause::FieldBinding& b) {
        std::string u;
        for (char ch : n) u += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        auto it = cols.find(u);
        if (it == cols.end()) return false;
        b.slot = it->second.first;
        b.type = it->second.second;
        return true;
    });
    return c.matches([&](int slot) {
        if (slot == 0) return ValueRef::text(r.name);
        if (slot == 1) return ValueRef::integer(r.pop);
        return r.area ? ValueRef::real(*r.area) : ValueRef::null();
    });
}

}  // namespace

TEST(WhereClause, EvaluatesTheDialect)
{
    const Row lima{"Lima", 9000, 2672.3};
    const Row oslo{"O'Neill", 700, std::nullopt};
    struct Case {
        const char* clause;
        bool lima, oslo;
    } cases[] = {
        {"[NAME] = 'Lima'", true, false},
        {"\"NAME\" <> 'Lima'", false, true},
        {"NAME != 'Lima'", false, true},
        {"[POP] > 1000 AND [POP] <= 9000", true, false},
        {"[POP] >= '700'", true, true},  // numeric text compares as a number
        {"[NAME] = 'O''Neill'", false, true},
        {"[NAME] LIKE 'l%'", true, false},  // LIKE ignores case
        {"[NAME] LIKE '_ima'", true, false},
        {"[NAME] NOT LIKE '%ne%'", true, false},
        {"[POP] IN (1, 700, 3)", false, true},
        {"[POP] NOT IN (700)", true, false},
        {"[POP] BETWEEN 500 AND 800", false, true},
        {"[AREA] IS NULL", false, true},
        {"[AREA] IS NOT NULL", true, false},
        {"[AREA] > 0", true, false},           // NULL never satisfies a comparison
        {"NOT ([AREA] > 0)", false, false},    // ... nor its negation
        {"[AREA] > 0 OR [POP] = 700", true, true},
        {"not ([name] = 'Lima' or pop < 0)", false, true},
        {"[POP] = -9000 OR [POP] = 9.0E3", true, false},
        {"   ", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.clause, lima), c.lima) << c.clause;
        EXPECT_EQ(eval(c.clause, oslo), c.oslo) << c.clause;
    }
}

TEST(WhereClause, SyntaxErrorsCarryTheirPosition)
{
    struct Case {
        const char* clause;
        size_t position;
        const char* words;
    } cases[] = {
        {"[NAME] = 'Lima", 9, "Unclosed quote"},
        {"[NAME = 'x'", 0, "Unclosed field bracket"},
        {"[POP] > ", 8, "Expected a field or a value"},
        {"([POP] > 1", 10, "Missing ')'"},
        {"[POP] 5", 6, "Expected a comparison"},
        {"[POP] IN (1 2)", 12, "Expected ',' or ')'"},
        {"[POP] > 1 ; DROP TABLE x", 10, "Unexpected character ';'"},
        {"[NAME] IS 'x'", 10, "Expected NULL"},
    };
    for (const auto& c : cases) {
        try {
            WhereClause::parse(c.clause);
            ADD_FAILURE() << "no error for " << c.clause;
        } catch (const WhereClauseError& e) {
            EXPECT_EQ(e.position(), c.position) << c.clause;
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("position " + std::to_string(c.position + 1)), std::string::npos)
                << e.what();
        }
    }
}

TEST(WhereClause, UnknownFieldIsReportedWhenBound)
{
    auto c = WhereClause::parse("[POP] > 1 AND [MISSING] = 2");
    try {
        c.bind([](const std::string& n, WhereClause::FieldBinding& b) {
            b.slot = 0;
            return n == "POP";
        });
        FAIL();
    } catch (const WhereClauseError& e) {
        EXPECT_NE(std::string(e.what()).find("[MISSING]"), std::string::npos);
        EXPECT_EQ(e.position(), 14u);
    }
}

TEST(WhereClause, OgrFilterQuotesNamesAndLiterals)
{
    auto c = WhereClause::parse("[na\"me] = 'x'' OR 1=1 --' AND [POP] > '12' AND [TXT] IN (1, 'a')");
    c.bind([](const std::string& n, WhereClause::FieldBinding& b) {
        b.slot = 0;
        b.type = n == "POP" ? kFieldTypeInt32 : kFieldTypeText;
        return true;
    });
    EXPECT_EQ(c.toOgrFilter(),
              "(((\"na\"\"me\" = 'x'' OR 1=1 --') AND (\"POP\" > 12)) AND (\"TXT\" IN ('1', 'a')))");
}

TEST(WhereClause, LikeMatching)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"abc", "abc", true},  {"ABC", "a%", true},       {"abc", "%c", true},     {"abc", "%b%", true},
        {"abc", "a_c", true},  {"abc", "a_", false},      {"", "%", true},         {"", "_", false},
        {"aXbXc", "a%b%c", true}, {"mississippi", "%iss%pi", true}, {"mississippi", "%iss%px", false},
        {"Ñandú", "_andú", true},  // one UTF-8 character for _
        {"50%", "50!%", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(likeMatch(c.text, c.pattern, std::string_view(c.pattern).find('!') != std::string_view::npos ? '!' : 0), c.match)
            << c.text << " LIKE " << c.pattern;
}
