/*
 * Checks the where-clause dialect end to end: what parses, what a bound clause answers for a row,
 * and the filter text it yields for OGR. A clause passes through parse, then bind, which gives
 * each field name a slot and a type, then matches or toOgrFilter, which rely on those bindings.
 * Failures of the first two steps are expected as WhereClauseError with a position. The tests
 * share two sample rows, Lima and O'Neill, the second without an area, so that unknown results
 * show up beside true and false ones.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/data/FieldTypes.h"
#include "engine/data/WhereClause.h"
#include "platform/com/AsciiChars.h"

using namespace kv::engine;

namespace {

// A row of three fields: NAME (text), POP (integer), AREA (real, may be NULL).
struct CityRow {
    std::string name;
    int64_t pop;
    std::optional<double> area;
};

// Runs one clause against one row through parse, bind and matches. The answer is a plain bool, so
// a condition that comes out unknown because of a NULL reads as false here.
bool eval(const std::string& text, const CityRow& r)
{
    auto c = WhereClause::parse(text);
    // Each pair is slot, then field type. The slots must agree with the numbers the lambda given
    // to matches tests for, or a clause would read the wrong column.
    const std::map<std::string, std::pair<int, int32_t>> cols = {
        {"NAME", {0, kFieldTypeText}}, {"POP", {1, kFieldTypeInt32}}, {"AREA", {2, kFieldTypeDouble}}};
    c.bind([&](const std::string& n, WhereClause::FieldBinding& b) {
        // Upper-casing the name lets [name] find NAME. The name arrives without its brackets or
        // quotes.
        auto it = cols.find(kv::com::asciiUppered(n));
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
    // The numbers sit on the edges of the cases: 9000 satisfies <= 9000 and equals 9.0E3, and 700
    // satisfies >= '700'. The apostrophe in the second name needs the doubled quote in a literal.
    const CityRow lima{"Lima", 9000, 2672.3};
    const CityRow oslo{"O'Neill", 700, std::nullopt};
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
        {"[AREA] > 0", true, false},         // NULL never satisfies a comparison
        {"NOT ([AREA] > 0)", false, false},  // ... nor its negation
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
        // Counted from 0. A mistake at a token gives that token's start, such as 9 for the quote
        // that opens 'Lima; input that ends too early gives the text's length, such as 8 for
        // "[POP] > ".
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
            // The message counts from 1 while position() counts from 0, so offset 9 is worded as
            // "position 10".
            EXPECT_NE(std::string(e.what()).find("position " + std::to_string(c.position + 1)), std::string::npos)
                << e.what();
        }
    }
}

TEST(WhereClause, UnknownFieldIsReportedWhenBound)
{
    // Parsing accepts any field name; the name is first judged in bind, when the resolver returns
    // false. The error still knows where the field stood: [MISSING] starts at offset 14.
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
    // The first literal is a single text value, x' OR 1=1 --, and must stay inside its quotes in
    // the output. The double quote in the field name is doubled in turn.
    auto c = WhereClause::parse("[na\"me] = 'x'' OR 1=1 --' AND [POP] > '12' AND [TXT] IN (1, 'a')");
    c.bind([](const std::string& n, WhereClause::FieldBinding& b) {
        b.slot = 0;
        // The bound type decides how a literal is written: '12' against the integer POP becomes
        // 12, while 1 in the list for the text field TXT becomes '1'.
        b.type = n == "POP" ? kFieldTypeInt32 : kFieldTypeText;
        return true;
    });
    EXPECT_EQ(c.toOgrFilter(),
              "((\"na\"\"me\" = 'x'' OR 1=1 --') AND (\"POP\" > 12) AND (\"TXT\" IN ('1', 'a')))");
}

TEST(WhereClause, NestingIsBoundedAndLongChainsStayFlat)
{
    auto nested = [](int levels, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += open;
        text += "[POP] = 700";
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    const CityRow oslo{"O'Neill", 700, std::nullopt};
    // As deep as allowed still works.
    EXPECT_TRUE(eval(nested(WhereClause::kMaxNesting, "(", ")"), oslo));
    // The limit is 256, an even number, so that many NOTs cancel out and the clause holds; one
    // fewer leaves a single negation and it fails.
    EXPECT_TRUE(eval(nested(WhereClause::kMaxNesting, "NOT ", ""), oslo));
    EXPECT_FALSE(eval(nested(WhereClause::kMaxNesting - 1, "NOT ", ""), oslo));
    // Deeper is refused with a reason, however deep.
    for (const std::string& text : {nested(WhereClause::kMaxNesting + 1, "(", ")"), nested(30000, "(", ")"),
                                    nested(30000, "NOT ", ""), nested(30000, "(NOT ", ")")}) {
        try {
            WhereClause::parse(text);
            ADD_FAILURE() << "parsed " << text.substr(0, 20);
        } catch (const WhereClauseError& e) {
            // The message spells out 256, so a change of kMaxNesting has to be carried over here.
            EXPECT_NE(std::string(e.what()).find("more than 256 levels"), std::string::npos) << e.what();
        }
    }
    // Chains of any length: 25,000 terms, the match in the last one.
    for (const char* op : {" OR ", " AND "}) {
        SCOPED_TRACE(op);
        const bool any = std::string(op) == " OR ";
        std::string text;
        // For POP 700 the last of these terms decides: in the OR chain it is the first to hold, in
        // the AND chain (<> 700) the first to fail. A wrong answer means the end of the chain was
        // not reached.
        for (int i = 0; i < 25000; ++i) text += (i ? op : "") + std::string(any ? "[POP] = " : "[POP] <> ") +
                                                std::to_string(i == 24999 ? 700 : 100000 + i);
        if (!any) text += " AND [POP] = 700";
        EXPECT_EQ(eval(text, oslo), any);
        auto c = WhereClause::parse(text);
        c.bind([](const std::string&, WhereClause::FieldBinding& b) {
            b.slot = 1;
            b.type = kFieldTypeInt32;
            return true;
        });
        EXPECT_EQ(c.toOgrFilter(), "") << "too long a chain for OGR: evaluated by the engine";
    }
    // A chain OGR may take is handed over flat; equalities read as one IN.
    auto ogr = [](const std::string& text) {
        auto c = WhereClause::parse(text);
        c.bind([](const std::string&, WhereClause::FieldBinding& b) {
            b.slot = 1;
            b.type = kFieldTypeInt32;
            return true;
        });
        return c.toOgrFilter();
    };
    // With the loop below, each text gets exactly kMaxOgrChain terms, the longest still handed
    // over. One uses > because equalities would be folded into an IN.
    std::string chain = "[POP] > 0", equalities = "[POP] = 0";
    for (size_t i = 1; i < WhereClause::kMaxOgrChain; ++i) {
        chain += " OR [POP] > " + std::to_string(i);
        equalities += " OR [POP] = " + std::to_string(i);
    }
    const std::string sql = ogr(chain);
    // rfind with position 0 tests whether the text starts with these words.
    EXPECT_EQ(sql.rfind("((\"POP\" > 0) OR (\"POP\" > 1) OR", 0), 0u) << sql.substr(0, 40);
    EXPECT_EQ(sql.find("((("), std::string::npos) << "the chain is emitted flat";
    EXPECT_EQ(ogr(equalities).rfind("((\"POP\" IN (0, 1, 2, ", 0), 0u) << ogr(equalities).substr(0, 40);
}

TEST(WhereClause, LongInListsAnswerAsTheShortFormDoes)
{
    const CityRow lima{"Lima", 9000, 2672.3};
    const CityRow oslo{"O'Neill", 700, std::nullopt};
    // Numbers 100001 to 100020 match neither row, so the entry placed after them settles each
    // answer.
    std::string others;
    for (int i = 1; i <= 20; ++i) others += std::to_string(100000 + i) + ", ";
    struct Case {
        std::string clause;
        bool lima, oslo;
    } cases[] = {
        {"[POP] IN (" + others + "'700')", false, true},    // numeric text against an integer
        {"[POP] IN (" + others + "9000.0)", true, false},   // a real against an integer
        {"[AREA] IN (" + others + "2672.3)", true, false},  // NULL area: unknown, so not satisfied
        {"[NAME] IN (" + others + "'Lima')", true, false},
        {"[NAME] IN (" + others + "'lima')", false, false},  // texts compare exactly
        {"[POP] NOT IN (" + others + "700)", true, false},
        {"[POP] NOT IN (" + others + "NULL)", false, false},  // a NULL in the list leaves a miss unknown
        {"[POP] IN (" + others + "NULL, 700)", false, true},
        {"[POP] IN (" + others + "[POP])", true, true},  // a field in the list: compared row by row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.clause, lima), c.lima) << c.clause;
        EXPECT_EQ(eval(c.clause, oslo), c.oslo) << c.clause;
    }
    // An OR of many equalities answers as the IN it reads as, other terms kept.
    std::string chain = "[AREA] > 2000";
    // Eighty equalities on two fields in turn, none true for either row. Lima passes by its area
    // alone; the other row's NULL area leaves that term unknown, so it passes only once a matching
    // equality is appended.
    for (int i = 0; i < 40; ++i) chain += " OR [NAME] = 'n" + std::to_string(i) + "' OR [POP] = " + std::to_string(i);
    EXPECT_TRUE(eval(chain, lima));
    EXPECT_FALSE(eval(chain, oslo));
    EXPECT_TRUE(eval(chain + " OR [NAME] = 'O''Neill'", oslo));
    EXPECT_TRUE(eval(chain + " OR [POP] = '700'", oslo));
}

TEST(WhereClause, LikeMatching)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"abc", "abc", true},
        {"ABC", "a%", true},
        {"abc", "%c", true},
        {"abc", "%b%", true},
        {"abc", "a_c", true},
        {"abc", "a_", false},
        {"", "%", true},
        {"", "_", false},
        {"aXbXc", "a%b%c", true},
        {"mississippi", "%iss%pi", true},
        {"mississippi", "%iss%px", false},
        {"Ñandú", "_andú", true},  // one UTF-8 character for _
        {"50%", "50!%", true},
    };
    // The escape character is passed as '!' just for patterns that contain one, otherwise as 0. In
    // "mississippi" LIKE "%iss%pi" the first p is followed by another p, so the second % has to
    // take one character more before "pi" fits.
    for (const auto& c : cases)
        EXPECT_EQ(likeMatch(c.text, c.pattern, std::string_view(c.pattern).find('!') != std::string_view::npos ? '!' : 0), c.match)
            << c.text << " LIKE " << c.pattern;
}
